/*
 * Writes a board's recording to an .xlsx workbook while its files are streamed, so the records are
 * never all held at once. prepareBoard checks the board first, an XlsxWorkbook is opened beside
 * the output, and each record from the streamRecords callback becomes one row of the current data
 * sheet; a full sheet is followed by "Data 2", "Data 3" and so on, each with the same header row.
 * The "Info" sheet comes last, once the stream has reported its record count, source files and UTC
 * offsets. The report's outcome follows the stream's aborted and limit flags, and the file is
 * deleted unless it closed with at least one record.
 */
#include "analysis/XlsxExport.h"

#include "analysis/XlsxWorkbook.h"
#include "browser/BrowserTexts.h"
#include "browser/BrowserTime.h"
#include "browser/LoadedNotes.h"

#include "ProgramIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace nimbar {

namespace {

// Sheet 1 is plain "Data"; later numbers are appended, so sheet 3 is "Data 3".
QString dataSheetName(int number) {
    return number == 1 ? QStringLiteral("Data") : QString("Data %1").arg(number);
}

// Column 0 holds the time, columns 1..channelCount hold the channels, and the note column comes
// right after them; with 3 channels, Time is A, the channels are B to D and Note is E. Each new
// data sheet calls this again, so every sheet carries its own header and frozen row.
void writeDataHead(XlsxWorkbook& book, const BoardDescription& d, bool notes) {
    book.bold(0, 0, "Time");
    for (int i = 0; i < d.channelCount; ++i)
        book.bold(0, i + 1, d.columnTitle(i));
    // The note column and its width exist only when the recordings have notes, so sheets without
    // notes have no empty column.
    if (notes) {
        book.bold(0, d.channelCount + 1, "Note");
        book.columnWidth(d.channelCount + 1, d.channelCount + 1, 40);
    }
    book.columnWidth(0, 0, 20);
    book.columnWidth(1, d.channelCount, 12);
    book.freezeTopRow();
}

// Ten significant digits, or the shared unknown text when the value is not known.
QString knownNumber(bool known, double value) {
    return known ? QString::number(value, 'g', 10) : QString(kUnknownText);
}

// Every cell is written through the running row index, which only goes up, as the workbook needs
// rows in ascending order. A key goes in bold in column 0 and its value in column 1, and then the
// channel table follows.
void writeInfo(XlsxWorkbook& book, const BoardDescription& d, const AnalysisOptions& options,
               const RecordStreamReport& stream, const QString& zone) {
    int row = 0;
    const auto line = [&](const QString& key, const QString& value) {
        book.bold(row, 0, key);
        book.text(row, 1, value);
        ++row;
    };
    line("Program", QString("%1 %2").arg(options.program, kProgramVersion));
    line("Logger", d.configKnown ? QString("%1, serial %2").arg(d.model, d.serial) : kUnknownText);
    line("Board", QString(d.letter));
    line("Model", d.model);
    line("Serial", d.serial);
    line("Job title", d.jobTitle);
    line("Chart title", d.chartTitle);
    line("X-axis title", d.xAxisTitle);
    line("Y-axis title", d.yAxisTitle);
    line("Recording started", FormatStartTime(d.startTime));
    line("Configuration", d.configSource);
    line("Recording interval (s)", d.configKnown ? QString::number(d.interval) : kUnknownText);
    line("Cold junction", d.coldJunction);
    line("Time zone", zone);
    // Each distinct offset the stream met is shown as text; offsets of 3600 and 7200 seconds give
    // "UTC+01:00, UTC+02:00".
    QStringList offsets;
    for (const int offset : stream.utcOffsets)
        offsets << "UTC" + utcOffsetText(offset);
    line("UTC offsets", offsets.join(", "));
    line("Records", QString::number(stream.records));
    // The label shares its row with the first file, and each further file takes the next row.
    book.bold(row, 0, "Source files");
    for (const QString& file : stream.sourceFiles)
        book.text(row++, 1, QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    // With no files the label row is still skipped, so the next part does not overwrite it.
    if (stream.sourceFiles.isEmpty())
        ++row;
    // One blank row separates the key list from the channel table.
    ++row;
    const QStringList head{"Channel",    "Name", "Unit", "Sensor type",
                           "Range (mV)", "T1",   "T0",   "Visible"};
    for (int c = 0; c < head.size(); ++c)
        book.bold(row, c, head[c]);
    ++row;
    for (int i = 0; i < d.channelCount; ++i, ++row) {
        const ChannelDescription& c = d.channels[static_cast<std::size_t>(i)];
        book.text(row, 0, QString("CH%1").arg(i));
        book.text(row, 1, c.name);
        book.text(row, 2, c.unit);
        book.text(row, 3, c.sensorType);
        // Without a known configuration the range, T1, T0 and visibility columns all show the
        // unknown text instead of numbers.
        if (d.configKnown) {
            book.number(row, 4, c.rangeMv);
            book.number(row, 5, c.t1);
            book.number(row, 6, c.t0);
            book.text(row, 7, c.visible ? "yes" : "no");
        } else {
            for (int col = 4; col <= 7; ++col)
                book.text(row, col, knownNumber(false, 0));
        }
    }
    book.columnWidth(0, 0, 22);
    book.columnWidth(1, 1, 40);
}

} // namespace

// Returns early with the load part that prepareBoard filled when the board cannot be prepared, and
// with the workbook's error when the file cannot be created; in both cases no data is streamed.
AnalysisReport exportXlsx(const AnalysisBoard& board, const QString& path,
                          const AnalysisOptions& options, const LoadPump& pump) {
    AnalysisReport report;
    const std::optional<PreparedBoard> prepared = prepareBoard(board, options, report.load);
    if (!prepared)
        return report;
    const BoardDescription& d = prepared->description;

    XlsxWorkbook book(path);
    if (!book.isOpen()) {
        report.error = book.errorText();
        return report;
    }
    // The notes of the files' days go on the row of the first record at or after each.
    std::vector<std::pair<double, QString>> keyedNotes;
    for (const Note& note : notesOfRecordings(board.paths))
        keyedNotes.emplace_back(noteTimeValue(note), note.text);
    NoteRows notes(std::move(keyedNotes));
    int sheet = 1;
    book.addSheet(dataSheetName(sheet));
    writeDataHead(book, d, !notes.isEmpty());
    int row = 1;
    const int channels = d.channelCount;
    // The limit counts the header row, so at least 2 leaves room for one record per sheet. When
    // row reaches it, the next sheet starts; with kMaxRows, rows 1 to 1,048,575 hold records.
    const int sheetRows = qBound(2, options.sheetRows, XlsxWorkbook::kMaxRows);
    const RecordStreamReport stream = streamRecords(
        board.paths, *prepared->layout, options.subsampling, options.limit,
        [&](const StreamedRecord& record) {
            if (row == sheetRows) {
                book.addSheet(dataSheetName(++sheet));
                writeDataHead(book, d, !notes.isEmpty());
                row = 1;
            }
            // The local day value is stored as a date-time cell; NaN channel values are skipped,
            // which leaves those cells empty.
            book.dateTime(row, 0, record.localTime);
            for (int i = 0; i < channels; ++i) {
                const double value = analysisValue(record.values[static_cast<std::size_t>(i)]);
                if (!std::isnan(value))
                    book.number(row, i + 1, value);
            }
            // take is asked only when notes exist, and it returns an empty text for records that
            // have no note.
            if (!notes.isEmpty())
                if (const QString text = notes.take(record.localTime); !text.isEmpty())
                    book.text(row, channels + 1, text);
            ++row;
            // Returning true keeps the stream going; only the pump or the limit stops it.
            return true;
        },
        pump);
    // Written after the stream so that the record count, offsets and source files are final.
    book.addSheet("Info");
    writeInfo(book, d, options, stream, QString::fromUtf8(QTimeZone::systemTimeZoneId()));

    report.load.records = stream.records;
    // records is a 64-bit count, so totalPoints is capped at INT_MAX.
    report.load.totalPoints = static_cast<int>(std::min<qint64>(stream.records, INT_MAX));
    if (stream.aborted) {
        report.load.outcome = LoadOutcome::Aborted;
    } else if (stream.limitReached) {
        report.load.outcome = LoadOutcome::LimitReached;
        report.load.status = pointLimitText(XAxisMode::RecordTime, options.korean);
    } else {
        report.load.outcome = LoadOutcome::Loaded;
        report.load.status = totalDataText(stream.records, options.korean);
    }
    // The workbook is closed before the outcome is known, so an aborted or empty export still gets
    // the Info sheet, but such a file is then deleted. A close error replaces no earlier report
    // error, because none is set on this path.
    const bool closed = book.close();
    report.written = closed && !stream.aborted && stream.records > 0;
    if (!closed)
        report.error = book.errorText();
    if (!report.written)
        QFile::remove(path);
    return report;
}

} // namespace nimbar
