/*
 * Sends a Test alert to each configured destination in turn, one attempt each on a single
 * CurlTransfer, and reports one line for each settings problem and each destination.
 * runNotifyTestOfFile reads and parses the alert file first. NotifyTestRun does the same on its
 * own thread and hands the result back through a queued call.
 */
#include "alerts/NotifyTest.h"

#include "alerts/DestinationSender.h"

#include <QFile>

namespace nimbar {

namespace {

// At most 256 KiB of the alert file is read and parsed.
constexpr qint64 kFileLimit = 256 * 1024;

} // namespace

NotifyTestResult runNotifyTest(const AlertSettings& settings, const QString& loggerName,
                               bool korean, const std::atomic<bool>* abort) {
    NotifyTestResult result;
    // With no destinations the result is not all-accepted, even though nothing failed.
    result.allAccepted = !settings.destinations.isEmpty();
    for (const AlertSettingsProblem& problem : settings.problems)
        result.lines << (problem.line > 0
                             ? QString("line %1 skipped: %2").arg(problem.line).arg(problem.text)
                             : problem.text);
    if (settings.destinations.isEmpty())
        result.lines << "no destination to test";
    AlertMessage message;
    message.kind = AlertMessage::Kind::Test;
    message.event.kind = AlertEvent::Kind::Test;
    // A logger name in the settings wins over the caller's.
    message.event.logger = settings.loggerName.isEmpty() ? loggerName : settings.loggerName;
    message.event.time = QDateTime::currentDateTime();
    CurlTransfer transfer(abort);
    for (const AlertDestination& destination : settings.destinations) {
        message.destination = destination.name;
        const TransferResult sent =
            DestinationSender::deliverOnce(destination, message, korean, transfer, {});
        result.allAccepted = result.allAccepted && sent.accepted;
        const QString where =
            QString("%1 (%2)").arg(destination.name, destinationTypeName(destination.type));
        result.lines << (sent.accepted ? QString("%1: accepted").arg(where)
                                       : QString("%1: failed: %2").arg(where, sent.error));
    }
    return result;
}

NotifyTestResult runNotifyTestOfFile(const QString& path, const QString& home,
                                     const QString& loggerName, bool korean,
                                     const std::atomic<bool>* abort) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, {QString("cannot read %1").arg(path)}};
    return runNotifyTest(parseAlertSettings(file.read(kFileLimit), home), loggerName, korean,
                         abort);
}

NotifyTestRun::NotifyTestRun(QString path, QString home, QString loggerName, bool korean,
                             QObject* parent)
    : QObject(parent) {
    m_thread = std::thread([this, path, home, loggerName, korean] {
        const NotifyTestResult result =
            runNotifyTestOfFile(path, home, loggerName, korean, &m_abort);
        // The call is queued onto the thread this object belongs to, so finished is emitted there
        // and not on the worker.
        QMetaObject::invokeMethod(
            this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    });
}

NotifyTestRun::~NotifyTestRun() {
    // Raising the flag ends the transfer under way, so join does not wait out its time limits.
    m_abort = true;
    m_thread.join();
}

} // namespace nimbar
