// The register image of a board: byte-exact floats and 32-bit counts in both word orders,
// tenths with their bounds, the alarm and validity bits, and the board's state.
#include "modbus/ModbusRegisters.h"
#include "processing/InvalidValue.h"

#include <QTest>

#include <cmath>

using namespace nimbar;

namespace {

// Builds a live board input whose values cover the tenths cases: a half on CH1, rounding on CH2,
// the 16-bit top on CH3 and just past it on CH4 and CH5, the invalid value on CH6 and a channel
// marked not valid on CH7. CH1 is alarmed High, CH2 Low, and the record count is 0x00012345.
ModbusBoardInput liveBoard() {
    ModbusBoardInput board;
    board.state = ModbusBoardState::Live;
    board.records = 0x00012345;
    LiveLine line;
    line.board = 1;
    line.time = QDateTime::fromSecsSinceEpoch(1797166800); // 2026-12-13 13:00:00 UTC
    line.values = {25.5, 100.25, -1.04, 3276.7, 3276.75, -3276.75, InvalidValue, 12.0, 0.0};
    line.valid.fill(true);
    line.valid[7] = false;
    line.alarms[1] = AlarmState::High;
    line.alarms[2] = AlarmState::Low;
    board.line = line;
    return board;
}

} // namespace

class ModbusRegistersTest : public QObject {
    Q_OBJECT
private slots:
    void floatsAndCountsAreBigEndianWordsInEitherOrder() {
        // In HighFirst order each 32-bit quantity puts its high word first: floats take two words
        // per channel from word 0, the time in seconds since the epoch fills words 20 and 21, the
        // record count 22 and 23, and the state word 24 reads 1 for Live.
        const ModbusBoardBlock high = modbusBoardBlock(liveBoard(), WordOrder::HighFirst);
        // 25.5f = 0x41CC0000, 100.25f = 0x42C88000
        QCOMPARE(high.input[0], quint16(0x41CC));
        QCOMPARE(high.input[1], quint16(0x0000));
        QCOMPARE(high.input[2], quint16(0x42C8));
        QCOMPARE(high.input[3], quint16(0x8000));
        // 1797166800 = 0x6B1E96D0
        QCOMPARE(high.input[20], quint16(0x6B1E));
        QCOMPARE(high.input[21], quint16(0x96D0));
        QCOMPARE(high.input[22], quint16(0x0001));
        QCOMPARE(high.input[23], quint16(0x2345));
        QCOMPARE(high.input[24], quint16(1));

        // LowFirst swaps the two words of every pair in words 0 to 23 only; the single state word
        // and the tenths from word 30 are the same in both orders.
        const ModbusBoardBlock low = modbusBoardBlock(liveBoard(), WordOrder::LowFirst);
        for (int at = 0; at < 24; at += 2) {
            QCOMPARE(low.input[static_cast<std::size_t>(at)],
                     high.input[static_cast<std::size_t>(at + 1)]);
            QCOMPARE(low.input[static_cast<std::size_t>(at + 1)],
                     high.input[static_cast<std::size_t>(at)]);
        }
        QCOMPARE(low.input[24], high.input[24]);
        QCOMPARE(low.input[30], high.input[30]);
    }

    void tenthsAreRoundedAndBoundedAndInvalidValuesAreMarked() {
        const ModbusBoardBlock block = modbusBoardBlock(liveBoard(), WordOrder::HighFirst);
        // Tenths are the value times 10, rounded, and read back as signed 16-bit from word 30 +
        // channel: 25.5 gives 255, -1.04 gives -10.4 and so -10, 3276.7 gives 32767.
        const auto tenths = [&block](int ch) { return static_cast<qint16>(block.input[30 + ch]); };
        QCOMPARE(tenths(0), qint16(255));
        QCOMPARE(tenths(1), qint16(1003)); // 1002.5 rounds away from zero
        QCOMPARE(tenths(2), qint16(-10));
        QCOMPARE(tenths(3), qint16(32767));
        QCOMPARE(tenths(4), qint16(-32768)); // 32767.5 rounds out of range
        // -3276.75 gives -32767.5, which rounds away from zero to -32768, the same word used for
        // invalid channels.
        QCOMPARE(tenths(5), qint16(-32768));
        QCOMPARE(tenths(6), qint16(-32768)); // the invalid value
        QCOMPARE(tenths(7), qint16(-32768)); // an invalid status
        QCOMPARE(tenths(8), qint16(0));
        // The float words of CH6 (12 and 13) and CH7 (14 and 15) are NaN: both the invalid value
        // and the invalid status give NaN in place of a number.
        QVERIFY(std::isnan(std::bit_cast<float>(quint32(block.input[12]) << 16 | block.input[13])));
        QVERIFY(std::isnan(std::bit_cast<float>(quint32(block.input[14]) << 16 | block.input[15])));
    }

    void bitsTellAlarmsAndValidity() {
        ModbusBoardInput board = liveBoard();
        board.sentChannels = 7; // CH7 and CH8 are not sent by the model
        const ModbusBoardBlock block = modbusBoardBlock(board, WordOrder::HighFirst);
        // Discrete bits come in groups of ten: 0 + ch for High alarms, 10 + ch for Low alarms, 20
        // + ch for validity. Validity is clear for CH6, which holds the invalid value, and for
        // each channel from sentChannels on, CH7 and CH8 here.
        for (int ch = 0; ch < kChannelCount; ++ch) {
            QCOMPARE(block.discrete[static_cast<std::size_t>(ch)], ch == 1);
            QCOMPARE(block.discrete[static_cast<std::size_t>(10 + ch)], ch == 2);
            QCOMPARE(block.discrete[static_cast<std::size_t>(20 + ch)], ch != 6 && ch < 7);
        }
        // CH8 held 0.0 but is not sent, so its float words 16 and 17 are NaN.
        QVERIFY(std::isnan(std::bit_cast<float>(quint32(block.input[16]) << 16 | block.input[17])));
    }

    void beforeTheFirstLineEverythingIsInvalidAndTheTimeZero() {
        // A default input with no line gives NaN floats (high word 0x7FC0), zero time and state,
        // and every bit clear.
        const ModbusBoardBlock block = modbusBoardBlock({}, WordOrder::HighFirst);
        QCOMPARE(block.input[0], quint16(0x7FC0)); // quiet NaN
        QCOMPARE(block.input[20], quint16(0));
        QCOMPARE(block.input[21], quint16(0));
        QCOMPARE(block.input[24], quint16(0));
        for (bool bit : block.discrete)
            QVERIFY(!bit);
    }

    void stateFollowsTheLinesAndTheConnection() {
        // The elapsed limit is inclusive: exactly kModbusPausedAfterMs still counts as Live and
        // one more millisecond is Paused. With the first argument false, the second decides
        // between NotConfigured and Lost.
        QCOMPARE(modbusBoardState(false, false, 0), ModbusBoardState::NotConfigured);
        QCOMPARE(modbusBoardState(true, false, 0), ModbusBoardState::Paused);
        QCOMPARE(modbusBoardState(true, true, kModbusPausedAfterMs), ModbusBoardState::Live);
        QCOMPARE(modbusBoardState(true, true, kModbusPausedAfterMs + 1), ModbusBoardState::Paused);
        QCOMPARE(modbusBoardState(false, true, 0), ModbusBoardState::Lost);
    }
};

QTEST_GUILESS_MAIN(ModbusRegistersTest)
#include "tst_ModbusRegisters.moc"
