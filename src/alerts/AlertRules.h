#pragma once

#include "alerts/AlertEvent.h"
#include "alerts/AlertSettings.h"

#include <chrono>
#include <deque>
#include <map>
#include <vector>

namespace nimbar {

// A message the rules decided to send to one destination.
struct AlertMessage {
    enum class Kind { Start, Reminder, End, Summary, Test };
    Kind kind = Kind::Start;
    QString destination;
    AlertEvent event; // the condition's latest event (Summary: the last one held back)
    int heldBack = 0; // Summary: the messages the flood limit kept back
    std::chrono::seconds lasted{0}; // Reminder, End: how long the condition has lasted
};

// Turns events into messages by the rules of the alert file: a condition is told only once it
// has lasted the rule's delay, reminded every repeat while it lasts, and its end is told when
// its start was. Each destination takes at most floodLimit messages in any hour; what goes
// beyond is counted and told in one summary once the hour has room again. Pure: time comes from
// the caller, so tests need no sleep.
class AlertRules {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    AlertRules(QList<AlertRule> rules, int floodLimit);

    std::vector<AlertMessage> event(const AlertEvent& event, TimePoint now);
    // Delays that ran out, reminders due, summaries that now have room; call about once a second.
    std::vector<AlertMessage> tick(TimePoint now);

    // Messages held back by the flood limit, not yet told in a summary (all destinations).
    int heldBack() const;

private:
    struct Condition {
        AlertEvent event;
        TimePoint since;
        TimePoint lastSent;
        bool sent = false;
    };
    struct Flood {
        std::deque<TimePoint> sent; // within the last hour
        int held = 0;
        AlertEvent lastHeld;
    };
    static bool picks(const AlertRule& rule, const AlertEvent& event);
    void send(const AlertRule& rule, AlertMessage::Kind kind, const Condition& condition,
              TimePoint now, std::vector<AlertMessage>& out);
    bool admit(const QString& destination, const AlertEvent& event, TimePoint now);

    QList<AlertRule> m_rules;
    int m_floodLimit;
    std::vector<std::map<QString, Condition>> m_conditions; // per rule, by the event's key
    std::map<QString, Flood> m_floods;
};

} // namespace nimbar
