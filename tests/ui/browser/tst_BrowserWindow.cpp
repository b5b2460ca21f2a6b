// The browser window offscreen, driven by its controls: loads, channel boxes, zoom, smoothing,
// statistics, titles and the exports.
#include "FileContents.h"
#include "RecordingFiles.h"
#include "browser/ChannelStatistics.h"
#include "browser/RangeScan.h"
#include "processing/InvalidValue.h"
#include "recording/XlsWriter.h"
#include "ui/browser/TDlgTitle.h"
#include "ui/browser/TFormB.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <array>
#include <cmath>

using namespace nimbar;
using recfiles::Layout;

namespace {

// All recordings are written under this fixed day, and Window::draw selects it.
const QDate kDay(2007, 3, 15);
using Row = std::array<double, 9>;

// A current-layout file of board A, one record a second from 10:00, each row's nine values.
QString writeRows(const QTemporaryDir& data, const QString& name, const std::vector<Row>& rows,
                  const QList<QByteArray>& names = {}, const QByteArray& serial = "A4001") {
    // dayDirectory gives board A's folder for kDay under the data path. mkpath creates it because
    // each temporary data folder starts empty.
    const QString path = dayDirectory(data.path(), kDay, 'A') + '/' + name;
    QDir().mkpath(QFileInfo(path).path());
    // Times are day values, so one second is 1 / 86400. Record k is stamped k seconds after 10:00.
    const double start = recfiles::dayValue(kDay, 10);
    QByteArray bytes = recfiles::header(Layout::Current, serial, start, names);
    for (std::size_t k = 0; k < rows.size(); ++k)
        bytes += recfiles::recordWith(Layout::Current, start + double(k) / 86400.0, rows[k]);
    QFile file(path);
    // A failed open or a short write returns an empty path, which the callers check with
    // isEmpty().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Channel i holds base + i, so row(1) gives 1 to 9. Channel 1 of row(b) is therefore b + 1,
// channel 2 is b + 2, and so on.
Row row(double base) {
    Row r;
    for (int i = 0; i < 9; ++i)
        r[i] = base + i;
    return r;
}

} // namespace

class BrowserWindowTest : public QObject {
    Q_OBJECT

