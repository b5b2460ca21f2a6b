#pragma once

#include "alerts/AlertSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

namespace nimbar {

// One test message to every destination of the settings, one attempt each on the caller's
// thread, so that a user checks the file before leaving the lab. Each destination's result is
// one line of report; true when every destination accepted its message.
struct NotifyTestResult {
    bool allAccepted = false;
    QStringList lines;
};
// abort, when set, ends the attempt under way at once.
NotifyTestResult runNotifyTest(const AlertSettings& settings, const QString& loggerName,
                               bool korean, const std::atomic<bool>* abort = nullptr);
// The same for the alert file at path; relative names in it lie in home.
NotifyTestResult runNotifyTestOfFile(const QString& path, const QString& home,
                                     const QString& loggerName, bool korean,
                                     const std::atomic<bool>* abort = nullptr);

// The test on a thread of its own, for a program whose thread must not wait (the window's runs
// the engine): finished() comes on the thread that started it. Destroying it cuts the test
// short.
class NotifyTestRun : public QObject {
    Q_OBJECT
public:
    NotifyTestRun(QString path, QString home, QString loggerName, bool korean,
                  QObject* parent = nullptr);
    ~NotifyTestRun() override;

signals:
    void finished(const nimbar::NotifyTestResult& result);

private:
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

} // namespace nimbar
