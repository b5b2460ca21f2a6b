// The engine's sample pipeline, fed with lines built here and a clock set by the test.
#include "EngineFixture.h"
#include "processing/ChannelConversion.h"
#include "processing/ColdJunction.h"
#include "processing/DateTimeValue.h"
#include "processing/InvalidValue.h"
#include "recording/RecordingFile.h"
#include "settings/ModelClass.h"
#include "settings/RecordText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include <unistd.h>

using namespace nimbar;

namespace {

QByteArray classTwoLine(double referenceC, int channelCode = 0x000100) {
    const auto raw = static_cast<unsigned>(qRound(referenceC * 25600.0)) & 0xFFFFFF;
    QByteArray line = QByteArray::number(raw, 16).toUpper().rightJustified(6, '0');
    for (int ch = 1; ch <= 8; ++ch)
        line += ", " + QByteArray::number(channelCode, 16).toUpper().rightJustified(6, '0');
    return line + "\r\n";
}

struct PipelineFixture : EngineFixture {
    // The clock starts two seconds before an hour change, so tests can cross it by moving now.
    QDateTime now{QDate(2026, 3, 15), QTime(10, 59, 58)};

    // Writes settings with board 0's english set to 1 and then the test's edits, which may
    // override it; starts the engine, stops timer1 so only lines handed over by the test are
    // processed, and installs the clock. The lambda captures this, so later assignments to now are
    // seen by the engine.
    Engine& startWith(const std::function<void(BoardConfigs&)>& edit) {
        writeSettings([&](BoardConfigs& boards) {
            boards[0].english = 1;
            edit(boards);
        });
        Engine& w = start();
        w.timer1().stop(); // the tests hand the lines over
        w.setClock([this] { return now; });
        return w;
    }

    // A line that the recording gate lets through.
    void feedRecorded(int board, const QByteArray& line) {
        // Zeroing the countdown makes the recording gate record this line whatever the interval.
        engine->runtimes()[board].recordCountdown = 0;
        feed(board, line);
    }

    void feed(int board, const QByteArray& line) {
        // The zeroed 180-byte buffer takes at most 179 bytes of the line, so ProcessLine always
        // gets a NUL-terminated string, even for overlong input.
        char buffer[180] = {};
        std::memcpy(buffer, line.constData(), std::min<qsizetype>(line.size(), 179));
        engine->ProcessLine(board, buffer);
        // The files are written off the tick: what the line wrote is read right after.
        engine->recordingWriter().waitForIdle();
    }

    QString dataDir() const { return engine->dataDirectory(); }
};

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the double stored at offset 536 of a recording file; a file shorter than 544 bytes gives
// 0. The tests compare this value across files.
double startTimeOf(const QString& path) {
    double start = 0;
    const QByteArray bytes = fileBytes(path);
    if (bytes.size() >= 544)
        std::memcpy(&start, bytes.constData() + 536, sizeof start);
    return start;
}

} // namespace

