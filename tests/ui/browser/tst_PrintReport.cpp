// The printed report of a loaded chart: the label table, "-" for channels not reported, the
// time span in each X-axis mode, smoothing, Korean captions; and the PDF of nimbar-export.
#include "RecordingFiles.h"
#include "browser/ChannelStatistics.h"
#include "browser/RangeScan.h"
#include "browser/RecordingLoader.h"
#include "settings/BoardConfig.h"
#include "ui/browser/BrowserChart.h"
#include "ui/browser/ReportPainter.h"
#include "ui/browser/TFormB.h"
#include "ui/browser/TFormQ.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <cstring>
#include <optional>

using namespace nimbar;
using recfiles::Layout;

namespace {

const QDate kDay(2007, 3, 15);
// This dash is right-aligned in the ten characters of a %10.2f cell and is printed for channels
// that are not reported.
const QString kDash = "         -";

// 20 records a second apart from 10:00; record k holds k + 1 + i in channel i.
QString writeFile(const QTemporaryDir& data, const QByteArray& serial,
                  const std::function<void(QByteArray&)>& edit = {}) {
    const QString path = dayDirectory(data.path(), kDay, 'A') + "/100000.KRN";
    if (!recfiles::write(path, Layout::Current, serial, recfiles::dayValue(kDay, 10),
                         recfiles::dayValue(kDay, 10), 20))
        return {};
    // The edit patches the written bytes in place. Writing them back from offset 0 then overwrites
    // the file exactly, as long as the edit keeps the length.
    if (edit) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return {};
        QByteArray bytes = file.readAll();
        edit(bytes);
        file.seek(0);
        file.write(bytes);
    }
    return path;
}

QByteArray run(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // A program still running after 30 seconds is killed and gives empty output, and status is
    // left untouched.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard error is appended to the output, so error messages can be searched in the result.
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// A record-time data set of nine channels, one point a second from 10:00 of kDay.
BrowserDataSet dataSet(int points, const std::function<double(int channel, int k)>& value) {
    BrowserDataSet data;
    data.startTime = recfiles::dayValue(kDay, 10);
    for (int i = 0; i < kChannelCount; ++i) {
        BrowserSeries& s = data.series[static_cast<std::size_t>(i)];
        s.title = QString("CH%1").arg(i);
        for (int k = 0; k < points; ++k) {
            // x is in days, so k / 86400 steps one second per point.
            s.x.push_back(data.startTime + k / 86400.0);
            s.y.push_back(value(i, k));
        }
    }
    return data;
}

// The report's chart picture, and the chart laid out as the picture was drawn (at half its
// pixels), so that its coordinates can be found in the picture.
QImage reportPicture(BrowserChart& chart, const BrowserDataSet& data) {
    chart.showData(data);
    chart.setMarkersVisible(false);
    for (int i = 0; i < kChannelCount; ++i)
        chart.setSeriesVisible(i, true);
    chart.undoZoom();
    chart.zoomPercent(95);
    const QImage picture = TFormQ::chartPicture(chart);
    // The picture has twice the chart's pixels. Laying the chart out at half the picture's size
    // makes chart coordinates times two land on picture pixels, as twice() computes.
    chart.setViewport(QRect(0, 0, picture.width() / 2, picture.height() / 2));
    chart.replot(QCustomPlot::rpImmediateRefresh);
    return picture;
}

bool near(QRgb a, QRgb b) {
    // Colours match when the summed differences of their red, green and blue values stay under 60,
    // which tolerates blended pixels at line edges.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) <
           60;
}

int pixelsOf(const QImage& image, QRgb colour, const QRect& area) {
    int count = 0;
    // The area is clipped to the image, so rectangles reaching past its edges count only pixels
    // inside it.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += near(image.pixel(x, y), colour);
    return count;
}

QRect twice(const QRectF& r) {
    // Scales chart coordinates to picture pixels; toAlignedRect rounds outward so that the whole
    // area is kept.
    return QRectF(r.topLeft() * 2, r.size() * 2).toAlignedRect();
}

} // namespace

class PrintReportTest : public QObject {
    Q_OBJECT

