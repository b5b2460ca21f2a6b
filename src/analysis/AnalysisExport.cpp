/*
 * Shared helpers for the analysis writers. prepareBoard reads the first file's header and layout,
 * settles the board letter, finds the configuration and builds the description. analysisValue
 * turns missing values into NaN.
 */
#include "analysis/AnalysisExport.h"

#include "processing/InvalidValue.h"

#include <cmath>
#include <limits>

namespace nimbar {

std::optional<PreparedBoard> prepareBoard(const AnalysisBoard& board,
                                          const AnalysisOptions& options, LoadReport& report) {
    PreparedBoard prepared;
    LoadOptions load;
    load.korean = options.korean;
    prepared.layout = LoadHeader(board.paths, prepared.head, load, report);
    if (!prepared.layout)
        return std::nullopt;
    const QChar letter =
        board.letter.isNull() ? boardLetterOfFile(board.paths.front()).value_or('A') : board.letter;
    QString source;
    const std::optional<BoardConfig> config = recordingConfiguration(
        board.paths.front(), letter.unicode() - 'A', options.settingsPath, source);
    prepared.description = describeBoard(prepared.head, letter, config, source);
    return prepared;
}

double analysisValue(double value) {
    // Both InvalidValue and infinities become a quiet NaN, so readers see one marker for a missing
    // measurement.
    return value == InvalidValue || !std::isfinite(value) ? std::numeric_limits<double>::quiet_NaN()
                                                          : value;
}

} // namespace nimbar
