#pragma once

#include "analysis/AnalysisExport.h"

#include <vector>

namespace nimbar {

// Boards' recordings as one HDF5 file, written as the files are read: a group per board ("/A")
// holding "time" (Unix seconds UTC) and "values" (N x 9, NaN where a measurement is missing),
// with the board's titles, channel names, units, sensor types and calibration as attributes.
// A board without records has no group.
AnalysisReport exportHdf5(const std::vector<AnalysisBoard>& boards, const QString& path,
                          const AnalysisOptions& options, const LoadPump& pump = {});

} // namespace nimbar