    // A browser that has drawn board A of kDay 10 h to 11 h; Print Chart leaves the report's
    // preview closed and hands over the report.
    struct Browser {
        QTemporaryDir data;
        std::unique_ptr<TFormB> form;
        // The preview opener sets this on each print to the form's last TFormQ child.
        TFormQ* report = nullptr;

        explicit Browser(const QByteArray& serial, bool korean = false,
                         const std::function<void(QByteArray&)>& edit = {},
                         const std::optional<BoardConfigs>& boards = {}) {
            writeFile(data, serial, edit);
            form = std::make_unique<TFormB>(nullptr, korean, data.path());
            if (boards)
                form->setBoardConfigs(*boards);
            // The opener takes the place of showing the preview: it records the report and checks
            // that the dialog stays hidden.
            form->setPreviewOpener([this](QPrintPreviewDialog& dialog) {
                report = qobject_cast<TFormQ*>(form->findChildren<TFormQ*>().last());
                QVERIFY(!dialog.isVisible());
            });
            find<QDateEdit>("DateTimePicker1")->setDate(kDay);
            find<QDateEdit>("DateTimePicker2")->setDate(kDay);
            find<QSpinBox>("UDStart")->setValue(10);
            find<QSpinBox>("UDEnd")->setValue(11);
            find<QPushButton>("BtnDraw")->click();
        }
        template <typename T> T* find(const QString& name) const {
            return form->findChild<T*>(name);
        }
        const ReportForm& print() {
            // The report is cleared first, so that each print hands over the report it created.
            report = nullptr;
            find<QPushButton>("BtPrint")->click();
            return report->form();
        }
        // The four statistics of report column c.
        QStringList column(int c) const {
            QStringList cells;
            // Row 0 holds the channel titles; the rows from 1 hold the statistics, in the order
            // minimum, maximum, average, deviation.
            for (int row = 1; row < ReportForm::kTableRows; ++row)
                cells << report->form().cell(row, c).caption;
            return cells;
        }
    };

private slots:
    void nineChannelsFillTheLabelTable() {
        Browser b("A4001");
        QCOMPARE(b.form->data().points(), 20);
        const ReportForm& r = b.print();
        QCOMPARE(r.caption("QRTitle"), QString("Job"));
        QCOMPARE(r.caption("QRStart"), QString("2007-03-15 10:00:00"));
        QCOMPARE(r.caption("QREnd"), QString("2007-03-15 10:00:19"));
        QCOMPARE(r.caption("QRTotal"), QString("20"));
        // QRTime is a 19-character date and time of printing, so only its length is checked.
        QCOMPARE(r.caption("QRTime").size(), 19);
        QCOMPARE(r.caption("QRStartL"), QString("Start"));
        QCOMPARE(r.caption("QRStdL"), QString("Std"));
        // Column c is series c + 1 (values 2 + c .. 21 + c): series 0 is never reported.
        for (int c = 0; c < ReportForm::kTableColumns; ++c) {
            QCOMPARE(r.cell(0, c).caption, QString("Ch %1").arg(c + 1));
            QCOMPARE(r.cell(0, c).name, QString("QRCH%1L").arg(c + 1, 2, 10, QChar('0')));
            // Record k holds k + 1 + i, so channel c + 1 runs from c + 2 to c + 21. Its mean is
            // 11.5 + c, and the spread of twenty consecutive numbers is sqrt((400 - 1) / 12) ≈
            // 5.77 in every column.
            QCOMPARE(b.column(c),
                     QStringList({QString::asprintf("%10.2f", 2.0 + c),
                                  QString::asprintf("%10.2f", 21.0 + c),
                                  QString::asprintf("%10.2f", 11.5 + c), "      5.77"}));
        }
        QCOMPARE(r.cell(3, 7).name, QString("QRAvg08"));
        QCOMPARE(b.report->picture().size(), QSize(1474, 860));
        // The picture is handed over in memory, so no temp.bmp is left beside the program or in
        // the working folder.
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/temp.bmp"));
        QVERIFY(!QFile::exists("temp.bmp"));

        // A hidden channel keeps its title and prints "-".
        b.find<QCheckBox>("CheckBox3")->click();
        b.print();
        QCOMPARE(b.report->form().cell(0, 2).caption, QString("Ch 3"));
        // Column 3 is channel 4, whose minimum is 0 + 1 + 4 = 5.00.
        QCOMPARE(b.column(2), QStringList(4, kDash));
        QCOMPARE(b.column(3)[0], QString("      5.00"));
    }

