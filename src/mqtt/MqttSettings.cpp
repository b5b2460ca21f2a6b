/*
 * Turns the MQTT setup file and the command-line options into broker settings plus a list of
 * notices. mqttSetup reads key=value lines, skips blanks and # comments, and gives a notice with
 * its 1-based line number for each malformed, unknown or unparsable entry. It keeps the last good
 * value of each key, and the url and topic options then override the file. With no url the result
 * carries no settings; otherwise the url, topic prefix, password file and CA file are checked in
 * turn, and the first that fails ends the setup with a notice and no settings.
 */
#include "mqtt/MqttSettings.h"

#include "settings/SwitchText.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <map>

namespace nimbar {

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

// Accepts two spellings of each version and maps them to the protocol level: "3.1.1" or "4" gives
// 4, "5" or "5.0" gives 5, and anything else gives nullopt.
std::optional<int> parseProtocol(const QString& text) {
    if (text == "3.1.1" || text == "4")
        return 4;
    if (text == "5" || text == "5.0")
        return 5;
    return std::nullopt;
}

} // namespace

QString BrokerAddress::url() const {
    const QString shownHost = host.contains(':') ? '[' + host + ']' : host;
    return QString("%1://%2:%3").arg(tls ? "mqtts" : "mqtt", shownHost).arg(port);
}

std::optional<BrokerAddress> parseBrokerUrl(const QString& text) {
    // StrictMode makes QUrl reject malformed input instead of correcting it; surrounding
    // whitespace is trimmed first.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a bare broker address passes: a host is required, and credentials in the URL, any path
    // other than "/", a query, a fragment or an explicit port 0 are rejected. url.port() is -1
    // when no port is given, so that case passes.
    if (!url.isValid() || (scheme != "mqtt" && scheme != "mqtts") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != "/") ||
        url.hasQuery() || url.hasFragment() || url.port() == 0)
        return std::nullopt;
    BrokerAddress address;
    address.tls = scheme == "mqtts";
    address.host = url.host();
    address.port = url.port(address.tls ? kTlsPort : kPlainPort);
    return address;
}

// Rejects an empty prefix, MQTT wildcards, a NUL, or any empty level: "a//b", "/a" and "a/" all
// fail because split yields an empty string for them.
bool validTopicPrefix(const QString& prefix) {
    if (prefix.isEmpty() || prefix.contains('+') || prefix.contains('#') ||
        prefix.contains(QChar(0)))
        return false;
    const QStringList levels = prefix.split('/');
    for (const QString& level : levels)
        if (level.isEmpty())
            return false;
    return prefix.toUtf8().size() < 32768;
}

MqttSetup mqttSetup(const MqttSetupInput& input) {
    MqttSetup setup;
    std::map<QString, QString> keys;
    // Lines are split on \n only; trimmed() below also removes a trailing \r.
    const QList<QByteArray> lines = input.fileText.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Without '=', indexOf gives -1 and left(-1) returns the whole line, so key is not empty;
        // the equals < 0 test catches that case. Keys are matched case-insensitively.
        const QString key = line.left(equals).trimmed().toLower();
        if (equals < 0 || key.isEmpty()) {
            setup.notices << MqttNotice{MqttNotice::Kind::BadSetting, line, i + 1};
            continue;
        }
        static const QStringList known{"url",     "topic",     "username",      "password_file",
                                       "ca_file", "client_id", "homeassistant", "protocol"};
        if (!known.contains(key)) {
            setup.notices << MqttNotice{MqttNotice::Kind::UnknownKey, key, i + 1};
            continue;
        }
        const QString value = line.mid(equals + 1).trimmed();
        // Only homeassistant and protocol have their values checked here; a bad value gives
        // BadSetting and leaves any earlier good value of the key in place.
        if ((key == "homeassistant" && !parseSwitch(value)) ||
            (key == "protocol" && !parseProtocol(value))) {
            setup.notices << MqttNotice{MqttNotice::Kind::BadSetting, line, i + 1};
            continue;
        }
        // A later line with the same key replaces an earlier one.
        keys[key] = value;
    }
    // Options given on the command line win over the file.
    if (input.urlOption)
        keys["url"] = *input.urlOption;
    if (input.topicOption)
        keys["topic"] = *input.topicOption;
    const auto value = [&keys](const char* key) {
        const auto found = keys.find(key);
        return found == keys.end() ? QString() : found->second;
    };

    // No url means MQTT stays off: setup.settings is never set, and a topic without a url gets a
    // TopicWithoutUrl notice.
    if (value("url").isEmpty()) {
        if (!value("topic").isEmpty())
            setup.notices << MqttNotice{MqttNotice::Kind::TopicWithoutUrl, {}, 0};
        return setup;
    }
    const auto broker = parseBrokerUrl(value("url"));
    if (!broker) {
        setup.notices << MqttNotice{MqttNotice::Kind::BadUrl, value("url"), 0};
        return setup;
    }
    MqttSettings settings;
    settings.broker = *broker;
    settings.topicPrefix = value("topic").isEmpty() ? input.defaultTopic : value("topic");
    // Trailing slashes are dropped, but a lone "/" is kept so that validTopicPrefix rejects it:
    // "a/b//" becomes "a/b".
    while (settings.topicPrefix.endsWith('/') && settings.topicPrefix.size() > 1)
        settings.topicPrefix.chop(1);
    if (!validTopicPrefix(settings.topicPrefix)) {
        setup.notices << MqttNotice{MqttNotice::Kind::BadTopic, settings.topicPrefix, 0};
        return setup;
    }
    settings.username = value("username");
    const QDir home(input.home);
    // The password and CA file names are resolved against input.home unless they are absolute.
    if (const QString name = value("password_file"); !name.isEmpty()) {
        QFile file(home.absoluteFilePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            setup.notices << MqttNotice{MqttNotice::Kind::UnreadableFile, file.fileName(), 0};
            return setup;
        }
        // The first line is the password; its line end is not part of it.
        QByteArray password = file.readLine(4096);
        while (password.endsWith('\n') || password.endsWith('\r'))
            password.chop(1);
        settings.password = password;
        // As ssh does for its keys: a secret others can read is no longer one.
        if (file.permissions() & (QFile::ReadGroup | QFile::ReadOther))
            setup.notices << MqttNotice{MqttNotice::Kind::ReadableByOthers, file.fileName(), 0};
    }
    if (const QString name = value("ca_file"); !name.isEmpty()) {
        settings.caFile = home.absoluteFilePath(name);
        // The CA file is opened only to check that it can be read; the settings keep its absolute
        // path, and the file closes as it leaves scope.
        if (QFile file(settings.caFile); !file.open(QIODevice::ReadOnly)) {
            setup.notices << MqttNotice{MqttNotice::Kind::UnreadableFile, settings.caFile, 0};
            return setup;
        }
    }
    // A password over an unencrypted connection is allowed, but it gets a notice.
    if (settings.password && !settings.broker.tls)
        setup.notices << MqttNotice{MqttNotice::Kind::PlainPassword, {}, 0};
    settings.clientId = value("client_id").isEmpty() ? input.defaultClientId : value("client_id");
    // When parsing yields nothing, as parseProtocol does for an absent key, the defaults are Home
    // Assistant off and protocol level 4.
    settings.homeAssistant = parseSwitch(value("homeassistant")).value_or(false);
    settings.protocolVersion = parseProtocol(value("protocol")).value_or(4);
    setup.settings = settings;
    return setup;
}

} // namespace nimbar