    struct Window {
        // Each window gets its own empty data folder, which the form receives as its data path.
        QTemporaryDir data;
        std::unique_ptr<TFormB> form;
        // korean is passed straight to TFormB. The Korean tests install the translator before
        // constructing the window.
        explicit Window(bool korean = false) {
            form = std::make_unique<TFormB>(nullptr, korean, data.path());
        }
        template <typename T> T* find(const QString& name) const {
            return form->findChild<T*>(name);
        }
        // Draws board A of kDay from 10 h to 11 h.
        void draw() {
            find<QDateEdit>("DateTimePicker1")->setDate(kDay);
            find<QDateEdit>("DateTimePicker2")->setDate(kDay);
            find<QSpinBox>("UDStart")->setValue(10);
            find<QSpinBox>("UDEnd")->setValue(11);
            find<QPushButton>("BtnDraw")->click();
        }
    };

private slots:
    void createsInItsInitialState() {
        Window w;
        TFormB& f = *w.form;
        QCOMPARE(f.windowTitle(), QString("Browser"));
        QCOMPARE(f.size(), QSize(1024, 736));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        // The start date defaults to today, so files written for kDay are found only after draw()
        // sets both dates.
        QCOMPARE(w.find<QDateEdit>("DateTimePicker1")->date(), QDate::currentDate());
        QCOMPARE(w.find<QComboBox>("CBSel")->currentText(), QString("A"));
        QCOMPARE(w.find<QComboBox>("FilterComboBox1")->currentText(), QString("KRN file(*.KRN)"));
        QCOMPARE(f.chart()->xAxis->label(), QString("Record Time(hh:mm:ss)"));
        for (const char* name : {"LblName",
                                 "LblStart",
                                 "ChkViewP1",
                                 "GroupBox1",
                                 "ChartD",
                                 "Memo1",
                                 "GBDate",
                                 "LblPort",
                                 "LblSDate",
                                 "LblEDate",
                                 "LblSTime",
                                 "LblETime",
                                 "EdStart",
                                 "UDStart",
                                 "EdEnd",
                                 "UDEnd",
                                 "BtnDraw",
                                 "DriveComboBox1",
                                 "DirectoryListBox1",
                                 "FileListBox1",
                                 "LblSN",
                                 "LblSer",
                                 "Label2",
                                 "LblX",
                                 "Label3",
                                 "LblY",
                                 "BtZoomIn",
                                 "BtZoomOut",
                                 "BtAuto",
                                 "BtSmth",
                                 "GBSample",
                                 "Edit1",
                                 "UpDown1",
                                 "ChkAutoSub",
                                 "RGX",
                                 "BtTXT",
                                 "BtXLS",
                                 "BtHDF5",
                                 "BtPrint",
                                 "BtClipboard",
                                 "BtClose",
                                 "PM2",
                                 "SBar",
                                 "SaveDialog1",
                                 "CheckBox8"})
            QVERIFY2(f.findChild<QObject*>(name), name);
        // No recording yet: nothing qualifies.
        w.find<QPushButton>("BtnDraw")->click();
        // With no file in range, the status names board A and ends with the data folder in native
        // separators.
        QVERIFY2(f.statusText().startsWith("No data!! No recording file of board A from ") &&
                     f.statusText().endsWith(QDir::toNativeSeparators(w.data.path())),
                 qPrintable(f.statusText()));
        // A failed load still leaves the zoom buttons enabled.
        QVERIFY(w.find<QPushButton>("BtZoomIn")->isEnabled());
        // The save dialog starts in the data directory.
        QCOMPARE(w.find<QFileDialog>("SaveDialog1")->directory().absolutePath(),
                 QDir(w.data.path()).absolutePath());
        // The menu pops up only outside the plotting rectangle, for the right button.
        f.chart()->replot(); // lays the plot out
        const QPoint inside = f.chart()->axisRect()->rect().center();
        // ChartDMouseDown reports whether the menu is shown. It returns false inside the plot
        // rectangle and true at the corner (1, 1), but only for the right button.
        QVERIFY(!f.ChartDMouseDown(Qt::RightButton, inside));
        QVERIFY(f.ChartDMouseDown(Qt::RightButton, QPoint(1, 1)));
        QVERIFY(!f.ChartDMouseDown(Qt::LeftButton, QPoint(1, 1)));
    }

    void rangeLoadFillsChartLabelsAndChannelBoxes() {
        Window w;
        // The 09:59:00 file lies before the 10 h start, so only the three records of 100000.KRN
        // are counted.
        QVERIFY(!writeRows(w.data, "095900.KRN", {row(100)}).isEmpty());
        QVERIFY(!writeRows(w.data, "100000.KRN", {row(1), row(2), row(3)}, {}, "A3777").isEmpty());
        w.draw();
        TFormB& f = *w.form;
        QCOMPARE(f.statusText(), QString("Total data are 3"));
        QCOMPARE(w.find<QLabel>("LblName")->text(), QString("Job"));
        // The serial comes from the file that was loaded, here A3777, not from the other file's
        // default serial.
        QCOMPARE(w.find<QLabel>("LblSer")->text(), QString("A3777"));
        QCOMPARE(w.find<QLabel>("LblStart")->text(), QString("2007-03-15 10:00:00"));
        QCOMPARE(f.chart()->graph(1)->dataCount(), 3);
        QCOMPARE(f.chart()->graph(1)->name(), QString("Ch 1"));
        // This recording has fewer than nine channels, so box 7 is disabled and series 7 hidden,
        // while series 6 stays visible.
        QVERIFY(!w.find<QCheckBox>("CheckBox7")->isEnabled());
        QVERIFY(!f.chart()->seriesVisible(7));
        QVERIFY(f.chart()->seriesVisible(6));
        QVERIFY(!w.find<QCheckBox>("ChkViewP1")->isChecked());
        // Markers start off, matching the unchecked ChkViewP1.
        QVERIFY(!f.chart()->markersVisible());
        auto* files = w.find<QListWidget>("FileListBox1");
        // Both files of the day folder are listed, including the 09:59 one that was not loaded.
        QCOMPARE(files->count(), 2); // the scanned day directory is shown

        // The 7-channel memo lists the seven channels the recording has, no made-up rows.
        f.GetAverage1Click();
        auto* memo = w.find<QPlainTextEdit>("Memo1");
        QVERIFY(memo->isVisible() || !memo->isHidden());
        const QStringList lines = memo->toPlainText().split('\n');
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines[0], QString("Basic Statistic Properties"));
        QCOMPARE(lines[1], QString(38, '-'));
        QVERIFY(lines[8].startsWith("CH6: Count=3, "));
        QCOMPARE(lines[9], QString(38, '-'));
        QCOMPARE(lines[10], QString("Doubleclick on the memo to close it."));
        f.Memo1DblClick();
        QVERIFY(memo->isHidden());

