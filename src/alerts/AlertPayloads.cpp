/*
 * Builds the HTTP request that carries one alert message to one destination. webhookJson writes a
 * message as a JSON object with a fixed set of keys, giving null to those that do not apply.
 * httpPost chooses the URL, headers and body by destination type. Email and webhook get that JSON.
 * ntfy gets the plain body with the subject as a header. Slack and Telegram get one JSON text made
 * of subject and body. The words come from the AlertTexts functions. The caller passes in
 * Telegram's token, which is placed in the URL.
 */
#include "alerts/AlertPayloads.h"

#include "alerts/AlertTexts.h"
#include "alerts/MailFormat.h"
#include "mqtt/JsonWriter.h"
#include "settings/BoardConfig.h"

namespace nimbar {

namespace {

// Writes the key with a JSON null, so that a receiver finds every key whether or not it applies to
// this message.
void nullMember(JsonWriter& json, const char* name) {
    json.key(name);
    json.raw("null");
}

// Builds a one-member object holding the text, with chat_id written before it when a chat is
// given. Slack calls it without a chat and Telegram with the destination's chat.
QByteArray textJson(const char* key, const QString& text,
                    const std::optional<QString>& chatId = std::nullopt) {
    QByteArray out;
    JsonWriter json(out);
    json.beginObject();
    if (chatId)
        json.member("chat_id", *chatId);
    json.member(key, text);
    json.endObject();
    return out;
}

} // namespace

QByteArray webhookJson(const AlertMessage& m, bool korean) {
    const AlertEvent& e = m.event;
    QByteArray out;
    JsonWriter json(out);
    json.beginObject();
    // A summary stands for many held events, so its kind reads "summary" rather than the kind of
    // the last held event it carries.
    json.member("kind",
                m.kind == AlertMessage::Kind::Summary ? QString("summary") : alertKindWord(e.kind));
    json.member("state", alertStateWord(m));
    json.member("logger", e.logger);
    // Boards are counted from 0 inside and from 1 here, so board 0 is written as 1. A negative
    // board, such as lost records of the whole recording, has no board, letter or title.
    if (e.board >= 0) {
        json.memberInt("board", e.board + 1);
        json.member("letter", QString(QChar(boardLetter(e.board))));
        json.member("job_title", e.jobTitle);
    } else {
        nullMember(json, "board");
        nullMember(json, "letter");
        nullMember(json, "job_title");
    }
    if (e.kind == AlertEvent::Kind::Alarm) {
        json.memberInt("channel", e.channel);
        json.member("name", e.channelName);
        json.member("value", e.value);
        json.member("unit", e.unit);
        json.member("limit", e.limit);
    } else {
        // Only alarms have a channel, so every other kind gets all five alarm members as null.
        for (const char* name : {"channel", "name", "value", "unit", "limit"})
            nullMember(json, name);
    }
    if (e.time.isValid()) {
        json.member("time", alertLocalTime(e.time));
        // ts is milliseconds since the Unix epoch, next to the local time as text.
        json.memberInt("ts", e.time.toMSecsSinceEpoch());
    } else {
        nullMember(json, "time");
        nullMember(json, "ts");
    }
    // held_back appears only on summaries, unlike the members above, which are always present.
    if (m.kind == AlertMessage::Kind::Summary)
        json.memberInt("held_back", m.heldBack);
    json.member("subject", alertSubject(m, korean));
    json.member("text", alertBody(m, korean));
    json.endObject();
    return out;
}

HttpPost httpPost(const AlertDestination& d, const AlertMessage& m, bool korean,
                  const QByteArray& token) {
    HttpPost post;
    post.url = d.url;
    post.headers = d.headers;
    const QString subject = alertSubject(m, korean);
    switch (d.type) {
    case AlertDestination::Type::Email:
    case AlertDestination::Type::Webhook:
        // Email and webhook both get the webhook's JSON body here.
        post.headers << "Content-Type: application/json";
        post.body = webhookJson(m, korean);
        break;
    case AlertDestination::Type::Ntfy: {
        // ntfy takes the message as the body and its title as a header, which RFC 2047 may
        // encode.
        post.headers << "Content-Type: text/plain; charset=utf-8";
        // encodeHeaderText may fold a long value into lines joined by CRLF and a space. Joining
        // them with a plain space keeps Title on one header line.
        post.headers << "Title: " + encodeHeaderText(subject).replace("\r\n ", " ");
        // Starts and reminders of lasting conditions go out with high priority. A program start is
        // a Start too, but it is left at normal priority.
        const bool urgent =
            m.kind == AlertMessage::Kind::Start || m.kind == AlertMessage::Kind::Reminder;
        if (urgent && m.event.kind != AlertEvent::Kind::Program)
            post.headers << "Priority: high";
        post.body = alertBody(m, korean).toUtf8();
        break;
    }
    case AlertDestination::Type::Slack:
        post.headers << "Content-Type: application/json";
        // Prepending a newline and then the subject makes the text "subject\nbody".
        post.body = textJson("text", alertBody(m, korean).prepend('\n').prepend(subject));
        break;
    case AlertDestination::Type::Telegram: {
        // Trailing slashes are dropped so that a url with or without one both end in
        // "/bot<token>/sendMessage".
        QString base = d.url;
        while (base.endsWith('/'))
            base.chop(1);
        post.url = base + "/bot" + QString::fromUtf8(token) + "/sendMessage";
        post.headers << "Content-Type: application/json";
        post.body = textJson("text", alertBody(m, korean).prepend('\n').prepend(subject), d.chatId);
        break;
    }
    }
    return post;
}

} // namespace nimbar