    void startAndEndFollowTheXAxisMode() {
        Browser b("A4001");
        // Switching modes reloads the selection, so the file is selected first.
        b.find<QListWidget>("FileListBox1")->item(0)->setSelected(true);
        const QList<QRadioButton*> modes = b.find<QWidget>("RGX")->findChildren<QRadioButton*>();
        modes[1]->click();
        QCOMPARE(b.print().caption("QRStart"), QString("     0 00:00:00"));
        QCOMPARE(b.report->form().caption("QREnd"), QString("     0 00:00:19"));
        modes[2]->click();
        // Elapsed seconds are printed with one decimal and padded on both sides.
        QCOMPARE(b.print().caption("QRStart"), QString("           0.0    "));
        QCOMPARE(b.report->form().caption("QREnd"), QString("          19.0    "));
    }

    void sevenChannelsLeaveTheLastColumnsEmpty() {
        Browser b("A2001");
        QCOMPARE(b.form->data().channelCount, 7);
        const ReportForm& r = b.print();
        QCOMPARE(r.cell(0, 5).caption, QString("Ch 6"));
        // Column 5 is channel 6, whose maximum is 19 + 1 + 6 = 26.
        QCOMPARE(b.column(5)[1], QString("     26.00"));
        // Columns past the loaded channels keep the titles CH7 and CH8 and print dashes.
        QCOMPARE(r.cell(0, 6).caption, QString("CH7"));
        QCOMPARE(r.cell(0, 7).caption, QString("CH8"));
        QCOMPARE(b.column(6), QStringList(4, kDash));
        QCOMPARE(b.column(7), QStringList(4, kDash));
    }

    void smoothedValuesAreReported() {
        // A spike of 1000 in record 10 of channel 1.
        Browser b("A4001", false, [](QByteArray& bytes) {
            const double spike = 1000;
            std::memcpy(bytes.data() + 544 + 80 * 10 + 8 + 8, &spike, 8);
        });
        // Row 2 of column 0 is channel 1's maximum, which is the spike.
        QCOMPARE(b.print().cell(2, 0).caption, QString("   1000.00"));
        b.find<QPushButton>("BtSmth")->click();
        const SeriesStatistics smoothed = ChannelStatistics(b.form->data().series[1]);
        QVERIFY(smoothed.maximum < 500);
        // After smoothing, the report prints the smoothed series' statistics, not the values from
        // the file.
        QCOMPARE(b.print().cell(2, 0).caption, QString::asprintf("%10.2f", smoothed.maximum));
        QCOMPARE(b.column(0)[2], QString::asprintf("%10.2f", smoothed.mean));
    }

    void koreanCaptions() {
        QTranslator translator;
        QVERIFY(translator.load(":/i18n/nimbar_ko.qm"));
        QCoreApplication::installTranslator(&translator);
        Browser b("A4001", true);
        const ReportForm& r = b.print();
        // The translator is removed right after printing; the captions already hold the Korean
        // texts.
        QCoreApplication::removeTranslator(&translator);
        const QStringList names{"QRStartL", "QREndL", "QRTotalL", "QRManager", "QRM",   "QRS",
                                "QRMemoL",  "QRMinL", "QRMaxL",   "QRAvgL",    "QRStdL"};
        QStringList captions;
        for (const QString& name : names)
            captions << r.caption(name);
        QCOMPARE(captions, QStringList({"시작 시각", "종료 시각", "총데이터수", "관 리 자", "정",
                                        "부", "메모", "최소값", "최대값", "평균값", "표준편차"}));
    }

