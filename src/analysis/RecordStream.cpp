/*
 * Reads a board's recording files record by record, converts each record's local time to UTC
 * seconds, and hands it to a visitor. Along the way it counts records and records the offsets seen
 * and the files that gave records. The pump is consulted every kRecordsPerPump records, counted
 * across all files, and either the pump or the visitor can end the whole stream.
 */
#include "analysis/RecordStream.h"

#include "browser/RecordChunks.h"
#include "processing/InvalidValue.h"

#include <QFile>

namespace nimbar {

RecordStreamReport streamRecords(const QStringList& paths, const RecordingLayout& layout,
                                 int subsampling, qint64 limit,
                                 const std::function<bool(const StreamedRecord&)>& visit,
                                 const LoadPump& pump) {
    RecordStreamReport report;
    // Subsampling is clamped to 1..kMaxSubsampling. With 3, records 3, 6 and 9 of each file are
    // kept, since k restarts in every file.
    const int factor = qBound(1, subsampling, kMaxSubsampling);
    RecordChunks chunks(layout.recordSize);
    LocalToUtc utc;
    StreamedRecord out;
    // out is reused for every record, and slots beyond layout.valueSlots keep the InvalidValue set
    // here.
    out.values.fill(InvalidValue);
    int pumpCount = 0;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !headerMatches(file.read(layout.headerSize), layout))
            continue;
        qint64 k = 0;
        bool gave = false;
        const bool whole = chunks.forEach(file, [&](const char* record) {
            if (++pumpCount >= kRecordsPerPump) {
                pumpCount = 0;
                if (pump && !pump())
                    return false;
            }
            if ((++k) % factor != 0)
                return true;
            // The limit is checked after subsampling, so only kept records count against it.
            // Reaching it stops this file and, through whole, every later file.
            if (limit > 0 && report.records >= limit) {
                report.limitReached = true;
                return false;
            }
            out.localTime = recordTime(record);
            out.utcSeconds = utc.toUnixSeconds(out.localTime);
            for (int i = 0; i < layout.valueSlots; ++i)
                out.values[static_cast<std::size_t>(i)] = recordValue(record, i);
            if (report.records == 0)
                report.firstUtcOffset = utc.lastOffset();
            report.utcOffsets.insert(utc.lastOffset());
            ++report.records;
            gave = true;
            return visit(out);
        });
        if (gave)
            report.sourceFiles << path;
        if (!whole) {
            // A stop counts as an abort unless the limit caused it.
            report.aborted = !report.limitReached;
            break;
        }
    }
    return report;
}

} // namespace nimbar
