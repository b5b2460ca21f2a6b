// The recorded-file reader on files of all three layouts: range scan, load, subsampling, the
// point limit, the X-axis modes and the status texts.
#include "RecordingFiles.h"
#include "browser/BrowserTime.h"
#include "browser/RangeScan.h"
#include "browser/RecordingLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbar;
using recfiles::Layout;

namespace {

// Every dated directory and record time in these tests is built from this day, which is why the
// expected start text reads "2007-03-15 10:00:00".
const QDate kDay(2007, 3, 15);

// Places the file inside the directory that dayDirectory gives for the date and board letter. The
// default letter 'B' is the one the range scans below search.
QString dayFile(const QTemporaryDir& data, const QDate& date, const QString& name,
                QChar board = 'B') {
    return dayDirectory(data.path(), date, board) + '/' + name;
}

// Returns the series' y values as a std::vector, so they can be compared directly with vector
// literals.
std::vector<double> firstValues(const BrowserSeries& s) {
    return s.y;
}

} // namespace

class RecordingReaderTest : public QObject {
    Q_OBJECT
private slots:
    // The scan selects files by the hour in their six-digit name. From hour 10 to hour 12, it
    // takes 100007 and 113000 but leaves 095807, which starts before 10, and 120000, which starts
    // at the end hour. Every file is given valid contents, so only its name decides whether it is
    // taken.
    void rangeTakesFilesByStartingHour() {
        QTemporaryDir data;
        // "notes" and "1x0000" are not six digits, and ".TXT" is another extension; none of these
        // may be taken.
        for (const char* name : {"095807.KRN", "100007.KRN", "113000.KRN", "120000.KRN",
                                 "notes.KRN", "1x0000.KRN", "110000.TXT"})
            QVERIFY(recfiles::write(dayFile(data, kDay, name), Layout::Current, "A4001",
                                    recfiles::dayValue(kDay, 9), recfiles::dayValue(kDay, 10), 1));
        const RangeScanResult scan = scanRecordingRange(data.path(), 'B', kDay, 10, kDay, 12);
        QCOMPARE(scan.paths, QStringList({dayFile(data, kDay, "100007.KRN"),
                                          dayFile(data, kDay, "113000.KRN")}));
        // lastDirectory is the day directory of the scanned board, even when the files were found
        // there.
        QCOMPARE(scan.lastDirectory, dayDirectory(data.path(), kDay, 'B'));
        // Another board's letter finds nothing; an end before the start selects nothing.
        QVERIFY(scanRecordingRange(data.path(), 'A', kDay, 0, kDay, 23).paths.isEmpty());
        // An end hour before the start hour on the same day, and a start date after the end date,
        // both give an empty list.
        QVERIFY(scanRecordingRange(data.path(), 'B', kDay, 12, kDay, 10).paths.isEmpty());
        QVERIFY(scanRecordingRange(data.path(), 'B', kDay.addDays(1), 0, kDay, 23).paths.isEmpty());
        BrowserDataSet chart;
        chart.series[3].x = {1.0};
        // Loading an empty list is a no-data case. The earlier point in series 3 must survive it.
        const LoadReport report = LoadFiles({}, chart, {});
        QCOMPARE(report.status, QString("No data!!"));
        QCOMPARE(chart.series[3].count(), 1); // the chart keeps what it showed
        // The korean option changes only the language of the status text.
        QCOMPARE(LoadFiles({}, chart, {.korean = true}).status,
                 QString("해당하는 내용이 없습니다."));
    }

