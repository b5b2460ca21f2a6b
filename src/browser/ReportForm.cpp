/*
 * Builds the report page's fixed design (frames, captions, header fields and an 8-column
 * statistics table, all in millimetres within the band) and fills it from a loaded data set. The
 * constructor lays out every label once. Labels live in one vector and the table keeps their
 * indices, so cells are reached by row and column while any label is reached by name. The fill
 * functions then rewrite captions of labels already present; fillReportNotes appends more labels
 * after them.
 */
#include "browser/ReportForm.h"

#include "browser/BrowserTime.h"
#include "browser/ChannelStatistics.h"

#include <algorithm>

namespace nimbar {

namespace {

constexpr const char* kRowNames[] = {"CH", "Min", "Max", "Avg", "Std"};
// Column left edges, one pitch apart (39.7 + 20.6 = 60.3). Heads and units are centred over the
// full pitch. Value cells are right-aligned in the 19.0 mm cell width, leaving 1.6 mm before the
// next column.
constexpr double kColumnLefts[] = {39.7, 60.3, 81.0, 101.6, 122.5, 143.1, 163.8, 184.4};
constexpr double kColumnPitch = 20.6;
constexpr double kCellWidth = 19.0;
constexpr double kRowTops[] = {136.3, 144.7, 153.2, 161.7, 170.1};
// Row captions are right-aligned in the box from 14.0 to this edge, ending 5.7 mm left of the
// first column.
constexpr double kRowCaptionRight = 34.0;
constexpr double kUnitTop = 140.6; // between the heads and the first row

// The height of a text line of the size, in millimetres.
double lineHeight(int pixelSize) {
    // Converts pixels of a 96 dpi screen to millimetres, then adds 1.3 for line spacing. For
    // example, 13 px gives 13 × 25.4 / 96 × 1.3 ≈ 4.47 mm.
    return pixelSize * 25.4 / 96.0 * 1.3;
}

// A label whose text starts at (left, top).
ReportLabel at(const char* name, const QString& caption, double left, double top, int pixelSize,
               bool bold = false, bool italic = false) {
    // The box reaches the band's right edge, so a label at 213.0 gets a width of 64.0 and its text
    // is not clipped short.
    return {name,
            caption,
            QRectF(left, top, ReportForm::kBandWidth - left, lineHeight(pixelSize)),
            Qt::AlignLeft,
            pixelSize,
            bold,
            italic};
}

// A label whose text is centred over [left, left + width] or ends at left + width.
ReportLabel in(const QString& name, const QString& caption, double left, double width, double top,
               Qt::Alignment alignment, int pixelSize, bool bold) {
    return {name, caption, QRectF(left, top, width, lineHeight(pixelSize)), alignment, pixelSize,
            bold, false};
}

} // namespace

ReportForm::ReportForm() {
    FormCreate();
}

void ReportForm::FormCreate() {
    // The boxes at 209.6 form the right-hand column: the span (15.1–54.8), the manager box with
    // its M and S rows, and the memo box. QRShape3 surrounds the statistics table and ends at
    // 179.1.
    m_frames = {
        {"QRShape1", QRectF(209.6, 15.1, 47.9, 39.7)},
        {"QRShape4", QRectF(209.6, 56.6, 47.9, 26.5)},
        {"QRShape6", QRectF(209.6, 65.4, 47.9, 9.0)},
        {"QRShape7", QRectF(209.6, 65.4, 12.4, 9.0)},
        {"QRShape5", QRectF(209.6, 74.1, 47.9, 9.0)},
        {"QRShape8", QRectF(209.6, 74.1, 12.4, 9.0)},
        {"QRShape2", QRectF(209.8, 85.2, 47.9, 93.9)},
        {"QRShape3", QRectF(13.2, 131.5, 195.0, 47.6)},
    };
    addLabel(at("QRTitle", {}, 14.3, 4.8, 24, true));
    addLabel(at("QRStartL", "Start", 213.0, 17.7, 13, true));
    addLabel(at("QRStart", {}, 213.0, 23.3, 13));
    addLabel(at("QREndL", "End", 213.0, 29.6, 13, true));
    addLabel(at("QREnd", {}, 213.0, 35.5, 13));
    addLabel(at("QRTotalL", "Total", 213.0, 41.5, 13, true));
    addLabel(at("QRTotal", {}, 213.0, 47.6, 13));
    addLabel(in("QRManager", "Manager", 209.6, 47.9, 58.5, Qt::AlignHCenter, 13, true));
    addLabel(in("QRM", "M", 209.6, 12.4, 67.7, Qt::AlignHCenter, 13, true));
    addLabel(in("QRS", "S", 209.6, 12.4, 76.7, Qt::AlignHCenter, 13, true));
    addLabel(at("QRMemoL", "Memo", 212.7, 87.8, 13, true));
    addLabel(at("QRTime", {}, 225.7, 180.7, 13, false, true));
    // What was measured: the device, the time zone and the alarm limits, under the table.
    addLabel(at("QRInfo", {}, 13.2, 180.2, 11));
    addLabel(at("QRLimits", {}, 13.2, 185.2, 11));
    // Names run QRUnit01..QRUnit08, because arg(c + 1, 2, 10, '0') pads to two digits.
    // fillReportStatistics looks these labels up by exactly these names.
    for (int c = 0; c < kTableColumns; ++c)
        addLabel(in(QString("QRUnit%1").arg(c + 1, 2, 10, QChar('0')), {}, kColumnLefts[c],
                    kColumnPitch, kUnitTop, Qt::AlignHCenter, 9, false));

    const QString rowCaptions[] = {"Min", "Max", "Avg", "Std"};
    for (int row = 1; row < kTableRows; ++row)
        addLabel(in(QString("QR%1L").arg(kRowNames[row]), rowCaptions[row - 1], 14.0,
                    kRowCaptionRight - 14.0, kRowTops[row], Qt::AlignRight, 12, true));
    // The label table: heads first, then the four statistics rows, column by column.
    for (int row = 0; row < kTableRows; ++row)
        for (int c = 0; c < kTableColumns; ++c) {
            // Column 0 gives "01", so its head is QRCH01L and its mean cell is QRAvg01.
            const QString number = QString("%1").arg(c + 1, 2, 10, QChar('0'));
            // Stores the index addLabel returns rather than a pointer, because an index stays
            // valid when a later appendLabel grows the vector.
            m_table[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] =
                row == 0 ? addLabel(in("QRCH" + number + "L", "채널타이틀", kColumnLefts[c],
                                       kColumnPitch, kRowTops[0], Qt::AlignHCenter, 12, true))
                         : addLabel(in(QString("QR%1").arg(kRowNames[row]) + number, "0.0",
                                       kColumnLefts[c], kCellWidth, kRowTops[row], Qt::AlignRight,
                                       12, false));
        }
}

std::size_t ReportForm::addLabel(ReportLabel label) {
    m_labels.push_back(std::move(label));
    return m_labels.size() - 1;
}

const ReportLabel* ReportForm::label(const QString& name) const {
    // Searches linearly by name, and with duplicate names the first one added wins. The pointer
    // lasts only until the next appendLabel, which may move the vector.
    const auto found = std::find_if(m_labels.begin(), m_labels.end(),
                                    [&](const ReportLabel& l) { return l.name == name; });
    return found == m_labels.end() ? nullptr : &*found;
}

ReportLabel* ReportForm::label(const QString& name) {
    return const_cast<ReportLabel*>(std::as_const(*this).label(name));
}

QString ReportForm::caption(const QString& name) const {
    const ReportLabel* l = label(name);
    return l ? l->caption : QString();
}

const ReportLabel& ReportForm::cell(int row, int column) const {
    // at() throws std::out_of_range for a row outside 0..4 or a column outside 0..7, before
    // m_labels is touched.
    return m_labels[m_table.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column))];
}

