#include "app/Listeners.h"

#include "alerts/AlertNotifier.h"
#include "engine/NotesWatcher.h"
#include "modbus/ModbusService.h"
#include "mqtt/MqttPublisher.h"
#include "web/WebAccess.h"
#include "web/WebService.h"

#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QPointer>

#include <cstdio>

namespace nimbar {

namespace {

constexpr qint64 kMqttFileLimit = 64 * 1024;
constexpr qint64 kAlertFileLimit = 256 * 1024;

QString hostName() {
    const QString host = QHostInfo::localHostName();
    return host.isEmpty() ? QString("localhost") : host;
}

// The broker publisher, when the options or the program's MQTT file name a broker; a file or
// option that cannot be used is told, and the program goes on recording without it.
MqttPublisher* startMqtt(LiveFeed& feed, const ProgramOptions& options, const ProgramPaths& paths,
                         QObject& owner) {
    MqttSetupInput input;
    if (QFile file(paths.mqttSettings()); file.open(QIODevice::ReadOnly))
        input.fileText = file.read(kMqttFileLimit);
    input.urlOption = options.mqttUrl;
    input.topicOption = options.mqttTopic;
    input.home = paths.home();
    const QString host = hostName();
    const bool logger = paths.kind() == BuildKind::Logger;
    input.defaultTopic = (logger ? "nimbar/" : "tessel/") + host;
    // The process id keeps two programs on one machine from taking each other's session.
    input.defaultClientId = QString("%1-%2-%3")
                                .arg(programName(paths.kind()), host)
                                .arg(QCoreApplication::applicationPid());
    const MqttSetup setup = mqttSetup(input);
    if (setup.settings || !setup.notices.isEmpty())
        return new MqttPublisher(feed, setup, &owner);
    return nullptr;
}

// The alerts, when the program's alert file exists; its lines that cannot be used are told, and
// the program goes on recording with what can be.
void startAlerts(LiveFeed& feed, const ProgramPaths& paths, QObject& owner) {
    QFile file(paths.alertSettings());
    if (!file.open(QIODevice::ReadOnly))
        return;
    AlertNotifier::Options options;
    options.loggerName = hostName();
    options.markerFile = paths.alertRunMarker();
    options.exceptionLog = paths.exceptionLog();
    options.settingsName = QFileInfo(paths.alertSettings()).fileName();
    new AlertNotifier(feed, parseAlertSettings(file.read(kAlertFileLimit), paths.home()), options,
                      &owner);
}

// Said to the user and on standard error, where a service manager keeps it. Without a window
// the user's notices go to standard error already.
void announce(LiveFeed& feed, const QString& text) {
    if (QCoreApplication::instance()->inherits("QApplication"))
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(text));
    feed.tellUser(text);
}

bool startWeb(LiveFeed& feed, const ProgramOptions& options, const ProgramPaths& paths,
              QObject& owner, QString& error, const RecordingWriter* writer, MqttPublisher* mqtt) {
    std::optional<QByteArray> token;
    if (options.webTokenFile && !(token = readWebToken(*options.webTokenFile, error)))
        return false;
    const bool network = options.web->beyondLoopback();
    // The allow-list limits the page only where strangers can reach it.
    const AllowList allowList = network ? AllowList::load(paths.allowList()) : AllowList();
    auto* web = new WebService(feed, &owner);
    web->setQueueSources(
        [writer]() -> std::optional<qint64> {
            if (!writer)
                return std::nullopt;
            return writer->queuedRecords();
        },
        [mqtt = QPointer<MqttPublisher>(mqtt)]() -> std::optional<qint64> {
            if (!mqtt)
                return std::nullopt;
            return mqtt->outboxEvents();
        });
    if (!web->start(*options.web, token, allowList, error))
        return false;
    announce(feed, QString("web page at %1").arg(web->address()));
    const QString allowFile = QFileInfo(paths.allowList()).fileName();
    if (!allowList.errorLines().isEmpty())
        announce(feed, allowListErrorText(allowFile, allowList.errorLines(), false));
    if (network && !token)
        announce(feed, QString("warning: the web page serves the network without "
                               "--web-token-file: %1")
                           .arg(allowList.restricts()
                                    ? "every address that " + allowFile + " allows sees the boards"
                                    : "anyone who reaches the port sees the boards"));
    return true;
}

// The Modbus server takes the board service's allow-list wherever it listens: a PLC network is
// reached by anyone on it.
bool startModbus(LiveFeed& feed, const ProgramOptions& options, const ProgramPaths& paths,
                 QObject& owner, QString& error) {
    const AllowList allowList = AllowList::load(paths.allowList());
    auto* modbus = new ModbusService(
        feed, options.modbusLowWordFirst ? WordOrder::LowFirst : WordOrder::HighFirst, &owner);
    if (!modbus->start(*options.modbus, allowList, error))
        return false;
    announce(feed, QString("Modbus server at %1").arg(modbus->address()));
    if (!allowList.errorLines().isEmpty())
        announce(feed, allowListErrorText(QFileInfo(paths.allowList()).fileName(),
                                          allowList.errorLines(), false));
    return true;
}

} // namespace

NotifyTestResult notifyTest(const ProgramPaths& paths) {
    // The messages are in the language of the program's settings; a first run speaks English.
    bool korean = false;
    if (paths.kind() == BuildKind::Logger) {
        BoardConfigs boards{};
        if (!loadBoardSettings(paths.settingsFile(), boards,
                               paths.defaultDataDirText().constData()))
            korean = boards[0].english == 0;
    } else {
        korean = QFile::exists(paths.settingsFile()) &&
                 loadClientSettings(paths.settingsFile(), paths.defaultDataDirText().constData())
                         .english == 0;
    }
    return runNotifyTestOfFile(paths.alertSettings(), paths.home(), hostName(), korean);
}

bool startListeners(LiveFeed& feed, const ProgramOptions& options, const ProgramPaths& paths,
                    QObject& owner, QString& error, const RecordingWriter* writer) {
    error.clear();
    // Notes written by any program are published from the logger's notes file.
    if (paths.kind() == BuildKind::Logger)
        new NotesWatcher(feed, &owner);
    MqttPublisher* mqtt = startMqtt(feed, options, paths, owner);
    startAlerts(feed, paths, owner);
    if (options.web && !startWeb(feed, options, paths, owner, error, writer, mqtt))
        return false;
    if (options.modbus && !startModbus(feed, options, paths, owner, error))
        return false;
    return true;
}

} // namespace nimbar
