#pragma once

#include "engine/LiveFeed.h"

#include <QtGlobal>

#include <array>
#include <optional>

namespace nimbar {

// The register map the Modbus server answers from, one block per board at 100 x board
// (0-based addresses):
//   input registers (function 04)
//     +0..17   CH0..CH8 as IEEE-754 float32, two registers each (NaN while invalid)
//     +20..21  Unix time in seconds of the newest processed line (uint32; 0 before the first)
//     +22..23  records written since start (uint32)
//     +24      board state (ModbusBoardState)
//     +30..38  CH0..CH8 as int16 tenths (-32768 while invalid or out of range)
//   discrete inputs (function 02)
//     +0..8 high alarm of CH0..CH8, +10..18 low alarm, +20..28 value valid
inline constexpr int kModbusBoardStride = 100;
inline constexpr int kModbusInputBlock = 39;    // +0..38
inline constexpr int kModbusDiscreteBlock = 29; // +0..28
inline constexpr int kModbusFloatBase = 0;
inline constexpr int kModbusTimeBase = 20;
inline constexpr int kModbusRecordsBase = 22;
inline constexpr int kModbusStateAddress = 24;
inline constexpr int kModbusTenthsBase = 30;
inline constexpr int kModbusHighBase = 0;
inline constexpr int kModbusLowBase = 10;
inline constexpr int kModbusValidBase = 20;
inline constexpr qint16 kModbusNoTenths = -32768;

enum class ModbusBoardState : quint16 { NotConfigured = 0, Live = 1, Paused = 2, Lost = 3 };

// Which of a 32-bit value's registers comes first: the standard's high word, or the low word
// that some SCADA systems expect.
enum class WordOrder { HighFirst, LowFirst };

// A board as the server shows it.
struct ModbusBoardInput {
    ModbusBoardState state = ModbusBoardState::NotConfigured;
    std::optional<LiveLine> line; // the newest processed line
    int sentChannels = kChannelCount;
    quint32 records = 0;
};

struct ModbusBoardBlock {
    std::array<quint16, kModbusInputBlock> input{};
    std::array<bool, kModbusDiscreteBlock> discrete{};
};

ModbusBoardBlock modbusBoardBlock(const ModbusBoardInput& board, WordOrder order);

// The link watchdog's time: a board without a line for longer is paused.
inline constexpr qint64 kModbusPausedAfterMs = 3000;
// A board that has a port (logger) or a connection (client) is live while lines come, paused
// when they stop; one whose connection ended after lines came is lost.
ModbusBoardState modbusBoardState(bool active, bool seenLine, qint64 sinceLineMs);

} // namespace nimbar
