#pragma once

#include "alerts/AlertSettings.h"

#include <QString>
#include <QStringList>

namespace nimbar {

// One test message to every destination of the settings, one attempt each on the caller's
// thread, so that a user checks the file before leaving the lab. Each destination's result is
// one line of report; true when every destination accepted its message.
struct NotifyTestResult {
    bool allAccepted = false;
    QStringList lines;
};
NotifyTestResult runNotifyTest(const AlertSettings& settings, const QString& loggerName,
                               bool korean);

} // namespace nimbar
