// Runs the built nimbar-export: what it writes, what it says, and its exit statuses.
#include "FileContents.h"
#include "RecordingFiles.h"
#include "ToolRun.h"
#include "browser/RangeScan.h"
#include "processing/InvalidValue.h"
#include "recording/XlsWriter.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace nimbar;
using recfiles::Layout;

namespace {

// The shared recordings start on this day at 10:00. The CSV and statistics expectations depend on
// that.
const QDate kDay(2007, 3, 15);

} // namespace

class NimbarExportTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. It locates the built tool through NIMBAR_BIN_DIR and writes two
    // recordings in board C's directory for kDay: file10 with 5 records from 10:00, and file11
    // with 20 records from one hour (1/24 day) later. Later tests reuse both.
    void initTestCase() {
        const QString binDir = qEnvironmentVariable("NIMBAR_BIN_DIR");
        if (binDir.isEmpty())
            QSKIP("NIMBAR_BIN_DIR is not set: run through ctest");
        program = binDir + "/tools/nimbar-export/nimbar-export";
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(data.isValid());
        start = recfiles::dayValue(kDay, 10);
        file10 = dayDirectory(data.path(), kDay, 'C') + "/100000.KRN";
        file11 = dayDirectory(data.path(), kDay, 'C') + "/110000.KRN";
        QVERIFY(recfiles::write(file10, Layout::Current, "A4", start, start, 5));
        QVERIFY(recfiles::write(file11, Layout::Current, "A4", start, start + 1 / 24.0, 20));
        // One missing measurement in the first record of the first file, and a title with a comma.
        QFile f(file10);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(544 + 8 + 8 * 2);
        const double invalid = InvalidValue;
        f.write(reinterpret_cast<const char*>(&invalid), 8);
        // The expectations show this as channel 1's title, padded with NUL bytes to 21. Its comma
        // and quotes test CSV quoting.
        f.seek(335 + 21 * 1);
        f.write(QByteArray("a,\"b\"").leftJustified(21, '\0'));
    }

    // 25 records give 2 head lines, 25 rows and the empty piece after the final newline, so 28.
    // Each line ends in "\r" before the split newline.
    void textIsTheBrowsersExport() {
        const QString out = data.filePath("out.txt");
        const Result r = run({file10, file11, "--out", out, "--x-axis", "seconds"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray("Total data are 25\nSaved as " + out.toUtf8() + "\n"));
        const QList<QByteArray> lines = fileContents(out).split('\n');
        QCOMPARE(lines.size(), 2 + 25 + 1);
        QCOMPARE(lines[0], QByteArray("Chart # Y # 2007-03-15 10:00:00\r"));
        QVERIFY(lines[1].startsWith("         Time         Ch 0      a,\"b\"     Ch 2      "));
        QCOMPARE(lines[2], QByteArray("           0.0    ") + "     1.000     2.000         *" +
                               "     4.000     5.000     6.000     7.000     8.000     9.000\r");
        // lines[7] is the sixth record, the first of file11, at 3600 s. Its channel 0 reads 1
        // again, because values restart with each file.
        QVERIFY(lines[7].startsWith(QByteArray("        3600.0    ") + "     1.000"));
    }

    void csvToStandardOutput() {
        // CSV quotes a title that contains a comma and doubles its quotes. An invalid value
        // becomes an empty field, and elapsed time is written as days then hh:mm:ss.
        const Result r = run({file10, "--out", "-", "--format", "csv", "--x-axis", "elapsed"});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines[0],
                 QByteArray("Time,Ch 0,\"a,\"\"b\"\"\",Ch 2,Ch 3,Ch 4,Ch 5,Ch 6,Ch 7,Ch 8\r"));
        QCOMPARE(lines[1], QByteArray("0 00:00:00,1,2,,4,5,6,7,8,9\r"));
        QCOMPARE(lines[2], QByteArray("0 00:00:01,2,3,4,5,6,7,8,9,10\r"));
    }

    // Record times carry the offset of the clock that took them; numbers are their shortest
    // exact form.
    void csvTimesAreIso8601() {
        // The child process inherits the environment when it starts, so TZ here sets the offset
        // printed in its record times. It is removed before the next test.
        qputenv("TZ", "Asia/Seoul");
        const Result r = run({file10, "--out", "-", "--format", "csv"});
        qunsetenv("TZ");
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines[1], QByteArray("2007-03-15T10:00:00+09:00,1,2,,4,5,6,7,8,9\r"));
    }

    // With the logger's settings the head gives each channel's unit, from the board whose
    // serial number the recording carries.
    void csvHeadCarriesTheUnits() {
        // The board in slot 2 is given the recording's serial "A4", so its channel types decide
        // the units. Channel 3, set to type 0, shows millivolts; the rest show °C.
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, "");
        std::strcpy(boards[2].serial, "A4");
        boards[2].tcType = 1; // K, except CH3 in millivolts
        for (int ch = 1; ch < kChannelCount; ++ch)
            boards[2].channelType[ch] = ch == 3 ? 0 : 1;
        const QString settings = data.filePath("Nimbar5610.SET");
        QVERIFY(saveBoardSettings(settings, boards));
        const Result r = run({file10, "--out", "-", "--format", "csv", "--settings", settings});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split('\n')[0],
                 QString("Time,Ch 0 [°C],\"a,\"\"b\"\" [°C]\",Ch 2 [°C],Ch 3 [mV],Ch 4 [°C],"
                         "Ch 5 [°C],Ch 6 [°C],Ch 7 [°C],Ch 8 [°C]\r")
                     .toUtf8());
        // With tcType 0, every channel of that board is labelled in millivolts. This also holds
        // for the streamed output of --limit 0.
        boards[2].tcType = 0; // millivolts
        QVERIFY(saveBoardSettings(settings, boards));
        QVERIFY(
            run({file10, "--out", "-", "--format", "csv", "--settings", settings, "--limit", "0"})
                .out.startsWith("Time,Ch 0 [mV],\"a,\"\"b\"\" [mV]\",Ch 2 [mV]"));
        // A settings file that does not exist is a usage failure, status 2.
        QCOMPARE(run({file10, "--out", "-", "--settings", data.filePath("none.SET")}).exitCode, 2);
    }

    // Every file that gives nothing is named with its reason, and the status says the export
    // is not whole; a cut last record is named with the records kept.
    void everyFailureIsNamed() {
        const QString missing = data.filePath("gone/120000.KRN");
        const QString foreign = data.filePath("foreign.KRN");
        QFile text(foreign);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(600, 'x'));
        text.close();
        const QString out = data.filePath("partial.csv");
        // The missing and foreign files make the exit status 1. The output is still written: a
        // head line plus file10's 5 rows.
        Result r = run({file10, missing, foreign, "--out", out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "Total data are 5\n" + missing.toUtf8() +
                            ": cannot be read (No such file or directory)\n" + foreign.toUtf8() +
                            ": not a recording file of the first file's layout, not read\nSaved "
                            "as " +
                            out.toUtf8() + "\n");
        QCOMPARE(fileContents(out).count('\n'), 1 + 5);
        // The same when streamed, in Auto and to standard output.
        for (const QStringList& how : {QStringList{"--limit", "0", "--out", "-"},
                                       QStringList{"--subsample", "auto", "--out", "-"}}) {
            r = run(QStringList{file10, missing, foreign, "--format", "csv"} + how);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(missing.toUtf8()) && r.err.contains(foreign.toUtf8()), r.err);
        }

        // A copy of file10 with 30 zero bytes appended ends in a cut record. That is reported with
        // the 5 whole records kept, and the exit status stays 0.
        const QString torn = data.filePath("torn.KRN");
        QVERIFY(QFile::copy(file10, torn));
        QFile cut(torn);
        QVERIFY(cut.open(QIODevice::Append));
        cut.write(QByteArray(30, '\0'));
        cut.close();
        r = run({torn, "--out", "-", "--format", "csv"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, "Total data are 5\n" + torn.toUtf8() +
                            ": ends in a cut record; 5 whole records kept\n");
    }

    void spreadsheetAndRangeScan() {
        const QString out = data.filePath("range.xls");
        // The lower-case board letter finds the 'C' directory. Hours 11 to 12 select only file11,
        // and subsampling 10 keeps 2 of its 20 records.
        const Result r =
            run({"--board", "c", "--from", "20070315-11", "--to", "20070315-12", "--data",
                 data.path(), "--out", out, "--subsample", "10", "--korean"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.err).split('\n').first(), QString("2개 데이터를 읽었습니다."));
        const QByteArray xls = fileContents(out);
        QVERIFY(xls.startsWith(XlsWriter::bofRecord() + XlsWriter::labelRecord(0, 0, "Chart")));
        QVERIFY(xls.endsWith(XlsWriter::numberRecord(9, 3, 28) + XlsWriter::eofRecord()));
    }

    void limitAndSmoothing() {
        const Result r =
            run({file11, "--out", "-", "--format", "csv", "--limit", "12", "--smooth", "1"});
        // The limit of 12 cuts the 20 records to 12 rows under a head line, giving 13 lines. The
        // message still names Max=3600.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray("Too many data!!! Use subsampling.(Max=3600)\n"));
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 13);
        // With smoothing 1, the fifth record still reads 5, 6, 7 in channels 0 to 2.
        QVERIFY(lines[5].contains(",5,6,7,")); // the first five points stay
    }

    // Usage errors exit with 2 and runs that produce nothing with 1. No case may create the output
    // file named by `out`.
    void exitStatuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        const QString empty = data.filePath("empty.KRN");
        // A recording with a header and zero records, used by the streamed no-record case.
        QVERIFY(recfiles::write(empty, Layout::Current, "A4", start, start, 0));
        const QString out = QDir::tempPath() + "/nimbar-export-never.txt";
        QTest::newRow("no data") << QStringList{"--board", "A",
                                                "--from",  "20070315-00",
                                                "--to",    "20070316-00",
                                                "--data",  "/nonexistent",
                                                "--out",   out}
                                 << 1
                                 << QByteArray("No data!! No recording file of board A from "
                                               "2007-03-15 00:00 to 2007-03-16 00:00 in "
                                               "/nonexistent\n");
        QTest::newRow("missing first file")
            << QStringList{"/nonexistent/100000.KRN", "--out", out} << 1
            << QByteArray("Some errors! /nonexistent/100000.KRN: No such file or directory\n");
        QTest::newRow("no files") << QStringList{"--out", out} << 2 << QByteArray();
        QTest::newRow("no record, streamed")
            << QStringList{empty, "--limit", "0", "--format", "csv", "--out", "-"} << 1
            << QByteArray("Total data are 0\nNo data!! The files read hold no record\n");
        QTest::newRow("no out") << QStringList{"x.KRN"} << 2 << QByteArray();
        QTest::newRow("xls to stdout")
            << QStringList{"x.KRN", "--out", "-", "--format", "xls"} << 2 << QByteArray();
        QTest::newRow("bad mode") << QStringList{"x.KRN", "--out", out, "--x-axis", "days"} << 2
                                  << QByteArray();
        QTest::newRow("bad factor")
            << QStringList{"x.KRN", "--out", out, "--subsample", "101"} << 2 << QByteArray();
        QTest::newRow("bad hour") << QStringList{"--board", "A",           "--from", "20070315-24",
                                                 "--to",    "20070316-00", "--out",  out}
                                  << 2 << QByteArray();
        QTest::newRow("files and range")
            << QStringList{"x.KRN", "--board",     "A",     "--from", "20070315-00",
                           "--to",  "20070316-00", "--out", out}
            << 2 << QByteArray();
    }
    // Each case must leave standard output empty and create no output file. The message is checked
    // only where one is given.
    void exitStatuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        const Result r = run(arguments);
        QCOMPARE(r.exitCode, status);
        if (!message.isEmpty())
            QCOMPARE(r.err, message);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(QDir::tempPath() + "/nimbar-export-never.txt"));
    }

    void versionAnswers() {
        const Result r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("nimbar-export Ver 2.0.2\n"));
    }

    void autoGivesTheStatisticsOfEveryRecord() {
        // Without --out, the statistics go to standard output.
        Result r = run({file10, file11, "--subsample", "auto", "--statistics"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray("Total data are 25\n"));
        QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines[2],
                 QByteArray("Every record, 25: 2007-03-15 10:00:00 - 2007-03-15 11:00:19"));
        // Channel 1 holds 2..6 and 2..21.
        QCOMPARE(lines[4],
                 QByteArray("CH1: Count=25,  Average=10.00, Max=21.00, Min=2.00, Std=6.00"));
        QCOMPARE(lines.size(), 3 + 9 + 2); // a nine-channel recording

        // Four points at most: the envelope, with the statistics of all 25 records.
        const QString out = data.filePath("envelope.csv");
        // With at most 4 points, Auto draws an envelope. The statistics still cover all 25 records
        // and must match the full run.
        r = run(
            {file10, file11, "--subsample", "auto", "--limit", "4", "--out", out, "--statistics"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.startsWith("Total data are 25, drawn as their minimum and maximum in 4"));
        QCOMPARE(fileContents(out).count('\n'), 1 + 4);
        QCOMPARE(r.out.split('\n')[4], lines[4]);
    }

    void everyRecordStreams() {
        // With no limit, every record streams. The output must match a loaded run whose limit is
        // never reached. Subsampling 2 keeps 2 of 5 and 10 of 20, giving 12 rows under one head
        // line.
        const Result all = run(
            {file10, file11, "--limit", "0", "--format", "csv", "--out", "-", "--subsample", "2"});
        const Result loaded = run({file10, file11, "--limit", "1000", "--format", "csv", "--out",
                                   "-", "--subsample", "2"});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.out, loaded.out);
        QCOMPARE(all.out.count('\n'), 1 + 2 + 10);
        QCOMPARE(all.err, QByteArray("Total data are 12\n"));
    }

    void spreadsheetNeverWraps() {
        // 70,000 records: more than the 65,536 rows a sheet numbers.
        const QString many = data.filePath("many.KRN");
        // 70,000 records exceed what a sheet can hold. The tool must fail with status 1 and write
        // no file.
        QVERIFY(recfiles::write(many, Layout::Current, "A4", start, start, 70'000));
        const QString out = data.filePath("many.xls");
        const Result r = run({many, "--limit", "0", "--out", out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QByteArray("A spreadsheet holds at most 65534 data rows: use "
                                   "subsampling.\n"));
        QVERIFY(!QFile::exists(out));
    }

    void koreanTitlesKeepTheirColumns() {
        const QString korean = data.filePath("korean.KRN");
        // The channel 0 title is written in code page 949 bytes, and the second title is "T".
        QByteArray bytes =
            recfiles::header(Layout::Current, "A4", start, {encodeCp949("온도"), "T"});
        bytes += recfiles::record(Layout::Current, start, 1);
        QFile file(korean);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const Result r = run({korean, "--format", "txt", "--out", "-"});
        QCOMPARE(r.exitCode, 0);
        // Ten bytes of code page 949 per title: the two syllables take four.
        QVERIFY(r.out.split('\n')[1].startsWith("         Time         " + encodeCp949("온도") +
                                                "      T         "));
    }

    void unsupportedFirstFile() {
        const QString strange = data.filePath("strange.KRN");
        QVERIFY(recfiles::write(strange, Layout::Old9, "B4", 0, 0, 3));
        // An unsupported first file ends the run with status 1 before any output is made, even
        // though a readable file follows.
        const Result r = run({strange, file10, "--out", data.filePath("x.csv")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "It's not supported file format: " + strange.toUtf8() + "\n");
        QVERIFY(!QFile::exists(data.filePath("x.csv")));
    }

private:
    using Result = ToolResult;
    // Runs the built tool with these arguments and returns its exit code and captured output
    // streams.
    Result run(const QStringList& arguments) { return runTool(program, arguments); }

    // Set in initTestCase; every run uses this path.
    QString program;
    // One directory holds every file the tests write, so later tests can see files made by earlier
    // ones.
    QTemporaryDir data;
    // The day value of kDay at 10:00, set in initTestCase.
    double start = 0;
    QString file10, file11;
};

QTEST_GUILESS_MAIN(NimbarExportTest)
#include "tst_nimbarexport.moc"