    void rangeOverThreeDatesIsInTimeOrder() {
        QTemporaryDir data;
        const QStringList names{"220000.KRN", "230000.KRN"};
        // Each of the three days gets the same four hourly files.
        for (int d = 0; d < 3; ++d)
            for (const QString& name : names + QStringList{"000000.KRN", "050000.KRN"})
                QVERIFY(recfiles::write(dayFile(data, kDay.addDays(d), name), Layout::Current, "A4",
                                        0, 0, 1));
        // The range runs from hour 23 of the first day to hour 5 of the third. So the middle day
        // comes whole, in hour order, and the last day gives only 000000, because 050000 starts at
        // the end hour.
        const RangeScanResult scan =
            scanRecordingRange(data.path(), 'B', kDay, 23, kDay.addDays(2), 5);
        QCOMPARE(scan.paths, QStringList({dayFile(data, kDay, "230000.KRN"),
                                          dayFile(data, kDay.addDays(1), "000000.KRN"),
                                          dayFile(data, kDay.addDays(1), "050000.KRN"),
                                          dayFile(data, kDay.addDays(1), "220000.KRN"),
                                          dayFile(data, kDay.addDays(1), "230000.KRN"),
                                          dayFile(data, kDay.addDays(2), "000000.KRN")}));
    }

