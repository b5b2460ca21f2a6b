#pragma once

#include "analysis/BoardDescription.h"
#include "analysis/RecordStream.h"
#include "browser/BrowserDataSet.h"
#include "browser/RecordingLoader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace nimbar {

// What the analysis files (XLSX, HDF5) are made with.
struct AnalysisOptions {
    int subsampling = 1; // every N-th record of each file
    qint64 limit = 0;    // most records per board, 0 for every record
    bool korean = false;
    // The settings file whose records stand in for recordings kept without their .CFG.
    QString settingsPath;
    QString program = "nimbar-export"; // named in the files as their maker
    // XLSX: rows of a Data sheet, its header row included; the sheet's limit unless a test
    // wants to see the next sheet begin.
    int sheetRows = 1'048'576;
};

// One board's recording files, in time order.
struct AnalysisBoard {
    QChar letter; // nothing: from the first file's directory
    QStringList paths;
};

struct AnalysisReport {
    LoadReport load;      // as a load says it: the outcome, the status line, the records
    bool written = false; // the whole file reached the disk
    QString error;        // why it was not written
};

// The head of a board's recording: its layout, titles and configuration. Nothing when the
// first file cannot be read or has no known layout; report says why.
struct PreparedBoard {
    const RecordingLayout* layout = nullptr;
    BrowserDataSet head;
    BoardDescription description;
};
std::optional<PreparedBoard> prepareBoard(const AnalysisBoard& board,
                                          const AnalysisOptions& options, LoadReport& report);

// A recorded value as an analysis file holds it: NaN for a missing measurement.
double analysisValue(double value);

} // namespace nimbar
