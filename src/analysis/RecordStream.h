#pragma once

#include "analysis/UtcTime.h"
#include "browser/RecordingLayout.h"
#include "browser/RecordingLoader.h"
#include "settings/BoardConfig.h"

#include <QStringList>

#include <array>
#include <functional>
#include <set>

namespace nimbar {

// One record on its way into an analysis file.
struct StreamedRecord {
    double localTime = 0.0;  // days since 1899-12-30, local time, as recorded
    double utcSeconds = 0.0; // Unix seconds UTC
    // Nine slots; those the layout does not have hold InvalidValue.
    std::array<double, kChannelCount> values{};
};

struct RecordStreamReport {
    qint64 records = 0;
    bool limitReached = false;
    bool aborted = false;     // the pump or the visitor stopped it
    QStringList sourceFiles;  // the files that gave records, in order
    std::set<int> utcOffsets; // seconds east of UTC seen
    int firstUtcOffset = 0;   // that of the first record
};

// Every N-th record of each file (N the subsampling factor), files in list order and records
// in the order they were written, which is the order of their UTC times even through the hour
// that the end of daylight saving time repeats. At most limit records (0 for all). Files of
// another layout or that cannot be read are skipped. visit returns false to stop.
RecordStreamReport streamRecords(const QStringList& paths, const RecordingLayout& layout,
                                 int subsampling, qint64 limit,
                                 const std::function<bool(const StreamedRecord&)>& visit,
                                 const LoadPump& pump = {});

} // namespace nimbar
