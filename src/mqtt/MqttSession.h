#pragma once

#include "mqtt/MqttEvent.h"
#include "mqtt/MqttNotice.h"
#include "mqtt/MqttSettings.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace nimbar {

// The connection to one broker, on a thread of its own so that nothing the broker does (a name
// lookup, a slow or silent peer, an outage) can hold up the recording. The owner posts records,
// alarm events and retained messages; the session publishes them in order, keeps them while the
// broker cannot be reached and tries again from 1 s to 60 s apart. Notices come on the session's
// thread. Destroying the session stops it cleanly: what waits is sent for up to two seconds, then
// the status "offline" and a disconnect. The stop takes a few seconds at most, whatever the name
// lookup does: a thread still stuck in one then is let go, says nothing more and ends on its own.
class MqttSession {
public:
    using NoticeSink = std::function<void(const MqttNotice&)>;
    // A day and an hour of four boards recording every second.
    static constexpr std::size_t kDefaultQueueLimit = 4 * (86400 + 3600);

    MqttSession(MqttSettings settings, NoticeSink sink,
                std::size_t queueLimit = kDefaultQueueLimit);
    ~MqttSession();
    MqttSession(const MqttSession&) = delete;
    MqttSession& operator=(const MqttSession&) = delete;

    // Any thread; takes a mutex for a moment and never waits on the broker. The session sees
    // what was posted at its next wake-up: call flush() after a batch (the records of one tick),
    // so that the batch costs the session's thread one wake-up.
    void post(const MqttEvent& event);
    void flush();
    // A retained message sent at every connect and now if connected; an empty payload removes
    // it from the broker and from the session.
    void setRetained(const QByteArray& topic, const QByteArray& payload);
    // A message sent once, in the order posted (a note): kept while the broker cannot be
    // reached, the oldest dropped beyond kMessageLimit.
    void postMessage(const QByteArray& topic, const QByteArray& payload);
    static constexpr std::size_t kMessageLimit = 1000;

    // Records and alarm events the broker has acknowledged so far.
    std::uint64_t acknowledgedCount() const;
    // Records and alarm events waiting for the broker's acknowledgement (any thread).
    std::size_t outboxEvents() const;
    // The CPU time the session's thread has used, in seconds (benchmarks, diagnostics).
    double threadCpuSeconds();

private:
    class Loop; // everything the session's thread uses; it keeps it alive as long as it runs

    std::shared_ptr<Loop> m_loop;
    std::future<void> m_ended; // ready once the thread has left the loop
    std::thread m_thread;
};

} // namespace nimbar
