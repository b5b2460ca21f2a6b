/*
 * Derives a channel's unit and the board's channel count from a settings record. Both go through
 * the model class read from the record's model name. The unit also uses the board's type letter
 * and the channel's type code.
 */
#include "settings/ChannelUnit.h"

#include "settings/ModelClass.h"

#include <cstring>

namespace nimbar {

// strnlen keeps the read inside the field even when it has no terminator; an unknown name gives
// class 0.
int boardModelClass(const BoardConfig& config) {
    return modelClassOf(QByteArrayView(config.model, strnlen(config.model, sizeof config.model)))
        .value_or(0);
}

ChannelUnit channelUnitOf(int modelClass, char boardLetter, int channelTypeCode, int channel) {
    if (channel == 0)
        return modelClass == 0 && boardLetter == 'V' ? ChannelUnit::Millivolts
                                                     : ChannelUnit::Celsius;
    // Code 0 and the per-channel code both leave the channel in millivolts, as does any channel on
    // a 'V' board.
    const bool thermocouple = boardLetter != 'V' && knownTypeCode(channelTypeCode) &&
                              channelTypeCode != 0 && channelTypeCode != kTypePerChannel;
    return thermocouple ? ChannelUnit::Celsius : ChannelUnit::Millivolts;
}

ChannelUnit channelUnit(const BoardConfig& config, int channel) {
    return channelUnitOf(boardModelClass(config), typeLetter(boardTypeCode(config)),
                         channelTypeCode(config, channel), channel);
}

QString unitText(ChannelUnit unit) {
    return unit == ChannelUnit::Millivolts ? QStringLiteral("mV") : QStringLiteral("°C");
}

int channelCount(const BoardConfig& config) {
    return channelCountOf(boardModelClass(config));
}

// On a class-1 board channelCount is 5, so channels 5 and above are absent.
bool channelPresent(const BoardConfig& config, int channel) {
    return channel >= 0 && channel < channelCount(config);
}

} // namespace nimbar
