/*
 * Streams the records of recording files straight to a device in an export format, instead of
 * charting them. LoadHeader fills the data set's header and picks the layout, and notes are
 * gathered for CSV only. OrderedRecords then feeds each record to a row writer, whose bytes are
 * buffered and written in 1 MiB chunks. Per-channel statistics and the time range are gathered
 * along the way and left in data.summary for the report.
 */
#include "browser/StreamExport.h"

#include "browser/BrowserTexts.h"
#include "browser/LoadedNotes.h"
#include "browser/OrderedRecords.h"
#include "browser/RecordChunks.h"

#include <limits>

namespace nimbar {

namespace {

// Bytes gathered before a write.
constexpr qsizetype kWriteChunk = 1 << 20;

} // namespace

StreamReport streamExport(const QStringList& paths, const LoadOptions& options, ExportFormat format,
                          QIODevice& out, BrowserDataSet& data, const LoadPump& pump) {
    StreamReport report;
    const RecordingLayout* layout = LoadHeader(paths, data, options, report.load);
    if (!layout)
        return report;
    checkRecordingFiles(paths, *layout, options.korean, report.load);

    // The days' notes are known before the first row; their column is there when they are.
    std::vector<std::pair<double, QString>> noteTimes;
    if (format == ExportFormat::Csv)
        for (const Note& note : notesOfRecordings(paths))
            noteTimes.emplace_back(noteTimeValue(note), note.text);
    NoteRows notes(std::move(noteTimes));
    // The note column exists only for CSV, and only when at least one note was found.
    const bool noteColumn = !notes.isEmpty();
    QByteArray pending = exportHead(format, data, noteColumn);
    pending.reserve(kWriteChunk + 4096);
    bool failed = false;
    // After a failed write, later buffers are dropped unwritten, so the device never gets a chunk
    // that follows a gap.
    const auto flush = [&] {
        if (!failed && out.write(pending) != pending.size())
            failed = true;
        pending.clear();
    };

    ExportRowWriter rows(format, data.xMode, data.channelCount);
    std::array<StatisticsAccumulator, kChannelCount> statistics{};
    RangeSummary summary;
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    const int channels = data.channelCount;
    // Once a write has failed, this pump stops the reading too, so the remaining files are not
    // read for nothing.
    OrderedRecords records(paths, *layout, options.subsampling, [&] {
        // A write that failed ends the export at the next turn.
        return !failed && (!pump || pump());
    });
    const bool whole = records.forEach([&](const char* record) {
        const double t = recordTime(record);
        double values[kChannelCount];
        for (int i = 0; i < channels; ++i) {
            values[i] = recordValue(record, i);
            statistics[static_cast<std::size_t>(i)].add(values[i]);
        }
        // Tracks the minimum and maximum record time, whatever order the records arrive in.
        if (t < first)
            first = t;
        if (t > last)
            last = t;
        ++summary.records;
        if (noteColumn)
            rows.append(pending, xOfTime(t, data.xMode, data.startTime), values, notes.take(t));
        else
            rows.append(pending, xOfTime(t, data.xMode, data.startTime), values);
        if (pending.size() >= kWriteChunk)
            flush();
    });
    // Without a record not even the head is written.
    if (summary.records > 0)
        flush();

    // With no record, the range is 0 to 0.
    summary.firstX = summary.records > 0 ? xOfTime(first, data.xMode, data.startTime) : 0.0;
    summary.lastX = summary.records > 0 ? xOfTime(last, data.xMode, data.startTime) : 0.0;
    for (int i = 0; i < channels; ++i)
        summary.channels[static_cast<std::size_t>(i)] =
            statistics[static_cast<std::size_t>(i)].result();
    data.summary = summary;
    report.load.records = summary.records;
    // Reports Aborted when the pump or a failed write stopped the reading. written is true only
    // for a complete export that was fully written.
    report.load.outcome = whole ? LoadOutcome::Loaded : LoadOutcome::Aborted;
    report.load.status = totalDataText(summary.records, options.korean);
    report.written = whole && !failed;
    return report;
}

} // namespace nimbar
