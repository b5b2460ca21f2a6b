// The recording writer: order, shared syncs behind a slow disk, the bounded queue, lost records,
// and the engine's ticks staying on time while the disk stalls.
#include "EngineFixture.h"
#include "processing/DateTimeValue.h"
#include "recording/RecordingWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace nimbar;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::array<double, kChannelCount> ramp(double start) {
    std::array<double, kChannelCount> values{};
    for (int i = 0; i < kChannelCount; ++i)
        values[static_cast<std::size_t>(i)] = start + i;
    return values;
}

// Builds the expected bytes from the writer's own RecordingRecord, so the test follows its layout:
// the time, then the values copied raw.
QByteArray recordBytes(double time, const std::array<double, kChannelCount>& values) {
    RecordingRecord record;
    record.time = time;
    std::memcpy(record.values, values.data(), sizeof record.values);
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// The header goes to the file as the raw bytes of the struct.
QByteArray headerBytes(const RecordingHeader& header) {
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header);
}

// A disk whose syncs wait until it is opened; shared with the writer's thread, which may outlive
// a writer that gave up on it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Atomic because the writer's thread increments it while the test's thread reads it.
    std::atomic<int> syncs = 0;

    // Setting open under the mutex means a sync cannot check the flag and then miss the wake-up;
    // notify_all wakes every sync that is waiting.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    // The lambda holds its own shared_ptr, so the gate lives as long as the writer's thread that
    // uses it, even after the test's RecordingWriter is gone.
    static RecordingWriter::SyncFunction syncThrough(std::shared_ptr<Gate> gate) {
        return [gate](QFile& file) {
            std::unique_lock lock(gate->mutex);
            // The predicate form returns at once when the gate is already open and ignores
            // spurious wake-ups.
            gate->opened.wait(lock, [&] { return gate->open; });
            ++gate->syncs;
            // After the count, the real sync does the work, so the bytes on disk are those of a
            // normal run.
            return syncRecordingData(file);
        };
    }
};

// One header for every test: board 0, start time 1.0.
const RecordingHeader kHeader = buildRecordingHeader(defaultBoardConfig(0, "D"), 1.0);

} // namespace

class RecordingWriterTest : public QObject {
    Q_OBJECT
private slots:
    void recordsQueuedBehindAStallShareOneSyncInOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("20260315/A/100000.KRN");
        auto gate = std::make_shared<Gate>();
        RecordingWriter writer;
        writer.setSyncFunction(Gate::syncThrough(gate));
        // The header is written at creation, before the stalled syncs start.
        writer.createFile(path, kHeader);
        QByteArray expected = headerBytes(kHeader);
        for (int i = 0; i < 50; ++i) {
            QVERIFY(writer.appendRecord(0, path, kHeader, 1.0 + i, ramp(i)));
            expected += recordBytes(1.0 + i, ramp(i));
        }
        // The first sync blocks until release, so the writer cannot go idle and the wait times
        // out.
        QVERIFY(!writer.waitForIdle(100ms)); // the disk holds the first sync
        gate->release();
        QVERIFY(writer.waitForIdle(10s));
        // Header, then all 50 records in the order they were appended, none lost and none
        // repeated.
        QCOMPARE(readAll(path), expected);
        // Records that piled up behind the blocked sync were flushed together, so the number of
        // syncs falls below the number of records.
        QVERIFY2(gate->syncs < 50, qPrintable(QString::number(gate->syncs)));
        QCOMPARE(writer.queuedRecords(), 0);

