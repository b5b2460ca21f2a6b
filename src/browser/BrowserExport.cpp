/*
 * Turns a loaded browser data set into a text, CSV or spreadsheet export, and picks the export's
 * file name. Text and CSV are built row by row into one byte array, which is then written whole
 * through a save file; the spreadsheet is written cell by cell through the spreadsheet writer.
 * Every export takes its X values from series 0 for all channels. Each one calls the optional pump
 * every kRecordsPerPump rows after the first.
 */
#include "browser/BrowserExport.h"

#include "browser/BrowserTexts.h"
#include "browser/BrowserTime.h"
#include "browser/ExportRows.h"
#include "browser/LoadedNotes.h"
#include "processing/InvalidValue.h"
#include "recording/XlsWriter.h"
#include "settings/RecordText.h"

#include <QFileInfo>
#include <QSaveFile>

namespace nimbar {

namespace {

// Row 0 never pumps, so the first call comes at row kRecordsPerPump.
void pumpEvery301(const LoadPump& pump, int row) {
    if (pump && row > 0 && row % kRecordsPerPump == 0)
        pump();
}

double valueAt(const BrowserDataSet& data, int channel, int row) {
    const BrowserSeries& s = data.series[static_cast<std::size_t>(channel)];
    // A channel with fewer points than series 0 reads as InvalidValue past its end.
    return row < s.count() ? s.y[static_cast<std::size_t>(row)] : InvalidValue;
}

double xAt(const BrowserDataSet& data, int row) {
    return data.series[0].x[static_cast<std::size_t>(row)];
}

// An empty text when the whole file was written, else the reason.
QString writeWhole(const QString& fileName, const QByteArray& bytes) {
    // QSaveFile replaces the target only when commit() succeeds, so a failed export leaves any
    // earlier file as it was.
    QSaveFile file(fileName);
    // Unbuffered: a write that the disk cuts short fails here; commit() ignores a failed flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    file.write(bytes);
    if (!file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("write failed") : file.errorString();
    return {};
}

QByteArray exportBytes(ExportFormat format, const BrowserDataSet& data, const LoadPump& pump) {
    NoteRows notes(chartNoteRows(data));
    // The note column appears only in CSV, and only when the data set yields note rows.
    const bool noteColumn = format == ExportFormat::Csv && !notes.isEmpty();
    QByteArray bytes = exportHead(format, data, noteColumn);
    ExportRowWriter rows(format, data.xMode, data.channelCount);
    std::array<double, kChannelCount> values{};
    for (int j = 0; j < data.points(); ++j) {
        pumpEvery301(pump, j);
        for (int i = 0; i < data.channelCount; ++i)
            values[static_cast<std::size_t>(i)] = valueAt(data, i, j);
        if (noteColumn)
            rows.append(bytes, xAt(data, j), values.data(), notes.take(xAt(data, j)));
        else
            rows.append(bytes, xAt(data, j), values.data());
    }
    return bytes;
}

} // namespace

QByteArray browserTextBytes(const BrowserDataSet& data, const LoadPump& pump) {
    return exportBytes(ExportFormat::Text, data, pump);
}

QByteArray browserCsvBytes(const BrowserDataSet& data, const LoadPump& pump) {
    return exportBytes(ExportFormat::Csv, data, pump);
}

namespace {

template <typename Build>
ExportResult exportText(const BrowserDataSet& data, const QString& fileName, bool korean,
                        Build&& build) {
    ExportResult result;
    // With no points, nothing is built or written and the result stays default; build runs only
    // after this check.
    if (data.points() == 0)
        return result;
    const QString failure = writeWhole(fileName, build());
    result.written = failure.isEmpty();
    result.status =
        result.written ? savedAsText(fileName, korean) : saveErrorText(fileName, korean, failure);
    return result;
}

} // namespace

ExportResult ExportBrowserTxt(const BrowserDataSet& data, const QString& fileName, bool korean,
                              const LoadPump& pump) {
    return exportText(data, fileName, korean, [&] { return browserTextBytes(data, pump); });
}

ExportResult ExportBrowserCsv(const BrowserDataSet& data, const QString& fileName, bool korean,
                              const LoadPump& pump) {
    return exportText(data, fileName, korean, [&] { return browserCsvBytes(data, pump); });
}

ExportResult ExportBrowserXls(const BrowserDataSet& data, const QString& fileName, bool korean,
                              const LoadPump& pump) {
    ExportResult result;
    if (data.points() == 0)
        return result;
    // Row numbers are 16 bits: a longer sheet would wrap onto its first rows.
    if (data.points() > kXlsMaxPoints) {
        result.status = spreadsheetTooLongText(korean);
        return result;
    }
    XlsWriter xls;
    if (!xls.XlsOpen(fileName)) {
        result.status = spreadsheetFailedText(fileName, korean);
        return result;
    }
    // The first argument is the column and the second the row: row 0 holds the titles, row 1 the
    // headings, and data starts at row 2.
    xls.XlsWriteLabel(0, 0, data.chartTitle);
    xls.XlsWriteLabel(1, 0, data.yAxisTitle);
    xls.XlsWriteLabel(2, 0, data.startText);
    xls.XlsWriteLabel(0, 1, "Time");
    for (int i = 0; i < data.channelCount; ++i)
        xls.XlsWriteLabel(i + 1, 1, data.series[static_cast<std::size_t>(i)].title);
    for (int j = 0; j < data.points(); ++j) {
        pumpEvery301(pump, j);
        xls.XlsWriteLabel(0, j + 2, FormatXValue(xAt(data, j), data.xMode).trimmed());
        for (int i = 0; i < data.channelCount; ++i) {
            const double v = valueAt(data, i, j);
            // An invalid value becomes a "*" label instead of a number cell.
            if (v == InvalidValue)
                xls.XlsWriteLabel(i + 1, j + 2, "*");
            else
                xls.XlsWriteNumber(i + 1, j + 2, v);
        }
    }
    // Success is decided at close, so an error while writing cells shows up only here.
    result.written = xls.XlsClose();
    result.status =
        result.written ? savedAsText(fileName, korean) : spreadsheetFailedText(fileName, korean);
    return result;
}

QString exportFileName(const QString& chosen, const QString& extension) {
    const QString name = chosen.trimmed();
    if (name.isEmpty())
        return {};
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // A name starting with '.', such as ".data", keeps its whole name and gets the extension
    // appended.
    if (suffix.isEmpty() || info.fileName().startsWith('.'))
        return name + extension;
    // The suffix and its dot are cut off: "run.v1.txt" with ".csv" gives "run.v1.csv".
    return name.left(name.size() - suffix.size() - 1) + extension;
}

} // namespace nimbar
