#pragma once

#include "alerts/AlertNotice.h"
#include "alerts/AlertRules.h"
#include "alerts/AlertSettings.h"
#include "alerts/DestinationSender.h"
#include "engine/LiveFeed.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace nimbar {

// Tells people what happens to the running system: a listener of the live feed that turns
// alarms, quiet boards, lost records and the program's start into events, lets the rules pick
// the messages, and hands them to one sender per destination, each on its own thread. The
// feed's thread only copies a message into an outbox.
class AlertNotifier : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString loggerName;   // the host name when the file names none
        QString markerFile;   // exists while the program runs: found at start, the last run
                              // did not stop cleanly
        QString exceptionLog; // given-up messages are written there too
        QString settingsName; // the alert file's name, for notices
        DestinationSender::Timing timing;
        std::function<AlertRules::TimePoint()> clock; // default: steady_clock
    };

    AlertNotifier(LiveFeed& feed, AlertSettings settings, Options options,
                  QObject* parent = nullptr);
    ~AlertNotifier() override;

    // Messages the servers accepted so far, all destinations.
    std::uint64_t acceptedCount() const;
    // Runs the rules' clock now (tests).
    void tick();

signals:
    void noticeShown(const QString& text);

private:
    void post(const std::vector<AlertMessage>& messages);
    void handle(const AlertEvent& event);
    AlertEvent boardEvent(AlertEvent::Kind kind, int board) const;
    void alarmChanged(const AlarmChange& change);
    void quietChanged(int board, bool quiet, const QString& why);
    void statusShown(const QString& text);
    void recordQueued(const LiveLine& line);
    void noticeArrived(const AlertNotice& notice);
    void becomeReady();

    QPointer<LiveFeed> m_feed;
    AlertSettings m_settings;
    Options m_options;
    AlertRules m_rules;
    QTimer m_timer;
    bool m_ready = false;
    bool m_uncleanLastRun = false;
    QList<AlertNotice> m_waiting;
    // Records lost: the episode per board (index 4: not one board's), since its last loss.
    std::array<std::optional<AlertRules::TimePoint>, kBoardCount + 1> m_lossSince;
    std::map<QString, std::unique_ptr<DestinationSender>> m_senders; // last: stopped first
};

} // namespace nimbar
