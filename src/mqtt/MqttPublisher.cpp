/*
 * Turns the live feed's signals into work for an MqttSession. Records and alarm changes become
 * MqttEvents queued in the session, with one flush per turn of this thread's event loop. Notes go
 * as plain messages, and each active board's description and discovery configs go as retained
 * messages. Notices from the setup and from the session's thread are held in m_waiting until the
 * language is known, which is the first boardChanged or one second after construction, and are
 * then given to the feed. Without settings only the notice path is wired and m_session stays null.
 */
#include "mqtt/MqttPublisher.h"

#include "mqtt/MqttPayloads.h"
#include "mqtt/MqttSession.h"
#include "settings/ChannelUnit.h"

#include <QTimer>

#include <utility>

namespace nimbar {

namespace {

// The language is known once the settings are read, at the first board set-up; a program
// without settings has none to wait for.
constexpr int kLanguageWaitMs = 1000;

} // namespace

MqttPublisher::MqttPublisher(LiveFeed& feed, const MqttSetup& setup, QObject* parent)
    : QObject(parent), m_feed(&feed), m_waiting(setup.notices) {
    // The timer and boardChanged both lead to becomeReady; whichever comes first wins, and later
    // calls return at once.
    QTimer::singleShot(kLanguageWaitMs, this, &MqttPublisher::becomeReady);
    connect(&feed, &LiveFeed::boardChanged, this, &MqttPublisher::becomeReady);
    // Without settings nothing is published and outboxEvents() reports nothing, but the setup's
    // notices are still told once ready.
    if (!setup.settings)
        return;
    m_settings = *setup.settings;
    m_node = discoveryNode(m_settings.topicPrefix);
    connect(&feed, &LiveFeed::recordQueued, this, &MqttPublisher::recordQueued);
    connect(&feed, &LiveFeed::alarmChanged, this, &MqttPublisher::alarmChanged);
    connect(&feed, &LiveFeed::boardChanged, this, &MqttPublisher::announceBoard);
    connect(&feed, &LiveFeed::noteAdded, this, [this](const Note& note) {
        // A note is published to "<prefix>/note" as a one-time message, outside the outbox of
        // records and alarms.
        m_session->postMessage(m_settings.topicPrefix.toUtf8() + "/note", notePayload(note));
    });
    // Notices come on the session's thread; they are shown on this one.
    m_session = std::make_unique<MqttSession>(m_settings, [this](const MqttNotice& notice) {
        // The sink runs on the session's thread, so the notice is copied into a queued call that
        // runs noticeArrived on this object's thread.
        QMetaObject::invokeMethod(
            this, [this, notice] { noticeArrived(notice); }, Qt::QueuedConnection);
    });
    // Boards already running at construction are described now rather than at their next
    // boardChanged.
    for (int b = 0; b < kBoardCount; ++b)
        if (feed.board(b).active)
            announceBoard(b);
}

MqttPublisher::~MqttPublisher() = default;

std::optional<qint64> MqttPublisher::outboxEvents() const {
    if (!m_session)
        return std::nullopt;
    return static_cast<qint64>(m_session->outboxEvents());
}

void MqttPublisher::recordQueued(const LiveLine& line) {
    MqttEvent event;
    event.kind = MqttEvent::Kind::Record;
    event.board = static_cast<std::uint8_t>(line.board);
    event.msecs = line.time.toMSecsSinceEpoch();
    event.values = line.values;
    // Bit ch of validMask marks channel ch as valid; for example, valid channels 0 and 2 give
    // 0b101, which is 5.
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (line.valid[ch])
            event.validMask |= static_cast<std::uint16_t>(1u << ch);
    post(event);
}

void MqttPublisher::alarmChanged(const AlarmChange& change) {
    MqttEvent event;
    event.kind = MqttEvent::Kind::Alarm;
    event.board = static_cast<std::uint8_t>(change.board);
    event.channel = static_cast<std::uint8_t>(change.channel);
    event.state = change.state;
    event.msecs = change.time.toMSecsSinceEpoch();
    // An alarm event carries the value and the limit in the first two slots of values.
    event.values[0] = change.value;
    event.values[1] = change.limit;
    post(event);
}

void MqttPublisher::post(const MqttEvent& event) {
    m_session->post(event);
    // The boards' records of one tick go to the session together, at the end of the tick.
    if (m_flushQueued)
        return;
    // Many posts in one turn share a single queued flush; for example, four boards' records in one
    // tick make four posts but wake the session once.
    m_flushQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushQueued = false;
            m_session->flush();
        },
        Qt::QueuedConnection);
}

void MqttPublisher::announceBoard(int b) {
    if (!m_feed)
        return;
    const BoardSnapshot& snapshot = m_feed->board(b);
    // A board that is not running describes nothing; what it said last stays on the broker.
    if (!snapshot.active)
        return;
    const QByteArray board = m_settings.topicPrefix.toUtf8() + '/' + boardLetter(b);
    m_session->setRetained(board + "/meta", metaPayload(b, snapshot.config));
    if (!m_settings.homeAssistant)
        return;
    std::uint16_t announced = 0;
    // announced collects one bit per channel whose discovery config is sent in this call.
    for (int ch = 0; ch < channelCount(snapshot.config); ++ch) {
        if (snapshot.config.channelVisible[ch] == 0)
            continue;
        announced |= static_cast<std::uint16_t>(1u << ch);
        m_session->setRetained(
            discoveryTopic(m_node, b, ch).toUtf8(),
            discoveryPayload(m_settings.topicPrefix, m_node, b, snapshot.config, ch));
    }
    // A channel hidden since: its sensor is removed from Home Assistant.
    for (int ch = 0; ch < kChannelCount; ++ch)
        if ((m_announced[b] >> ch & 1) && !(announced >> ch & 1))
            m_session->setRetained(discoveryTopic(m_node, b, ch).toUtf8(), QByteArray());
    // Kept so that the next announcement of this board can tell which channels were hidden in
    // between.
    m_announced[b] = announced;
}

void MqttPublisher::noticeArrived(const MqttNotice& notice) {
    // Before the language is known, notices are kept in arrival order.
    if (!m_ready) {
        m_waiting << notice;
        return;
    }
    if (m_feed)
        m_feed->tellUser(mqttNoticeText(notice, m_settings.broker.url(), m_feed->korean()));
}

void MqttPublisher::becomeReady() {
    if (m_ready)
        return;
    m_ready = true;
    // m_waiting is emptied before the replay; m_ready is already true, so each notice goes
    // straight to the feed instead of being queued again.
    const QList<MqttNotice> waiting = std::exchange(m_waiting, {});
    for (const MqttNotice& notice : waiting)
        noticeArrived(notice);
}

} // namespace nimbar
