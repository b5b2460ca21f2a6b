/*
 * Holds MQTT events in a bounded queue until each is published and acknowledged. An entry goes
 * from unsent (mid 0) to in flight (mid set by sent) to acknowledged, and acknowledged entries are
 * popped from the front. m_sentPrefix marks where the search for the next unsent entry starts,
 * m_inFlight bounds the send window, and m_unsentRecords counts each board's records not yet
 * handed out. After a reconnect, resendAll turns each in-flight entry that was not acknowledged
 * back into an unsent one.
 */
#include "mqtt/MqttOutbox.h"

namespace nimbar {

bool MqttOutbox::append(const MqttEvent& event) {
    bool dropped = false;
    // When full, one entry is dropped for the new one and append returns true; with limit 3 and
    // nothing in flight, entry 0 goes.
    if (m_entries.size() >= m_limit) {
        // The oldest that is not in flight: in an outage nothing is, and the front goes.
        const std::size_t at = m_inFlight == 0 ? 0 : firstUnsent();
        if (at < m_entries.size()) {
            const MqttEvent& old = m_entries[at].event;
            // The board's unsent count drops only when the dropped entry was an unsent record.
            if (old.kind == MqttEvent::Kind::Record && m_entries[at].mid == 0)
                --m_unsentRecords.at(old.board);
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
            // Keeps the prefix over the same entries after the erase shifts them down.
            if (at < m_sentPrefix)
                --m_sentPrefix;
            dropped = true;
        }
    }
    m_entries.push_back(Entry{event, 0, false});
    if (event.kind == MqttEvent::Kind::Record)
        ++m_unsentRecords.at(event.board);
    return dropped;
}

std::size_t MqttOutbox::firstUnsent() const {
    std::size_t at = m_sentPrefix;
    // Past the prefix, entries already in flight or acknowledged are skipped.
    while (at < m_entries.size() && (m_entries[at].mid != 0 || m_entries[at].acknowledged))
        ++at;
    return at;
}

const MqttEvent* MqttOutbox::next(std::size_t window) const {
    if (m_inFlight >= window)
        return nullptr;
    const std::size_t at = firstUnsent();
    return at < m_entries.size() ? &m_entries[at].event : nullptr;
}

bool MqttOutbox::sent(int mid) {
    const std::size_t at = firstUnsent();
    // Call only after next() returned an event; with no unsent entry, at() throws
    // std::out_of_range.
    Entry& entry = m_entries.at(at);
    entry.mid = mid;
    m_sentPrefix = at + 1;
    ++m_inFlight;
    if (entry.event.kind != MqttEvent::Kind::Record)
        return false;
    // True when this was the board's last unsent record.
    return --m_unsentRecords.at(entry.event.board) == 0;
}

void MqttOutbox::acknowledged(int mid) {
    for (std::size_t at = 0; at < m_sentPrefix; ++at) {
        Entry& entry = m_entries[at];
        // Marks only the first matching unacknowledged entry within the prefix.
        if (entry.mid == mid && !entry.acknowledged) {
            entry.acknowledged = true;
            --m_inFlight;
            break;
        }
    }
    // After a reconnect the prefix may be shorter than the acknowledged run at the front: an
    // entry acknowledged before the link dropped lies beyond it.
    while (!m_entries.empty() && m_entries.front().acknowledged) {
        m_entries.pop_front();
        if (m_sentPrefix > 0)
            --m_sentPrefix;
    }
}

void MqttOutbox::resendAll() {
    // With the prefix back at 0, next() walks from the front again, so entries are resent in their
    // queue order.
    for (std::size_t at = 0; at < m_sentPrefix; ++at) {
        Entry& entry = m_entries[at];
        if (entry.mid != 0 && !entry.acknowledged) {
            entry.mid = 0;
            if (entry.event.kind == MqttEvent::Kind::Record)
                ++m_unsentRecords.at(entry.event.board);
        }
    }
    m_sentPrefix = 0;
    m_inFlight = 0;
}

} // namespace nimbar
