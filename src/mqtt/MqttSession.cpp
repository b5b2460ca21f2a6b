/*
 * Runs an MQTT client on its own thread. Other threads put events, retained topics and messages
 * into mutex-guarded inbox vectors and wake the loop through a nonblocking pipe. The loop moves
 * them into structures only it touches, connects with doubling backoff, and publishes retained
 * topics first, then messages, then events from the outbox, while polling the pipe and the
 * client's socket. The state goes Idle, Connecting, Connected and back to Idle on any failure. The
 * destructor asks for a stop and waits a bounded time. If that time runs out, it abandons the
 * loop, which the thread keeps alive through its shared pointer. Notices reach the sink from this
 * thread under m_sinkMutex.
 */
#include "mqtt/MqttSession.h"

#include "mqtt/MosquittoClient.h"
#include "mqtt/MqttOutbox.h"
#include "mqtt/MqttPayloads.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace nimbar {

namespace {

using namespace std::chrono_literals;

constexpr int kKeepAliveSeconds = 30;
constexpr auto kConnackTime = 10s; // a peer that takes the connection but never answers
constexpr auto kMaxBackoff = 60s;
constexpr auto kStopFlushTime = 2s;                    // what waits at a clean stop
constexpr auto kStopOfflineTime = 1s;                  // the broker's acknowledgement of "offline"
// Also sets when acknowledgements are read lazily: below kWindow / 2, which is 32 messages in
// flight.
constexpr std::size_t kWindow = 64;                    // QoS 1 messages in flight at once
// The UTC offset is computed once per 15-minute slot of event time and reused within it.
constexpr std::int64_t kOffsetSlotMs = 15 * 60 * 1000; // offsets change on quarter hours at most
// The longest a stop may take: the clean goodbye above, and a moment for the thread to end.
constexpr auto kStopBound = kStopFlushTime + kStopOfflineTime + 1s;

const QByteArray kOnline = "online";
const QByteArray kOffline = "offline";
// Watched only when Home Assistant support is on; an "online" payload there marks the discovery
// topics to be sent again.
const QByteArray kHomeAssistantStatus = "homeassistant/status";

} // namespace

// The session's state and its thread body; shared between MqttSession and the thread so that
// either can outlive the other.
class MqttSession::Loop {
public:
    Loop(MqttSettings settings, NoticeSink sink, std::size_t queueLimit);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Any thread.
    void post(const MqttEvent& event);
    void setRetained(const QByteArray& topic, const QByteArray& payload);
    void postMessage(const QByteArray& topic, const QByteArray& payload);
    void askToStop();
    void wake();
    // Nothing more is told once this returns: the owner is going, the thread may go on a while.
    void abandon();
    // Atomics, readable from any thread while the loop updates them.
    std::uint64_t acknowledgedCount() const { return m_acknowledgedCount.load(); }
    std::size_t outboxEvents() const { return m_outboxEvents.load(); }