ReportLabel& ReportForm::cell(int row, int column) {
    return const_cast<ReportLabel&>(std::as_const(*this).cell(row, column));
}

void fillReportHeader(ReportForm& form, const BrowserDataSet& data, double now, bool korean) {
    const std::vector<double>& x = data.series[0].x;
    form.label("QRTitle")->caption = data.jobTitle;
    if (data.summary) {
        // Auto: the span and the number of every record, not of the drawn envelope.
        form.label("QRStart")->caption = FormatXValue(data.summary->firstX, data.xMode);
        form.label("QREnd")->caption = FormatXValue(data.summary->lastX, data.xMode);
        form.label("QRTotal")->caption = QString::number(data.summary->records);
    } else {
        if (!x.empty()) {
            // Uses min and max rather than front and back, so the span does not depend on the
            // points' order. With no points, Start and End keep their earlier captions.
            const auto [first, last] = std::minmax_element(x.begin(), x.end());
            form.label("QRStart")->caption = FormatXValue(*first, data.xMode);
            form.label("QREnd")->caption = FormatXValue(*last, data.xMode);
        }
        form.label("QRTotal")->caption = QString::number(data.points());
    }
    form.label("QRTime")->caption = FormatStartTime(now);

    QStringList info;
    // The model is added only when a board configuration is known and names one. The serial number
    // is always added.
    if (data.board && !data.board->model.isEmpty())
        info << data.board->model;
    info << (korean ? QStringLiteral("시리얼 번호 ") : QStringLiteral("Serial number ")) +
                data.serial;
    // Record times are the logger's local clock: say which.
    if (data.xMode == XAxisMode::RecordTime)
        info << (korean ? QStringLiteral("시각: UTC") : QStringLiteral("Times: UTC")) +
                    utcOffsetText(data.startTime);
    form.label("QRInfo")->caption = info.join(QStringLiteral("    "));
    QStringList limits;
    // Skips series 0, and stops at the load's channel count. Without a board, the loop does not
    // run at all.
    for (int ch = 1; ch < data.channelCount && data.board; ++ch) {
        const ChannelFacts& c = data.board->channels[static_cast<std::size_t>(ch)];
        if (c.alarm)
            limits << QStringLiteral("%1 %2 / %3")
                          .arg(data.series[static_cast<std::size_t>(ch)].title)
                          .arg(c.low, 0, 'g', 6)
                          .arg(c.high, 0, 'g', 6);
    }
    // Left empty when no channel has an alarm, so the heading is never printed alone.
    form.label("QRLimits")->caption =
        limits.isEmpty() ? QString()
                         : (korean ? QStringLiteral("경보 하한 / 상한: ")
                                   : QStringLiteral("Alarm limits, low / high: ")) +
                               limits.join(QStringLiteral(",  "));
}

