// Byte layout of recording files, as the recording writer makes them, and the rules of their
// paths.
#include "processing/DateTimeValue.h"
#include "processing/InvalidValue.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingWriter.h"
#include "settings/BoardConfig.h"
#include "settings/RecordText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace nimbar;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// against the expected bytes.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray doubleBytes(double value) {
    // The double's in-memory bytes in the machine's own byte order, as the writer puts them on
    // disk.
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

QByteArray slot(const QByteArray& text, int size) {
    // Pads with zero bytes up to the slot size; leftJustified does not truncate by default, so a
    // longer text would keep its full length.
    return text.leftJustified(size, '\0');
}

// Distinct per-channel values, start, start + 1, and so on, so that a channel written in the wrong
// slot changes the bytes.
std::array<double, kChannelCount> ramp(double start) {
    std::array<double, kChannelCount> values{};
    for (int i = 0; i < kChannelCount; ++i)
        values[static_cast<std::size_t>(i)] = start + i;
    return values;
}

// Writes the records through the recording writer, as the engine does, and waits for them.
bool writeRecords(const QString& path, const RecordingHeader& header,
                  const QList<std::pair<double, std::array<double, kChannelCount>>>& records) {
    // A writer of its own per call; appendRecord takes the path and header each time, so no
    // createFile is needed first.
    RecordingWriter writer;
    for (const auto& [time, values] : records)
        if (!writer.appendRecord(0, path, header, time, values))
            return false;
    // Both must hold: a timed-out wait or a record still queued counts as failure.
    return writer.waitForIdle(std::chrono::seconds(10)) && writer.queuedRecords() == 0;
}

} // namespace

class RecordingFileTest : public QObject {
    Q_OBJECT
private slots:
    void headerAndRecordsAreByteExact() {
        QTemporaryDir dir;
        BoardConfig board = defaultBoardConfig(1, "D");
        // The serial slot is 12 bytes, so 11 characters plus a terminating zero.
        setFieldText(board.serial, "ABCDEFGHIJKLMNO"); // 15 characters, 11 are kept
        setFieldText(board.xAxisTitle, "Time");
        const double start = toDateTimeValue(QDateTime(QDate(2007, 3, 15), QTime(9, 58, 7)));
        const QString path = dir.filePath("095807.KRN");
        QVERIFY(writeRecords(path, buildRecordingHeader(board, start), {{start, ramp(1.5)}}));

        // The header is a run of fixed, zero-padded text slots; with records of 80 bytes (8 for
        // the time, 8 per channel) the total 11 + 4 × 81 + 9 × 21 + 12 + 8 = 544 works out with
        // nine channels.
        QByteArray expected = slot("2.0.0", 11) + slot("Board B Data", 81) +
                              slot("Data Chart", 81) + slot("Time", 81) +
                              slot("Temperature (C)", 81);
        for (int ch = 0; ch < kChannelCount; ++ch)
            expected += slot(QString("B-%1       ").arg(ch).toLatin1(), 21);
        // After the serial comes the start time as a raw double, which closes the 544-byte header.
        expected += slot("ABCDEFGHIJK", 12) + doubleBytes(start);
        QCOMPARE(expected.size(), 544);
        // Each record is its time followed by every channel's value, all raw doubles.
        expected += doubleBytes(start);
        for (double value : ramp(1.5))
            expected += doubleBytes(value);
        QCOMPARE(readAll(path), expected);
    }

    void headerRewriteKeepsTheRecords() {
        QTemporaryDir dir;
        BoardConfig board = defaultBoardConfig(0, "D");
        const QString path = dir.filePath("x.KRN");
        QList<std::pair<double, std::array<double, kChannelCount>>> records;
        for (int i = 0; i < 10; ++i)
            records.append({100.0 + i, ramp(i)});
        QVERIFY(writeRecords(path, buildRecordingHeader(board, 100.0), records));
        const QByteArray before = readAll(path);
        setFieldText(board.jobTitle, "Renamed");
        QVERIFY(WriteRecordingHeader(path, buildRecordingHeader(board, 100.0)));
        const QByteArray after = readAll(path);
        // 544 header bytes plus 10 records of 80 bytes; rewriting the header leaves the length
        // unchanged.
        QCOMPARE(after.size(), 544 + 10 * 80);
        QCOMPARE(after.mid(544), before.mid(544));
        // The job title slot follows the 11-byte version slot, and a shorter title is
        // zero-terminated inside it.
        QCOMPARE(after.mid(11, 8), QByteArray("Renamed\0", 8));
    }