    // The session's thread.
    void run();

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Idle, Connecting, Connected };

    // Moves the inbox batch into the loop's own structures under one short lock.
    bool takeInbox(); // true once a stop is asked for
    void startConnection();
    void connackArrived(int code);
    void connectionEnded(const MqttNotice& cause);
    void publishPending();
    void publishRetained(const QByteArray& topic);
    void publishEvent(const MqttEvent& event);
    bool waitForActivity(Clock::time_point until);
    int offsetFromUtc(std::int64_t msecs);
    void tell(const MqttNotice& notice);

    const MqttSettings m_settings;
    const NoticeSink m_sink;
    // The two ends of the wake pipe; a byte written to m_wakeWrite makes the loop's poll return.
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    // Shared with the posting thread.
    std::mutex m_mutex;
    // The inbox, filled by the posting thread and emptied by takeInbox.
    std::vector<MqttEvent> m_incoming;
    std::vector<std::pair<QByteArray, QByteArray>> m_incomingRetained;
    std::vector<std::pair<QByteArray, QByteArray>> m_incomingMessages;
    bool m_stopAsked = false;
    std::atomic<std::uint64_t> m_acknowledgedCount{0};
    std::atomic<std::size_t> m_outboxEvents{0};
    std::mutex m_sinkMutex; // held while telling, so that abandon() waits for a notice under way
    bool m_abandoned = false;

    // The session's thread only.
    MqttOutbox m_outbox;
    std::unique_ptr<MosquittoClient> m_client;
    State m_state = State::Idle;
    // The last payload per retained topic, sent again on every new connection. m_dirtyRetained
    // holds the topics not yet sent on the current connection.
    std::map<QByteArray, QByteArray> m_retained;
    std::set<QByteArray> m_dirtyRetained;
    std::deque<std::pair<QByteArray, QByteArray>> m_messages; // sent once, in order (notes)
    std::optional<MqttNotice> m_refusal; // the CONNACK's refusal, until the connection closes
    QString m_lastLibraryError;
    Clock::time_point m_nextAttempt;
    Clock::time_point m_connackDeadline;
    // Doubles after each failed attempt, up to kMaxBackoff, and goes back to one second on a
    // successful CONNACK.
    std::chrono::seconds m_backoff{1};
    bool m_stopping = false;
    bool m_everConnected = false;
    bool m_down = false; // an outage has been told and not yet its end
    // Counts events the outbox reported as dropped. It is told, and reset, at the next successful
    // connection, or told at the end of run.
    std::uint64_t m_dropped = 0;
    // Message id of the final retained "offline"; the published handler compares ids against it to
    // see the goodbye acknowledged.
    int m_offlineMid = -1;
    bool m_offlineAcknowledged = false;
    // No slot equals INT64_MIN, so the first call always computes an offset.
    std::int64_t m_offsetSlot = INT64_MIN;
    int m_offset = 0;
    std::array<QByteArray, kBoardCount> m_recordTopic, m_stateTopic, m_alarmTopic;
    QByteArray m_statusTopic;
};

// The promise is set after run() returns, which lets the destructor wait with a timeout;
// std::thread::join has none.
MqttSession::MqttSession(MqttSettings settings, NoticeSink sink, std::size_t queueLimit)
    : m_loop(std::make_shared<Loop>(std::move(settings), std::move(sink), queueLimit)) {
    std::promise<void> ended;
    m_ended = ended.get_future();
    m_thread = std::thread([loop = m_loop, ended = std::move(ended)]() mutable {
        loop->run();
        ended.set_value();
    });
}

MqttSession::~MqttSession() {
    m_loop->askToStop();
    // At most kStopBound, which is 2 s + 1 s + 1 s = 4 s: the flush, the "offline"
    // acknowledgement, and the thread's end.
    if (m_ended.wait_for(kStopBound) == std::future_status::ready) {
        m_thread.join();
        return;
    }
    // Stuck in a name lookup that does not answer: the thread holds its own share of the loop
    // and leaves when the lookup does, without a word.
    m_loop->abandon();
    m_thread.detach();
}

void MqttSession::post(const MqttEvent& event) {
    m_loop->post(event);
}

// post() does not wake the loop; queued events are picked up at this wake or at the loop's next
// one-second tick.
void MqttSession::flush() {
    m_loop->wake();
}

void MqttSession::setRetained(const QByteArray& topic, const QByteArray& payload) {
    m_loop->setRetained(topic, payload);
}

void MqttSession::postMessage(const QByteArray& topic, const QByteArray& payload) {
    m_loop->postMessage(topic, payload);
}

std::uint64_t MqttSession::acknowledgedCount() const {
    return m_loop->acknowledgedCount();
}

std::size_t MqttSession::outboxEvents() const {
    return m_loop->outboxEvents();
}

MqttSession::Loop::Loop(MqttSettings settings, NoticeSink sink, std::size_t queueLimit)
    : m_settings(std::move(settings)), m_sink(std::move(sink)), m_outbox(queueLimit) {
    const QByteArray prefix = m_settings.topicPrefix.toUtf8();
    for (int b = 0; b < kBoardCount; ++b) {
        // For board b the topics are "<prefix>/<boardLetter(b)>/record", ".../state" and
        // ".../alarm".
        const QByteArray board = prefix + '/' + boardLetter(b) + '/';
        m_recordTopic[b] = board + "record";
        m_stateTopic[b] = board + "state";
        m_alarmTopic[b] = board + "alarm";
    }
    m_statusTopic = prefix + "/status";
    int fds[2];
    // Nonblocking, so when the pipe is full a write fails instead of blocking; a full pipe already
    // guarantees a wake-up.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
    // The first connection attempt is made at the loop's first pass.
    m_nextAttempt = Clock::now();
}