        // A selected 9-channel file enables the boxes again; the X-axis group reloads the
        // selection, and with nothing selected the chart ends up empty.
        QVERIFY(!writeRows(w.data, "103000.KRN", {row(5)}).isEmpty());
        // Rescanning with the current filter is needed before the new file appears in the list and
        // can be selected.
        f.FilterComboBox1Change();
        for (int i = 0; i < files->count(); ++i)
            files->item(i)->setSelected(files->item(i)->text() == "103000.KRN");
        // Double-clicking loads exactly the selected files, here the single record of 103000.KRN,
        // which has nine channels.
        f.FileListBox1DblClick();
        QCOMPARE(f.statusText(), QString("Total data are 1"));
        QVERIFY(w.find<QCheckBox>("CheckBox7")->isEnabled());
        QVERIFY(f.chart()->seriesVisible(7));
        files->clearSelection();
        // When nothing is selected, the load has no files and the data set is emptied.
        f.FileListBox1DblClick();
        QCOMPARE(f.statusText(), QString("No data!!"));
        QCOMPARE(f.data().points(), 0);

        // A new subsampling factor empties the chart.
        for (int i = 0; i < files->count(); ++i)
            files->item(i)->setSelected(true);
        // All three files give 1 + 3 + 1 = 5 records.
        f.FileListBox1DblClick();
        QCOMPARE(f.data().points(), 5);
        // Changing the subsampling factor clears the loaded data instead of reloading it.
        w.find<QSpinBox>("UpDown1")->setValue(2);
        QCOMPARE(f.data().points(), 0);
        QCOMPARE(f.chart()->graph(0)->dataCount(), 0);
    }

    void smoothingChangesOnlyInnerPointsOfShownSeries() {
        Window w;
        std::vector<Row> rows;
        // Values cycle 0, 10, 20 from record to record, so every point differs from its neighbours
        // and smoothing visibly moves any point it touches.
        for (int k = 0; k < 12; ++k)
            rows.push_back(row((k % 3) * 10.0));
        QVERIFY(!writeRows(w.data, "100000.KRN", rows).isEmpty());
        w.draw();
        TFormB& f = *w.form;
        // Channel 3 is hidden, and its values must survive the smoothing unchanged.
        w.find<QCheckBox>("CheckBox3")->click();
        QVERIFY(!f.chart()->seriesVisible(3));
        const BrowserDataSet before = f.data();
        w.find<QPushButton>("BtSmth")->click();
        for (int j = 0; j < 12; ++j) {
            // Smoothing uses five neighbours on each side, so only points with j - 5 >= 0 and j +
            // 5 <= 11, that is 5 and 6 of the 12, are inner points and change.
            const bool inner = j == 5 || j == 6;
            QCOMPARE(f.data().series[1].y[j] != before.series[1].y[j], inner);
            QCOMPARE(f.data().series[3].y[j], before.series[3].y[j]);
        }
        // Point 5 sees its left neighbours smoothed already: 0.333334 y5 + sum c_k (...).
        const auto& y = before.series[1].y;
        // There is one weight for the point itself and one for each distance from 1 to 5, applied
        // to both sides alike.
        const double c[6] = {0.333334, 0.27972, 0.13986, -0.02331, -0.104895, 0.041958};
        // Points 0 to 4 are never changed, so the original values are also the in-place ones that
        // point 5 sees on its left.
        double expected = c[0] * y[5];
        for (int k = 1; k <= 5; ++k)
            expected += c[k] * (y[5 - k] + y[5 + k]);
        QCOMPARE(f.data().series[1].y[5], expected);
    }

