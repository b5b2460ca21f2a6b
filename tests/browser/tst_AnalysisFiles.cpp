// The files analysts open directly, read back with independent readers (Debian's openpyxl and
// h5py): every value as recorded, the configuration kept beside the recording, UTC times that
// keep rising through the hour the end of daylight saving time repeats.
#include "RecordingFiles.h"
#include "ToolRun.h"
#include "analysis/Hdf5Export.h"
#include "analysis/XlsxExport.h"
#include "browser/RangeScan.h"
#include "processing/InvalidValue.h"
#include "recording/NotesFile.h"
#include "recording/RecordingFile.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbar;

namespace {

// 2026-10-25 in Europe/Berlin: at 03:00 summer time the clocks go back to 02:00.
const QDate kChangeDay(2026, 10, 25);

// A record a minute, as the logger writes them through the change: 01:00..01:59, 02:00..02:59
// summer time, 02:00..02:59 again (one file: the hour of day did not change), 03:00..03:59.
// Record k holds k + channel; every seventh record has an invalid CH2.
QStringList writeChange(const QString& data, char board) {
    // k counts records across all three files through the lambda's capture, so values keep rising
    // through the repeated hour. The calls write 60 + 120 + 60 = 240 records. Only completely
    // written files are returned, so a short list tells the caller that a write failed. For
    // example, record k = 3 stores 3.125 in CH0 and 5.125 in CH2, while k = 0, 7, 14, … store
    // InvalidValue in CH2.
    QStringList paths;
    qint64 k = 0;
    const auto file = [&](int hour, int passes) {
        const QString path = dayDirectory(data, kChangeDay, board) +
                             QString("/%1").arg(hour, 2, 10, QChar('0')) + "0000.KRN";
        QDir().mkpath(QFileInfo(path).path());
        QByteArray bytes = recfiles::header(recfiles::Layout::Current, "A41234",
                                            recfiles::dayValue(kChangeDay, 1));
        for (int pass = 0; pass < passes; ++pass)
            for (int minute = 0; minute < 60; ++minute, ++k) {
                recfiles::Values values{};
                for (int i = 0; i < 9; ++i)
                    values[static_cast<std::size_t>(i)] = k + i + 0.125;
                if (k % 7 == 0)
                    values[2] = InvalidValue;
                bytes += recfiles::recordWith(recfiles::Layout::Current,
                                              recfiles::dayValue(kChangeDay, hour, minute), values);
            }
        QFile out(path);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
            paths << path;
    };
    file(1, 1);
    file(2, 2);
    file(3, 1);
    return paths;
}

// A KARN-5800 of thermocouples K, CH2 in millivolts, CH3 calibrated.
BoardConfig calibrated(int board) {
    // Starting from the defaults, channel 0 keeps its default type, which the exports name
    // "reference junction". Channels 1 to 8 become type 1, and CH2 is then set back to type 0.
    BoardConfig config = defaultBoardConfig(board, "D");
    setFieldText(config.model, "KARN-5800");
    setFieldText(config.serial, "A41234");
    config.tcType = kTypePerChannel;
    for (int ch = 1; ch < kChannelCount; ++ch)
        config.channelType[ch] = 1;
    config.channelType[2] = 0;
    config.gainT1[3] = 1.5;
    config.offsetT0[3] = -0.25;
    config.rangeMv[3] = 156.25;
    // CH4 is hidden, which the xlsx channel table reports as "no".
    config.channelVisible[4] = 0;
    // The 60 s interval reappears as "Recording interval (s)" in the xlsx Info sheet.
    config.interval = 60;
    return config;
}

// On a timeout of 120 s or a non-zero exit, the script's standard error is logged and an empty
// object is returned. Every later field comparison then fails instead of the test crashing.
QJsonObject readBack(const QStringList& arguments) {
    QProcess python;
    python.start(NIMBAR_SYSTEM_PYTHON,
                 QStringList{QFINDTESTDATA("analysis_readback.py")} + arguments);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Elements that are not strings come back as empty strings, so a wrong type shows up as a mismatch
// in the comparison.
QStringList strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

} // namespace

class AnalysisFilesTest : public QObject {
    Q_OBJECT
private slots:
    // The repeated hour exists only in the Europe/Berlin zone, so the whole case is skipped under
    // any other zone. The three files and the configuration beside the first one are written once
    // into data and shared by every test slot.
    void initTestCase() {
        QVERIFY(data.isValid());
        if (QString::fromUtf8(QTimeZone::systemTimeZoneId()) != "Europe/Berlin")
            QSKIP("run through ctest, which sets TZ=Europe/Berlin");
        paths = writeChange(data.path(), 'A');
        QCOMPARE(paths.size(), 3);
        QVERIFY(WriteRecordingConfig(recordingConfigPath(paths[0]), calibrated(0)));
    }

