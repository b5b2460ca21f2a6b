/*
 * Turns one board's newest processed line, record count and state into the register image that
 * ModbusServer serves, and works out that state from whether the board is active and how long ago
 * its last line came. modbusBoardBlock runs one validity test per channel and fills that channel's
 * float pair, int16 tenths and three discrete flags from it, then writes the time, record and
 * state registers. modbusBoardState stands alone so that a caller can recompute the state on a
 * timer without a new line.
 */
#include "modbus/ModbusRegisters.h"

#include "processing/InvalidValue.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nimbar {

namespace {

// Splits a 32-bit value over registers at and at+1: 0x12345678 with HighFirst gives 0x1234 then
// 0x5678, and LowFirst gives them the other way round.
void put32(std::array<quint16, kModbusInputBlock>& registers, int at, quint32 value,
           WordOrder order) {
    const auto high = static_cast<quint16>(value >> 16);
    const auto low = static_cast<quint16>(value & 0xFFFFu);
    registers[static_cast<std::size_t>(at)] = order == WordOrder::HighFirst ? high : low;
    registers[static_cast<std::size_t>(at + 1)] = order == WordOrder::HighFirst ? low : high;
}

// Rounds to tenths, so 21.37 becomes 214. The negated range test also catches NaN, because every
// comparison with NaN is false, and it keeps -32768 free as the invalid marker.
qint16 tenths(double value) {
    const double scaled = std::round(value * 10.0);
    if (!(scaled >= -32767.0 && scaled <= 32767.0))
        return kModbusNoTenths;
    return static_cast<qint16>(scaled);
}

} // namespace

ModbusBoardBlock modbusBoardBlock(const ModbusBoardInput& board, WordOrder order) {
    ModbusBoardBlock block;
    // Without a line every channel is invalid: NaN floats, -32768 tenths and all three flags
    // false.
    const LiveLine* line = board.line ? &*board.line : nullptr;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const double value = line ? line->values[c] : InvalidValue;
        // A channel at or past sentChannels counts as invalid even when the line holds a value for
        // it.
        const bool valid = line && ch < board.sentChannels && line->valid[c] &&
                           value != InvalidValue && std::isfinite(value);
        const float asFloat =
            valid ? static_cast<float>(value) : std::numeric_limits<float>::quiet_NaN();
        put32(block.input, kModbusFloatBase + 2 * ch, std::bit_cast<quint32>(asFloat), order);
        block.input[static_cast<std::size_t>(kModbusTenthsBase + ch)] =
            static_cast<quint16>(valid ? tenths(value) : kModbusNoTenths);
        // An invalid channel shows no alarm, whatever alarm state the line holds.
        const AlarmState alarm = valid ? line->alarms[c] : AlarmState::Normal;
        block.discrete[static_cast<std::size_t>(kModbusHighBase + ch)] = alarm == AlarmState::High;
        block.discrete[static_cast<std::size_t>(kModbusLowBase + ch)] = alarm == AlarmState::Low;
        block.discrete[static_cast<std::size_t>(kModbusValidBase + ch)] = valid;
    }
    // Before the first line, or with an invalid time, the time registers hold 0; the clamp keeps a
    // pre-1970 time at 0 and a time beyond uint32 at 0xFFFFFFFF instead of letting it wrap.
    const qint64 seconds = line && line->time.isValid() ? line->time.toSecsSinceEpoch() : 0;
    put32(block.input, kModbusTimeBase,
          static_cast<quint32>(std::clamp<qint64>(seconds, 0, 0xFFFFFFFFLL)), order);
    put32(block.input, kModbusRecordsBase, board.records, order);
    block.input[kModbusStateAddress] = static_cast<quint16>(board.state);
    return block;
}

ModbusBoardState modbusBoardState(bool active, bool seenLine, qint64 sinceLineMs) {
    // An inactive board is Lost only if lines came before; otherwise it is NotConfigured.
    if (!active)
        return seenLine ? ModbusBoardState::Lost : ModbusBoardState::NotConfigured;
    // An active board with no line yet is Paused, not Live; exactly 3000 ms since the last line
    // still counts as Live.
    if (!seenLine || sinceLineMs > kModbusPausedAfterMs)
        return ModbusBoardState::Paused;
    return ModbusBoardState::Live;
}

} // namespace nimbar