    void statisticsLeaveOutMissingValues() {
        Window w;
        std::vector<Row> rows{row(0), row(1), row(2), row(3), row(9)};
        // Channel 1 of the fifth record is marked missing, so its statistics use only 1, 2, 3 and
        // 4. The mean is 2.5, and the variance is (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25, taken
        // over the count rather than count - 1.
        rows[4][1] = InvalidValue;
        QVERIFY(!writeRows(w.data, "100000.KRN", rows).isEmpty());
        w.draw();
        TFormB& f = *w.form;
        const SeriesStatistics s = ChannelStatistics(f.data().series[1]);
        QCOMPARE(s.count, 4);
        QCOMPARE(s.mean, 2.5);
        QCOMPARE(s.standardDeviation, std::sqrt(1.25));
        f.GetAverage1Click();
        QCOMPARE(w.find<QPlainTextEdit>("Memo1")->toPlainText().split('\n')[3],
                 QString("CH1: Count=4,  Average=2.50, Max=4.00, Min=1.00"));
        // An empty series reports a maximum of 0.
        QCOMPARE(ChannelStatistics(BrowserSeries{}).maximum, 0.0);
    }

    void textAndSpreadsheetExports() {
        Window w;
        std::vector<Row> rows{row(1), row(2)};
        // Channel 2 of the second record is missing; the text export prints it as "*" and the
        // spreadsheet as a "*" label.
        rows[1][2] = InvalidValue;
        // The third name has twelve characters, and the header line shows it cut to ten,
        // "TwelveChar".
        QVERIFY(!writeRows(w.data, "100000.KRN", rows,
                           {"x", "T", "TwelveChars!", "C3", "C4", "C5", "C6", "C7", "C8"})
                     .isEmpty());
        w.draw();
        TFormB& f = *w.form;
        // The chooser answers with surrounding spaces and a .dat suffix. The export trims the path
        // and replaces the suffix, saving as export.TXT.
        QString chosen = "  " + w.data.filePath("export.dat") + " ";
        // The injected chooser takes the place of the save dialog; the string it returns is the
        // path the export uses.
        f.setSaveChooser([&](const QString&) { return chosen; });
        w.find<QPushButton>("BtTXT")->click();
        const QString txt = w.data.filePath("export.TXT");
        QCOMPARE(f.statusText(), "Saved as " + txt);
        QList<QByteArray> lines = fileContents(txt).split('\n');
        // Lines end in CR LF, so splitting on LF leaves a trailing CR.
        QCOMPARE(lines[0], QByteArray("Chart # Y # 2007-03-15 10:00:00\r"));
        QVERIFY(lines[1].startsWith("         Time         x         T         TwelveChar"));
        QVERIFY(lines[2].startsWith("2007-03-15 10:00:00     1.000     2.000     3.000"));
        QVERIFY(lines[3].startsWith("2007-03-15 10:00:01     2.000     3.000         *"));

        const QList<QRadioButton*> modes = w.find<QWidget>("RGX")->findChildren<QRadioButton*>();
        auto* files = w.find<QListWidget>("FileListBox1");
        // Switching the X-axis mode reloads the selection, so a file is selected first; with
        // nothing selected the data would be emptied.
        files->item(0)->setSelected(true);
        modes[1]->click();
        QCOMPARE(f.data().xMode, XAxisMode::ElapsedTime);
        w.find<QPushButton>("BtTXT")->click();
        lines = fileContents(txt).split('\n');
        // In elapsed-time mode each line shows days and hh:mm:ss from the first record, so the
        // second record is 0 days 00:00:01.
        QVERIFY(lines[3].startsWith("     0 00:00:01     2.000"));
        modes[2]->click();
        w.find<QPushButton>("BtTXT")->click();
        lines = fileContents(txt).split('\n');
        // The third mode prints elapsed seconds with one decimal.
        QVERIFY(lines[3].startsWith("           1.0         2.000"));

        chosen = w.data.filePath("sheet.xls");
        w.find<QPushButton>("BtXLS")->click();
        const QString xls = w.data.filePath("sheet.XLS");
        QCOMPARE(f.statusText(), "Saved as " + xls);
        const QByteArray sheet = fileContents(xls);
        // The second record's four cells appear consecutively: the elapsed time as the label
        // "1.0", the numbers 2 and 3, and "*" as a label for the missing value.
        QVERIFY(sheet.contains(XlsWriter::labelRecord(0, 3, "1.0") +
                               XlsWriter::numberRecord(1, 3, 2) + XlsWriter::numberRecord(2, 3, 3) +
                               XlsWriter::labelRecord(3, 3, "*")));

        // A spreadsheet that cannot be written is said; a cancelled dialog changes nothing.
        chosen = w.data.filePath("missing/dir/sheet.xls");
        // A path in a folder that does not exist fails, and the status names that path with its
        // suffix already replaced by .XLS.
        w.find<QPushButton>("BtXLS")->click();
        QCOMPARE(f.statusText(), "The spreadsheet file could not be saved: " +
                                     w.data.filePath("missing/dir/sheet.XLS"));
        // An empty answer stands for a cancelled dialog. Neither export then writes a file, and
        // the status keeps the previous message.
        chosen.clear();
        const QStringList before = QDir(w.data.path()).entryList(QDir::Files);
        w.find<QPushButton>("BtTXT")->click();
        w.find<QPushButton>("BtXLS")->click();
        QCOMPARE(f.statusText(), "The spreadsheet file could not be saved: " +
                                     w.data.filePath("missing/dir/sheet.XLS"));
        QCOMPARE(QDir(w.data.path()).entryList(QDir::Files), before);
    }

