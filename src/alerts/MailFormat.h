#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nimbar {

// A header value as RFC 2047 wants it: plain ASCII as it is, anything else as UTF-8 "B"
// encoded-words of at most 75 characters each (never splitting a character), folded onto
// continuation lines.
QByteArray encodeHeaderText(const QString& text);

// "Sun, 13 Dec 2026 14:05:09 +0900", as RFC 5322 writes a Date.
QByteArray mailDate(const QDateTime& time);

struct MailParts {
    QString from;
    QStringList to;
    QString subject;
    QString body; // plain text; \n line ends
    QDateTime date;
    QByteArray messageId; // without the angle brackets: unique@domain
};
// The whole message, CRLF line ends, the body UTF-8 in base64 (so that no server's 8-bit or
// line length limit can change it).
QByteArray mailMessage(const MailParts& parts);

// A Message-ID unique to this machine and moment: sequence, time and process, at the sender's
// domain (the part of from after the @).
QByteArray makeMessageId(const QString& from, qint64 msecs, quint64 sequence);

} // namespace nimbar
