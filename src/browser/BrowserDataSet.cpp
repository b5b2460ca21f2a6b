/*
 * Sets the default chart and axis titles and names the series CH0 onward; clearSeries empties only
 * what a load fills and keeps every title.
 */
#include "browser/BrowserDataSet.h"

namespace nimbar {

BrowserDataSet::BrowserDataSet() : chartTitle("Data Chart"), xAxisTitle("Time"), yAxisTitle("y") {
    for (int i = 0; i < kChannelCount; ++i)
        series[static_cast<std::size_t>(i)].title = QString("CH%1").arg(i);
}

void BrowserDataSet::clearSeries() {
    for (BrowserSeries& s : series)
        s.clear();
    summary.reset();
    breaks.clear();
    units = {};
    board.reset();
    notes.clear();
}

} // namespace nimbar