    void analysisFilesHoldEveryRecordOfTheLoad() {
        Window w;
        std::vector<Row> rows;
        // The file runs past 11:00, so the chart holds 3600 points while the HDF5 export below
        // must carry all 4000 records.
        for (int k = 0; k < 4000; ++k)
            rows.push_back(row(k));
        QVERIFY(!writeRows(w.data, "100000.KRN", rows).isEmpty());
        w.draw();
        TFormB& f = *w.form;
        QCOMPARE(f.data().points(), 3600);
        QStringList filters;
        // The path has no suffix; the first filter offered is the .xlsx one, and the file is saved
        // as all.xlsx.
        QString chosen = w.data.filePath("all");
        f.setSaveChooser([&](const QString& filter) {
            filters << filter;
            return chosen;
        });
        w.find<QPushButton>("BtXLS")->click();
        QVERIFY(filters.last().startsWith("Excel workbook (*.xlsx);;"));
        QVERIFY(filters.last().contains("(*.xls"));
        const QString xlsx = w.data.filePath("all.xlsx");
        QCOMPARE(f.statusText(), "Saved as " + xlsx);
        // An .xlsx file is a zip archive, and zip data begins with "PK".
        QVERIFY(fileContents(xlsx).startsWith("PK"));

        chosen = w.data.filePath("all.hdf5");
        w.find<QPushButton>("BtHDF5")->click();
        QCOMPARE(f.statusText(), "Saved as " + chosen);
        // The system Python reads the file with h5py and prints the length of the A/time dataset,
        // which checks the export independently of the program.
        QProcess python;
        python.start(
            NIMBAR_SYSTEM_PYTHON,
            {"-c", "import h5py, sys; print(h5py.File(sys.argv[1])['A/time'].shape[0])", chosen});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("4000"));
    }

    void zoomInThenOutIsNotAuto() {
        Window w;
        QVERIFY(!writeRows(w.data, "100000.KRN", {row(0), row(10), row(20)}).isEmpty());
        w.draw();
        TFormB& f = *w.form;
        // Auto is pressed first, so the ranges recorded next are the full, unzoomed ones.
        w.find<QPushButton>("BtAuto")->click();
        const QCPRange full = f.chart()->xAxis->range();
        const QCPRange fullY = f.chart()->yAxis->range();
        w.find<QPushButton>("BtZoomIn")->click();
        // Keys are seconds since 1970: a few seconds of range keep about seven digits.
        const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-5 * b; };
        // Zooming in shrinks each axis to 80 percent. Zooming out then widens it by 1.2, which
        // gives 0.8 × 1.2 = 0.96 of the full range, not the full range again.
        QVERIFY(near(f.chart()->xAxis->range().size(), full.size() * 0.8));
        QVERIFY(near(f.chart()->yAxis->range().size(), fullY.size() * 0.8));
        w.find<QPushButton>("BtZoomOut")->click();
        QVERIFY(near(f.chart()->xAxis->range().size(), full.size() * 0.96));
        w.find<QPushButton>("BtAuto")->click();
        QVERIFY(near(f.chart()->xAxis->range().lower, full.lower));
        QVERIFY(near(f.chart()->xAxis->range().size(), full.size()));
        // Zooming and Auto leave the status empty.
        QCOMPARE(f.statusText(), QString());
    }

    // A drag zooms into the rectangle drawn; with Ctrl it pans, keeping the range's size.
    void dragZoomsIntoTheRectangle() {
        Window w;
        QVERIFY(!writeRows(w.data, "100000.KRN", {row(0), row(10), row(20)}).isEmpty());
        w.draw();
        BrowserChart* chart = w.form->chart();
        // A fixed size and an immediate replot give the axis rect real pixel coordinates before
        // the drag points are chosen from it.
        chart->resize(800, 500);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const QCPRange before = chart->xAxis->range();
        QPoint from;
        QPoint to;
        // A quarter into the plot to its middle, wherever the axes' labels put the plot.
        const auto place = [&] {
            const QRect plot = chart->axisRect()->rect();
            // The drag runs from a quarter across to half across, a quarter of the plot's width,
            // so the zoomed X range should be well under 0.3 of the old one.
            from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
            to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() * 3 / 4);
        };
        place();
        // The events a mouse sends, the button held while it moves.
        const auto drag = [&](Qt::KeyboardModifiers keys) {
            const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                  Qt::MouseButtons held) {
                QMouseEvent event(type, at, chart->mapToGlobal(at), button, held, keys);
                QApplication::sendEvent(chart, &event);
            };
            send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            // The intermediate move reports the left button as held, as a real drag does between
            // press and release.
            send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        };
        drag(Qt::NoModifier);
        const QCPRange zoomed = chart->xAxis->range();
        QVERIFY2(zoomed.size() < before.size() * 0.3 && zoomed.lower > before.lower,
                 qPrintable(QString("%1 of %2").arg(zoomed.size()).arg(before.size())));

        // The chart is replotted so that the axis rect reflects the zoomed state before the new
        // points are placed.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        place();
        QVERIFY(chart->insidePlot(from));
        // With Ctrl held, dragging from left to right shifts the view towards earlier times, so
        // lower decreases while the size stays within 1e-6 relative.
        drag(Qt::ControlModifier);
        QVERIFY(std::fabs(chart->xAxis->range().size() - zoomed.size()) < 1e-6 * zoomed.size());
        QVERIFY2(chart->xAxis->range().lower < zoomed.lower,
                 qPrintable(QString::number(chart->xAxis->range().lower - zoomed.lower)));
    }

    void titleDialogChangesTheTitles() {
        Window w;
        QVERIFY(!writeRows(w.data, "100000.KRN", {row(0)}).isEmpty());
        w.draw();
        TFormB& f = *w.form;
        // The dialog runs modally inside ModifyTitles1Click, so its handling is queued on a zero
        // timer. That timer fires within the dialog's own event loop, once it is the active modal
        // widget.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TDlgTitle*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Dialog"));
            QCOMPARE(dialog->findChild<QLineEdit*>("EdChart")->text(), QString("Chart"));
            dialog->findChild<QLineEdit*>("EdChart")->setText("Oven 3");
            dialog->findChild<QLineEdit*>("EdYAxis")->setText("C");
            dialog->findChild<QPushButton*>("OKBtn")->click();
        });
        f.ModifyTitles1Click();
        QCOMPARE(f.chart()->chartTitle(), QString("Oven 3"));
        QCOMPARE(f.chart()->yAxis->label(), QString("C"));
        QCOMPARE(f.data().chartTitle, QString("Oven 3"));
        // Cancel must leave the title as it was, even though its edit field was changed.
        QTimer::singleShot(0, [] {
            QApplication::activeModalWidget()->findChild<QLineEdit*>("EdChart")->setText("no");
            QApplication::activeModalWidget()->findChild<QPushButton*>("CancelBtn")->click();
        });
        f.ModifyTitles1Click();
        QCOMPARE(f.data().chartTitle, QString("Oven 3"));
    }

    void koreanCaptionsAndTexts() {
        QTranslator translator;
        // The translation is loaded from the resource before the window is built; it is removed at
        // the end so that later tests see English.
        QVERIFY(translator.load(":/i18n/nimbar_ko.qm"));
        QCoreApplication::installTranslator(&translator);
        Window w(true);
        QCOMPARE(w.find<QPushButton>("BtnDraw")->text(), QString("그리기"));
        QCOMPARE(w.find<QPushButton>("BtSmth")->text(), QString("노이즈 억제"));
        QCOMPARE(w.find<QCheckBox>("ChkAutoSub")->text(), QString("자동"));
        QCOMPARE(w.find<QLabel>("LblStart")->text(), QString("시작시각 "));
        QCOMPARE(w.find<QWidget>("RGX")->findChildren<QRadioButton*>()[2]->text(),
                 QString("경과 시간 (sec)"));
        QCOMPARE(w.form->chart()->xAxis->label(), QString("기록시각(시:분:초)"));
        w.find<QPushButton>("BtnDraw")->click();
        // In the Korean message the folder comes before the board, unlike in the English one.
        QVERIFY(w.form->statusText().startsWith(QString("해당하는 내용이 없습니다. ") +
                                                QDir::toNativeSeparators(w.data.path()) +
                                                QString("에 A 보드의 ")));
        // The date pickers' calendars name the months in Korean.
        for (const char* name : {"DateTimePicker1", "DateTimePicker2"}) {
            const QCalendarWidget* calendar = w.find<QDateEdit>(name)->calendarWidget();
            QCOMPARE(calendar->locale().language(), QLocale::Korean);
            QCOMPARE(calendar->locale().monthName(3), QString("3월"));
            // The date edits show the Korean short date form "yyyy. M. d.".
            QCOMPARE(w.find<QDateEdit>(name)->text(),
                     w.find<QDateEdit>(name)->date().toString("yyyy. M. d."));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    void firstDrawShowsTheCurrentHour() {
        Window w;
        const QDate date = w.find<QDateEdit>("DateTimePicker1")->date();
        const int hour = w.find<QSpinBox>("UDStart")->value();
        // The end hour is not included: it opens one hour after the start, on the next day
        // after 23.
        const QDateTime end(w.find<QDateEdit>("DateTimePicker2")->date(),
                            QTime(w.find<QSpinBox>("UDEnd")->value(), 0));
        QCOMPARE(QDateTime(date, QTime(hour, 0)).secsTo(end), 3600);
        // The file name is the current start hour followed by 1530, which lies within the default
        // one-hour range.
        const QString path = dayDirectory(w.data.path(), date, 'A') +
                             QString("/%1%2.KRN").arg(hour, 2, 10, QChar('0')).arg("1530");
        const double start = recfiles::dayValue(date, hour, 15, 30);
        // The recording written here is found by the very first draw, whose status counts its 3
        // records.
        QVERIFY(recfiles::write(path, Layout::Current, "A4", start, start, 3));
        w.find<QPushButton>("BtnDraw")->click();
        QCOMPARE(w.form->statusText(), QString("Total data are 3"));
    }

    void legendListsTheLoadedChannels() {
        Window w;
        QVERIFY(!writeRows(w.data, "100000.KRN", {row(1)}, {}, "A2001").isEmpty());
        w.draw();
        QCPLegend* legend = w.form->chart()->legend;
        // Serial A2001 loads seven channels, so the legend has seven entries and none for graph 7.
        QCOMPARE(legend->itemCount(), 7);
        QCOMPARE(legend->itemWithPlottable(w.form->chart()->graph(7)), nullptr);
        w.find<QCheckBox>("CheckBox3")->click();
        // Hiding channel 3 removes only its legend entry.
        QCOMPARE(legend->itemCount(), 6);
        QCOMPARE(legend->itemWithPlottable(w.form->chart()->graph(3)), nullptr);
        QVERIFY(legend->itemWithPlottable(w.form->chart()->graph(4)));
    }

    void zoomReadsThePartAgainInDetail() {
        Window w;
        std::vector<Row> rows;
        for (int k = 0; k < 7200; ++k)
            rows.push_back(row(k % 600));
        QVERIFY(!writeRows(w.data, "100000.KRN", rows).isEmpty());
        // With automatic subsampling, the whole file is summarised into 3600 points drawn as an
        // envelope.
        w.find<QCheckBox>("ChkAutoSub")->setChecked(true);
        w.draw();
        TFormB& f = *w.form;
        QVERIFY(f.data().summary->envelope);
        QCOMPARE(f.data().points(), 3600);
        // Four steps in leave about 3240 seconds in view: fewer records than the point limit.
        for (int i = 0; i < 4; ++i)
            w.find<QPushButton>("BtZoomIn")->click();
        // QTRY_VERIFY keeps processing events until the detailed reread of the zoomed part has
        // replaced the envelope.
        QTRY_VERIFY(!f.data().summary->envelope);
        const QCPRange shown = f.chart()->xRange();
        const BrowserSeries& s = f.data().series[1];
        QVERIFY(s.count() > 3000 && s.count() < 3600);
        // Without the envelope every record in view is one point, so the count equals the records
        // read.
        QCOMPARE(qint64(s.count()), f.data().summary->records);
        QVERIFY(s.x.front() >= shown.lower && s.x.back() <= shown.upper);
        // The first and last points lie within 1.5 seconds of the view's edges, so the reread
        // covers the whole view.
        QVERIFY(s.x.front() - shown.lower < 1.5 / 86400 && shown.upper - s.x.back() < 1.5 / 86400);
        QCOMPARE(f.statusText(), QString("Total data are %1").arg(s.count()));
        // The range stays where the zoom put it; "Auto" reads the whole range again.
        QCOMPARE(f.chart()->xRange().lower, shown.lower);
        // Auto rereads the full range, which brings back the envelope over all 7200 records.
        w.find<QPushButton>("BtAuto")->click();
        QVERIFY(f.data().summary->envelope);
        QCOMPARE(f.data().summary->records, 7200);
    }

    void autoDrawsTheEnvelopeOfEveryRecord() {
        Window w;
        // 4000 records exceed the 3600-point limit, so automatic subsampling draws the minimum and
        // maximum for each point.
        std::vector<Row> rows(4000, row(1));
        QVERIFY(!writeRows(w.data, "100000.KRN", rows).isEmpty());
        w.find<QCheckBox>("ChkAutoSub")->setChecked(true);
        w.draw();
        QCOMPARE(w.form->statusText(),
                 QString("Total data are 4000, drawn as their minimum and maximum in 3600 points"));
        QCOMPARE(w.form->data().summary->records, 4000);
    }
};

QTEST_MAIN(BrowserWindowTest)
#include "tst_BrowserWindow.moc"