    // An excursion at the right edge of an hour: its peak is drawn, and no legend lies on it.
    void peakAtTheEdgeIsNotUnderTheLegend() {
        const int points = 3600;
        const BrowserDataSet data = dataSet(
            points, [&](int i, int k) { return i == 1 && k == points - 1 ? 124.87 : 20.0 + i; });
        BrowserChart chart;
        const QImage picture = reportPicture(chart, data);
        const QCPGraphData last = *(chart.graph(1)->data()->end() - 1);
        // The last point in chart pixels, doubled, gives the peak's place in the picture.
        const QPointF peak = chart.graph(1)->coordsToPixels(last.key, last.value) * 2;
        const QRect legend = twice(chart.legend->outerRect());
        // The peak must lie more than 4 picture pixels outside the legend, and the legend must lie
        // outside the plot.
        QVERIFY2(!legend.adjusted(-4, -4, 4, 4).contains(peak.toPoint()),
                 qPrintable(QString("peak at %1,%2").arg(peak.x()).arg(peak.y())));
        QVERIFY(!legend.intersects(twice(chart.axisRect()->rect())));
        const QRect around(peak.toPoint() - QPoint(4, 4), QSize(9, 9));
        // 0xED1C24 is channel 1's colour, the second entry of kColours below. More than four
        // matching pixels in a 9 × 9 square show that the peak is drawn.
        QVERIFY2(pixelsOf(picture, 0xED1C24, around) > 4, "the peak is not drawn");

        // And on the page: the picture goes into the report whole.
        ReportForm form;
        QImage page(QSize(1123, 794), QImage::Format_RGB32); // A4 at 96 dpi
        // 3780 dots per metre is 96 dpi, the figure used for the page's pixel scale below.
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            paintReport(painter, form, picture);
        }
        const QRectF box = form.imageBox();
        // imageBox is in millimetres: 96 / 25.4 converts it to page pixels, and dividing by the
        // picture's width scales picture pixels onto the page.
        const double scale = 96 / 25.4 * box.width() / picture.width();
        const QPoint onPage = (QPointF(box.topLeft() * 96 / 25.4) + peak * scale).toPoint();
        QVERIFY(pixelsOf(page, 0xED1C24, QRect(onPage - QPoint(3, 3), QSize(7, 7))) > 0);
    }

    // Thousands of points: every channel, patterned or not, keeps its colour and width.
    void denseChannelsStayVisible() {
        const BrowserDataSet data =
            dataSet(3600, [](int i, int k) { return 10.0 * i + 3.0 * std::sin(k / 40.0); });
        BrowserChart chart;
        const QImage picture = reportPicture(chart, data);
        const QRect plot = twice(chart.axisRect()->rect());
        constexpr QRgb kColours[] = {0x0449BB, 0xED1C24, 0x009600, 0xC602B6, 0x5D5151,
                                     0xEC9123, 0x21AEA0, 0x400080, 0x808000};
        for (int i = 0; i < kChannelCount; ++i) {
            const int covered = pixelsOf(picture, kColours[i], plot);
            // A line running across the whole plot covers more than 1.5 times the plot's width in
            // pixels.
            QVERIFY2(covered > plot.width() * 3 / 2,
                     qPrintable(QString("CH%1 covers %2 pixels").arg(i).arg(covered)));
        }
    }

    // The default fixed factor over an hour in which the logger was stopped: no line crosses it.
    void fixedFactorBreaksAtAStop() {
        QTemporaryDir data;
        const QString ten = dayDirectory(data.path(), kDay, 'A') + "/100000.KRN";
        const QString twelve = dayDirectory(data.path(), kDay, 'A') + "/120000.KRN";
        const double start = recfiles::dayValue(kDay, 10);
        // One 60-record file starts at 10:00 and another at 12:00, leaving a stop between 10:01
        // and 12:00.
        QVERIFY(recfiles::write(ten, Layout::Current, "A4", start, start, 60));
        QVERIFY(recfiles::write(twelve, Layout::Current, "A4", start, recfiles::dayValue(kDay, 12),
                                60));
        // Without subsampling and with subsampling by 3, the stop must still yield exactly one
        // break.
        for (const int factor : {1, 3}) {
            BrowserDataSet set;
            LoadOptions options;
            options.subsampling = factor;
            QCOMPARE(LoadFiles({ten, twelve}, set, options).outcome, LoadOutcome::Loaded);
            QCOMPARE(set.breaks.size(), std::size_t(1));
            QVERIFY(set.breaks[0] > recfiles::dayValue(kDay, 10, 1));
            QVERIFY(set.breaks[0] < recfiles::dayValue(kDay, 12));
            BrowserChart chart;
            chart.showData(set);
            // Between the last point before the stop and the first after it lies a gap.
            const auto points = chart.graph(1)->data();
            int gaps = 0;
            for (auto p = points->constBegin(); p != points->constEnd(); ++p)
                gaps += std::isnan(p->value);
            QCOMPARE(gaps, 1);
        }
    }

    // The configuration of the recording's device tells what was measured: on the page, and as
    // thin alarm-limit lines on the chart; another device's configuration tells nothing.
    void reportSaysWhatWasMeasured() {
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, "");
        std::strcpy(boards[0].serial, "A4001");
        std::strcpy(boards[0].model, "KARN-5800");
        boards[0].tcType = 1; // K
        for (int ch = 1; ch < 9; ++ch) {
            boards[0].channelType[ch] = 1;
            // Only channel 2 has alarms, so only its limits are listed and drawn.
            boards[0].alarmEnabled[ch] = ch == 2;
        }
        boards[0].alarmLow[2] = -5;
        boards[0].alarmHigh[2] = 12.5;
        Browser b("A4001", false, {}, boards);
        const ReportForm& r = b.print();
        QVERIFY2(r.caption("QRInfo").startsWith("KARN-5800    Serial number A4001    Times: UTC"),
                 qPrintable(r.caption("QRInfo")));
        QCOMPARE(r.caption("QRLimits"), QString("Alarm limits, low / high: Ch 2 -5 / 12.5"));
        QCOMPARE(r.caption("QRUnit01"), QString("°C  K"));
        // There are two chart items: channel 2's low and high limit lines.
        QCOMPARE(b.form->chart()->itemCount(), 2);

        // A configuration whose serial differs from the recording's does not apply, so there is no
        // model, no limits and no lines.
        std::strcpy(boards[0].serial, "A4999");
        Browser other("A4001", false, {}, boards);
        QCOMPARE(other.print().caption("QRInfo").left(20), QString("Serial number A4001 "));
        QVERIFY(other.report->form().caption("QRLimits").isEmpty());
        QCOMPARE(other.form->chart()->itemCount(), 0);
    }

    void exportWritesTheReportAsPdf() {
        // The tool's location comes from the environment, which ctest sets.
        const QString binDir = qEnvironmentVariable("NIMBAR_BIN_DIR");
        if (binDir.isEmpty())
            QSKIP("NIMBAR_BIN_DIR is not set: run through ctest");
        const QString program = binDir + "/tools/nimbar-export/nimbar-export";
        QTemporaryDir data;
        const QString file = writeFile(data, "A4001");
        const QString pdf = data.filePath("report.pdf");
        int status = -1;
        run(program, {file, "--out", pdf, "--korean"}, &status);
        QCOMPARE(status, 0);
        const QString info = QString::fromUtf8(run("pdfinfo", {pdf}));
        // Both the exact and the rounded A4 size in points are accepted.
        QVERIFY2(info.contains(QRegularExpression("Page size: +841.89 x 595.276 pts \\(A4\\)")) ||
                     info.contains(QRegularExpression("Page size: +842 x 595 pts \\(A4\\)")),
                 qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Pages: +1\n")));
        const QString text = QString::fromUtf8(run("pdftotext", {"-layout", pdf, "-"}));
        for (const QString& expected :
             {QString("Job"), QString("2007-03-15 10:00:00"), QString("2007-03-15 10:00:19"),
              QString("20"), QString("시작 시각"), QString("표준편차"), QString("Ch 8")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not in\n" + text));
        // The minima of columns 0 to 7 are 2 to 9, since channel c + 1 starts at c + 2.
        QVERIFY(text.contains(QRegularExpression("최소값 +2.00 +3.00 +4.00 +5.00 +6.00 +7.00 "
                                                 "+8.00 +9.00")));
        QVERIFY(text.contains(QRegularExpression("표준편차 +5.77 +5.77")));
        // Channel 0 is never reported.
        QVERIFY(!text.contains("Ch 0"));

        // A file that cannot be written is said, and nothing is left.
        const QString nowhere = data.filePath("missing/report.pdf");
        // The failure message names the path, the exit status is 1 and no file is left behind.
        QVERIFY(run(program, {file, "--out", nowhere}, &status)
                    .contains("There are some errors: " + nowhere.toUtf8()));
        QCOMPARE(status, 1);
        QVERIFY(!QFile::exists(nowhere));
    }
};

QTEST_MAIN(PrintReportTest)
#include "tst_PrintReport.moc"
