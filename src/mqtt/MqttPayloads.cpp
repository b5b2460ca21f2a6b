/*
 * Builds the JSON bodies and topics that the MQTT side publishes: a record with the values of its
 * valid channels, an alarm, a note, a board's metadata, and Home Assistant discovery configs for
 * each channel. Record and alarm times go out both as epoch milliseconds and as ISO 8601 text in
 * the offset the caller gives, so that text never depends on the process's time zone. Board text
 * fields are fixed-size byte arrays, decoded as CP949 and trimmed.
 */
#include "mqtt/MqttPayloads.h"

#include "mqtt/JsonWriter.h"
#include "settings/ChannelUnit.h"
#include "settings/RecordText.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace nimbar {

namespace {

void writeTime(JsonWriter& json, std::int64_t msecs, int offsetSeconds) {
    // ts is the instant in epoch milliseconds; time is the same instant written at the given
    // offset.
    json.memberInt("ts", msecs);
    json.key("time");
    QByteArray time;
    time.reserve(32);
    time += '"';
    appendLocalIsoTime(time, msecs, offsetSeconds);
    time += '"';
    // Written raw, already quoted: appendLocalIsoTime writes only digits and punctuation, so
    // nothing needs escaping.
    json.raw(time);
}

const char* stateName(AlarmState state) {
    switch (state) {
    case AlarmState::High:
        return "high";
    case AlarmState::Low:
        return "low";
    case AlarmState::Normal:
        break;
    }
    // Normal, and any other value, comes out as "normal".
    return "normal";
}

QString boardText(const char* field, std::size_t size) {
    return decodeCp949(field, size).trimmed();
}

} // namespace

