/*
 * Builds the raw text of an alert e-mail for SMTP. mailMessage writes the headers, taking the Date
 * from mailDate and the Subject from encodeHeaderText, then the UTF-8 body in base64.
 * makeMessageId makes the ID that is passed in through MailParts.
 */
#include "alerts/MailFormat.h"

#include <QCoreApplication>

namespace nimbar {

namespace {

constexpr int kMaxEncodedWord = 75;
constexpr int kBase64LineLength = 76;

// Any control character, any non-ASCII character or an "=?" sends the text through encoding.
bool plainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    // An encoded word's own opening must not be taken for one.
    return !text.contains(QLatin1String("=?"));
}

} // namespace

QByteArray encodeHeaderText(const QString& text) {
    if (plainAscii(text))
        return text.toUtf8();
    static const QByteArray open = "=?UTF-8?B?";
    static const QByteArray close = "?=";
    // Base64 of n bytes takes 4 * ceil(n / 3) characters; 45 bytes make 60, within the 75.
    const int room = (kMaxEncodedWord - open.size() - close.size()) / 4 * 3;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken whole, so a four-byte UTF-8 character never straddles two
        // words.
        qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        // A new word starts when the next character would pass the room; 15 three-byte Hangul
        // characters fill 45 bytes, so the 16th begins the second word.
        if (chunk.size() + bytes.size() > room) {
            words << open + chunk.toBase64() + close;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << open + chunk.toBase64() + close;
    // CRLF plus a space folds each further word onto a continuation line; readers drop whitespace
    // between adjacent encoded words.
    return words.join("\r\n ");
}

QByteArray mailDate(const QDateTime& time) {
    static const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = time.date();
    // Offset in minutes: +32400 s gives 540, written +0900; -19800 s gives -330, written -0530.
    const int offset = time.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return QString("%1, %2 %3 %4 %5 %6%7%8")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QChar('0'))
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year())
        .arg(time.time().toString("HH:mm:ss"))
        .arg(offset < 0 ? '-' : '+')
        .arg(magnitude / 60, 2, 10, QChar('0'))
        .arg(magnitude % 60, 2, 10, QChar('0'))
        .toLatin1();
}

QByteArray makeMessageId(const QString& from, qint64 msecs, quint64 sequence) {
    QString domain = from.section('@', -1).remove('>').trimmed();
    // section keeps what follows the last @ and drops a closing bracket, so "Name <a@b>" gives b;
    // without any @, section would return the whole string, hence the check.
    if (!from.contains('@') || domain.isEmpty())
        domain = "localhost";
    return QString("%1.%2.%3@%4")
        .arg(msecs)
        .arg(QCoreApplication::applicationPid())
        .arg(sequence)
        .arg(domain)
        .toUtf8();
}

QByteArray mailMessage(const MailParts& parts) {
    QByteArray out;
    out += "Date: " + mailDate(parts.date) + "\r\n";
    out += "From: " + parts.from.toUtf8() + "\r\n";
    out += "To: " + parts.to.join(", ").toUtf8() + "\r\n";
    out += "Subject: " + encodeHeaderText(parts.subject) + "\r\n";
    out += "Message-ID: <" + parts.messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    // An empty body leaves nothing after the blank line.
    const QByteArray encoded = parts.body.toUtf8().toBase64();
    for (qsizetype i = 0; i < encoded.size(); i += kBase64LineLength)
        out += encoded.mid(i, kBase64LineLength) + "\r\n";
    return out;
}

} // namespace nimbar
