#include "alerts/NotifyTest.h"

#include "alerts/DestinationSender.h"

namespace nimbar {

NotifyTestResult runNotifyTest(const AlertSettings& settings, const QString& loggerName,
                               bool korean) {
    NotifyTestResult result;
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
    message.event.logger = settings.loggerName.isEmpty() ? loggerName : settings.loggerName;
    message.event.time = QDateTime::currentDateTime();
    CurlTransfer transfer;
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

} // namespace nimbar
