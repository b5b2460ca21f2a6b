/*
 * Turns the live feed's board snapshots and lines into the JSON texts of the web API. boardObject
 * describes a board's configuration and channels, while lineObject gives one line's values, alarms
 * and record fate. boardsJson and latestJson wrap these for each active board in {"boards":[...]},
 * and liveMessage serializes a single line for the WebSocket.
 */
#include "web/WebJson.h"

#include "processing/InvalidValue.h"
#include "settings/ChannelUnit.h"
#include "settings/RecordText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace nimbar {

// The offset comes from offsetFromUtc in whole minutes and is written as sign, hours and minutes:
// 32400 seconds gives 540 minutes and "+09:00", and -12600 gives -210 and "-03:30".
QString isoTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc() / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
           QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                             std::abs(offset) % 60);
}

namespace {

// A limit is shown only for channels above 0 whose alarm is enabled and whose limit is finite;
// anything else becomes null.
QJsonValue alarmLine(const BoardConfig& config, int channel, double limit) {
    return channel > 0 && config.alarmEnabled[channel] != 0 && std::isfinite(limit)
               ? QJsonValue(limit)
               : QJsonValue();
}

} // namespace

QJsonObject boardObject(int board, const BoardSnapshot& snapshot) {
    const BoardConfig& config = snapshot.config;
    QJsonArray channels;
    for (int ch = 0; ch < kChannelCount; ++ch)
        channels.append(QJsonObject{
            {"channel", ch},
            {"name", fieldText(config.channelName[ch]).trimmed()},
            {"unit", unitText(channelUnit(config, ch))},
            // Shown where the window's chart shows it: sent by the model and ticked.
            {"visible", channelPresent(config, ch) && config.channelVisible[ch] != 0},
            // The limits the alarms check, drawn on the page's chart; none when off.
            {"alarmLow", alarmLine(config, ch, config.alarmLow[ch])},
            {"alarmHigh", alarmLine(config, ch, config.alarmHigh[ch])},
        });
    // JSON numbers boards from 1, so index 0 is board 1; an invalid recordingStart is written as
    // null.
    return QJsonObject{
        {"board", board + 1},
        {"letter", QString(QChar(boardLetter(board)))},
        {"model", fieldText(config.model)},
        {"serial", fieldText(config.serial)},
        {"jobTitle", fieldText(config.jobTitle)},
        {"recordingStart", snapshot.recordingStart.isValid()
                               ? QJsonValue(isoTime(snapshot.recordingStart))
                               : QJsonValue()},
        {"channels", channels},
    };
}

// With no line, every value and alarm is null, as are the time and record. A value is a number
// only when it is flagged valid, is not the InvalidValue marker and is finite. An alarm other than
// High or Low is null, and a record not in Queued is reported as lost.
QJsonObject lineObject(int board, const std::optional<LiveLine>& line) {
    QJsonArray values;
    QJsonArray alarms;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const double value = line ? line->values[ch] : InvalidValue;
        const bool valid = line && line->valid[ch] && value != InvalidValue && std::isfinite(value);
        values.append(valid ? QJsonValue(value) : QJsonValue());
        const AlarmState state = line ? line->alarms[ch] : AlarmState::Normal;
        alarms.append(state == AlarmState::High  ? QJsonValue("high")
                      : state == AlarmState::Low ? QJsonValue("low")
                                                 : QJsonValue());
    }
    return QJsonObject{
        {"board", board + 1},
        {"time", line ? QJsonValue(isoTime(line->time)) : QJsonValue()},
        {"values", values},
        {"alarms", alarms},
        // Whether the line is a record and whether it is kept: a lost one never reaches the
        // files that /api/history reads.
        {"record", !line || !line->isRecord()           ? QJsonValue()
                   : line->record == RecordFate::Queued ? QJsonValue("kept")
                                                        : QJsonValue("lost")},
    };
}

// Only active boards appear, in board order, so the array may be empty and its indexes need not
// match board numbers; each object carries its own number.
QByteArray boardsJson(const LiveFeed& feed) {
    QJsonArray boards;
    for (int b = 0; b < kBoardCount; ++b)
        if (feed.board(b).active)
            boards.append(boardObject(b, feed.board(b)));
    return QJsonDocument(QJsonObject{{"boards", boards}}).toJson(QJsonDocument::Compact);
}

QByteArray latestJson(const LiveFeed& feed) {
    QJsonArray boards;
    for (int b = 0; b < kBoardCount; ++b)
        if (feed.board(b).active)
            boards.append(lineObject(b, feed.board(b).latest));
    return QJsonDocument(QJsonObject{{"boards", boards}}).toJson(QJsonDocument::Compact);
}

// The board number is taken from the line itself.
QString liveMessage(const LiveLine& line) {
    return QString::fromUtf8(
        QJsonDocument(lineObject(line.board, line)).toJson(QJsonDocument::Compact));
}

} // namespace nimbar
