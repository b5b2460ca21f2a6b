/*
 * Decides which alert messages go out and when. event takes each change of a condition and checks
 * it against every rule. For each rule it keeps a map of open conditions by the event's key. tick
 * works on the same maps: it sends starts whose delay has run out and reminders that are due.
 * Every message to a destination passes admit, which keeps that destination's send times for the
 * last hour. Messages beyond the limit are only counted, and tick later sends one summary for
 * them. The caller supplies the time, on a steady clock.
 */
#include "alerts/AlertRules.h"

namespace nimbar {

namespace {

// The rolling window that the flood limit counts over.
constexpr auto kFloodWindow = std::chrono::hours(1);

} // namespace

// One condition map per rule, in the same order, so m_conditions[r] belongs to m_rules[r].
AlertRules::AlertRules(QList<AlertRule> rules, int floodLimit)
    : m_rules(std::move(rules)), m_floodLimit(floodLimit),
      m_conditions(static_cast<std::size_t>(m_rules.size())) {}

// Bit b of boardMask stands for board b, and bit ch of channelMask for channel ch. An alarm must
// pass both masks and a board event only the board mask. Records with a negative board, meaning no
// single board, pass any mask. Program events ignore the masks. Test events match no rule.
bool AlertRules::picks(const AlertRule& rule, const AlertEvent& event) {
    switch (event.kind) {
    case AlertEvent::Kind::Alarm:
        return rule.alarms && (rule.boardMask >> event.board & 1) &&
               (rule.channelMask >> event.channel & 1);
    case AlertEvent::Kind::Board:
        return rule.boards && (rule.boardMask >> event.board & 1);
    case AlertEvent::Kind::Records:
        return rule.records && (event.board < 0 || (rule.boardMask >> event.board & 1));
    case AlertEvent::Kind::Program:
        return rule.program;
    case AlertEvent::Kind::Test:
        return false;
    }
    return false;
}

// Send times older than an hour are dropped first. With a limit of 20 and 20 sends in the last
// hour, the 21st is held and held becomes 1. While held is above 0, every later message is held
// too, even after the hour has room, until tick sends the summary. Held events are counted and the
// last one is kept; they are never queued.
bool AlertRules::admit(const QString& destination, const AlertEvent& event, TimePoint now) {
    Flood& flood = m_floods[destination];
    while (!flood.sent.empty() && now - flood.sent.front() >= kFloodWindow)
        flood.sent.pop_front();
    // Held messages are told in their summary first, so that nothing overtakes it.
    if (flood.held > 0 || static_cast<int>(flood.sent.size()) >= m_floodLimit) {
        ++flood.held;
        flood.lastHeld = event;
        return false;
    }
    flood.sent.push_back(now);
    return true;
}

// Each destination gets its own flood check, so one rule's message may reach some destinations and
// be held for others. lasted is whole seconds since the condition began, for example 90 for one
// that started 90 s ago.
void AlertRules::send(const AlertRule& rule, AlertMessage::Kind kind, const Condition& condition,
                      TimePoint now, std::vector<AlertMessage>& out) {
    for (const QString& destination : rule.to) {
        if (!admit(destination, condition.event, now))
            continue;
        AlertMessage message;
        message.kind = kind;
        message.destination = destination;
        message.event = condition.event;
        message.lasted = std::chrono::duration_cast<std::chrono::seconds>(now - condition.since);
        out.push_back(message);
    }
}

std::vector<AlertMessage> AlertRules::event(const AlertEvent& event, TimePoint now) {
    std::vector<AlertMessage> out;
    for (qsizetype r = 0; r < m_rules.size(); ++r) {
        const AlertRule& rule = m_rules[r];
        if (!picks(rule, event))
            continue;
        // Program events are not tracked as conditions: every matching rule sends them at once as
        // a Start, ignoring delay, repeat and back_to_normal.
        if (event.kind == AlertEvent::Kind::Program) {
            send(rule, AlertMessage::Kind::Start, Condition{event, now, now, true}, now, out);
            continue;
        }
        auto& conditions = m_conditions[static_cast<std::size_t>(r)];
        const auto found = conditions.find(event.key());
        // An inactive event closes the condition. One with no open condition under this rule is
        // ignored.
        if (!event.active) {
            if (found == conditions.end())
                continue;
            Condition condition = found->second;
            conditions.erase(found);
            // One that cleared before its delay ran out was never told, so its end is not.
            if (condition.sent && rule.backToNormal) {
                condition.event = event;
                send(rule, AlertMessage::Kind::End, condition, now, out);
            }
            continue;
        }
        // A new condition starts its clock now. With no delay it is told at once. Otherwise tick
        // tells it once the delay has passed, unless it clears first.
        if (found == conditions.end()) {
            Condition& condition = conditions[event.key()];
            condition.event = event;
            condition.since = now;
            if (rule.delay.count() == 0) {
                condition.sent = true;
                condition.lastSent = now;
                send(rule, AlertMessage::Kind::Start, condition, now, out);
            }
            continue;
        }
        // Still on, with news (an alarm gone from high to low): told at once when its start was.
        Condition& condition = found->second;
        condition.event = event;
        // An update before the delay has run out only replaces the stored event, so the Start that
        // tick sends later carries the latest values. A sent update also restarts the reminder
        // interval.
        if (condition.sent) {
            condition.lastSent = now;
            send(rule, AlertMessage::Kind::Start, condition, now, out);
        }
    }
    return out;
}

// With delay 60 s and repeat 15 min, the Start goes out at the first tick at least 60 s after
// since. Reminders follow 15 min after each message, because lastSent moves to now every time.
std::vector<AlertMessage> AlertRules::tick(TimePoint now) {
    std::vector<AlertMessage> out;
    for (qsizetype r = 0; r < m_rules.size(); ++r) {
        const AlertRule& rule = m_rules[r];
        for (auto& [key, condition] : m_conditions[static_cast<std::size_t>(r)]) {
            if (!condition.sent && now - condition.since >= rule.delay) {
                condition.sent = true;
                condition.lastSent = now;
                send(rule, AlertMessage::Kind::Start, condition, now, out);
            } else if (condition.sent && rule.repeat.count() > 0 &&
                       now - condition.lastSent >= rule.repeat) {
                condition.lastSent = now;
                send(rule, AlertMessage::Kind::Reminder, condition, now, out);
            }
        }
    }
    // A summary waits until the hour has room again. It takes one slot itself and carries the
    // number held and the last held event. Resetting held lets admit pass new messages again.
    for (auto& [destination, flood] : m_floods) {
        while (!flood.sent.empty() && now - flood.sent.front() >= kFloodWindow)
            flood.sent.pop_front();
        if (flood.held == 0 || static_cast<int>(flood.sent.size()) >= m_floodLimit)
            continue;
        AlertMessage summary;
        summary.kind = AlertMessage::Kind::Summary;
        summary.destination = destination;
        summary.event = flood.lastHeld;
        summary.heldBack = flood.held;
        flood.held = 0;
        flood.sent.push_back(now);
        out.push_back(summary);
    }
    return out;
}

// The sum of the held counts over every destination.
int AlertRules::heldBack() const {
    int held = 0;
    for (const auto& [destination, flood] : m_floods)
        held += flood.held;
    return held;
}

} // namespace nimbar