MqttSession::Loop::~Loop() {
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void MqttSession::Loop::post(const MqttEvent& event) {
    const std::lock_guard lock(m_mutex);
    // No wake here: the owner calls flush() once per batch.
    m_incoming.push_back(event);
}

void MqttSession::Loop::wake() {
    const char byte = 0;
    // The result is ignored, since a failed write means bytes are already waiting in the pipe.
    [[maybe_unused]] const auto written = ::write(m_wakeWrite, &byte, 1);
}

void MqttSession::Loop::setRetained(const QByteArray& topic, const QByteArray& payload) {
    {
        const std::lock_guard lock(m_mutex);
        m_incomingRetained.emplace_back(topic, payload);
    }
    wake();
}

void MqttSession::Loop::askToStop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopAsked = true;
    }
    wake();
}

void MqttSession::Loop::abandon() {
    const std::lock_guard lock(m_sinkMutex);
    m_abandoned = true;
}

void MqttSession::Loop::postMessage(const QByteArray& topic, const QByteArray& payload) {
    {
        const std::lock_guard lock(m_mutex);
        m_incomingMessages.emplace_back(topic, payload);
    }
    wake();
}

bool MqttSession::Loop::takeInbox() {
    std::vector<MqttEvent> events;
    std::vector<std::pair<QByteArray, QByteArray>> retained;
    bool stop = false;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping takes the whole batch while holding the lock only briefly; the outbox work
        // below runs unlocked.
        events.swap(m_incoming);
        retained.swap(m_incomingRetained);
        for (auto& message : m_incomingMessages)
            m_messages.push_back(std::move(message));
        m_incomingMessages.clear();
        stop = m_stopAsked;
    }
    // Beyond kMessageLimit the oldest messages are discarded first.
    while (m_messages.size() > kMessageLimit)
        m_messages.pop_front();
    for (const MqttEvent& event : events)
        if (m_outbox.append(event))
            ++m_dropped;
    m_outboxEvents = m_outbox.size();
    // A topic set twice before this runs is published once, with its latest payload.
    for (auto& [topic, payload] : retained) {
        m_retained[topic] = payload;
        m_dirtyRetained.insert(topic);
    }
    return stop;
}

void MqttSession::Loop::run() {
    std::optional<Clock::time_point> flushDeadline;
    std::optional<Clock::time_point> offlineDeadline;
    while (true) {
        // Once a stop is seen it stays in force, even though later inboxes report the flag again.
        m_stopping = takeInbox() || m_stopping;
        const auto now = Clock::now();
        if (m_stopping) {
            // Without a broker there is nothing to say goodbye to: what waits is in the
            // recording files.
            if (m_state != State::Connected)
                break;
            if (!flushDeadline)
                flushDeadline = now + kStopFlushTime;
            // "offline" is published once, as soon as the outbox is empty or after the two-second
            // flush deadline, whichever comes first.
            if (!offlineDeadline && (m_outbox.empty() || now >= *flushDeadline)) {
                m_client->publish(&m_offlineMid, m_statusTopic, kOffline, 1, true);
                offlineDeadline = now + kStopOfflineTime;
            }
            // The client disconnects after "offline" is acknowledged or after one second; up to 10
            // write rounds then try to push out the DISCONNECT.
            if (offlineDeadline && (m_offlineAcknowledged || now >= *offlineDeadline)) {
                m_client->disconnect();
                for (int i = 0; i < 10 && m_client->socket() >= 0 && m_client->wantWrite(); ++i)
                    m_client->loopWrite();
                break;
            }
        }
        if (m_state == State::Idle && now >= m_nextAttempt)
            startConnection();
        // The time is read again because startConnection may have taken a while, for example in a
        // name lookup.
        if (m_state == State::Connecting && Clock::now() >= m_connackDeadline)
            connectionEnded(MqttNotice{MqttNotice::Kind::NoAnswer, {}, 0});
        // Nothing more is published after the goodbye "offline".
        if (m_state == State::Connected && !offlineDeadline)
            publishPending();

        // The loop passes at least once a second, and earlier for the next attempt, the CONNACK
        // deadline or a stop deadline.
        auto until = Clock::now() + 1s;
        if (m_state == State::Idle)
            until = std::min(until, m_nextAttempt);
        if (m_state == State::Connecting)
            until = std::min(until, m_connackDeadline);
        if (flushDeadline)
            until = std::min(until, *flushDeadline);
        if (offlineDeadline)
            until = std::min(until, *offlineDeadline);
        waitForActivity(until);
    }
    // The client is destroyed on this thread. Drops not yet told at a connection are told once
    // here.
    m_client.reset();
    if (m_dropped > 0)
        tell(MqttNotice{MqttNotice::Kind::Dropped, {}, static_cast<qint64>(m_dropped)});
}