    void xlsxHoldsEveryRecordAndTheCalibration() {
        const QString out = data.filePath("week.xlsx");
        AnalysisOptions options;
        // The unnamed board (QChar()) leaves the board letter out of the input group.
        const AnalysisReport report = exportXlsx({QChar(), paths}, out, options);
        QVERIFY2(report.written, qPrintable(report.error));
        // 240 = 60 records from hour 1, 120 from both passes of hour 2, and 60 from hour 3.
        QCOMPARE(report.load.records, 240);
        const QJsonObject r = readBack(QStringList{"xlsx", out} + paths);
        QCOMPARE(strings(r["sheets"]), (QStringList{"Data", "Info"}));
        QCOMPARE(strings(r["header"]).mid(0, 4),
                 (QStringList{"Time", "Ch 0 (°C)", "Ch 1 (°C)", "Ch 2 (mV)"}));
        // Ten columns: Time and one column for each of the nine channels.
        QCOMPARE(strings(r["header"]).size(), 10);
        QCOMPARE(r["rows"].toInt(), 240);
        QCOMPARE(r["left"].toInt(), 0);
        QCOMPARE(r["mismatches"].toArray().size(), 0);
        const QJsonObject info = r["info"].toObject();
        QCOMPARE(info["Model"].toString(), QString("KARN-5800"));
        QCOMPARE(info["Serial"].toString(), QString("A41234"));
        QCOMPARE(info["Time zone"].toString(), QString("Europe/Berlin"));
        // Both offsets are listed because the data runs across the change from summer time
        // (+02:00) to winter time (+01:00).
        QCOMPARE(info["UTC offsets"].toString(), QString("UTC+01:00, UTC+02:00"));
        QCOMPARE(info["Configuration"].toString(), QString("010000.CFG"));
        QCOMPARE(info["Recording interval (s)"].toString(), QString("60"));
        const QJsonArray channels = r["channels"].toArray();
        // The table has a header row and then one row per channel, so channel n sits at index n +
        // 1. CH2 is at 3, CH3 at 4 and CH4 at 5.
        QCOMPARE(channels.size(), 1 + 9);
        QCOMPARE(strings(channels[0]).first(), QString("Channel"));
        const QJsonArray ch3 = channels[4].toArray();
        QCOMPARE(ch3[0].toString(), QString("CH3"));
        QCOMPARE(ch3[2].toString(), QString("degC"));
        QCOMPARE(ch3[3].toString(), QString("K"));
        QCOMPARE(ch3[4].toDouble(), 156.25);
        QCOMPARE(ch3[5].toDouble(), 1.5);
        QCOMPARE(ch3[6].toDouble(), -0.25);
        QCOMPARE(channels[3].toArray()[3].toString(), QString("mV"));
        QCOMPARE(channels[5].toArray()[7].toString(), QString("no"));
    }

    void xlsxGoesOnToAFurtherSheetWhenOneIsFull() {
        const QString out = data.filePath("sheets.xlsx");
        AnalysisOptions options;
        // 240 records at 100 per sheet fill sheets of 100, 100 and 40 rows, which gives the three
        // data sheets listed below.
        options.sheetRows = 101; // the header and 100 records
        QVERIFY(exportXlsx({QChar(), paths}, out, options).written);
        const QJsonObject r = readBack(QStringList{"xlsx", out} + paths);
        QCOMPARE(strings(r["sheets"]), (QStringList{"Data", "Data 2", "Data 3", "Info"}));
        QCOMPARE(r["rows"].toInt(), 240);
        QCOMPARE(r["left"].toInt(), 0);
        QCOMPARE(r["mismatches"].toArray().size(), 0);
    }

