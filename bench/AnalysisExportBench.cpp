// A week of one board recording every second (168 hourly files, 604,800 records) written as an
// .xlsx workbook and as an HDF5 file: the time, the growth of the peak memory, and the size of
// the file beside the recording files it came from.
#include "RecordingFiles.h"
#include "analysis/Hdf5Export.h"
#include "analysis/XlsxExport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>

using namespace nimbar;

namespace {

// The export must load 168 hourly files of 3600 one-second records each, 604,800 in all; run()
// checks this count on every report.
constexpr qint64 kWeekRecords = 168 * 3600;

const QStringList& weekFiles() {
    // Function-local statics: the week is written once, on first use, and shared by both
    // benchmarks. The directory is built before the paths, so it outlives them and is removed at
    // exit.
    static QTemporaryDir directory;
    static const QStringList paths =
        recfiles::writeHours(directory.path(), 'A', QDate(2026, 12, 7), 0, 168, 1, [](qint64 k) {
            recfiles::Values v;
            for (int i = 0; i < 9; ++i)
                v[i] =
                    std::round((20.0 + i + 10.0 * std::sin(double(k) / 13751.0 + i)) * 1e4) / 1e4;
            return v;
        });
    return paths;
}

qint64 filesSize(const QStringList& paths) {
    qint64 size = 0;
    for (const QString& path : paths)
        size += QFileInfo(path).size();
    return size;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark, in kilobytes on Linux, so the growth is zero unless the
    // export pushes the peak past where it already was.
    return usage.ru_maxrss / 1024.0;
}

template <typename Export> void run(benchmark::State& state, const char* name, Export write) {
    const QStringList& paths = weekFiles();
    QTemporaryDir out;
    const QString path = out.filePath(name);
    AnalysisOptions options;
    // Taken after weekFiles(), so the memory spent writing the recordings is already part of the
    // baseline.
    const double before = peakMegabytes();
    for (auto _ : state) {
        const AnalysisReport report = write(AnalysisBoard{QChar('A'), paths}, path, options);
        // A failed write or a short load is reported as an error rather than as a fast time.
        if (!report.written || report.load.records != kWeekRecords)
            state.SkipWithError("not written whole");
    }
    state.counters["peak_growth_MB"] = peakMegabytes() - before;
    // Every iteration writes the same path, so this is the size of the last output.
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    state.counters["recordings_MB"] = filesSize(paths) / 1e6;
    state.SetItemsProcessed(state.iterations() * kWeekRecords);
}

void WeekToXlsx(benchmark::State& state) {
    run(state, "week.xlsx",
        [](const AnalysisBoard& board, const QString& path, const AnalysisOptions& options) {
            return exportXlsx(board, path, options);
        });
}
BENCHMARK(WeekToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void WeekToHdf5(benchmark::State& state) {
    run(state, "week.h5",
        [](const AnalysisBoard& board, const QString& path, const AnalysisOptions& options) {
            // exportHdf5 takes a list of boards; here it holds one.
            return exportHdf5({board}, path, options);
        });
}
BENCHMARK(WeekToHdf5)->Unit(benchmark::kMillisecond);

} // namespace
