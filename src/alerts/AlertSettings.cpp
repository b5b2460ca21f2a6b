/*
 * Reads the alert file line by line into destinations, rules and general settings. Every line it
 * cannot use is collected as a problem, with its line number and text in English and Korean. A
 * section header opens a new destination or rule, and the key lines after it fill that one in.
 * After the last line, destinations that lack what their type needs are dropped. Then each rule
 * keeps only the destination names that survived, and a rule left with none is dropped. A rule may
 * therefore name a destination defined further down the file.
 */
#include "alerts/AlertSettings.h"

#include "settings/SwitchText.h"

#include <QDir>
#include <QUrl>

namespace nimbar {

namespace {

// The type name is matched without regard to case. An unknown name gives nothing, so the caller
// can report the line.
std::optional<AlertDestination::Type> parseType(const QString& text) {
    using Type = AlertDestination::Type;
    static const std::pair<const char*, Type> names[] = {{"email", Type::Email},
                                                         {"webhook", Type::Webhook},
                                                         {"ntfy", Type::Ntfy},
                                                         {"slack", Type::Slack},
                                                         {"telegram", Type::Telegram}};
    for (const auto& [name, type] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return type;
    return std::nullopt;
}

// Items are trimmed and empty ones dropped, so " a, ,b," gives "a" and "b".
QStringList parseList(const QString& text) {
    QStringList items;
    for (const QString& part : text.split(','))
        if (!part.trimmed().isEmpty())
            items << part.trimmed();
    return items;
}

// Each item is a letter A to D or DAQ1 to DAQ4, in any case, with A and DAQ1 both bit 0. For
// example "b, daq4" gives bits 1 and 3, 0xA. Any other item rejects the whole list, as does an
// empty one, so the caller falls back to all boards.
std::optional<unsigned> parseBoards(const QString& text) {
    unsigned mask = 0;
    for (const QString& item : parseList(text)) {
        const QString letter = item.toUpper();
        if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'D')
            mask |= 1u << (letter[0].unicode() - 'A');
        else if (letter.size() == 4 && letter.startsWith("DAQ") && letter[3] >= '1' &&
                 letter[3] <= '4')
            mask |= 1u << (letter[3].unicode() - '1');
        else
            return std::nullopt;
    }
    return mask == 0 ? std::nullopt : std::optional<unsigned>(mask);
}

bool validUrl(const QString& text, const QStringList& schemes) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && schemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}

// What a destination lacks to be usable, or empty.
// The keys a destination lacks, named as the file names them, so that the Korean text can name
// them too.
QString missingFor(const AlertDestination& d) {
    using Type = AlertDestination::Type;
    // Email is checked in the order server, from, to, and only the first thing lacking is
    // reported. Every other type needs an http or https url, and Telegram needs both token_file
    // and chat_id as well.
    if (d.type == Type::Email) {
        if (!validUrl(d.server, {"smtp", "smtps"}))
            return "server (smtp://host[:port] or smtps://host[:port])";
        if (d.from.isEmpty())
            return "from";
        if (d.to.isEmpty())
            return "to";
        return {};
    }
    if (!validUrl(d.url, {"http", "https"}))
        return "url (http://... or https://...)";
    if (d.type == Type::Telegram && (d.tokenFile.isEmpty() || d.chatId.isEmpty()))
        return "token_file and chat_id";
    return {};
}

// The state of the section being read. line is its header's line. skipped makes the key lines
// after a bad header be ignored without a problem each.
struct Section {
    enum class Kind { None, Destination, Rule, General } kind = Kind::None;
    int line = 0;
    bool skipped = false;
};

} // namespace

