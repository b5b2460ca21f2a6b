#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

namespace nimbar {

// One place a message goes to, as the alert file describes it. File names are already made
// absolute against the program's home; secrets are read when the destination is used.
struct AlertDestination {
    enum class Type { Email, Webhook, Ntfy, Slack, Telegram };
    QString name;
    Type type = Type::Webhook;
    // email
    QString server; // smtp://host[:port] or smtps://host[:port]
    QString from;
    QStringList to;
    QString username;
    QString passwordFile;
    QString caFile; // empty: the system's certificate authorities
    bool starttls = true;
    // webhook, ntfy, slack, telegram
    QString url;
    QList<QByteArray> headers; // "Name: value"
    QString tokenFile;         // telegram's bot token
    QString chatId;            // telegram
};

// Which events a rule picks, where their messages go and how often.
struct AlertRule {
    QString name;
    bool alarms = true, boards = true, records = true, program = true;
    unsigned boardMask = 0xF;      // bit b: DAQ(b+1)
    unsigned channelMask = 0xFFFE; // bit ch: channel ch (1..15)
    std::chrono::seconds delay{0};
    std::chrono::seconds repeat{0}; // 0: no reminders
    bool backToNormal = true;
    QStringList to;
};

// A line of the file that was skipped, with its number (1-based) and why.
struct AlertSettingsProblem {
    int line = 0; // 0: not one line's (a destination skipped as a whole)
    QString text;
    QString korean; // the same in Korean
};

struct AlertSettings {
    QList<AlertDestination> destinations;
    QList<AlertRule> rules;
    int floodLimit = 20; // messages an hour per destination
    QString loggerName;  // empty: the host name
    QList<AlertSettingsProblem> problems;
};

// The alert file: [destination NAME] and [rule NAME] sections of key = value lines, # comments.
// A line that cannot be used is named in problems and skipped; a destination without what it
// needs, or a rule naming no destination that exists, is skipped as a whole.
AlertSettings parseAlertSettings(const QByteArray& text, const QString& home);

// "90", "90s", "15m", "2h", "1d"; nothing for anything else.
std::optional<std::chrono::seconds> parseDuration(const QString& text);
// "1-6, 9" into bits; first..last bounds the numbers. Nothing when a part cannot be read.
std::optional<unsigned> parseNumberSet(const QString& text, int first, int last);

QString destinationTypeName(AlertDestination::Type type);

} // namespace nimbar