    void hdf5HoldsEveryRecordInRisingUtc() {
        const QString out = data.filePath("week.h5");
        // exportHdf5 takes a list of (board, files) groups, and each group becomes one HDF5 group.
        const AnalysisReport report = exportHdf5({{QChar(), paths}}, out, AnalysisOptions{});
        QVERIFY2(report.written, qPrintable(report.error));
        // "A=files" tells the script which group to read and which source files to compare it
        // against.
        const QJsonObject r = readBack({"hdf5", out, "A=" + paths.join(',')});
        QCOMPARE(r["file"].toObject()["program"].toString(), QString("nimbar-export"));
        QVERIFY(!r["file"].toObject()["created"].toString().isEmpty());
        QCOMPARE(strings(r["names"]), QStringList{"A"});
        const QJsonObject a = r["groups"].toObject()["A"].toObject();
        QCOMPARE(a["rows"].toInt(), 240);
        QCOMPARE(a["shape"].toArray(), (QJsonArray{240, 9}));
        QCOMPARE(a["dtype"].toString(), QString("float64"));
        QCOMPARE(a["compression"].toString(), QString("gzip"));
        QCOMPARE(a["mismatches"].toArray().size(), 0);
        // A minute between every two records, through the repeated hour too.
        QCOMPARE(a["steps"].toArray(), QJsonArray{60.0});
        const QJsonObject attrs = a["attrs"].toObject();
        QCOMPARE(attrs["model"].toString(), QString("KARN-5800"));
        QCOMPARE(attrs["serial"].toString(), QString("A41234"));
        QCOMPARE(attrs["job_title"].toString(), QString("Job"));
        QCOMPARE(attrs["chart_title"].toString(), QString("Chart"));
        QCOMPARE(strings(attrs["channel_names"]).mid(0, 2), (QStringList{"Ch 0", "Ch 1"}));
        QCOMPARE(strings(attrs["units"]), (QStringList{"degC", "degC", "mV", "degC", "degC", "degC",
                                                       "degC", "degC", "degC"}));
        QCOMPARE(strings(attrs["sensor_types"]).mid(0, 4),
                 (QStringList{"reference junction", "K", "mV", "K"}));
        QCOMPARE(attrs["calibration_t1"].toArray()[3].toDouble(), 1.5);
        QCOMPARE(attrs["calibration_t0"].toArray()[3].toDouble(), -0.25);
        QCOMPARE(attrs["utc_offset_seconds"].toInt(), 7200);
        QCOMPARE(strings(attrs["source_files"]).size(), 3);
    }

    // The note at 01:30:30 falls before the change, so it carries +02:00. With a record a minute
    // from 01:00, the first record after it is 01:31, the 32nd record when 01:00 counts as the
    // first.
    void notesGoOnTheirRowAndIntoTheGroup() {
        QTemporaryDir dir;
        const QStringList files = writeChange(dir.path(), 'A');
        Note note;
        note.time = QDateTime(kChangeDay, QTime(1, 30, 30), QTimeZone("Europe/Berlin"));
        note.board = 'A';
        note.text = "door opened";
        QVERIFY(appendNote(dir.path(), note).written);

        const QString xlsx = dir.filePath("notes.xlsx");
        QVERIFY(exportXlsx({QChar(), files}, xlsx, AnalysisOptions{}).written);
        const QJsonObject r = readBack(QStringList{"xlsx", xlsx} + files);
        QCOMPARE(strings(r["header"]).last(), QString("Note"));
        QCOMPARE(r["mismatches"].toArray().size(), 0);
        // On the row of 01:31, the first record after it.
        QCOMPARE(r["notes"].toArray(), (QJsonArray{QJsonArray{32, "door opened"}}));

        const QString h5 = dir.filePath("notes.h5");
        QVERIFY(exportHdf5({{QChar(), files}}, h5, AnalysisOptions{}).written);
        const QJsonObject attrs = readBack({"hdf5", h5, "A=" + files.join(',')})["groups"]
                                      .toObject()["A"]
                                      .toObject()["attrs"]
                                      .toObject();
        QCOMPARE(strings(attrs["notes"]),
                 QStringList{"2026-10-25T01:30:30.000+02:00\tA\tdoor opened"});
        // note_times holds the note's instant in seconds since the epoch.
        QCOMPARE(attrs["note_times"].toArray().first().toDouble(),
                 double(note.time.toSecsSinceEpoch()));
    }

