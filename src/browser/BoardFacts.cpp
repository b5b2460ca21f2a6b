#include "browser/BoardFacts.h"

#include "settings/ModelClass.h"
#include "settings/RecordText.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace nimbar {

namespace {

// As the pipeline converts: CH0 is the cold junction's temperature (raw millivolts on a
// KARN-5600/5610 set to millivolts); a channel is in millivolts unless the board and the
// channel name a thermocouple.
QString unitOf(const BoardConfig& board, int channel, int modelClass) {
    const char letter = typeLetter(boardTypeCode(board));
    if (channel == 0)
        return letter == 'V' && modelClass == 0 ? QStringLiteral("mV") : QStringLiteral("°C");
    const int code = channelTypeCode(board, channel);
    const bool millivolts = letter == 'V' || code == 0 || code == kTypePerChannel;
    return millivolts ? QStringLiteral("mV") : QStringLiteral("°C");
}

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
    const int modelClass =
        modelClassOf(QByteArrayView(board.model, strnlen(board.model, sizeof board.model)))
            .value_or(0);
    BoardFacts facts;
    facts.model = model;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelFacts& c = facts.channels[static_cast<std::size_t>(ch)];
        c.sensor = sensorOf(board, ch);
        c.alarm = ch > 0 && board.alarmEnabled[ch] != 0;
        c.high = board.alarmHigh[ch];
        c.low = board.alarmLow[ch];
        data.units[static_cast<std::size_t>(ch)] = unitOf(board, ch, modelClass);
    }
    data.board = facts;
    return true;
}

bool describeRecording(BrowserDataSet& data, const BoardConfigs& boards, const QString& path) {
    const QString letter = QFileInfo(path).dir().dirName();
    if (letter.size() == 1) {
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
