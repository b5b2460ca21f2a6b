// The running logger serving its boards over Modbus TCP to Debian's pymodbus: the registers
// hold the newest record, the alarm bits follow the channels across their limits, writes and
// reads outside the map are refused, a malformed frame closes the connection, and a peer the
// allow-list does not name is closed.
#include "FreePorts.h"
#include "RecordedValues.h"
#include "SimulatedBoard.h"
#include "Simulator.h"
#include "processing/DateTimeValue.h"
#include "processing/InvalidValue.h"
#include "settings/BoardConfig.h"
#include "settings/SettingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <memory>

using namespace nimbar;

namespace {

// The default wave of karnsim: CH3 starts near 113 C and falls through the default high limit
// of 100 C within about 15 s; CH6 starts near 35 C and rises through a limit of 45 C within
// about 20 s.
constexpr int kFalling = 3;
// Runs the Nimbar5610 logger as a child process against two simulated boards and checks its Modbus
// TCP output through a Python probe that prints JSON. initTestCase writes the port map, the board
// settings and the allow-list into a temporary home, starts the logger, and reads the server port
// from the logger's stderr. Every test slot reaches the server through probe() on that port.
// readBoard() turns one whole-block read into registers and bits, and word32, floatAt and tenthsAt
// decode them. cleanupTestCase stops the logger and fails if it printed an error at any time.
constexpr int kRising = 6;
constexpr double kFallingLimit = 100.0;
constexpr double kRisingLimit = 45.0;

// Runs the probe script with the port first and returns its stdout parsed as a JSON object. A run
// over 20 s is killed and returns an empty object, and output that is not a JSON object also gives
// an empty one.
QJsonObject probe(quint16 port, const QStringList& arguments) {
    QProcess python;
    python.start("/usr/bin/python3",
                 QStringList{NIMBAR_MODBUS_PROBE, QString::number(port)} + arguments);
    if (!python.waitForFinished(20000)) {
        python.kill();
        python.waitForFinished();
        return {};
    }
    const QByteArray out = python.readAllStandardOutput();
    // Empty stdout means the script failed, so its stderr is logged to show why.
    if (out.isEmpty())
        qWarning("%s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(out).object();
}

quint32 word32(const QJsonArray& registers, int at) {
    // The register at `at` is the high half: registers 0x4248 and 0x0000 give 0x42480000.
    return static_cast<quint32>(registers[at].toInt()) << 16 |
           static_cast<quint32>(registers[at + 1].toInt());
}

float floatAt(const QJsonArray& registers, int channel) {
    // Channel n takes registers 2n and 2n+1, so CH3's float is in registers 6 and 7; bit_cast
    // reads those 32 bits as an IEEE float unchanged.
    return std::bit_cast<float>(word32(registers, 2 * channel));
}

qint16 tenthsAt(const QJsonArray& registers, int channel) {
    // Tenths start at register 30, one signed 16-bit register per channel.
    return static_cast<qint16>(registers[30 + channel].toInt());
}

// A board's block read whole: the same input registers before and after the discrete inputs.
struct BoardRead {
    QJsonArray registers;
    QJsonArray bits;
    bool consistent = false;
};

BoardRead readBoard(quint16 port, int board, int unit = 1) {
    const QJsonObject answer = probe(port, {"read", QString::number(board), QString::number(unit)});
    BoardRead read;
    read.registers = answer["before"].toArray();
    read.bits = answer["bits"].toArray();
    // 39 registers and 29 bits make the full block. Equal register reads before and after the bits
    // mean the record did not change in between, so the bits and the registers describe the same
    // record.
    read.consistent = read.registers.size() == 39 && read.bits.size() == 29 &&
                      read.registers == answer["after"].toArray();
    return read;
}

} // namespace

class ModbusServingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Simulator>> m_devices;
    QProcess m_logger;
    QByteArray m_errors;
    quint16 m_port = 0;

