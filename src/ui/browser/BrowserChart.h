#pragma once

#include "browser/BrowserDataSet.h"

#include <qcustomplot.h>

#include <array>
#include <vector>

namespace nimbar {

// The browser's chart: nine styled line series over an X axis that shows date-times as
// hh:mm:ss or plain seconds. A missing measurement leaves a gap in its line.
class BrowserChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit BrowserChart(QWidget* parent = nullptr);

    // Puts the data set's points, titles and axis format on the chart; the lines break at the
    // data set's breaks. The alarm limits the data set knows are drawn as thin lines.
    void showData(const BrowserDataSet& data);
    void clearSeries();
    void setTitles(const QString& chart, const QString& xAxis, const QString& yAxis);
    QString chartTitle() const;
    // A hidden series leaves the legend too.
    void setSeriesVisible(int series, bool visible);
    bool seriesVisible(int series) const { return graph(series)->visible(); }
    void setMarkersVisible(bool visible);
    bool markersVisible() const { return !graph(0)->scatterStyle().isNone(); }
    void setXIsDateTime(bool dateTime);

    // The X value (in the data set's units) under a pixel.
    double xAtPixel(double pixelX) const;
    double yAtPixel(double pixelY) const { return yAxis->pixelToCoord(pixelY); }
    bool insidePlot(const QPoint& pixel) const { return axisRect()->rect().contains(pixel); }
    // The X range shown, in the data set's units.
    QCPRange xRange() const;

    // Automatic scaling over the shown series.
    void undoZoom();
    // Each end of both axes moves in by (percent - 100) % of the range: 110 zooms in, 90 out.
    void zoomPercent(double percent);

    // A dashed vertical line with its text at each note; replaces the notes shown before.
    void showNotes(const std::vector<ChartNote>& notes);
    int notesShown() const { return static_cast<int>(m_notes.size()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double keyOf(double x) const;
    double xOfKey(double key) const;
    void applyPens(bool dense);

    void showLimits(const BrowserDataSet& data);

    std::array<QCPScatterStyle, kChannelCount> m_markers;
    // The alarm limits of each channel, thin lines shown with their series.
    std::array<std::vector<QCPItemStraightLine*>, kChannelCount> m_limits;
    QCPTextElement* m_title = nullptr;
    bool m_dateTime = true;
    // A Ctrl+drag: where it began and the ranges then.
    bool m_panning = false;
    QPointF m_panFrom;
    QCPRange m_panX;
    QCPRange m_panY;
    std::vector<QCPAbstractItem*> m_notes; // owned by the plot
};

} // namespace nimbar