bool MqttSession::Loop::waitForActivity(Clock::time_point until) {
    // While the records flow live, the broker's acknowledgements are read at the next wake-up
    // (the next record, or a second later) instead of waking the thread for each one: that
    // halves the thread's wake-ups per record. Connecting, stopping, or with many messages in
    // flight (a backlog after an outage), every answer is read at once.
    const bool deferInput =
        m_state == State::Connected && !m_stopping && m_outbox.inFlight() < kWindow / 2;
    // Slot 1 is used only when a socket is open; poll is then given both slots.
    pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {-1, 0, 0}};
    const bool open = m_client && m_client->socket() >= 0;
    if (open)
        fds[1] = {
            m_client->socket(),
            static_cast<short>((deferInput ? 0 : POLLIN) | (m_client->wantWrite() ? POLLOUT : 0)),
            0};
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // Waits 0 to 1000 ms; a deadline already past gives 0, a poll that does not block.
    const int ready =
        ::poll(fds, open ? 2 : 1, static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
    // An interrupted poll counts as an ordinary wake.
    if (ready < 0 && errno != EINTR)
        return false;
    if (fds[0].revents & POLLIN) {
        // One read: what a burst leaves behind wakes the next poll at once.
        char buffer[256];
        [[maybe_unused]] const auto got = ::read(m_wakeRead, buffer, sizeof buffer);
    }
    if (!open)
        return true;
    int code = 0;
    // With deferred input the socket is read on every wake, whatever poll reported, so
    // acknowledgements from earlier are handled now.
    if (deferInput || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        code = m_client->loopRead();
    if (code == 0 && m_client->socket() >= 0 && (fds[1].revents & POLLOUT))
        code = m_client->loopWrite();
    if (code == 0 && m_client->socket() >= 0)
        code = m_client->loopMisc();
    if (code == 0 && m_client->socket() >= 0)
        return true;
    // The connection is over: say why, as precisely as the library tells it.
    if (m_refusal)
        connectionEnded(*m_refusal);
    else if (m_state == State::Connected)
        connectionEnded(MqttNotice{MqttNotice::Kind::Lost, MosquittoClient::errorText(code), 0});
    else if (m_settings.broker.tls &&
             (code == MosquittoClient::kErrorTls || !m_lastLibraryError.isEmpty()))
        connectionEnded(MqttNotice{MqttNotice::Kind::TlsFailed,
                                   m_lastLibraryError.isEmpty() ? MosquittoClient::errorText(code)
                                                                : m_lastLibraryError,
                                   0});
    else
        connectionEnded(
            MqttNotice{MqttNotice::Kind::CannotReach, MosquittoClient::errorText(code), 0});
    return true;
}

void MqttSession::Loop::startConnection() {
    // Each attempt starts with no refusal and no library error left from the previous one.
    m_refusal.reset();
    m_lastLibraryError.clear();
    MosquittoClient::Handlers handlers;
    handlers.connected = [this](int code) { connackArrived(code); };
    handlers.published = [this](int mid) {
        if (mid == m_offlineMid) {
            m_offlineAcknowledged = true;
            return;
        }
        const std::size_t before = m_outbox.size();
        m_outbox.acknowledged(mid);
        // acknowledgedCount grows by what the outbox shrank; an id the outbox no longer holds adds
        // 0.
        m_acknowledgedCount += before - m_outbox.size();
        m_outboxEvents = m_outbox.size();
    };
    handlers.message = [this](const QByteArray& topic, const QByteArray& payload) {
        // Home Assistant started again: it needs the discovery configurations once more.
        if (topic == kHomeAssistantStatus && payload == kOnline)
            for (const auto& [retainedTopic, unused] : m_retained)
                if (retainedTopic.startsWith("homeassistant/"))
                    m_dirtyRetained.insert(retainedTopic);
    };
    handlers.error = [this](const QString& text) { m_lastLibraryError = text; };
    m_client = std::make_unique<MosquittoClient>(m_settings.clientId.toUtf8(),
                                                 m_settings.protocolVersion, std::move(handlers));
    int code = m_client->valid() ? 0 : 1;
    // The broker publishes the retained "offline" itself if the connection ends without a clean
    // disconnect.
    if (code == 0)
        code = m_client->setWill(m_statusTopic, kOffline, 1, true);
    if (code == 0)
        code = m_client->setCredentials(m_settings.username.toUtf8(), m_settings.password);
    if (code == 0 && m_settings.broker.tls)
        code = m_client->setTls(m_settings.caFile);
    if (code == 0)
        code = m_client->connectAsync(m_settings.broker.host.toUtf8(), m_settings.broker.port,
                                      kKeepAliveSeconds);
    if (code == 0) {
        m_state = State::Connecting;
        m_connackDeadline = Clock::now() + kConnackTime;
        return;
    }
    // A failure while starting also goes through connectionEnded, so it waits out the backoff like
    // a lost connection.
    if (code == MosquittoClient::kErrorLookup)
        connectionEnded(MqttNotice{MqttNotice::Kind::UnknownHost, m_settings.broker.host, 0});
    else if (code == MosquittoClient::kErrorTls)
        connectionEnded(MqttNotice{MqttNotice::Kind::TlsFailed,
                                   m_lastLibraryError.isEmpty() ? MosquittoClient::errorText(code)
                                                                : m_lastLibraryError,
                                   0});
    else
        connectionEnded(
            MqttNotice{MqttNotice::Kind::CannotReach, MosquittoClient::errorText(code), 0});
}

void MqttSession::Loop::connackArrived(int code) {
    if (code != 0) {
        // The refusal is only stored here; the connection closing later in waitForActivity reports
        // it.
        m_refusal =
            MosquittoClient::refusesCredentials(code)
                ? MqttNotice{MqttNotice::Kind::CredentialsRefused, {}, 0}
                : MqttNotice{MqttNotice::Kind::Refused, MosquittoClient::connackText(code), 0};
        return;
    }
    m_state = State::Connected;
    m_backoff = 1s;
    // The first success reports Connected; a later success after an outage reports Reconnected
    // with the number of events still waiting.
    if (!m_everConnected)
        tell(MqttNotice{MqttNotice::Kind::Connected, {}, 0});
    else if (m_down)
        tell(MqttNotice{MqttNotice::Kind::Reconnected, {}, static_cast<qint64>(m_outbox.size())});
    if (m_dropped > 0)
        tell(MqttNotice{MqttNotice::Kind::Dropped, {}, static_cast<qint64>(m_dropped)});
    m_dropped = 0;
    m_everConnected = true;
    m_down = false;
    int mid = 0;
    m_client->publish(&mid, m_statusTopic, kOnline, 1, true);
    // Every retained topic is marked, so all of them are published again on each new connection.
    for (const auto& [topic, unused] : m_retained)
        m_dirtyRetained.insert(topic);
    if (m_settings.homeAssistant)
        m_client->subscribe(kHomeAssistantStatus, 1);
}

void MqttSession::Loop::connectionEnded(const MqttNotice& cause) {
    m_client.reset();
    m_state = State::Idle;
    m_outbox.resendAll();
    // Only the first failure of an outage is told; the retries stay silent until a connection
    // succeeds.
    if (!m_down)
        tell(cause);
    m_down = true;
    m_nextAttempt = Clock::now() + m_backoff;
    // Successive waits run 1, 2, 4, 8, 16, 32, then 60 seconds for every attempt after that.
    m_backoff = std::min(m_backoff * 2, std::chrono::seconds(kMaxBackoff));
}

void MqttSession::Loop::publishPending() {
    while (!m_dirtyRetained.empty()) {
        // A copy, because publishRetained erases the topic from the set it comes from.
        const QByteArray topic = *m_dirtyRetained.begin();
        publishRetained(topic);
    }
    while (!m_messages.empty()) {
        int mid = 0;
        const auto& [topic, payload] = m_messages.front();
        // Messages go in order; on failure the front one and everything behind it stay for the
        // next connection.
        if (const int code = m_client->publish(&mid, topic, payload, 1, false); code != 0) {
            connectionEnded(
                MqttNotice{MqttNotice::Kind::Lost, MosquittoClient::errorText(code), 0});
            return;
        }
        m_messages.pop_front();
    }
    // The outbox hands out at most kWindow events in flight; publishEvent may end the connection,
    // which resets m_client, so the loop stops then.
    while (const MqttEvent* event = m_outbox.next(kWindow)) {
        publishEvent(*event);
        if (!m_client || m_state != State::Connected)
            return;
    }
}

void MqttSession::Loop::publishRetained(const QByteArray& topic) {
    m_dirtyRetained.erase(topic);
    const auto found = m_retained.find(topic);
    if (found == m_retained.end())
        return;
    int mid = 0;
    m_client->publish(&mid, topic, found->second, 1, true);
    // A cleared topic is forgotten, so it is not published again on later connections.
    if (found->second.isEmpty())
        m_retained.erase(found);
}

void MqttSession::Loop::publishEvent(const MqttEvent& event) {
    const int offset = offsetFromUtc(event.msecs);
    const bool record = event.kind == MqttEvent::Kind::Record;
    const QByteArray payload = record ? recordPayload(event, offset) : alarmPayload(event, offset);
    const int board = event.board;
    int mid = 0;
    const int code = m_client->publish(
        &mid, record ? m_recordTopic.at(board) : m_alarmTopic.at(board), payload, 1, false);
    if (code != 0) {
        // The library lost the connection under us; the event waits for the next one.
        connectionEnded(MqttNotice{MqttNotice::Kind::Lost, MosquittoClient::errorText(code), 0});
        return;
    }
    // When the outbox's sent() returns true, the same payload also goes retained at QoS 0 to the
    // board's state topic.
    if (m_outbox.sent(mid)) {
        int stateMid = 0;
        m_client->publish(&stateMid, m_stateTopic.at(board), payload, 0, true);
    }
}

// CPU time of the session's thread in seconds, or 0.0 when the clock cannot be read.
double MqttSession::threadCpuSeconds() {
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return 0.0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

int MqttSession::Loop::offsetFromUtc(std::int64_t msecs) {
    std::int64_t slot = msecs / kOffsetSlotMs;
    // Floor division: for msecs = -1 the truncated quotient 0 becomes slot -1, while msecs =
    // 900000 is slot 1.
    if (msecs < 0 && msecs % kOffsetSlotMs != 0)
        --slot;
    if (slot != m_offsetSlot) {
        m_offsetSlot = slot;
        // The local time zone's offset at that instant, which for event time differs from now
        // across a daylight-saving change.
        m_offset = QDateTime::fromMSecsSinceEpoch(msecs).offsetFromUtc();
    }
    return m_offset;
}

void MqttSession::Loop::tell(const MqttNotice& notice) {
    const std::lock_guard lock(m_sinkMutex);
    // Checked under m_sinkMutex, so a notice is either delivered before abandon() returns or not
    // at all.
    if (m_sink && !m_abandoned)
        m_sink(notice);
}

} // namespace nimbar