    void exportToolWritesBoardsTogetherAndSaysUnknown() {
        const QString binDir = qEnvironmentVariable("NIMBAR_BIN_DIR");
        if (binDir.isEmpty())
            QSKIP("NIMBAR_BIN_DIR is not set: run through ctest");
        const QString program = binDir + "/tools/nimbar-export/nimbar-export";
        // Board B was recorded before the configuration was kept beside its files.
        const QStringList older = writeChange(data.path(), 'B');
        QCOMPARE(older.size(), 3);
        const QString range = data.filePath("range.hdf5");
        // Board letters are given in lower case, and --limit 0 is passed. Both boards, together 2
        // × 240 records, must appear in the total.
        const QStringList rangeArguments{"--board", "a,b",         "--from", "20261025-00",
                                         "--to",    "20261025-04", "--data", data.path(),
                                         "--limit", "0",           "--out",  range};
        ToolResult run = runTool(program, rangeArguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, "Total data are 480\nSaved as " + range.toUtf8() + "\n");
        // Each name=files argument has the script compare that group against its own source files.
        QJsonObject r = readBack({"hdf5", range, "A=" + paths.join(','), "B=" + older.join(',')});
        QCOMPARE(strings(r["names"]), (QStringList{"A", "B"}));
        QJsonObject b = r["groups"].toObject()["B"].toObject();
        QCOMPARE(b["mismatches"].toArray().size(), 0);
        // Without a configuration, the units, the configuration name and the calibration of board
        // B come out as "unknown" or "nan".
        QCOMPARE(strings(b["attrs"].toObject()["units"])[1], QString("unknown"));
        QCOMPARE(b["attrs"].toObject()["configuration"].toString(), QString("unknown"));
        QCOMPARE(b["attrs"].toObject()["calibration_t1"].toArray()[3].toString(), QString("nan"));

        // With the logger's home, its settings file tells what the older files measured.
        QTemporaryDir home;
        // boards[1] is board B. Its settings in the home's Nimbar5610.SET give the tool the
        // calibration that the files lack, and the configuration attribute then names that
        // settings file.
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, "D");
        boards[1] = calibrated(1);
        QVERIFY(saveBoardSettings(home.filePath("Nimbar5610.SET"), boards));
        run = runTool(program, rangeArguments + QStringList{"--home", home.path()});
        QCOMPARE(run.exitCode, 0);
        r = readBack({"hdf5", range, "B=" + older.join(',')});
        b = r["groups"].toObject()["B"].toObject();
        QCOMPARE(b["attrs"].toObject()["calibration_t1"].toArray()[3].toDouble(), 1.5);
        QCOMPARE(b["attrs"].toObject()["configuration"].toString(),
                 QDir::toNativeSeparators(home.filePath("Nimbar5610.SET")));

        // The extension chooses the format; a limit counts the records.
        const QString sheet = data.filePath("part.xlsx");
        // A single file exported to .xlsx with --limit 10 yields exactly 10 data rows.
        run = runTool(program, {paths[0], "--limit", "10", "--out", sheet});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readBack({"xlsx", sheet, paths[0]})["rows"].toInt(), 10);
        // This run differs from the range run above only in its .xlsx output and in leaving out
        // --limit 0, and the tool must reject it with exit code 2.
        run = runTool(program, {"--board", "a,b", "--from", "20261025-00", "--to", "20261025-04",
                                "--data", data.path(), "--out", sheet});
        QCOMPARE(run.exitCode, 2);
        // Writing HDF5 to standard output ("-") must also be rejected with exit code 2.
        run = runTool(program, {paths[0], "--format", "hdf5", "--out", "-"});
        QCOMPARE(run.exitCode, 2);
    }

private:
    // The temporary directory lives as long as the test object, so every slot reads the files that
    // initTestCase wrote into it.
    QTemporaryDir data;
    QStringList paths;
};

QTEST_GUILESS_MAIN(AnalysisFilesTest)
#include "tst_AnalysisFiles.moc"
