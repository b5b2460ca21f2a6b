/*
 * Builds a PDF report of a browser data set. It fills a report form's header, statistics and
 * notes, renders the data on a BrowserChart made only for this into an image, and writes form and
 * image through writeReportPdf, returning a status text.
 */
#include "ui/browser/BrowserReport.h"

#include "browser/BrowserTexts.h"
#include "processing/DateTimeValue.h"
#include "ui/browser/BrowserChart.h"
#include "ui/browser/ReportPainter.h"
#include "ui/browser/TFormQ.h"

namespace nimbar {

ExportResult ExportBrowserPdf(const BrowserDataSet& data, const QString& fileName, bool korean) {
    // An empty data set returns a default ExportResult and writes no file.
    if (data.points() == 0)
        return {};
    ReportForm form;
    if (korean)
        TFormQ::setKoreanCaptions(form);
    fillReportHeader(form, data, toDateTimeValue(QDateTime::currentDateTime()), korean);

    BrowserChart chart;
    chart.showData(data);
    chart.setMarkersVisible(false);
    std::array<bool, kChannelCount> reported{};
    for (int i = 0; i < kChannelCount; ++i) {
        chart.setSeriesVisible(i, i < data.channelCount);
        // Channel 0 is drawn but left out of the statistics; only channels 1 up to the data set's
        // channel count are reported.
        reported[static_cast<std::size_t>(i)] = i > 0 && i < data.channelCount;
    }
    chart.undoZoom();
    chart.zoomPercent(95);
    const QImage picture = TFormQ::chartPicture(chart);

    fillReportStatistics(form, data, reported);
    fillReportNotes(form, data);
    if (!writeReportPdf(fileName, form, picture))
        return {false, saveErrorText(fileName, korean)};
    return {true, savedAsText(fileName, korean)};
}

} // namespace nimbar
