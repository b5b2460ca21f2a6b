/*
 * Sends one destination's alerts on a worker thread that the constructor starts. post appends to
 * the outbox under m_mutex and wakes the thread. run takes the head and sends it through
 * deliverOnce with the mutex released; it removes the head only on acceptance or permanent refusal
 * and retries other failures with doubling backoff. Notices go to the sink outside the lock.
 * askToStop fixes a deadline; stop waits until then for run to finish, then raises m_abort, which
 * the CurlTransfer checks, and joins.
 */
#include "alerts/DestinationSender.h"

#include "alerts/AlertPayloads.h"
#include "alerts/AlertTexts.h"
#include "alerts/MailFormat.h"

#include <QFile>
#include <QRandomGenerator>

namespace nimbar {

namespace {

// The first line of a secret's file, without its line end.
std::optional<QByteArray> readSecret(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 4095 bytes of the first line; an unreadable file gives nullopt, an empty one
    // an empty secret.
    QByteArray secret = file.readLine(4096);
    while (secret.endsWith('\n') || secret.endsWith('\r'))
        secret.chop(1);
    return secret;
}

} // namespace

TransferResult DestinationSender::deliverOnce(const AlertDestination& d, const AlertMessage& m,
                                              bool korean, CurlTransfer& transfer,
                                              CurlTransfer::Limits limits) {
    if (d.type == AlertDestination::Type::Email) {
        MailServer server;
        server.url = d.server;
        server.username = d.username;
        server.caFile = d.caFile;
        server.requireTls = d.starttls;
        // Without a password file the password stays empty; CurlTransfer sends credentials only
        // when a username is set.
        if (!d.passwordFile.isEmpty()) {
            const auto password = readSecret(d.passwordFile);
            if (!password)
                return {false, false, 0, "cannot read " + d.passwordFile};
            server.password = *password;
        }
        MailParts parts;
        parts.from = d.from;
        parts.to = d.to;
        parts.subject = alertSubject(m, korean);
        parts.body = alertBody(m, korean);
        parts.date = QDateTime::currentDateTime();
        // The random 64-bit sequence keeps two IDs made in the same millisecond apart.
        parts.messageId = makeMessageId(d.from, parts.date.toMSecsSinceEpoch(),
                                        QRandomGenerator::system()->generate64());
        return transfer.sendMail(server, d.from, d.to, mailMessage(parts), limits);
    }
    // Only Telegram reads a token file; every other HTTP type reaches httpPost with an empty
    // token.
    QByteArray token;
    if (d.type == AlertDestination::Type::Telegram) {
        const auto secret = readSecret(d.tokenFile);
        if (!secret)
            return {false, false, 0, "cannot read " + d.tokenFile};
        token = *secret;
    }
    return transfer.post(httpPost(d, m, korean, token), d.caFile, limits);
}

DestinationSender::DestinationSender(AlertDestination destination, NoticeSink sink, Timing timing,
                                     std::size_t limit)
    : m_destination(std::move(destination)), m_sink(std::move(sink)), m_timing(timing),
      m_limit(limit), m_thread([this] { run(); }) {}

DestinationSender::~DestinationSender() {
    stop();
}

void DestinationSender::post(const AlertMessage& message, bool korean) {
    std::optional<AlertNotice> givenUp;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopAsked)
            return;
        if (m_outbox.size() >= m_limit) {
            // The oldest that is not on its way now.
            const auto oldest = m_outbox.begin() + (m_inFlight ? 1 : 0);
            givenUp = AlertNotice{
                AlertNotice::Kind::GivenUp, m_destination.name,
                alertSubject(oldest->message, oldest->korean) + " (the outbox is full)", 0};
            m_outbox.erase(oldest);
        }
        m_outbox.push_back(Entry{message, korean});
    }
    m_wake.notify_one();
    // The sink runs after the lock is released, so a slow sink never holds up run or other
    // posters.
    if (givenUp)
        m_sink(*givenUp);
}