    QList<RecordingRecord> records(int board) const {
        // The recording file lives under data/yyyyMMdd/ with the board letter, A for board 0,
        // using today's date.
        return readRecordedRecords(m_dir.filePath(
            "data/" + QDate::currentDate().toString("yyyyMMdd") + '/' + QChar('A' + board)));
    }

private slots:
    void initTestCase() {
        // This base port reaches the logger through NIMBAR_BASE_PORT below.
        const int basePort = freeBasePort();
        QVERIFY(basePort > 0);
        QFile portMap(m_dir.filePath("Nimbar5610.ports"));
        QVERIFY(portMap.open(QIODevice::WriteOnly));
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, m_dir.filePath("data").toUtf8().constData());
        const QStringList models{"KARN-5610", "KARN-5400"};
        for (int b = 0; b < 2; ++b) {
            m_devices.push_back(
                std::make_unique<Simulator>(m_dir.filePath(QString("board%1").arg(b)), models[b]));
            QVERIFY(m_devices.back()->ready());
            // Board b's simulator link is written as COM60 or COM61, the same port the board's
            // settings are given on the next line.
            portMap.write(QString("COM%1=%2\n").arg(60 + b).arg(m_devices.back()->link()).toUtf8());
            setSimulatedKBoard(boards[static_cast<std::size_t>(b)], models[b], 60 + b);
        }
        portMap.close();
        // The defaults must already alarm CH3 above 100 C. Only CH6's high limit is lowered to 45
        // so that it crosses during the run.
        QVERIFY(boards[0].alarmEnabled[kFalling] && boards[0].alarmHigh[kFalling] == kFallingLimit);
        QVERIFY(boards[0].alarmEnabled[kRising]);
        boards[0].alarmHigh[kRising] = kRisingLimit;
        QVERIFY(saveBoardSettings(m_dir.filePath("Nimbar5610.SET"), boards));
        QFile allow(m_dir.filePath("Nimbar5610.allow"));
        QVERIFY(allow.open(QIODevice::WriteOnly));
        allow.write("127.0.0.1\n");
        allow.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        // HOME and --home both point at the temporary directory, so the run sees the files written
        // above.
        env.insert("HOME", m_dir.path());
        m_logger.setProcessEnvironment(env);
        m_logger.start(qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610",
                       {"--home", m_dir.path(), "--headless", "--modbus", "0"});
        QVERIFY(m_logger.waitForStarted());
        // The Modbus port is learned from this announcement on stderr rather than fixed in
        // advance.
        static const QRegularExpression announced("Modbus server at 127\\.0\\.0\\.1:(\\d+)");
        // Each try appends stderr to m_errors, so the same buffer also feeds the error check in
        // cleanupTestCase.
        QTRY_VERIFY_WITH_TIMEOUT((m_errors += m_logger.readAllStandardError(),
                                  announced.match(QString::fromUtf8(m_errors)).hasMatch()),
                                 20000);
        m_port =
            static_cast<quint16>(announced.match(QString::fromUtf8(m_errors)).captured(1).toInt());
        QVERIFY(m_port > 0);
    }

    void cleanupTestCase() {
        m_logger.terminate();
        QVERIFY(m_logger.waitForFinished(15000));
        m_errors += m_logger.readAllStandardError();
        // An ERROR line or a runtime error printed at any point in the run fails the suite and
        // shows the whole log.
        QVERIFY2(!m_errors.contains("ERROR") && !m_errors.contains("runtime error"),
                 m_errors.constData());
    }

    void registersHoldTheNewestRecord() {
        for (int b = 0; b < 2; ++b) {
            BoardRead read;
            // Board 1 is read under unit 200, while the board argument selects the data. The wait
            // ends once the state register reads 1 and more than one record has been counted, so
            // registers 20 and 21 hold a real record's time.
            QTRY_VERIFY_WITH_TIMEOUT((read = readBoard(m_port, b, b == 0 ? 1 : 200),
                                      read.consistent && read.registers[24].toInt() == 1 &&
                                          word32(read.registers, 22) > 1),
                                     20000);
            // This is the served record's time in whole seconds since the epoch.
            const quint32 seconds = word32(read.registers, 20);
            // The line served is the board's newest record: find it in the recording files.
            std::optional<RecordingRecord> record;
            // The recording file may lag behind the server, so it is scanned again until a record
            // in that second appears; when several match, the last one wins.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (const RecordingRecord& r : records(b))
                        if (fromDateTimeValue(r.time).toSecsSinceEpoch() == seconds)
                            record = r;
                    return record.has_value();
                }(),
                10000);
            const int channels = b == 0 ? 7 : 5; // a KARN-5610 sends CH0..CH6, a KARN-5400 CH0..CH4
            for (int ch = 0; ch < kChannelCount; ++ch) {
                const double value = record->values[ch];
                // Channels the model lacks and invalid readings serve NaN, -32768 tenths and a
                // clear valid bit at 20 + ch.
                if (ch >= channels || value == InvalidValue) {
                    QVERIFY2(std::isnan(floatAt(read.registers, ch)),
                             qPrintable(QString::number(ch)));
                    QCOMPARE(tenthsAt(read.registers, ch), qint16(-32768));
                    QCOMPARE(read.bits[20 + ch].toBool(), false);
                    continue;
                }
                QCOMPARE(floatAt(read.registers, ch), static_cast<float>(value));
                // Tenths are rounded, not truncated: 25.46 becomes 254.6 and then 255.
                QCOMPARE(tenthsAt(read.registers, ch),
                         static_cast<qint16>(std::lround(value * 10)));
                QCOMPARE(read.bits[20 + ch].toBool(), true);
            }
        }
        // Boards without a port: not configured, nothing valid.
        const BoardRead idle = readBoard(m_port, 2);
        QVERIFY(idle.consistent);
        QCOMPARE(idle.registers[24].toInt(), 0);
        QCOMPARE(word32(idle.registers, 20), 0u);
        QVERIFY(std::isnan(floatAt(idle.registers, 1)));
    }

    void alarmBitsFollowTheChannelsAcrossTheirLimit() {
        // Each consistent read agrees with its own values; the falling channel leaves its alarm
        // and the rising one enters it.
        bool fallingLeft = false;
        bool risingEntered = false;
        bool fallingSeenHigh = false;
        bool risingSeenNormal = false;
        QElapsedTimer clock;
        clock.start();
        // The loop reads until both crossings have been seen, or for 60 s at most.
        while (!(fallingLeft && risingEntered) && clock.elapsed() < 60000) {
            const BoardRead read = readBoard(m_port, 0);
            if (read.consistent) {
                for (const int ch : {kFalling, kRising}) {
                    const float value = floatAt(read.registers, ch);
                    const bool high = read.bits[ch].toBool();
                    // Bit ch is the high alarm and must agree with the float from the same read;
                    // bit 10 + ch must stay clear for both channels.
                    QVERIFY2(high == (value > (ch == kFalling ? kFallingLimit : kRisingLimit)),
                             qPrintable(QString("CH%1 %2 high %3").arg(ch).arg(value).arg(high)));
                    QCOMPARE(read.bits[10 + ch].toBool(), false);
                }
                const bool fallingHigh = read.bits[kFalling].toBool();
                const bool risingHigh = read.bits[kRising].toBool();
                fallingSeenHigh |= fallingHigh;
                // fallingLeft needs a high read followed by a normal one, so a channel already
                // below its limit at the first read does not count. risingEntered needs the
                // reverse order.
                fallingLeft |= fallingSeenHigh && !fallingHigh;
                risingSeenNormal |= !risingHigh;
                risingEntered |= risingSeenNormal && risingHigh;
            }
            QTest::qWait(250);
        }
        QVERIFY(fallingLeft);
        QVERIFY(risingEntered);
    }

    void writesAndReadsOutsideTheMapAreRefused() {
        // In "refused" mode the probe returns the exception code each request got, keyed by its
        // name.
        const QJsonObject codes = probe(m_port, {"refused"});
        for (const char* write : {"05", "06", "15", "16"})
            QVERIFY2(codes[write].toInt() == 1, write); // illegal function
        for (const char* read : {"holding", "gap", "across", "beyond", "bits beyond"})
            QVERIFY2(codes[read].toInt() == 2, read); // illegal data address
        // A read of the block itself gets code 0, that is, no exception.
        QCOMPARE(codes["block"].toInt(-1), 0);
        QVERIFY(codes["protocol closes"].toBool());
        QVERIFY(codes["length closes"].toBool());
    }

    void peersTheAllowListDoesNotNameAreClosed() {
        // The probe connects from the given source address; both addresses are loopback on Linux,
        // but only the first is on the allow-list.
        QCOMPARE(probe(m_port, {"from", "127.0.0.1"})["answered"].toBool(), true);
        const QJsonObject stranger = probe(m_port, {"from", "127.0.0.2"});
        // An empty object would mean the probe itself failed, which is not the same as a refused
        // peer.
        QVERIFY(!stranger.isEmpty());
        QCOMPARE(stranger["answered"].toBool(), false);
    }
};

QTEST_GUILESS_MAIN(ModbusServingTest)
#include "tst_ModbusServing.moc"