void appendLocalIsoTime(QByteArray& out, std::int64_t msecs, int offsetSeconds) {
    // Floor division, so that instants before 1970 keep a positive millisecond part.
    const std::int64_t local = msecs + std::int64_t{offsetSeconds} * 1000;
    // Local -1500 ms divides to -1 s and -500 ms, which is corrected to -2 s and 500 ms, giving
    // 1969-12-31T23:59:58.500.
    std::int64_t seconds = local / 1000;
    int millis = static_cast<int>(local % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r on seconds already shifted by the offset yields local fields without reading any
    // time-zone setting.
    gmtime_r(&time, &parts);
    const int offset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char text[48];
    const int length = std::snprintf(
        text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", parts.tm_year + 1900,
        parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis,
        offsetSeconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60);
    out.append(text, length);
}

QByteArray recordPayload(const MqttEvent& record, int offsetSeconds) {
    QByteArray out;
    out.reserve(256);
    JsonWriter json(out);
    json.beginObject();
    writeTime(json, record.msecs, offsetSeconds);
    static constexpr const char* kKeys[kChannelCount] = {"CH0", "CH1", "CH2", "CH3", "CH4",
                                                         "CH5", "CH6", "CH7", "CH8"};
    for (int ch = 0; ch < kChannelCount; ++ch)
        if ((record.validMask >> ch & 1) && std::isfinite(record.values[ch]))
            json.member(kKeys[ch], record.values[ch]);
    json.endObject();
    return out;
}

QByteArray alarmPayload(const MqttEvent& alarm, int offsetSeconds) {
    QByteArray out;
    out.reserve(160);
    JsonWriter json(out);
    json.beginObject();
    writeTime(json, alarm.msecs, offsetSeconds);
    json.memberInt("channel", alarm.channel);
    json.member("state", QString::fromLatin1(stateName(alarm.state)));
    // values[0] is written as the reading and values[1] as the limit.
    json.member("value", alarm.values[0]);
    json.member("limit", alarm.values[1]);
    json.endObject();
    return out;
}

QByteArray notePayload(const Note& note) {
    QByteArray out;
    JsonWriter json(out);
    json.beginObject();
    json.memberInt("ts", note.time.toMSecsSinceEpoch());
    json.member("time", noteTimeText(note.time));
    json.key("board");
    // A note whose board is '-' belongs to no board and gets null.
    if (note.board == '-')
        json.raw("null");
    else
        json.string(QString(QLatin1Char(note.board)));
    json.member("text", note.text);
    json.endObject();
    return out;
}

QString channelName(const BoardConfig& board, int channel) {
    return boardText(board.channelName[channel], sizeof board.channelName[channel]);
}

QByteArray metaPayload(int board, const BoardConfig& config) {
    QByteArray out;
    JsonWriter json(out);
    json.beginObject();
    // The board number is written 1-based, next to its letter.
    json.memberInt("board", board + 1);
    json.member("letter", QString(QChar(boardLetter(board))));
    json.member("model", boardText(config.model, sizeof config.model));
    json.member("serial", boardText(config.serial, sizeof config.serial));
    json.member("jobTitle", boardText(config.jobTitle, sizeof config.jobTitle));
    json.member("chartTitle", boardText(config.chartTitle, sizeof config.chartTitle));
    json.key("channels");
    json.beginArray();
    // Lists only the first channelCount(config) channels, not all kChannelCount.
    for (int ch = 0; ch < channelCount(config); ++ch) {
        json.beginObject();
        json.memberInt("channel", ch);
        json.member("name", channelName(config, ch));
        json.member("unit", unitText(channelUnit(config, ch)));
        json.member("visible", config.channelVisible[ch] != 0);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return out;
}

QString discoveryNode(const QString& topicPrefix) {
    QString node;
    for (const QChar c : topicPrefix)
        node += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' ? c : QChar('_');
    return node;
}

QString discoveryTopic(const QString& node, int board, int channel) {
    // Node plant_2, channel 3 and a board letter X give homeassistant/sensor/plant_2/X_ch3/config.
    return QString("homeassistant/sensor/%1/%2_ch%3/config")
        .arg(node)
        .arg(boardLetter(board))
        .arg(channel);
}

QByteArray discoveryPayload(const QString& topicPrefix, const QString& node, int board,
                            const BoardConfig& config, int channel) {
    const bool millivolts = channelUnit(config, channel) == ChannelUnit::Millivolts;
    const QString key = QString("CH%1").arg(channel);
    const QString name = channelName(config, channel);
    QByteArray out;
    JsonWriter json(out);
    json.beginObject();
    // Without a channel name the sensor is named by its key alone, such as "CH3".
    json.member("name", name.isEmpty() ? key : key + ' ' + name);
    json.member("unique_id", QString("%1_%2_ch%3").arg(node).arg(boardLetter(board)).arg(channel));
    // Points the sensor at <prefix>/<board letter>/state.
    json.member("state_topic", QString("%1/%2/state").arg(topicPrefix).arg(boardLetter(board)));
    // A record leaves an invalid channel out: the sensor is then unknown rather than in error.
    json.member("value_template",
                QString("{{ value_json.%1 if '%1' in value_json else none }}").arg(key));
    // Only Millivolts maps to voltage; every other unit is reported as temperature.
    json.member("device_class", QString(millivolts ? "voltage" : "temperature"));
    json.member("unit_of_measurement", unitText(channelUnit(config, channel)));
    json.member("state_class", QString("measurement"));
    json.member("availability_topic", topicPrefix + "/status");
    json.member("payload_available", QString("online"));
    json.member("payload_not_available", QString("offline"));
    json.key("device");
    json.beginObject();
    json.key("identifiers");
    json.beginArray();
    json.string(QString("%1_%2").arg(node).arg(boardLetter(board)));
    json.endArray();
    // The device name uses the 1-based board number, as in "<prefix> DAQ1" for board 0.
    json.member("name", QString("%1 DAQ%2").arg(topicPrefix).arg(board + 1));
    json.member("manufacturer", QString("KARN"));
    json.member("model", boardText(config.model, sizeof config.model));
    json.member("serial_number", boardText(config.serial, sizeof config.serial));
    json.endObject();
    json.endObject();
    return out;
}

} // namespace nimbar