void DestinationSender::askToStop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopAsked)
            return;
        m_stopAsked = true;
        // The deadline is fixed by the first request; later calls, and stop, do not move it.
        m_deadline = Clock::now() + m_timing.shutdownGrace;
    }
    m_wake.notify_one();
}

std::size_t DestinationSender::stop() {
    askToStop();
    std::unique_lock lock(m_mutex);
    if (!m_stopped) {
        m_stopped = true;
        // Returns when run reports finished or when the deadline passes, whichever is first.
        m_finishedChanged.wait_until(lock, m_deadline, [this] { return m_finished; });
        // A transfer still running when the grace ends is cut off.
        m_abort = true;
        m_wake.notify_one();
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    // A second call skips the wait and only reports what is left.
    return m_outbox.size();
}

void DestinationSender::run() {
    CurlTransfer transfer(&m_abort);
    std::chrono::milliseconds backoff = m_timing.firstRetry;
    Clock::time_point nextAttempt = Clock::now();
    bool failing = false;
    // Once stop is asked, one failed try ends the loop instead of waiting out the backoff.
    bool failedSinceStop = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The thread ends on abort, or after stop once the outbox is empty or a try has failed
        // since stop; entries left behind are what stop counts.
        if (m_abort || (m_stopAsked && (m_outbox.empty() || failedSinceStop))) {
            m_finished = true;
            m_finishedChanged.notify_all();
            break;
        }
        if (m_outbox.empty()) {
            m_wake.wait(lock);
            continue;
        }
        // At shutdown the retry wait is cut short: what waits gets its one last try now.
        if (!m_stopAsked && Clock::now() < nextAttempt) {
            m_wake.wait_until(lock, nextAttempt);
            continue;
        }
        const Entry entry = m_outbox.front();
        m_inFlight = true;
        CurlTransfer::Limits limits = m_timing.limits;
        if (m_stopAsked) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            // With 1200 ms of grace left, total and connect both become 1200 ms; past the deadline
            // both become 1 ms, since 0 would mean no limit to libcurl.
            limits.total = std::max(std::chrono::milliseconds(1), std::min(limits.total, left));
            limits.connect = std::min(limits.connect, limits.total);
        }
        // The transfer runs unlocked, so post never waits on the server.
        lock.unlock();
        const TransferResult result =
            deliverOnce(m_destination, entry.message, entry.korean, transfer, limits);
        std::optional<AlertNotice> notice;
        lock.lock();
        m_inFlight = false;
        if (result.accepted || result.permanent) {
            m_outbox.pop_front();
            if (result.accepted)
                ++m_accepted;
            else
                notice = AlertNotice{
                    AlertNotice::Kind::GivenUp, m_destination.name,
                    alertSubject(entry.message, entry.korean) + " (" + result.error + ")", 0};
            if (result.accepted && failing)
                notice = AlertNotice{AlertNotice::Kind::Recovered,
                                     m_destination.name,
                                     {},
                                     static_cast<qint64>(m_outbox.size() + 1)};
            if (result.accepted) {
                failing = false;
                backoff = m_timing.firstRetry;
            }
            // A permanent refusal leaves failing and backoff as they were, but the next entry is
            // tried at once.
            nextAttempt = Clock::now();
        } else {
            if (!failing)
                notice =
                    AlertNotice{AlertNotice::Kind::Failing, m_destination.name, result.error, 0};
            failing = true;
            failedSinceStop = m_stopAsked;
            nextAttempt = Clock::now() + backoff;
            // With the default timing the waits run 5, 10, 20, 40, 80, 160, 320 s, then stay at
            // 600 s.
            backoff = std::min(backoff * 2, m_timing.maxRetry);
        }
        if (notice) {
            lock.unlock();
            m_sink(*notice);
            lock.lock();
        }
    }
}

} // namespace nimbar