void fillReportStatistics(ReportForm& form, const BrowserDataSet& data,
                          const std::array<bool, kChannelCount>& reported) {
    for (int c = 0; c < ReportForm::kTableColumns; ++c) {
        const auto series = static_cast<std::size_t>(c + 1);
        form.cell(0, c).caption = data.series[series].title;
        const QString unit = data.units[series];
        // Left blank without a board, without a unit, or for a series at or beyond the channel
        // count. Otherwise it holds the unit, two spaces and the channel's sensor.
        form.label(QString("QRUnit%1").arg(c + 1, 2, 10, QChar('0')))->caption =
            !data.board || unit.isEmpty() || c + 1 >= data.channelCount
                ? QString()
                : unit + QStringLiteral("  ") + data.board->channels[series].sensor;
        // A channel without a single measurement has no minimum or mean to print.
        if (!reported[series] || shownStatistics(data, c + 1).count == 0) {
            // Puts "-" right-aligned in ten characters, the same width as the numbers.
            for (int row = 1; row < ReportForm::kTableRows; ++row)
                form.cell(row, c).caption = QString::asprintf("%10s", "-");
            continue;
        }
        const SeriesStatistics s = shownStatistics(data, c + 1);
        const double values[] = {s.minimum, s.maximum, s.mean, s.standardDeviation};
        for (int row = 1; row < ReportForm::kTableRows; ++row)
            form.cell(row, c).caption = QString::asprintf("%10.2f", values[row - 1]);
    }
}

} // namespace nimbar
