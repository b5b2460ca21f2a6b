/*
 * Reads recording files into a BrowserDataSet. LoadFiles first has LoadHeader read the first
 * file's header, which fixes the layout, the channel count, the titles and the start time that
 * every X value is measured from. An automatic load is then handed to LoadAutomatic. Otherwise
 * each file's records are read in chunks into one LoadState shared across files, which counts kept
 * points and follows every record's time to sample the interval and collect stops. After the last
 * file the series are sorted, the breaks placed and the notes attached.
 */
#include "browser/RecordingLoader.h"

#include "browser/AutoLoad.h"
#include "browser/BoardFacts.h"
#include "browser/BrowserTexts.h"
#include "browser/BrowserTime.h"
#include "browser/LoadedNotes.h"
#include "browser/RecordingLayout.h"
#include "browser/TimeOrder.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace nimbar {

namespace {

// Records read from the disk at a time.
constexpr qint64 kChunkRecords = 4096;

// Positive results let the next file be read; negative ones end the whole load.
enum FileResult { FileEnded = 1, OtherLayout = 2, LimitReached = -1, Aborted = -2 };

struct LoadState {
    const RecordingLayout& layout;
    const LoadOptions& options;
    const LoadPump& pump;
    BrowserDataSet& chart;
    int total = 0;
    // Where the logger stopped, whatever the subsampling: every record's time is looked at.
    bool haveTime = false;
    // The last finite time seen, kept across files so the step between two files is measured too.
    double previous = 0.0;
    double shortestStep = std::numeric_limits<double>::infinity();
    std::vector<double> stepSamples{};
    // Steps sampled from the current file. It is reset at each file, so each file contributes at
    // most kStepsPerFile samples.
    int fileSteps = 0;
    std::vector<std::pair<double, double>> gaps{}; // candidates, before and after

    // One read buffer for the whole load: fresh large blocks per read cost more than the read.
    QByteArray buffer = QByteArray(kChunkRecords * layout.recordSize, Qt::Uninitialized);
};

double xOf(double time, const LoadState& s) {
    return xOfTime(time, s.options.xMode, s.chart.startTime);
}

// Time steps taken from the start of each file to learn the recording interval.
constexpr int kStepsPerFile = 64;

void noteTime(double t, LoadState& s) {
    // Only forward steps count; a repeated or backward time is no step, but it still becomes the
    // previous one.
    if (s.haveTime && t > s.previous) {
        const double step = t - s.previous;
        if (s.fileSteps < kStepsPerFile) {
            s.stepSamples.push_back(step);
            ++s.fileSteps;
        }
        // A stop is longer than five intervals, so than five of the shortest step.
        if (step > kBreakIntervals * s.shortestStep)
            s.gaps.emplace_back(s.previous, t);
        // Updated after the test, so the first step, compared with infinity, is never a stop
        // candidate.
        s.shortestStep = std::min(s.shortestStep, step);
    }
    if (std::isfinite(t)) {
        s.previous = t;
        s.haveTime = true;
    }
}

void putBreaks(LoadState& s) {
    const double threshold = breakThreshold(s.stepSamples);
    for (const auto& [before, after] : s.gaps)
        if (after - before > threshold)
            s.chart.breaks.push_back(xOf((before + after) / 2, s));
    // Gaps come in file order, and files need not be in time order.
    std::sort(s.chart.breaks.begin(), s.chart.breaks.end());
}

int LoadFileData(QFile& file, LoadState& s) {
    if (!headerMatches(file.read(s.layout.headerSize), s.layout))
        return OtherLayout;
    const int recordSize = s.layout.recordSize;
    const int factor = qBound(1, s.options.subsampling, kMaxSubsampling);
    const int channels = s.chart.channelCount;
    s.fileSteps = 0;
    int subsample = 0;
    // The pump runs every kRecordsPerPump records; a false return aborts the load.
    int pump = 0;
    char* chunk = s.buffer.data();
    qsizetype filled = 0;
    qsizetype at = 0;
    for (;;) {
        if (++pump >= kRecordsPerPump) {
            pump = 0;
            if (s.pump && !s.pump())
                return Aborted;
        }
        // The limit counts kept points, not records read.
        if (s.options.pointLimit > 0 && s.total >= s.options.pointLimit) {
            return LimitReached;
        }
        if (at + recordSize > filled) {
            // A final fragment of a record still being written is no record.
            const qsizetype rest = filled - at;
            // The unread bytes of a part-read record move to the buffer's front, and the read
            // fills the rest: 16 bytes left over of a 40-byte record leave room for the buffer's
            // size less 16.
            std::memmove(chunk, chunk + at, static_cast<std::size_t>(rest));
            const qint64 got = file.read(chunk + rest, s.buffer.size() - rest);
            filled = rest + qMax<qint64>(got, 0);
            at = 0;
            if (filled < recordSize)
                return FileEnded;
        }
        const char* record = chunk + at;
        at += recordSize;
        // A record is a little-endian double time followed by one double per channel at byte 8 +
        // 8i.
        const double time = qFromLittleEndian<double>(record);
        noteTime(time, s);
        // The time is noted before subsampling. With factor 3 the 3rd, 6th, 9th and later records
        // of each file are kept, as subsample restarts for each file.
        if (++subsample < factor)
            continue;
        subsample = 0;
        const double x = xOf(time, s);
        for (int i = 0; i < channels; ++i) {
            BrowserSeries& series = s.chart.series[static_cast<std::size_t>(i)];
            // Each channel gets the same X, so the series stay equally long.
            series.x.push_back(x);
            series.y.push_back(qFromLittleEndian<double>(record + 8 + 8 * i));
        }
        ++s.total;
    }
}

void applyHeader(const QByteArray& header, const RecordingLayout& layout,
                 const LoadOptions& options, BrowserDataSet& chart) {
    chart.jobTitle = headerText(header, layout.jobTitle, kTitleSize);
    chart.chartTitle = headerText(header, layout.chartTitle, kTitleSize);
    chart.yAxisTitle = headerText(header, layout.yAxisTitle, kTitleSize);
    // The header's X-axis title gives way at once to the title of the X-axis mode.
    chart.xAxisTitle = xAxisModeTitle(options.xMode, options.korean);
    for (int i = 0; i < chart.channelCount; ++i)
        chart.series[static_cast<std::size_t>(i)].title =
            headerText(header, layout.channelNames + kChannelNameSize * i, kChannelNameSize)
                .trimmed();
    chart.serial = headerText(header, layout.serial, layout.serialSize);
    // Set before any record is read, since xOf measures from it.
    chart.startTime = headerStartTime(header, layout);
    chart.startText = FormatStartTime(chart.startTime);
    chart.xMode = options.xMode;
}

} // namespace

