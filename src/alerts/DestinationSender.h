#pragma once

#include "alerts/AlertNotice.h"
#include "alerts/AlertRules.h"
#include "alerts/AlertSettings.h"
#include "alerts/CurlTransfer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbar {

// How long a sender waits: between tries through an outage (doubling from first to max), at
// shutdown, and for one transfer.
struct SenderTiming {
    std::chrono::milliseconds firstRetry{5000};
    std::chrono::milliseconds maxRetry{600000};
    std::chrono::milliseconds shutdownGrace{3000};
    CurlTransfer::Limits limits;
};

// The outbox of one destination and the thread that empties it, in order: a message leaves only
// when the server accepted it. Through an outage the head is tried again from firstRetry to
// maxRetry apart, doubling; a full outbox gives up its oldest message, and a message the server
// refuses for good is given up at once, each said. stop() gives what waits a few seconds.
class DestinationSender {
public:
    using NoticeSink = std::function<void(const AlertNotice&)>;
    using Timing = SenderTiming;
    static constexpr std::size_t kDefaultLimit = 500;

    DestinationSender(AlertDestination destination, NoticeSink sink, Timing timing = {},
                      std::size_t limit = kDefaultLimit);
    ~DestinationSender();
    DestinationSender(const DestinationSender&) = delete;
    DestinationSender& operator=(const DestinationSender&) = delete;

    // Any thread; never waits on the server.
    void post(const AlertMessage& message, bool korean);
    // Starts the shutdown grace without waiting (several senders share one grace).
    void askToStop();
    // Sends what waits for up to the shutdown grace, then ends the thread. Returns the messages
    // still unsent (they are lost with the program).
    std::size_t stop();

    const AlertDestination& destination() const { return m_destination; }
    std::uint64_t acceptedCount() const { return m_accepted.load(); }

    // One attempt, no retry, on the caller's thread (the settings check of --notify-test).
    static TransferResult deliverOnce(const AlertDestination& destination,
                                      const AlertMessage& message, bool korean,
                                      CurlTransfer& transfer, CurlTransfer::Limits limits);

private:
    struct Entry {
        AlertMessage message;
        bool korean = false;
    };
    using Clock = std::chrono::steady_clock;
    void run();

    const AlertDestination m_destination;
    const NoticeSink m_sink;
    const Timing m_timing;
    const std::size_t m_limit;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finishedChanged;
    bool m_finished = false;
    std::deque<Entry> m_outbox;
    bool m_inFlight = false; // the head is being sent
    bool m_stopAsked = false;
    Clock::time_point m_deadline;
    std::atomic<bool> m_abort{false};
    std::atomic<std::uint64_t> m_accepted{0};
    bool m_stopped = false;

    std::thread m_thread; // last: started when everything above exists
};

} // namespace nimbar
