/*
 * Builds the default settings record of a board and reads a record's type codes and port number,
 * clamping stored values to ranges that are safe to use. defaultBoardConfig fills every field from
 * fixed values plus the board's letter and the given data directory text. The readers turn
 * out-of-range codes into fallback values instead of passing them on.
 */
#include "settings/BoardConfig.h"

#include "settings/ModelClass.h"

#include <cstdio>
#include <cstring>

namespace nimbar {

namespace {

// Copies at most N-1 bytes and always ends the field with a terminator, so a text of N or more
// bytes is cut to N-1.
template <std::size_t N> void copyText(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

} // namespace

BoardConfig defaultBoardConfig(int board, const char* dataDirText) {
    BoardConfig c{};
    const char letter = boardLetter(board);
    c.boardIndex = board;
    c.comPort = 0;
    c.tcType = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        c.channelType[ch] = 0;
        // CH0 gets 2500 mV and the other channels get 78.125 mV, both values from the class-0
        // range table.
        c.rangeMv[ch] = ch == 0 ? 2500.0 : 78.125;
        c.gainT1[ch] = 1.0;
        c.offsetT0[ch] = 0.0;
        c.channelVisible[ch] = 1;
        c.alarmEnabled[ch] = 1;
        c.alarmHigh[ch] = 100.0;
        c.alarmLow[ch] = -20.0;
        // The name is the board letter, a dash and the channel number, padded with spaces;
        // snprintf cuts it to the field's size.
        std::snprintf(c.channelName[ch], sizeof c.channelName[ch], "%c-%d       ", letter, ch);
    }
    c.cjcRefVolts = defaultCjcRefVolts(0); // a KARN-5610's, below
    c.corrA1 = 1.0;
    c.corrA0 = 0.0;
    copyText(c.dataDir, dataDirText);
    c.interval = 1;
    c.elapsedAxis = 0;
    c.english = 0;
    copyText(c.model, "KARN-5610");
    copyText(c.serial, "A30000");
    std::snprintf(c.jobTitle, sizeof c.jobTitle, "Board %c Data", letter);
    copyText(c.chartTitle, "Data Chart");
    copyText(c.yAxisTitle, "Temperature (C)");
    c.queueLength = 0;
    return c;
}

void fillDefaultBoardConfigs(BoardConfigs& boards, const char* dataDirText) {
    for (int b = 0; b < kBoardCount; ++b)
        boards[b] = defaultBoardConfig(b, dataDirText);
}

// A negative code becomes 0, and any code at or above kTypeCodeCount counts as per-channel, so a
// stored 99 reads as kTypePerChannel.
int boardTypeCode(const BoardConfig& board) {
    if (board.tcType < 0)
        return 0;
    if (board.tcType >= kTypeCodeCount)
        return kTypePerChannel;
    return board.tcType;
}

// A channel code outside 0..kTypeCodeCount-1 falls back to 0.
int channelTypeCode(const BoardConfig& board, int channel) {
    const int code = board.channelType[channel];
    return code >= 0 && code < kTypeCodeCount ? code : 0;
}

// An unknown code gets the letter of code 0.
char typeLetter(int typeCode) {
    return typeCode >= 0 && typeCode < kTypeCodeCount ? kTypeLetters[typeCode] : kTypeLetters[0];
}

// A zero or negative port reads as 0.
int portNumber(const BoardConfig& board) {
    return board.comPort > 0 ? board.comPort : 0;
}

} // namespace nimbar