QString LoadReport::statusLine() const {
    if (problems.isEmpty())
        return status;
    // Status "A" with problems "B" and "C" gives "A | B | C".
    return (status.isEmpty() ? QString() : status + QStringLiteral(" | ")) +
           problems.join(QStringLiteral(" | "));
}

void checkRecordingFiles(const QStringList& paths, const RecordingLayout& layout, bool korean,
                         LoadReport& report) {
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            report.problems << unreadableFileText(path, file.errorString(), korean);
            ++report.unreadFiles;
            continue;
        }
        if (!headerMatches(file.read(layout.headerSize), layout)) {
            report.problems << otherLayoutText(path, korean);
            ++report.unreadFiles;
            continue;
        }
        // A record still being appended by the logger ends the file for now, like a cut one.
        const qint64 body = file.size() - layout.headerSize;
        // A body of 1000 bytes with 48-byte records holds 20 whole records and 40 spare bytes, and
        // is reported with 20.
        if (body % layout.recordSize != 0)
            report.problems << tornTailText(path, body / layout.recordSize, korean);
    }
}

const RecordingLayout* LoadHeader(const QStringList& paths, BrowserDataSet& chart,
                                  const LoadOptions& options, LoadReport& report) {
    report = {};
    if (paths.isEmpty()) {
        report.status = noDataText(options.korean);
        return nullptr;
    }
    // Cleared only once there are paths, so a call without paths keeps the previous series.
    chart.clearSeries();

    // Read-only: a write-protected archive loads like any other.
    QFile first(paths.front());
    if (!first.open(QIODevice::ReadOnly)) {
        report.outcome = LoadOutcome::OpenFailed;
        report.status = someErrorsText(paths.front(), first.errorString(), options.korean);
        return nullptr;
    }
    const std::optional<RecordingVariant> variant = recogniseRecording(first);
    if (!variant) {
        report.outcome = LoadOutcome::Unsupported;
        report.status = unsupportedFormatText(paths.front(), options.korean);
        return nullptr;
    }
    const RecordingLayout& layout = recordingLayout(*variant);
    // recogniseRecording read from the file, so the header is read again from the start.
    first.seek(0);
    const QByteArray header = first.read(layout.headerSize);
    first.close();
    chart.channelCount = headerChannelCount(header, layout);
    applyHeader(header, layout, options, chart);
    if (options.boards)
        describeRecording(chart, *options.boards, paths.front());
    return &layout;
}

LoadReport LoadFiles(const QStringList& paths, BrowserDataSet& chart, const LoadOptions& options,
                     const LoadPump& pump) {
    LoadReport report;
    const RecordingLayout* head = LoadHeader(paths, chart, options, report);
    if (!head)
        return report;
    const RecordingLayout& layout = *head;
    if (options.automatic) {
        LoadReport automatic = LoadAutomatic(paths, layout, chart, options, pump);
        // Notes and file checks follow the automatic load and go into its report.
        attachNotes(paths, chart);
        checkRecordingFiles(paths, layout, options.korean, automatic);
        return automatic;
    }
    checkRecordingFiles(paths, layout, options.korean, report);

    LoadState state{layout, options, pump, chart};
    int result = FileEnded;
    for (const QString& path : paths) {
        QFile file(path);
        // A file that is gone or cannot be opened is skipped here; checkRecordingFiles reports
        // those it could not open.
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        result = LoadFileData(file, state);
        // OtherLayout and FileEnded go on to the next file; the limit and an abort stop reading.
        if (result < 0)
            break;
    }
    report.totalPoints = state.total;
    // Sorted because files may come in any order; attachNotes below takes each series' front and
    // back as its range.
    for (BrowserSeries& series : chart.series)
        sortByX(series);
    putBreaks(state);
    // The outcome follows the last file's result.
    if (result == Aborted) {
        report.outcome = LoadOutcome::Aborted;
    } else if (result == LimitReached) {
        report.outcome = LoadOutcome::LimitReached;
        report.status = pointLimitText(options.xMode, options.korean);
    } else {
        report.outcome = LoadOutcome::Loaded;
        report.status = totalDataText(state.total, options.korean);
    }
    attachNotes(paths, chart);
    return report;
}

} // namespace nimbar