        // While the disk keeps up, every record is synced before the next.
        const int before = gate->syncs;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(writer.appendRecord(0, path, kHeader, 100.0 + i, ramp(i)));
            QVERIFY(writer.waitForIdle(10s));
        }
        // Waiting for idle after each append leaves nothing to batch, so each record gets its own
        // sync.
        QCOMPARE(gate->syncs - before, 3);
    }

    void configurationRecordIsKeptBesideTheFileBeforeItsFirstRecord() {
        QTemporaryDir dir;
        const QString path = dir.filePath("20260315/B/100000.KRN");
        const QString cfg = dir.filePath("20260315/B/100000.CFG");
        // The configuration path is the recording path with .CFG in place of .KRN.
        QCOMPARE(recordingConfigPath(path), cfg);
        BoardConfig config = defaultBoardConfig(1, "D");
        config.gainT1[3] = 1.25;
        const auto configBytes = [](const BoardConfig& c) {
            return QByteArray(reinterpret_cast<const char*>(&c), sizeof c);
        };
        RecordingWriter writer;
        bool besideAtFirstSync = false;
        writer.setSyncFunction([&](QFile& file) {
            // Once the .CFG holds the configuration's bytes at a sync, the flag stays true; here
            // one append means one sync before the check.
            besideAtFirstSync = besideAtFirstSync || readAll(cfg) == configBytes(config);
            return syncRecordingData(file);
        });
        writer.createFile(path, kHeader, &config);
        QVERIFY(writer.appendRecord(1, path, kHeader, 2.0, ramp(2)));
        QVERIFY(writer.waitForIdle(10s));
        QVERIFY(besideAtFirstSync);
        // The .CFG holds the raw BoardConfig struct, 1160 bytes.
        QCOMPARE(readAll(cfg).size(), 1160);
        QCOMPARE(readAll(cfg), configBytes(config));

        // Replaced with the header; the records stay.
        BoardConfig changed = config;
        changed.offsetT0[3] = -0.5;
        // rewriteHeader with a configuration replaces the .CFG as well; the .KRN's records are not
        // touched.
        writer.rewriteHeader(path, kHeader, &changed);
        QVERIFY(writer.appendRecord(1, path, kHeader, 3.0, ramp(3)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(readAll(cfg), configBytes(changed));
        QCOMPARE(readAll(path),
                 headerBytes(kHeader) + recordBytes(2.0, ramp(2)) + recordBytes(3.0, ramp(3)));
        // readRecordingConfig finds the .CFG from the .KRN path.
        QCOMPARE(readRecordingConfig(path)->offsetT0[3], -0.5);
        // Only the .KRN is a recording file to a reader that lists them.
        QCOMPARE(QDir(dir.filePath("20260315/B")).entryList({"*.KRN"}, QDir::Files),
                 QStringList{"100000.KRN"});

        // A file made where its directory could not be: record and header arrive together later.
        const QString late = dir.filePath("late/C/110000.KRN");
        // A plain file named late stops late/C from being created as a directory, so createFile
        // cannot make the file.
        QVERIFY(QFile(dir.filePath("late")).open(QIODevice::WriteOnly)); // a file in the way
        writer.createFile(late, kHeader, &config);
        QVERIFY(writer.waitForIdle(10s));
        // With the obstacle gone, the next append makes the directories, the header and the .CFG
        // together.
        QVERIFY(QFile::remove(dir.filePath("late")));
        QVERIFY(writer.appendRecord(2, late, kHeader, 4.0, ramp(4)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(readAll(recordingConfigPath(late)), configBytes(config));
        // Without a .CFG beside the path, readRecordingConfig gives nothing.
        QVERIFY(!readRecordingConfig(dir.filePath("none/100000.KRN")));
    }

    void headersAreWrittenInTheirPlaceAmongTheRecords() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a/b/r.KRN");
        RecordingWriter writer;
        RecordingHeader renamed = buildRecordingHeader(defaultBoardConfig(1, "D"), 1.0);
        // A file whose creation was never handed over gets its header before its first record.
        QVERIFY(writer.appendRecord(1, path, kHeader, 2.0, ramp(2)));
        writer.rewriteHeader(path, renamed);
        // The expected bytes below show the renamed header at the front and both records in the
        // order they were appended.
        QVERIFY(writer.appendRecord(1, path, renamed, 3.0, ramp(3)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(readAll(path),
                 headerBytes(renamed) + recordBytes(2.0, ramp(2)) + recordBytes(3.0, ramp(3)));

        // A part of a record left by a crash is cut before the next one.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Seven bytes leave a length that is not 544 plus a multiple of 80; the writer cuts back
        // to the last whole record before appending.
        file.write("partial");
        file.close();
        QVERIFY(writer.appendRecord(1, path, renamed, 4.0, ramp(4)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(readAll(path), headerBytes(renamed) + recordBytes(2.0, ramp(2)) +
                                    recordBytes(3.0, ramp(3)) + recordBytes(4.0, ramp(4)));
    }

    void lostRecordsAreReportedOncePerFileAndNothingIsHalfWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.KRN");
        std::atomic<bool> failing = false;
        RecordingWriter writer;
        QSignalSpy lost(&writer, &RecordingWriter::recordLost);
        writer.createFile(path, kHeader);
        // The disk refuses to sync: the records of the failed sync are taken back.
        writer.setSyncFunction([&](QFile& file) { return !failing && syncRecordingData(file); });
        failing = true;
        QVERIFY(writer.appendRecord(2, path, kHeader, 2.0, ramp(2)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(QFileInfo(path).size(), 544);
        QCOMPARE(lost.size(), 1);
        // The signal carries back the number given to appendRecord and the file's path.
        QCOMPARE(lost.at(0).at(0).toInt(), 2);
        QCOMPARE(lost.at(0).at(1).toString(), path);
        QVERIFY(writer.appendRecord(2, path, kHeader, 3.0, ramp(3)));
        QVERIFY(writer.waitForIdle(10s));
        // A second failure on the same file is not reported again.
        QCOMPARE(lost.size(), 1); // the same file: said once

        failing = false;
        QVERIFY(writer.appendRecord(2, path, kHeader, 4.0, ramp(4)));
        QVERIFY(writer.waitForIdle(10s));
        // Records 2.0 and 3.0 are gone for good; only 4.0 follows the header.
        QCOMPARE(readAll(path), headerBytes(kHeader) + recordBytes(4.0, ramp(4)));
        failing = true;
        QVERIFY(writer.appendRecord(2, path, kHeader, 5.0, ramp(5)));
        QVERIFY(writer.waitForIdle(10s));
        // A successful write in between re-arms the report for that file.
        QCOMPARE(lost.size(), 2); // written in between: said again

        // Without the event loop the report still arrives, through it.
        lost.clear();
        const QString blocked = dir.filePath("blocked.KRN");
        // A directory in place of the file makes the record fail when the file is opened, not at
        // the sync.
        QDir().mkpath(blocked);
        QVERIFY(writer.appendRecord(3, blocked, kHeader, 1.0, ramp(0)));
        // QTRY_COMPARE runs the event loop while it polls, which lets the queued signal from the
        // writer's thread be delivered.
        QTRY_COMPARE(lost.size(), 1);
    }

    void aFullDiskLosesWholeRecordsOnlyAndRecordingResumes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("full.KRN");
        RecordingWriter writer;
        QSignalSpy lost(&writer, &RecordingWriter::recordLost);
        writer.createFile(path, kHeader);
        QVERIFY(writer.appendRecord(0, path, kHeader, 1.0, ramp(1)));
        QVERIFY(writer.waitForIdle(10s));
        // The disk fills up 40 bytes into the next record: a file-size limit, its signal ignored,
        // makes the writer's thread stop there as a full disk does.
        rlimit saved{};
        // The saved limit is restored further down whatever happens.
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        // Room for the header, one whole record, and 40 bytes of the next record.
        full.rlim_cur = 544 + 80 + 40;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
        QVERIFY(writer.appendRecord(0, path, kHeader, 2.0, ramp(2)));
        QVERIFY(writer.appendRecord(0, path, kHeader, 3.0, ramp(3)));
        const bool idle = writer.waitForIdle(10s);
        const qint64 sizeWhileFull = QFileInfo(path).size();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(idle);
        // The 40 bytes of record 2.0 that did fit were cut off, leaving whole records only.
        QCOMPARE(sizeWhileFull, 544 + 80);
        // Records 2.0 and 3.0 both failed on the same file, so the report came once.
        QCOMPARE(lost.size(), 1); // once for the file
        // Space is back.
        QVERIFY(writer.appendRecord(0, path, kHeader, 4.0, ramp(4)));
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(readAll(path),
                 headerBytes(kHeader) + recordBytes(1.0, ramp(1)) + recordBytes(4.0, ramp(4)));
    }

    void aFullQueueDropsNewRecordsAndSaysSo() {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.KRN");
        auto gate = std::make_shared<Gate>();
        // A queue bound of 4; the gated sync holds the queue full while the loop appends ten
        // records.
        RecordingWriter writer(4);
        QSignalSpy full(&writer, &RecordingWriter::queueFull);
        writer.setSyncFunction(Gate::syncThrough(gate));
        writer.createFile(path, kHeader);
        int accepted = 0;
        for (int i = 0; i < 10; ++i)
            accepted += writer.appendRecord(0, path, kHeader, 1.0 + i, ramp(i)) ? 1 : 0;
        QCOMPARE(accepted, 4);
        // queueFull is emitted once for the first refused record, not once per record, and carries
        // the bound.
        QCOMPARE(full.size(), 1);
        QCOMPARE(full.at(0).at(0).toInt(), 4);
        gate->release();
        QVERIFY(writer.waitForIdle(10s));
        QCOMPARE(QFileInfo(path).size(), 544 + 4 * 80);
        // The last record kept is the fourth appended, time 4.0, so the newest records were
        // dropped, not the oldest.
        QCOMPARE(readAll(path).mid(544 + 3 * 80, 80), recordBytes(4.0, ramp(3)));
        QVERIFY(writer.appendRecord(0, path, kHeader, 20.0, ramp(0)));
        QVERIFY(writer.waitForIdle(10s));
        // An accepted append after the queue has drained does not emit queueFull again.
        QCOMPARE(full.size(), 1);
    }

    void drainWaitsABoundedTimeAndCountsWhatIsLeft() {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.KRN");
        auto gate = std::make_shared<Gate>();
        {
            RecordingWriter writer;
            writer.setSyncFunction(Gate::syncThrough(gate));
            for (int i = 0; i < 5; ++i)
                QVERIFY(writer.appendRecord(0, path, kHeader, 1.0 + i, ramp(i)));
            QElapsedTimer clock;
            clock.start();
            // With the disk held, drain gives up after the timeout and returns the number of
            // records still unwritten.
            QCOMPARE(writer.drain(300ms), 5);
            // The 5000 ms limit is generous, but it shows drain did not wait on the held sync.
            QVERIFY(clock.elapsed() < 5000);
            // A drained writer refuses new records.
            QVERIFY(!writer.appendRecord(0, path, kHeader, 9.0, ramp(0)));
        }
        // The destroyed writer's thread is still blocked in the gate, which its lambda keeps
        // alive; releasing it lets that thread finish.
        gate->release(); // the abandoned thread ends with the disk

        RecordingWriter writer;
        for (int i = 0; i < 5; ++i)
            QVERIFY(writer.appendRecord(0, path, kHeader, 1.0 + i, ramp(i)));
        // With a working disk, drain writes everything and reports nothing left.
        QCOMPARE(writer.drain(10s), 0);
        // The abandoned thread may also have written to this file, so only whole 80-byte records
        // after the header are checked.
        QCOMPARE((QFileInfo(path).size() - 544) % 80, 0);
    }

    // Four boards, a tick every quarter second; the disk stalls every sync for three seconds.
    void ticksStayOnTimeAndEveryRecordArrivesWhileTheDiskStalls() {
        EngineFixture f;
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        Engine& w = f.start();
        // Ticks come only from the test's timer below, one call to Timer1Timer each.
        w.timer1().stop();
        QDateTime now(QDate(2026, 3, 15), QTime(10, 0, 0));
        // A fixed clock the test moves by one second per tick, so each record's time is known in
        // advance.
        w.setClock([&] { return now; });

        QElapsedTimer clock;
        clock.start();
        constexpr qint64 kStallFrom = 500, kStallUntil = 3500;
        w.recordingWriter().setSyncFunction([&clock](QFile& file) {
            // Only syncs that start between 500 and 3500 ms stall; each sleeps exactly up to 3500
            // ms, so the stall ends at one fixed time.
            if (const qint64 t = clock.elapsed(); t >= kStallFrom && t < kStallUntil)
                std::this_thread::sleep_for(std::chrono::milliseconds(kStallUntil - t));
            return syncRecordingData(file);
        });

        constexpr int kTicks = 24, kInterval = 250;
        const QByteArray line = "000000, 000100, 000100, 000100, 000100, 000100, 000100\r\n";
        std::vector<double> times;
        // What a disk could hold back is the tick itself; when the timer fires also depends on
        // the machine's load and is only shown.
        qint64 longestTick = 0, worstLateness = 0;
        int mostQueued = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(kInterval);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            for (BoardRuntime& runtime : w.runtimes()) {
                // Every board gets the same reading line, marked ready for the tick to take.
                std::memcpy(runtime.lineBuffer, line.constData(), size_t(line.size()));
                runtime.lineReady = true;
            }
            times.push_back(toDateTimeValue(now));
            const qint64 fired = clock.elapsed();
            w.Timer1Timer();
            longestTick = std::max(longestTick, clock.elapsed() - fired);
            // Tick n (counted from 1) is due at n × 250 ms; the time its handling ends, minus
            // that, is how late it was.
            worstLateness =
                std::max(worstLateness, clock.elapsed() - qint64(times.size()) * kInterval);
            mostQueued = std::max(mostQueued, w.recordingWriter().queuedRecords());
            now = now.addSecs(1);
            if (int(times.size()) == kTicks)
                tick.stop();
        });
        // Restarting here puts the stall window and the deadlines on the same timeline as the
        // ticks.
        clock.restart();
        tick.start();
        QTRY_VERIFY_WITH_TIMEOUT(!tick.isActive(), 30000);
        QVERIFY(w.recordingWriter().waitForIdle(30s));

        qInfo("longest tick %lld ms, latest tick end %lld ms after its time", longestTick,
              worstLateness);
        // A tick that waited on the stalled disk would take seconds, not less than 100 ms.
        QVERIFY2(longestTick < 100, qPrintable(QString::number(longestTick)));
        // A 3 s stall covers about 12 ticks, so at least 8 records must have been waiting in the
        // queue at once.
        QVERIFY2(mostQueued >= 8, qPrintable(QString::number(mostQueued))); // the stall was felt
        for (int b = 0; b < kBoardCount; ++b) {
            const QString path = w.runtimes()[b].filePath;
            // The clock started at 10:00:00, which names every file 100000.
            QCOMPARE(QFileInfo(path).fileName(), QString("100000.KRN"));
            const QByteArray bytes = readAll(path);
            // The header plus one 80-byte record per tick: no record was lost to the stall.
            QCOMPARE(bytes.size(), 544 + kTicks * 80);
            for (int i = 0; i < kTicks; ++i) {
                double time = 0;
                std::memcpy(&time, bytes.constData() + 544 + 80 * i, sizeof time);
                // Each record's time matches the clock of its own tick, in order.
                QCOMPARE(time, times[size_t(i)]);
            }
        }
        // No status line mentions a loss.
        QVERIFY2(!f.statuses.join('\n').contains("lost"), qPrintable(f.statuses.join('\n')));
    }
};

QTEST_GUILESS_MAIN(RecordingWriterTest)
#include "tst_RecordingWriter.moc"