    // For the current layout, the expected channel count follows the serial: A4 gives 9, while A2
    // and A3 give 7. For the old layouts, it follows the layout alone.
    void everyLayoutGivesItsTitlesAndValues_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<int>("channels");
        QTest::newRow("2.0.0, 9 channels") << int(Layout::Current) << QByteArray("A4123") << 9;
        QTest::newRow("2.0.0, serial A2") << int(Layout::Current) << QByteArray("A2123") << 7;
        QTest::newRow("2.0.0, serial A3") << int(Layout::Current) << QByteArray("A3123") << 7;
        QTest::newRow("old 7-channel") << int(Layout::Old7) << QByteArray("A3999") << 7;
        QTest::newRow("old 9-channel") << int(Layout::Old9) << QByteArray("A4777") << 9;
    }
    void everyLayoutGivesItsTitlesAndValues() {
        QFETCH(int, layout);
        QFETCH(QByteArray, serial);
        QFETCH(int, channels);
        QTemporaryDir data;
        const QString path = data.filePath("100000.KRN");
        const double start = recfiles::dayValue(kDay, 10);
        // Three records one second apart. The expected values show record k of channel c holding k
        // + c, so series 6 reads 7, 8, 9.
        QVERIFY(recfiles::write(path, Layout(layout), serial, start, start, 3));
        // A record still being written is no record.
        QFile file(path);
        // Thirty stray bytes after the last whole record must not add a fourth point; the total
        // stays 3.
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(30, '\1'));
        file.close();

        BrowserDataSet chart;
        // A 7-channel file leaves series 8 alone, so this title survives. A 9-channel file
        // overwrites it with "Ch 8".
        chart.series[8].title = "earlier";
        const LoadReport report = LoadFiles({path}, chart, {});
        QCOMPARE(report.outcome, LoadOutcome::Loaded);
        QCOMPARE(report.status, QString("Total data are 3"));
        QCOMPARE(chart.channelCount, channels);
        QCOMPARE(chart.jobTitle, QString("Job"));
        QCOMPARE(chart.chartTitle, QString("Chart"));
        QCOMPARE(chart.xAxisTitle, QString("Record Time(hh:mm:ss)"));
        QCOMPARE(chart.yAxisTitle, QString("Y"));
        QCOMPARE(chart.serial, QString(serial));
        QCOMPARE(chart.startText, QString("2007-03-15 10:00:00"));
        QCOMPARE(chart.series[1].title, QString("Ch 1"));
        QCOMPARE(chart.series[6].count(), 3);
        QCOMPARE(chart.series[6].y, std::vector<double>({7, 8, 9}));
        // x values are in days: the third record lies 2 s after the start, that is 2 / 86400 of a
        // day later.
        QCOMPARE(chart.series[0].x[2], start + 2 / 86400.0);
        QCOMPARE(chart.series[7].count(), channels == 9 ? 3 : 0);
        QCOMPARE(chart.series[8].title, channels == 9 ? QString("Ch 8") : QString("earlier"));
    }

    // Subsampling 3 keeps records 3, 6 and 9 of each 10-record file, counting again from each
    // file's start. The Old9 file is left out because its layout differs from the first file's, so
    // the first load totals 3.
    void subsamplingRestartsInEveryFile() {
        QTemporaryDir data;
        const QStringList paths{data.filePath("100000.KRN"), data.filePath("110000.KRN")};
        QVERIFY(recfiles::write(paths[0], Layout::Current, "A4", 0, 1, 10));
        QVERIFY(recfiles::write(paths[1], Layout::Old9, "A4", 0, 2, 10)); // skipped: other layout
        BrowserDataSet chart;
        QCOMPARE(LoadFiles(paths, chart, {.subsampling = 3}).totalPoints, 3);
        QCOMPARE(firstValues(chart.series[0]), std::vector<double>({3, 6, 9}));

        // Rewritten in the first file's layout, the second file adds its own 3, 6 and 9. Series 4
        // reads k + 4, that is 7, 10, 13.
        QVERIFY(recfiles::write(paths[1], Layout::Current, "A4", 0, 2, 10));
        const LoadReport report = LoadFiles(paths, chart, {.subsampling = 3});
        QCOMPARE(report.totalPoints, 6);
        QCOMPARE(firstValues(chart.series[0]), std::vector<double>({3, 6, 9, 3, 6, 9}));
        QCOMPARE(firstValues(chart.series[4]), std::vector<double>({7, 10, 13, 7, 10, 13}));
    }

    // The two files hold 3000 + 600 = 3600 records, exactly the default limit. Reaching it is
    // reported as LimitReached, even though every record fits.
    void limitStopsAtExactly3600WithItsMessage() {
        QTemporaryDir data;
        const QStringList paths{data.filePath("a.KRN"), data.filePath("b.KRN")};
        QVERIFY(recfiles::write(paths[0], Layout::Current, "A4", 0, 1, 3000));
        QVERIFY(recfiles::write(paths[1], Layout::Current, "A4", 0, 2, 600));
        BrowserDataSet chart;
        int pumps = 0;
        LoadReport report = LoadFiles(paths, chart, {}, [&] { return ++pumps > 0; });
        QCOMPARE(report.outcome, LoadOutcome::LimitReached);
        QCOMPARE(report.totalPoints, 3600);
        QCOMPARE(chart.series[0].count(), 3600);
        QCOMPARE(report.status, QString("Too many data!!! Use subsampling.(Max=3600)"));
        // Under integer division, this is 9 + 1 = 10 pump calls for the two files.
        QCOMPARE(pumps, 3001 / 301 + 601 / 301);
        report = LoadFiles(paths, chart, {.xMode = XAxisMode::ElapsedSeconds, .korean = true});
        QCOMPARE(report.status,
                 QString("데이터가 너무 많습니다. 서브샘플링 기능을 사용하십시오. (최대=3600)"));
        // A point limit of 0 removes the limit: the same 3600 records load as Loaded.
        report = LoadFiles(paths, chart, {.pointLimit = 0});
        QCOMPARE(report.totalPoints, 3600);
        QCOMPARE(report.outcome, LoadOutcome::Loaded);
        // A pump that says stop ends the load with what it has.
        report = LoadFiles(paths, chart, {}, [] { return false; });
        QCOMPARE(report.outcome, LoadOutcome::Aborted);
        QCOMPARE(chart.series[0].count(), 300);
    }

    void xAxisModes() {
        QTemporaryDir data;
        const QString path = data.filePath("a.KRN");
        const double start = recfiles::dayValue(kDay, 10);
        QByteArray bytes = recfiles::header(Layout::Current, "A4", start);
        // The record lies 1 day and 2 h 3 min 4.5 s after the header start, so its elapsed time is
        // 86400 + 7384.5 = 93784.5 s.
        bytes +=
            recfiles::record(Layout::Current, start + 1 + (2 * 3600 + 3 * 60 + 4.5) / 86400.0, 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        BrowserDataSet chart;
        LoadFiles({path}, chart, {.xMode = XAxisMode::ElapsedSeconds});
        QCOMPARE(chart.series[0].x[0], 93784.5);
        QVERIFY(!chart.xIsDateTime());
        QCOMPARE(chart.xAxisTitle, QString(" Time (sec)"));
        // Seconds are printed right-aligned, with one decimal, in a fixed-width field.
        QCOMPARE(FormatXValue(93784.5, XAxisMode::ElapsedSeconds), QString("       93784.5    "));
        LoadFiles({path}, chart, {.xMode = XAxisMode::ElapsedTime, .korean = true});
        QCOMPARE(chart.xAxisTitle, QString("경과시간(hh:mm:ss)"));
        // Elapsed time shows whole days before hh:mm:ss and drops the half second.
        QCOMPARE(FormatXValue(chart.series[0].x[0], chart.xMode), QString("     1 02:03:04"));
        QCOMPARE(FormatXValue(start, XAxisMode::RecordTime), QString("2007-03-15 10:00:00"));
        // Elapsed seconds are the day value times 86400, sign included: -1.5 × 86400 = -129600.
        QCOMPARE(ElapsedSeconds(-1.5), -129600.0);
    }

    void firstFileDecides() {
        QTemporaryDir data;
        const QString current = data.filePath("a.KRN");
        const QString old9 = data.filePath("b.KRN");
        const QString strange = data.filePath("c.KRN");
        QVERIFY(recfiles::write(current, Layout::Current, "A4", 0, 1, 4));
        QVERIFY(recfiles::write(old9, Layout::Old9, "A4", 0, 2, 5));
        QVERIFY(recfiles::write(strange, Layout::Old9, "B4", 0, 2, 5));
        BrowserDataSet chart;
        // A later file of another layout, or missing, is read no further and named.
        LoadReport report = LoadFiles({current, old9}, chart, {});
        // Only the first file's 4 records load. The Old9 file is named in problems rather than in
        // the status.
        QCOMPARE(report.totalPoints, 4);
        QCOMPARE(report.problems,
                 QStringList{old9 + ": not a recording file of the first file's layout, not read"});
        // With the Old9 file first, the current-layout file and the missing one are both counted
        // as unread. Only the first file's 5 records remain.
        report = LoadFiles({old9, current, data.filePath("gone.KRN")}, chart, {});
        QCOMPARE(report.totalPoints, 5);
        QCOMPARE(report.unreadFiles, 2);

        // An unsupported first file ends the load before anything is read, and the chart that held
        // 5 points is left empty. An empty path list, by contrast, keeps what the chart showed.
        report = LoadFiles({strange, current}, chart, {});
        QCOMPARE(report.status, "It's not supported file format: " + strange);
        QCOMPARE(chart.series[0].count(), 0);
        // A first file that cannot be opened gives OpenFailed. The status carries the path and the
        // system's error text.
        report = LoadFiles({data.filePath("gone.KRN"), current}, chart, {.korean = true});
        QCOMPARE(report.outcome, LoadOutcome::OpenFailed);
        QCOMPARE(report.status, QString("파일을 읽어들이는 데 오류가 발생하였습니다. ") +
                                    data.filePath("gone.KRN") + ": No such file or directory");
    }

    void writeProtectedFileLoads() {
        QTemporaryDir data;
        const QString path = data.filePath("100000.KRN");
        QVERIFY(recfiles::write(path, Layout::Current, "A4", 0, 1, 2));
        // Only read permission remains, and the load must still read both records.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        BrowserDataSet chart;
        QCOMPARE(LoadFiles({path}, chart, {}).totalPoints, 2);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(RecordingReaderTest)
#include "tst_RecordingReader.moc"
