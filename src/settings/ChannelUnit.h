#pragma once

#include "settings/BoardConfig.h"

#include <QString>

namespace nimbar {

// What a board's channels hold and which of them its model sends: the one rule that the
// pipeline converts by and that every listener (web, broker, window) describes the channels by.

enum class ChannelUnit { Millivolts, Celsius };

// The model class a board's record stands for. A model name outside the four leaves a board at
// the class every board starts with, 0, so such a board is described as a KARN-5600/5610.
int boardModelClass(const BoardConfig& config);

// The rule itself, from the values the board setup derives: CH0 is the reference junction, a
// temperature except on a class-0 board measuring millivolts ('V'), which sends its raw
// millivolts; CH1..CH8 are millivolts unless both the board and the channel name a
// thermocouple type.
ChannelUnit channelUnitOf(int modelClass, char boardLetter, int channelTypeCode, int channel);
ChannelUnit channelUnit(const BoardConfig& config, int channel);
// "mV" or "°C".
QString unitText(ChannelUnit unit);

// The channels CH0..CH(n-1) that the board's model sends: 7, 5 or 9.
int channelCount(const BoardConfig& config);
bool channelPresent(const BoardConfig& config, int channel);

} // namespace nimbar