// A suffix s, m, h or d sets the unit, and no suffix means seconds. The number may not exceed 366
// days in that unit: "15m" gives 900 s, and m allows at most 527040. A negative, empty or
// unreadable number gives nothing.
std::optional<std::chrono::seconds> parseDuration(const QString& text) {
    QString number = text.trimmed().toLower();
    long long unit = 1;
    if (number.endsWith('s')) {
        number.chop(1);
    } else if (number.endsWith('m')) {
        unit = 60;
        number.chop(1);
    } else if (number.endsWith('h')) {
        unit = 3600;
        number.chop(1);
    } else if (number.endsWith('d')) {
        unit = 86400;
        number.chop(1);
    }
    bool ok = false;
    const long long value = number.trimmed().toLongLong(&ok);
    // A year is more than any reminder needs, and keeps the product far from overflow.
    if (!ok || value < 0 || value > 366LL * 86400 / unit)
        return std::nullopt;
    return std::chrono::seconds(value * unit);
}

// Each item is a number or a range "a-b" within first..last, with a no greater than b, and each
// number sets its own bit. With bounds 1..15, "1-3, 9" gives bits 1, 2, 3 and 9, which is 0x20E.
// "-3" splits into an empty start and fails, and so does an empty list.
std::optional<unsigned> parseNumberSet(const QString& text, int first, int last) {
    unsigned mask = 0;
    for (const QString& item : parseList(text)) {
        const QStringList ends = item.split('-');
        if (ends.size() > 2)
            return std::nullopt;
        bool ok1 = false, ok2 = false;
        const int from = ends[0].trimmed().toInt(&ok1);
        // A lone number reads as the range from itself to itself, and it counts as read.
        const int to = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : (ok2 = true, from);
        if (!ok1 || !ok2 || from < first || to > last || from > to)
            return std::nullopt;
        for (int n = from; n <= to; ++n)
            mask |= 1u << n;
    }
    return mask == 0 ? std::nullopt : std::optional<unsigned>(mask);
}

QString destinationTypeName(AlertDestination::Type type) {
    switch (type) {
    case AlertDestination::Type::Email:
        return "email";
    case AlertDestination::Type::Webhook:
        return "webhook";
    case AlertDestination::Type::Ntfy:
        return "ntfy";
    case AlertDestination::Type::Slack:
        return "slack";
    case AlertDestination::Type::Telegram:
        return "telegram";
    }
    return {};
}

