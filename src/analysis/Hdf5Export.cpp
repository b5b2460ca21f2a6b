/*
 * Writes the boards' recordings into one HDF5 file while they are read. For each board it prepares
 * the header and description, creates a group with time and values tables, and streams records
 * into them. The group's attributes are written afterwards, once the stream's source files and
 * first UTC offset are known. Boards whose header cannot be prepared are skipped, and the first
 * such failure becomes the report when no records were written. The file is removed unless it
 * closed cleanly, was not aborted and holds records.
 */
#include "analysis/Hdf5Export.h"

#include "analysis/Hdf5File.h"
#include "browser/BrowserTexts.h"
#include "browser/LoadedNotes.h"

#include "ProgramIdentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace nimbar {

namespace {

void describeGroup(Hdf5File& file, Hdf5File::Handle group, const BoardDescription& d,
                   const RecordStreamReport& stream, int firstOffset) {
    QStringList names, units, types;
    std::vector<double> t1, t0, ranges;
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    for (const ChannelDescription& c : d.channels) {
        names << c.name;
        units << c.unit;
        types << c.sensorType;
        // Without a known configuration, calibration and range are NaN rather than zero, so a
        // reader cannot take them for real values.
        t1.push_back(d.configKnown ? c.t1 : unknown);
        t0.push_back(d.configKnown ? c.t0 : unknown);
        ranges.push_back(d.configKnown ? c.rangeMv : unknown);
    }
    QStringList sources;
    for (const QString& path : stream.sourceFiles)
        sources << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    file.attribute(group, "board", QString(d.letter));
    file.attribute(group, "model", d.model);
    file.attribute(group, "serial", d.serial);
    file.attribute(group, "job_title", d.jobTitle);
    file.attribute(group, "chart_title", d.chartTitle);
    file.attribute(group, "y_axis_title", d.yAxisTitle);
    file.attribute(group, "channel_names", names);
    file.attribute(group, "units", units);
    file.attribute(group, "sensor_types", types);
    file.attribute(group, "calibration_t1", t1);
    file.attribute(group, "calibration_t0", t0);
    file.attribute(group, "range_mv", ranges);
    file.attribute(group, "cold_junction", d.coldJunction);
    file.attribute(group, "configuration", d.configSource);
    // The zone is that of the machine running the export; utc_offset_seconds is the offset of the
    // first streamed record, or 0 when none was streamed.
    file.attribute(group, "time_zone", QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    file.attribute(group, "utc_offset_seconds", static_cast<std::int64_t>(firstOffset));
    file.attribute(group, "source_files", sources);
    // The notes of the recordings' days, of this board or of none: their lines as the notes file
    // holds them (time with its offset, board or "-", text) and their times in Unix seconds.
    QStringList notes;
    std::vector<double> noteTimes;
    for (const Note& note : notesOfRecordings(stream.sourceFiles)) {
        notes << QString::fromUtf8(noteLine(note)).trimmed();
        // Milliseconds since the epoch divided by 1000: 1500 ms gives 1.5 s.
        noteTimes.push_back(static_cast<double>(note.time.toMSecsSinceEpoch()) / 1000.0);
    }
    // A board with no notes gets neither the notes nor the note_times attribute.
    if (!notes.isEmpty()) {
        file.attribute(group, "notes", notes);
        file.attribute(group, "note_times", noteTimes);
    }
}

} // namespace

AnalysisReport exportHdf5(const std::vector<AnalysisBoard>& boards, const QString& path,
                          const AnalysisOptions& options, const LoadPump& pump) {
    AnalysisReport report;
    Hdf5File file(path);
    if (!file.isOpen()) {
        report.error = file.errorText();
        return report;
    }
    file.attribute(file.root(), "program", options.program);
    file.attribute(file.root(), "program_version", QString(kProgramVersion));
    file.attribute(file.root(), "created", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));

    qint64 records = 0;
    bool aborted = false;
    bool limitReached = false;
    LoadReport firstFailure;
    for (const AnalysisBoard& board : boards) {
        LoadReport load;
        const std::optional<PreparedBoard> prepared = prepareBoard(board, options, load);
        if (!prepared) {
            // Only the first failing board's report is kept.
            if (firstFailure.status.isEmpty())
                firstFailure = load;
            continue;
        }
        const BoardDescription& d = prepared->description;
        const Hdf5File::Handle group = file.group(QString('/') + d.letter);
        std::unique_ptr<Hdf5File::Table> time = file.table(group, "time", 1);
        std::unique_ptr<Hdf5File::Table> values = file.table(group, "values", kChannelCount);
        // A table that cannot be created stops the whole export. fail() has already recorded why,
        // so close() will return false.
        if (!time || !values)
            break;
        int firstOffset = 0;
        // Slots past the header's channel count are written as NaN even when the record holds a
        // value there.
        double row[kChannelCount];
        const int channels = d.channelCount;
        const RecordStreamReport stream = streamRecords(
            board.paths, *prepared->layout, options.subsampling, options.limit,
            [&](const StreamedRecord& record) {
                for (int i = 0; i < kChannelCount; ++i)
                    row[i] = i < channels
                                 ? analysisValue(record.values[static_cast<std::size_t>(i)])
                                 : std::numeric_limits<double>::quiet_NaN();
                time->append(&record.utcSeconds);
                values->append(row);
                return true;
            },
            pump);
        firstOffset = stream.firstUtcOffset;
        // Destroying the tables flushes their last partial chunk and closes the datasets, and this
        // happens before the attributes are written.
        time.reset();
        values.reset();
        describeGroup(file, group, d, stream, firstOffset);
        records += stream.records;
        aborted = aborted || stream.aborted;
        limitReached = limitReached || stream.limitReached;
        // Only an abort by the pump or the visitor ends the export. A reached limit does not: the
        // limit applies per board, so later boards still run, each up to its own limit.
        if (aborted)
            break;
    }

    report.load.records = records;
    // totalPoints is capped at INT_MAX, while records keeps the full count.
    report.load.totalPoints = static_cast<int>(std::min<qint64>(records, INT_MAX));
    // The failure report wins only when no board gave a record. Otherwise the outcome is chosen in
    // this order: aborted, limit reached, loaded.
    if (records == 0 && !firstFailure.status.isEmpty()) {
        report.load = firstFailure;
    } else if (aborted) {
        report.load.outcome = LoadOutcome::Aborted;
    } else if (limitReached) {
        report.load.outcome = LoadOutcome::LimitReached;
        report.load.status = pointLimitText(XAxisMode::RecordTime, options.korean);
    } else {
        report.load.outcome = LoadOutcome::Loaded;
        report.load.status = totalDataText(records, options.korean);
    }
    const bool closed = file.close();
    // written needs a clean close, no abort and at least one record. Otherwise the file is
    // removed, even when close succeeded.
    report.written = closed && !aborted && records > 0;
    if (!closed)
        report.error = file.errorText();
    if (!report.written)
        QFile::remove(path);
    return report;
}

} // namespace nimbar
