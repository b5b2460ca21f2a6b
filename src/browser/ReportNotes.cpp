/*
 * Lays the load's notes out under the report's statistics as labels appended to the form, in two
 * columns each filled top to bottom.
 */
#include "browser/LoadedNotes.h"
#include "browser/ReportForm.h"

#include <algorithm>

namespace nimbar {

namespace {

constexpr int kNotePixels = 9;
constexpr double kNoteLeft = 14.0;
constexpr double kNoteRight = 208.0; // left of the printing time
constexpr int kNoteColumns = 2;

} // namespace

void fillReportNotes(ReportForm& form, const BrowserDataSet& data) {
    const QStringList lines = noteMemoLines(data, false).mid(1); // without the memo's heading
    if (lines.isEmpty())
        return;
    // Below whatever the statistics take, as the design places them.
    double top = 0.0;
    // Only frames left of the chart picture's right edge count, so the right-hand column of boxes
    // does not push the notes down.
    for (const ReportFrame& frame : form.frames())
        if (frame.box.left() < ReportForm::kImageBox.right())
            top = std::max(top, frame.box.bottom());
    for (int c = 0; c < ReportForm::kTableColumns; ++c)
        top = std::max(top, form.cell(ReportForm::kTableRows - 1, c).box.bottom());
    top += 0.5;
    const double height = kNotePixels * 25.4 / 96.0 * 1.3;
    // With this design, top is 179.1 + 0.5 = 179.6 and a 9 px line is about 3.10 mm, so (191.3 −
    // 179.6) / 3.10 gives 3 rows and 6 places. There is always at least one row.
    const int rows = std::max(1, static_cast<int>((ReportForm::kBandHeight - top) / height));
    const int places = rows * kNoteColumns;
    const double width = (kNoteRight - kNoteLeft) / kNoteColumns;
    for (int i = 0; i < std::min<int>(places, static_cast<int>(lines.size())); ++i) {
        QString caption = lines[i];
        // The last place counts itself among the rest: 10 lines in 6 places show 5 notes, then
        // "... 5 more notes".
        if (i == places - 1 && lines.size() > places)
            caption = QStringLiteral("... %1 more notes").arg(lines.size() - places + 1);
        // Fills column by column: i / rows picks the column and i % rows picks the line.
        const double left = kNoteLeft + (i / rows) * width;
        form.appendLabel({QStringLiteral("QRNote%1").arg(i + 1), caption,
                          QRectF(left, top + (i % rows) * height, width - 1.0, height),
                          Qt::AlignLeft, kNotePixels, false, false});
    }
}

} // namespace nimbar