// typed runs parallel to destinations. Each rule keeps its header's line number so that problems
// found after all lines can point at it.
AlertSettings parseAlertSettings(const QByteArray& text, const QString& home) {
    AlertSettings settings;
    const QDir homeDir(home);
    Section section;
    QList<AlertDestination> destinations;
    QList<bool> typed; // per destination: its type was given
    QList<std::pair<AlertRule, int>> rules;
    const auto problem = [&settings](int line, const QString& why, const QString& whyKorean) {
        settings.problems << AlertSettingsProblem{line, why, whyKorean};
    };
    // Splitting on LF alone leaves a CR at the end of CRLF lines; trimmed removes it. Line numbers
    // count from 1.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        QString line = QString::fromUtf8(lines[i]);
        // A # starts a comment anywhere but inside a header value such as "Bearer #1"; a
        // comment needs white space before it.
        if (line.trimmed().startsWith('#'))
            continue;
        if (const qsizetype hash = line.indexOf(QLatin1String(" #")); hash >= 0)
            line.truncate(hash);
        if (const qsizetype hash = line.indexOf(QLatin1String("\t#")); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The section is reset before the bracket is checked. A broken header therefore skips the
        // keys under it instead of adding them to the section before.
        if (line.startsWith('[')) {
            section = Section{};
            section.line = number;
            if (!line.endsWith(']')) {
                problem(number, "a section header needs a closing ]",
                        QString::fromUtf8("구역 머리에 닫는 ]가 없습니다"));
                section.skipped = true;
                continue;
            }
            // The white space inside the brackets is collapsed. The first word is the kind, in any
            // case, and the rest is the name: "[Rule  Night  shift]" gives rule "Night shift".
            const QStringList words = line.mid(1, line.size() - 2).simplified().split(' ');
            const QString kind = words.value(0).toLower();
            const QString name = words.mid(1).join(' ');
            if (kind == "general" && words.size() == 1) {
                section.kind = Section::Kind::General;
            } else if ((kind == "destination" || kind == "rule") && !name.isEmpty()) {
                // Names are unique within each kind, but a destination and a rule may share one. A
                // second section of the same name is reported and skipped as a whole, and the
                // first one is kept.
                const bool taken =
                    kind == "destination"
                        ? std::any_of(destinations.begin(), destinations.end(),
                                      [&](const AlertDestination& d) { return d.name == name; })
                        : std::any_of(rules.begin(), rules.end(),
                                      [&](const auto& r) { return r.first.name == name; });
                if (taken) {
                    problem(number, QString("a second %1 named %2").arg(kind, name),
                            QString::fromUtf8("같은 이름의 %1: %2").arg(kind, name));
                    section.skipped = true;
                } else if (kind == "destination") {
                    section.kind = Section::Kind::Destination;
                    // typed gets an entry together with each destination, so typed[i] always
                    // describes destinations[i].
                    typed << false;
                    destinations << AlertDestination{};
                    destinations.back().name = name;
                } else {
                    section.kind = Section::Kind::Rule;
                    rules << std::pair{AlertRule{}, number};
                    rules.back().first.name = name;
                }
            } else {
                problem(number, "unknown section; [destination NAME], [rule NAME] or [general]",
                        QString::fromUtf8("알 수 없는 구역; [destination 이름], [rule 이름] 또는 "
                                          "[general]"));
                section.skipped = true;
            }
            continue;
        }
        // Keys under a skipped section are ignored quietly, since the header already made a
        // problem.
        if (section.skipped)
            continue;
        // Only the first '=' splits the line, so a value may hold more of them. The key is
        // lowercased, while the value keeps its case. Without '=', left(-1) returns the whole
        // line, so the check below comes after both parts are taken.
        const qsizetype equals = line.indexOf('=');
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (equals < 0 || key.isEmpty()) {
            problem(number, "not a key = value line", QString::fromUtf8("키 = 값 형식이 아닙니다"));
            continue;
        }
        bool used = true;
        switch (section.kind) {
        // continue skips the general "cannot use" problem, so the line is reported once.
        case Section::Kind::None:
            problem(number, "a key outside a section", QString::fromUtf8("구역 밖의 키입니다"));
            continue;
        case Section::Kind::General:
            if (key == "logger_name" && !value.isEmpty()) {
                settings.loggerName = value;
            } else if (key == "flood_limit") {
                bool ok = false;
                const int limit = value.toInt(&ok);
                // flood_limit must be a whole number from 1 to 10000. Anything else is reported,
                // and the default stays.
                used = ok && limit >= 1 && limit <= 10000;
                if (used)
                    settings.floodLimit = limit;
            } else {
                used = false;
            }
            break;
        case Section::Kind::Destination: {
            // A destination section always appends a destination when it opens, so back() is this
            // section's.
            AlertDestination& d = destinations.back();
            if (key == "type") {
                const auto type = parseType(value);
                used = type.has_value();
                if (used) {
                    d.type = *type;
                    typed.back() = true;
                }
            } else if (key == "server") {
                d.server = value;
            } else if (key == "from") {
                d.from = value;
            } else if (key == "to") {
                d.to = parseList(value);
            } else if (key == "username") {
                d.username = value;
            } else if (key == "password_file" && !value.isEmpty()) {
                // File names are made absolute against the program's home. QDir keeps a name that
                // is already absolute as it is.
                d.passwordFile = homeDir.absoluteFilePath(value);
            } else if (key == "ca_file" && !value.isEmpty()) {
                d.caFile = homeDir.absoluteFilePath(value);
            } else if (key == "token_file" && !value.isEmpty()) {
                d.tokenFile = homeDir.absoluteFilePath(value);
            } else if (key == "starttls") {
                const auto on = parseSwitch(value);
                used = on.has_value();
                // An unreadable value is reported and turns starttls on.
                d.starttls = on.value_or(true);
            } else if (key == "url") {
                d.url = value;
            } else if (key == "chat_id") {
                d.chatId = value;
            } else if (key == "header") {
                // A header needs a name before its colon, so ":x" is rejected.
                const qsizetype colon = value.indexOf(':');
                // A line end inside a header would let the file add requests of its own.
                used = colon > 0 && !value.contains('\r') && !value.contains('\n');
                if (used)
                    d.headers << value.toUtf8();
            } else {
                used = false;
            }
            break;
        }
        case Section::Kind::Rule: {
            AlertRule& r = rules.back().first;
            if (key == "events") {
                // Unknown words or an empty list are reported, and the rule then picks all four
                // kinds of event.
                const QStringList kinds = parseList(value.toLower());
                r.alarms = kinds.contains("alarm");
                r.boards = kinds.contains("board");
                r.records = kinds.contains("records");
                r.program = kinds.contains("program");
                for (const QString& kind : kinds)
                    used =
                        used && QStringList{"alarm", "board", "records", "program"}.contains(kind);
                used = used && !kinds.isEmpty();
                if (!used)
                    r.alarms = r.boards = r.records = r.program = true;
            } else if (key == "boards") {
                const auto mask = parseBoards(value);
                used = mask.has_value();
                // When the list cannot be read, the rule keeps all four boards.
                r.boardMask = mask.value_or(0xF);
            } else if (key == "channels") {
                // Channels run from 1 to 15, so bit 0 is never set. The fallback 0xFFFE stands for
                // every one of them.
                const auto mask = parseNumberSet(value, 1, 15);
                used = mask.has_value();
                r.channelMask = mask.value_or(0xFFFE);
            } else if (key == "delay" || key == "repeat") {
                // An unreadable value is reported and sets 0. For repeat, "off" is accepted as 0,
                // meaning no reminders. For delay, 0 means the start is told at once.
                const auto duration = parseDuration(value);
                used = duration.has_value() || (key == "repeat" && value.toLower() == "off");
                (key == "delay" ? r.delay : r.repeat) = duration.value_or(std::chrono::seconds(0));
            } else if (key == "back_to_normal") {
                const auto on = parseSwitch(value);
                used = on.has_value();
                r.backToNormal = on.value_or(true);
            } else if (key == "to") {
                // An empty list of destinations is reported.
                r.to = parseList(value);
                used = !r.to.isEmpty();
            } else {
                used = false;
            }
            break;
        }
        }
        // The problem quotes the line without its comment and outer white space.
        if (!used)
            problem(number, QString("cannot use %1").arg(line),
                    QString::fromUtf8("사용할 수 없음: %1").arg(line));
    }
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        const AlertDestination& d = destinations[i];
        const QString missing = typed[i] ? missingFor(d) : QString("type");
        if (missing.isEmpty())
            settings.destinations << d;
        else
            settings.problems << AlertSettingsProblem{
                0, QString("destination %1 is skipped: it needs %2").arg(d.name, missing),
                QString::fromUtf8("대상 %1을(를) 건너뜀: %2 필요").arg(d.name, missing)};
    }
    // Names are checked against the usable destinations, so naming one that was skipped is
    // reported at the rule's header line. Each unknown name is reported and left out.
    for (auto& [rule, line] : rules) {
        QStringList known;
        for (const QString& name : rule.to) {
            if (std::any_of(settings.destinations.begin(), settings.destinations.end(),
                            [&](const AlertDestination& d) { return d.name == name; }))
                known << name;
            else
                problem(line,
                        QString("rule %1 names no usable destination %2").arg(rule.name, name),
                        QString::fromUtf8("규칙 %1: 사용할 수 있는 대상 %2이(가) 없습니다")
                            .arg(rule.name, name));
        }
        rule.to = known;
        if (!rule.to.isEmpty())
            settings.rules << rule;
        else
            problem(line, QString("rule %1 is skipped: it sends nowhere").arg(rule.name),
                    QString::fromUtf8("규칙 %1을(를) 건너뜀: 보낼 곳이 없습니다").arg(rule.name));
    }
    return settings;
}

} // namespace nimbar