class PipelineTest : public QObject {
    Q_OBJECT
private slots:
    // Seven fields: the reference, then CH1 to CH6; CH7 and CH8 are missing. Type K on every
    // channel with a 5 V reference.
    void classZeroThermocoupleLine() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            boards[0].tcType = 1; // K
            boards[0].cjcRefVolts = 5.0;
            for (int ch = 1; ch < 9; ++ch)
                boards[0].channelType[ch] = 1;
        });
        f.feed(0, "0F3A21, 000123, FFFFFF, 7FFFFF, 800000, 000000, 400000\r\n");
        const BoardRuntime& r = w.runtimes()[0];
        // The expected CH0 uses the same conversion: counts scaled by 2500 over 8388607, then
        // CjTempFromSensor with 5.0 volts.
        const double reference = *CjTempFromSensor(0x0F3A21 * 2500.0 / 8388607, 5.0);
        QCOMPARE(r.values[0], reference);
        QVERIFY(r.values[1] > reference);
        // FFFFFF is 0 counts: the channel reads the reference temperature itself.
        QVERIFY2(std::abs(r.values[2] - reference) < 0.1,
                 qPrintable(QString("%1 %2").arg(r.values[2]).arg(reference)));
        // 7FFFFF on CH3, 800000 on CH4 and the absent CH7 and CH8 get status 1 and the invalid
        // value, while 000000 on CH5 stays valid.
        for (int ch : {3, 4, 7, 8}) {
            QCOMPARE(r.status[ch], 1);
            QCOMPARE(r.values[ch], InvalidValue);
        }
        QCOMPARE(r.status[5], 0);
        // After a full line linkIdle is -2; a line too short to process leaves it at -1, as
        // shortLinesOnlyArrive shows.
        QCOMPARE(r.linkIdle, -2);
        QCOMPARE(r.sampleCount, 1);
        // Invalid from the first line: no longer visible in the settings.
        QCOMPARE(w.boards()[0].channelVisible[3], 0);
        QCOMPARE(w.boards()[0].channelVisible[5], 1);
        // The run's start time is the fixture clock at the first line.
        QCOMPARE(w.runtimes()[0].startTime, toDateTimeValue(f.now));
    }

    void fixedReferenceThatIsNotANumberSpoilsOnlyThermocouples() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            for (int b : {0, 1}) {
                boards[b].tcType = b == 0 ? 1 : 0; // K, then a mV board
                boards[b].cjcRefVolts = 5.0;
                for (int ch = 1; ch < 9; ++ch)
                    boards[b].channelType[ch] = boards[b].tcType;
            }
        });
        // A fixed reference whose text "-" cannot be parsed as a number.
        w.setFixedReference(true, "-");
        const QByteArray line = "0F3A21, 000123, 000456, 7FFFFF, 000001, 000000, 400000\r\n";
        // On each tick both boards' buffers get the line, its NUL included through size() + 1, and
        // lineReady; Timer1Timer then processes both, three times over.
        for (int tick = 0; tick < 3; ++tick) {
            for (int b : {0, 1}) {
                std::memcpy(w.runtimes()[b].lineBuffer, line.constData(), line.size() + 1);
                w.runtimes()[b].lineReady = true;
            }
            w.Timer1Timer();
        }
        for (int b : {0, 1}) {
            QCOMPARE(w.runtimes()[b].sampleCount, 3);
            QCOMPARE(w.runtimes()[b].linkIdle, -2);
            QCOMPARE(QByteArray(w.runtimes()[b].servedLine), line);
        }
        // k is a reference, so it shows the runtime after later lines too, including the last
        // check of this test.
        const BoardRuntime& k = w.runtimes()[0];
        // On the K board the reference channel stays valid but every thermocouple channel is
        // invalid; the mV board's CH1 is unaffected.
        QCOMPARE(k.status[0], 0);
        for (int ch = 1; ch < 9; ++ch)
            QCOMPARE(k.values[ch], InvalidValue);
        QCOMPARE(w.runtimes()[1].status[1], 0);
        // No exception file appears, and exactly one recording file is made for board A that day.
        QVERIFY(!QFile::exists(f.home.filePath("Exception1.Err")));
        QVERIFY(w.recordingWriter().waitForIdle());
        QCOMPARE(QDir(f.dataDir() + "/20260315/A").entryList({"*.KRN"}, QDir::Files).size(), 1);
        QVERIFY(f.status.contains("Tref = '-' is not a number"));

        // Clearing the status first lets the next check see whether the same message is shown
        // again.
        w.ShowStatus(QString());
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QVERIFY(f.status.isEmpty()); // said once while the text stays bad
        // Once the text parses, the next recorded line brings CH1 of the K board back to status 0.
        w.setFixedReference(true, "20");
        f.feedRecorded(0, line);
        QCOMPARE(k.status[1], 0);
    }

    void typeCodesOutsideTheLettersAreInvalid() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            boards[0].tcType = kTypePerChannel;
            // Codes 42 and -3 are outside the accepted set and make their channels invalid; code 0
            // on CH3 stays valid.
            boards[0].channelType[1] = 42;
            boards[0].channelType[2] = -3;
            boards[0].channelType[3] = 0;
        });
        f.feed(0, "0F3A21, 000123, 000123, 000123, 000000, 000000, 400000\r\n");
        const BoardRuntime& r = w.runtimes()[0];
        for (int ch : {1, 2})
            QCOMPARE(r.values[ch], InvalidValue);
        QCOMPARE(r.status[3], 0);
    }

    // Board index 1 with a thermocouple type and zero reference volts: CH1 is invalid and the
    // message names the board DAQ2. After the status is cleared, a second line does not repeat it.
    void missingReferenceVoltageIsSaidOnce() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            boards[1].tcType = 1;
            boards[1].cjcRefVolts = 0.0;
            for (int ch = 1; ch < 9; ++ch)
                boards[1].channelType[ch] = 1;
        });
        const QByteArray line = "0F3A21, 000123, 000123, 000123, 000000, 000000, 400000\r\n";
        f.feed(1, line);
        QCOMPARE(w.runtimes()[1].values[1], InvalidValue);
        QCOMPARE(f.status, QString("DAQ2: the reference voltage Vs is not set, so CH0 and "
                                   "the thermocouple channels are invalid."));
        w.ShowStatus(QString());
        f.feed(1, line);
        QVERIFY(f.status.isEmpty());
    }

    // "0F3A21" alone fires lineArrived but not lineProcessed, counts no sample and leaves linkIdle
    // at -1.
    void shortLinesOnlyArrive() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs&) {});
        QSignalSpy arrived(&w, &Engine::lineArrived);
        QSignalSpy processed(&w, &Engine::lineProcessed);
        f.feed(0, "0F3A21");
        QCOMPARE(w.runtimes()[0].sampleCount, 0);
        QCOMPARE(w.runtimes()[0].linkIdle, -1);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(processed.size(), 0);
    }

    void referenceJumpsAreFilteredFromTheFourthLine() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            setFieldText(boards[2].model, "KARN-5800");
            boards[2].cjcRefVolts = defaultCjcRefVolts(2); // added to the reference
            boards[2].tcType = 1;
        });
        const BoardRuntime& r = w.runtimes()[2];
        // Trace of the filter: the first two lines are shown raw, 20 then 40, and the third gives
        // 20. From the fourth line a change of up to 10 from the previous accepted reference
        // passes: 20 to 30 is taken, 30 to 40.5 is 10.5, so CH0 keeps 30 and prevRefTemp stays 30.
        f.feedRecorded(2, classTwoLine(20.0));
        f.feedRecorded(2, classTwoLine(40.0)); // sampleCount 1: no filter
        QCOMPARE(r.values[0], 40.0);
        f.feedRecorded(2, classTwoLine(20.0));
        f.feedRecorded(2, classTwoLine(30.0)); // sampleCount 3: a jump of exactly 10 is taken
        QCOMPARE(r.values[0], 30.0);
        f.feedRecorded(2, classTwoLine(40.5));
        QCOMPARE(r.values[0], 30.0);
        QCOMPARE(r.prevRefTemp, 30.0);

        // A garbled reference field is no reference: CH0 and the thermocouples are invalid.
        QByteArray garbled = classTwoLine(30.0);
        // A space in place of the third character breaks the hex reference field; CH0 and
        // thermocouple CH1 turn invalid and prevRefTemp keeps the last good 30 for later
        // comparisons.
        garbled[2] = ' ';
        f.feedRecorded(2, garbled);
        QCOMPARE(r.values[0], InvalidValue);
        QCOMPARE(r.values[1], InvalidValue);
        QCOMPARE(r.prevRefTemp, 30.0);
    }

    void recordingGateFollowsTheInterval() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) { boards[0].interval = 5; });
        BoardRuntime& r = w.runtimes()[0];
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        // Copied once: the buffer keeps the line, and only lineReady is set again on each tick.
        std::memcpy(r.lineBuffer, line.constData(), static_cast<std::size_t>(line.size()));
        QSignalSpy lines(&w.liveFeed(), &LiveFeed::lineProcessed);
        QSignalSpy records(&w.liveFeed(), &LiveFeed::recordQueued);
        QSignalSpy engineLines(&w, &Engine::lineProcessed);
        int recorded = 0;
        for (int tick = 0; tick < 11; ++tick) {
            r.lineReady = true;
            const int before = r.sampleCount;
            w.Timer1Timer();
            // sampleCount grows only on recorded lines, so its difference over each tick counts
            // records.
            recorded += r.sampleCount - before;
            if (tick == 0)
                QCOMPARE(r.sampleCount, 1); // the first line is recorded at once
        }
        QCOMPARE(recorded, 3); // ticks 0, 5 and 10
        QVERIFY(w.recordingWriter().waitForIdle());
        // File size is the 544-byte header plus 80 bytes per record: 544 + 3 × 80 = 784.
        QCOMPARE(QFileInfo(r.filePath).size(), 544 + 3 * 80);
        // Listeners see every line, and as records exactly what the file holds.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(records.size(), 3);
        QCOMPARE(engineLines.size(), 11);
        // Tick 10 is a recorded tick and tick 9 is not, which the fate carried by each emitted
        // line reflects.
        QVERIFY(engineLines.at(10).at(0).value<LiveLine>().record == RecordFate::Queued);
        QVERIFY(engineLines.at(9).at(0).value<LiveLine>().record == RecordFate::None);
        const auto last = records.last().at(0).value<LiveLine>();
        QVERIFY(last.record == RecordFate::Queued);
        QCOMPARE(last.values, r.values);
        // The board's latest line shares its time value with the last queued record.
        QCOMPARE(w.liveFeed().board(0).latest->timeValue, last.timeValue);
        QCOMPARE(w.liveFeed().records(0).queued, 3u);
        QCOMPARE(w.liveFeed().records(0).lost, 0u);
    }

    // A disk that holds every sync until the writer's queue is full: the records it refuses are
    // reported lost, never as queued, counted per board, with one start and one end of the loss.
    void recordsTheWriterRefusesAreReportedLost() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs&) {});
        RecordingWriter& writer = w.recordingWriter();
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        // The injected sync blocks on the condition variable until open is set, so nothing drains
        // and the writer's queue fills after capacity records.
        writer.setSyncFunction([&](QFile& file) {
            std::unique_lock lock(mutex);
            opened.wait(lock, [&] { return open; });
            return syncRecordingData(file);
        });
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        char buffer[180] = {};
        std::memcpy(buffer, line.constData(), std::size_t(line.size()));
        const LiveFeed& feed = w.liveFeed();
        QSignalSpy queued(&feed, &LiveFeed::recordQueued);
        QSignalSpy started(&feed, &LiveFeed::recordLossStarted);
        QSignalSpy ended(&feed, &LiveFeed::recordLossEnded);
        QSignalSpy lines(&feed, &LiveFeed::lineProcessed);
        const int capacity = writer.capacity();
        // capacity + 3 recorded lines: the first capacity are accepted and the last 3 refused and
        // counted lost; the loss starts once, on board 0, and has not ended while the writer is
        // held.
        for (int i = 0; i < capacity + 3; ++i) {
            w.runtimes()[0].recordCountdown = 0;
            w.ProcessLine(0, buffer);
        }
        QCOMPARE(queued.size(), capacity);
        QCOMPARE(feed.records(0).queued, quint64(capacity));
        QCOMPARE(feed.records(0).lost, 3u);
        QVERIFY(feed.records(0).losing);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), 0);
        QVERIFY(ended.isEmpty());
        QVERIFY(lines.last().at(0).value<LiveLine>().record == RecordFate::Lost);
        QVERIFY(feed.board(0).latest->record == RecordFate::Lost);
        {
            // open is set under the mutex so the waiting sync sees it; notify_all then releases
            // it, and waitForIdle lets the queue drain.
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
        QVERIFY(writer.waitForIdle());
        // The next accepted record ends the loss; the end signal's third argument carries the 3
        // lost records.
        w.runtimes()[0].recordCountdown = 0;
        w.ProcessLine(0, buffer);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(2).toULongLong(), 3u);
        QCOMPARE(queued.size(), capacity + 1);
        QVERIFY(!feed.records(0).losing);
        QVERIFY(writer.waitForIdle());
        // The file holds every accepted record and none of the lost ones: header plus 80 ×
        // (capacity + 1).
        QCOMPARE(QFileInfo(w.runtimes()[0].filePath).size(), 544 + 80 * (capacity + 1));
    }

    void medianOfFiveAfterFourLines() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            setFieldText(boards[1].model, "KARN-5800");
            boards[1].cjcRefVolts = defaultCjcRefVolts(2);
            boards[1].queueLength = 5;
        });
        // Trace: the first four references are shown raw; the fifth shows the median of 20, 24,
        // 22, 28, 26, sorted 20, 22, 24, 26, 28, which is 24; the sixth, over the last five 24,
        // 22, 28, 26, 21, is also 24.
        const QList<double> references{20, 24, 22, 28, 26, 21};
        QList<double> shown;
        for (double reference : references) {
            f.feed(1, classTwoLine(reference));
            shown << w.runtimes()[1].values[0];
        }
        QCOMPARE(shown, (QList<double>{20, 24, 22, 28, 24, 24}));
    }

    void hourChangeStartsANewFileWithTheSameStartTime() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) { boards[0].english = 1; });
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        // A line one second before the hour, then one on the hour: two files named by the clock as
        // HHMMSS under the day's directory and board A, each with a header and one record, and
        // both carrying the first file's start time.
        f.now = QDateTime(QDate(2026, 3, 15), QTime(10, 59, 59));
        f.feed(0, line);
        const QString first = w.runtimes()[0].filePath;
        f.now = QDateTime(QDate(2026, 3, 15), QTime(11, 0, 0));
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        const QString second = w.runtimes()[0].filePath;
        QCOMPARE(QDir::fromNativeSeparators(first), f.dataDir() + "/20260315/A/105959.KRN");
        QCOMPARE(QDir::fromNativeSeparators(second), f.dataDir() + "/20260315/A/110000.KRN");
        QCOMPARE(QFileInfo(first).size(), 544 + 80);
        QCOMPARE(QFileInfo(second).size(), 544 + 80);
        QCOMPARE(startTimeOf(second), startTimeOf(first));

        // Crossing midnight puts the next file under the new day's directory.
        f.now = QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1));
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QCOMPARE(QDir::fromNativeSeparators(w.runtimes()[0].filePath),
                 f.dataDir() + "/20260316/A/000001.KRN");

        // After a day without lines, the same hour of the next day is another file.
        f.now = QDateTime(QDate(2026, 3, 17), QTime(0, 30, 0));
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QCOMPARE(QDir::fromNativeSeparators(w.runtimes()[0].filePath),
                 f.dataDir() + "/20260317/A/003000.KRN");
        // The new file begins again with a single record.
        QCOMPARE(QFileInfo(w.runtimes()[0].filePath).size(), 544 + 80);
    }

    void configurationRecordFollowsEachFileAndItsChanges() {
        PipelineFixture f;
        // gainT1[2] is set so the board's configuration differs from the defaults.
        Engine& w = f.startWith([](BoardConfigs& boards) { boards[0].gainT1[2] = 2.0; });
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        // The expected record is the raw bytes of board 0's BoardConfig as the engine holds it at
        // the moment of the call, so it follows each change.
        const auto recordBytes = [&w] {
            return QByteArray(reinterpret_cast<const char*>(&w.boards()[0]), sizeof(BoardConfig));
        };
        f.feed(0, line);
        const QString first = w.runtimes()[0].filePath;
        QCOMPARE(fileBytes(recordingConfigPath(first)), recordBytes());
        // The line carries six channel fields, so CH7 is never valid and its visibility is cleared
        // in the settings, which the record beside the file also holds.
        QCOMPARE(w.boards()[0].channelVisible[7], 0); // hidden: never valid from the start

        // A calibration applied while recording: the record beside the file follows.
        BoardConfigs changed = w.boards();
        // Applying a changed offset keeps the same recording file; the next recorded line rewrites
        // the record beside it.
        changed[0].offsetT0[2] = 0.75;
        w.applyBoardConfigs(changed);
        f.feedRecorded(0, line);
        QCOMPARE(w.runtimes()[0].filePath, first);
        QCOMPARE(fileBytes(recordingConfigPath(first)), recordBytes());
        QCOMPARE(readRecordingConfig(first)->offsetT0[2], 0.75);

        // A sensor type chosen on the page, then the next hour's file has a record of its own.
        w.RgTC1Click(0, 3);
        f.feedRecorded(0, line);
        QCOMPARE(readRecordingConfig(first)->tcType, 3);
        // Moving the clock to the next hour starts a new file with its own record, equal to the
        // current configuration.
        f.now = QDateTime(QDate(2026, 3, 15), QTime(11, 0, 0));
        f.feedRecorded(0, line);
        QVERIFY(w.runtimes()[0].filePath != first);
        QCOMPARE(fileBytes(recordingConfigPath(w.runtimes()[0].filePath)), recordBytes());
    }

    void restartBeginsANewRun() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs&) {});
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        f.feed(0, line);
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QCOMPARE(w.runtimes()[0].sampleCount, 2);
        // RestartBoard shows its message and clears the values; the next line emits runStarted,
        // counts from 1 again and names a new file after the clock moved 30 seconds on (10:59:58 +
        // 30 s gives 110028).
        w.RestartBoard(0);
        QCOMPARE(f.status, QString("Chart 1 recording re-started."));
        QCOMPARE(w.runtimes()[0].values[4], InvalidValue);
        f.now = f.now.addSecs(30);
        QSignalSpy started(&w, &Engine::runStarted);
        f.feed(0, line);
        QCOMPARE(started.size(), 1);
        QCOMPARE(w.runtimes()[0].sampleCount, 1);
        QCOMPARE(QFileInfo(w.runtimes()[0].filePath).fileName(), QString("110028.KRN"));
    }

    void lostRecordIsReportedOncePerFile() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs&) {});
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        f.feed(0, line);
        // The recording file turns into a directory: the next records cannot be written.
        const QString path = w.runtimes()[0].filePath;
        QFile::remove(path);
        QDir().mkpath(path);
        w.ShowStatus(QString());
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QVERIFY2(f.status.contains("record lost"), qPrintable(f.status));
        w.ShowStatus(QString());
        w.runtimes()[0].recordCountdown = 0;
        f.feed(0, line);
        QVERIFY(f.status.isEmpty());
    }

    void readOnlyDataDirectoryLosesRecordsSaysSoAndResumes() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs&) {});
        const QString data = f.dataDir();
        QDir(data).removeRecursively();
        // Root writes through mode bits: for root a file where the directory belongs stands in.
        const bool root = ::geteuid() == 0;
        if (root) {
            QFile blocker(data);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        f.feedRecorded(0, line);
        QVERIFY2(f.status.contains("record lost"), qPrintable(f.status));
        const QString path = w.runtimes()[0].filePath;
        QVERIFY(!QFile::exists(path));
        // Accepted by the writer, refused by the disk: counted lost, not kept.
        QTRY_COMPARE(w.liveFeed().records(0).lost, quint64(1));
        QCOMPARE(w.liveFeed().records(0).queued, quint64(0));

        if (root)
            QFile::remove(data);
        else
            QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.now = f.now.addSecs(1); // still the same hour: the same file takes the records
        f.feedRecorded(0, line);
        // The path chosen during the failure is reused and holds only the new record; the lost one
        // was not kept.
        QCOMPARE(w.runtimes()[0].filePath, path);
        QCOMPARE(QFileInfo(path).size(), 544 + 80);
    }

    void alarmsReportAndLog() {
        PipelineFixture f;
        Engine& w = f.startWith([](BoardConfigs& boards) {
            // Board 2 is class two with high limits of 0.001 on CH3 and CH5.
            setFieldText(boards[2].model, "KARN-5800");
            boards[2].alarmHigh[3] = 0.001;
            boards[2].alarmHigh[5] = 0.001;
        });
        QSignalSpy changes(&w.liveFeed(), &LiveFeed::alarmChanged);
        QSignalSpy evaluated(&w, &Engine::alarmsEvaluated);
        // Linear channels at 78.125 mV full scale: 0x100 counts is about 0.0024 mV.
        f.feed(2, classTwoLine(25.0));
        // Both limited channels cross into High, so two changes arrive in channel order; the
        // second is CH5, and the status holds its message, with board 2 written as [3].
        QCOMPARE(changes.size(), 2);
        const auto change = changes.at(1).at(0).value<AlarmChange>();
        QCOMPARE(change.channel, 5);
        QCOMPARE(change.state, AlarmState::High);
        QCOMPARE(change.limit, 0.001);
        QCOMPARE(f.status,
                 QString("[3] 2026-03-15 10:59:58 CH5 High Alarm(0.002), Max is 0.001. "));
        QCOMPARE(evaluated.size(), 1);
        // The second argument of alarmsEvaluated carries the evaluation: two alarms, on CH3 and
        // CH5 only.
        const auto result = evaluated.at(0).at(1).value<AlarmEvaluation>();
        QCOMPARE(result.count, 2);
        QVERIFY(result.alarm[3] && result.alarm[5] && !result.alarm[4]);

        // The event log sits in the day's data directory, one line per alarm change.
        QFile log(f.dataDir() + "/20260315/20260315.eve");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // CH3 and CH5 in channel order, then the empty tail
        QVERIFY(
            lines[0].startsWith("[3] 2026-03-15 10:59:58 CH3 High Alarm(0.002), Max is 0.001."));
        QVERIFY(lines[1].startsWith("[3] 2026-03-15 10:59:58 CH5 "));
        f.feed(2, classTwoLine(25.0)); // still in alarm: no new change
        QCOMPARE(changes.size(), 2);
    }
};

QTEST_GUILESS_MAIN(PipelineTest)
#include "tst_Pipeline.moc"
