#pragma once

#include "analysis/AnalysisExport.h"

namespace nimbar {

// A board's recording as an .xlsx workbook, written as the files are read: sheet "Data" with a
// "Time" column of date-time cells and a column per channel of the recording ("A-1 (°C)"),
// missing measurements as empty cells, the header row frozen; past a sheet's last row "Data 2"
// and so on; then sheet "Info" with the board, its titles, the source files, the time zone and
// each channel's unit, sensor type, range, calibration and visibility.
AnalysisReport exportXlsx(const AnalysisBoard& board, const QString& path,
                          const AnalysisOptions& options, const LoadPump& pump = {});

} // namespace nimbar
