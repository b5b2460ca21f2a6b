/*
 * Fills a browser data set with what a board configuration says about the recording's device, but
 * only when the board's serial number matches the recording's. The path overload first tries the
 * board named by the recording's folder letter, then every board in order.
 */
#include "browser/BoardFacts.h"

#include "settings/ChannelUnit.h"
#include "settings/ModelClass.h"
#include "settings/RecordText.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace nimbar {

namespace {

// Channel 0 is always CJC. On a board whose type letter is 'V', every other channel reads mV;
// otherwise a channel's own type code gives its letter, and codes 0 and kTypePerChannel both mean
// mV.
QString sensorOf(const BoardConfig& board, int channel) {
    if (channel == 0)
        return QStringLiteral("CJC");
    const char letter = typeLetter(boardTypeCode(board));
    const int code = letter == 'V' ? 0 : channelTypeCode(board, channel);
    return code == 0 || code == kTypePerChannel ? QStringLiteral("mV")
                                                : QString(QChar(typeLetter(code)));
}

} // namespace

bool describeRecording(BrowserDataSet& data, const BoardConfig& board) {
    if (fieldText(board.serial).trimmed() != data.serial.trimmed() || data.serial.isEmpty())
        return false;
    const QString model = fieldText(board.model).trimmed();
    BoardFacts facts;
    facts.model = model;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelFacts& c = facts.channels[static_cast<std::size_t>(ch)];
        c.sensor = sensorOf(board, ch);
        c.alarm = ch > 0 && board.alarmEnabled[ch] != 0;
        c.high = board.alarmHigh[ch];
        c.low = board.alarmLow[ch];
        data.units[static_cast<std::size_t>(ch)] = unitText(channelUnit(board, ch));
    }
    data.board = facts;
    return true;
}

bool describeRecording(BrowserDataSet& data, const BoardConfigs& boards, const QString& path) {
    const QString letter = QFileInfo(path).dir().dirName();
    if (letter.size() == 1) {
        // A folder named "b" gives 'B' - 'A' = 1, the second board.
        const int b = letter[0].toUpper().unicode() - 'A';
        if (b >= 0 && b < kBoardCount && describeRecording(data, boards[b]))
            return true;
    }
    for (const BoardConfig& board : boards)
        if (describeRecording(data, board))
            return true;
    return false;
}

} // namespace nimbar