    void classOneSlotsHoldTheInvalidValue() {
        QTemporaryDir dir;
        std::array<double, kChannelCount> values = ramp(0);
        for (int ch = 5; ch < kChannelCount; ++ch)
            values[static_cast<std::size_t>(ch)] = InvalidValue;
        QVERIFY(writeRecords(dir.filePath("r.KRN"),
                             buildRecordingHeader(defaultBoardConfig(0, "D"), 1.0),
                             {{1.0, values}}));
        // Skipping the header leaves the single record: 8 bytes of time, then channel ch at 8 + 8
        // × ch.
        const QByteArray bytes = readAll(dir.filePath("r.KRN")).mid(544);
        for (int ch = 5; ch < kChannelCount; ++ch)
            QCOMPARE(bytes.mid(8 + 8 * ch, 8), QByteArray::fromHex("59e6087481261dbf"));
    }

    void pathsFollowDayBoardAndTime() {
        int hour = -1;
        const QString base =
            RecordingBaseName("/data", 2, QDateTime(QDate(2007, 3, 15), QTime(10, 0, 7)), hour);
        // The base name is the root, then the day as yyyyMMdd, the board's letter (2 gives C),
        // then the time as hhmmss, with no suffix.
        QCOMPARE(QDir::fromNativeSeparators(base), QString("/data/20070315/C/100007"));
        // The hour comes back through the reference argument.
        QCOMPARE(hour, 10);
        RecordingBaseName("/data", 2, QDateTime(QDate(2007, 3, 16), QTime(0, 0, 59)), hour);
        // Just after midnight on the next day the hour is 0.
        QCOMPARE(hour, 0);
    }

    void aHeaderWhereNoFileCanBeIsNotWritten() {
        QTemporaryDir dir;
        // A directory with the file's name makes opening it as a file fail.
        QDir().mkpath(dir.filePath("blocked.KRN"));
        QVERIFY(!WriteRecordingHeader(dir.filePath("blocked.KRN"),
                                      buildRecordingHeader(defaultBoardConfig(0, ""), 0)));
    }

    void dateTimeValuesRoundTripToTheMillisecond() {
        const QDateTime t(QDate(2006, 12, 27), QTime(9, 5, 3, 250));
        QCOMPARE(fromDateTimeValue(toDateTimeValue(t)), t);
        // Day values count days with the time as a fraction: noon on 1899-12-31 is 1.5, so day 0
        // begins at midnight on 1899-12-30.
        QCOMPARE(toDateTimeValue(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
        QCOMPARE(LongTimeText(toDateTimeValue(t)), QString("2006-12-27 09:05:03"));
        QCOMPARE(ShortTimeText(toDateTimeValue(t)), QString("12-27 09:05:03"));
        // 11:00:00 never reads as 10:59:59 through the floating point.
        const double eleven = toDateTimeValue(QDateTime(QDate(2026, 1, 1), QTime(11, 0)));
        QCOMPARE(LongTimeText(eleven), QString("2026-01-01 11:00:00"));
        // SecondsToTime gives a fraction of a day; 35000 s survives the round trip exactly, while
        // 350 s only matches after rounding.
        QCOMPARE(SecondsToTime(35000) * 86400.0, 35000.0);
        QCOMPARE(qRound(SecondsToTime(350) * 86400.0), 350);
    }
};

QTEST_GUILESS_MAIN(RecordingFileTest)
#include "tst_RecordingFile.moc"
