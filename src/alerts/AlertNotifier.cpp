/*
 * Turns a LiveFeed's signals into AlertEvents through boardEvent. handle runs each event through
 * AlertRules at the clock's time, and post gives each resulting message to the sender named by its
 * destination. Notices from senders and settings problems wait in m_waiting until becomeReady runs
 * once, at the first board change or after one second. Only then are the program's start and
 * unclean-run events sent. A marker file tells whether the previous run stopped cleanly, and the
 * destructor reports messages the senders still held.
 */
#include "alerts/AlertNotifier.h"

#include "alerts/AlertTexts.h"
#include "alerts/RecordsLostAdapter.h"
#include "settings/ChannelUnit.h"
#include "settings/ExceptionLog.h"
#include "settings/RecordText.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <utility>

namespace nimbar {

namespace {

// The language is known once the settings are read, at the first board set-up.
constexpr int kLanguageWaitMs = 1000;
// Records lost: the episode ends when records are written again this long after the last loss.
constexpr auto kLossCalm = std::chrono::seconds(10);

} // namespace

AlertNotifier::AlertNotifier(LiveFeed& feed, AlertSettings settings, Options options,
                             QObject* parent)
    : QObject(parent), m_feed(&feed), m_settings(std::move(settings)),
      m_options(std::move(options)), m_rules(m_settings.rules, m_settings.floodLimit) {
    // Tests may supply a clock. Otherwise the rules' own clock is read at each event and tick.
    if (!m_options.clock)
        m_options.clock = [] { return AlertRules::Clock::now(); };
    // A logger name from the alert file wins over the one in the options.
    if (!m_settings.loggerName.isEmpty())
        m_options.loggerName = m_settings.loggerName;
    // Settings problems cannot be shown until the language is known, so they wait with the
    // senders' notices until becomeReady.
    for (const AlertSettingsProblem& problem : m_settings.problems)
        m_waiting << AlertNotice{
            AlertNotice::Kind::SettingsLine, {}, problem.text, problem.line, problem.korean};
    if (!m_options.markerFile.isEmpty()) {
        // The marker is checked before it is rewritten. A leftover file means the last run ended
        // without the destructor removing it.
        m_uncleanLastRun = QFile::exists(m_options.markerFile);
        QFile marker(m_options.markerFile);
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            marker.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }
    for (const AlertDestination& destination : m_settings.destinations) {
        // Notices come on the sender's thread; they are shown on this one.
        auto sink = [this](const AlertNotice& notice) {
            // Queued onto this object's thread, so m_waiting and the display are touched only
            // there. The lambda holds its own copy of the notice.
            QMetaObject::invokeMethod(
                this, [this, notice] { noticeArrived(notice); }, Qt::QueuedConnection);
        };
        // One sender per destination name. A later destination with the same name replaces the
        // earlier sender.
        m_senders[destination.name] =
            std::make_unique<DestinationSender>(destination, sink, m_options.timing);
    }
    connect(&feed, &LiveFeed::alarmChanged, this, &AlertNotifier::alarmChanged);
    connect(&feed, &LiveFeed::boardQuietChanged, this, &AlertNotifier::quietChanged);
    connect(&feed, &LiveFeed::statusShown, this, &AlertNotifier::statusShown);
    connect(&feed, &LiveFeed::recordQueued, this, &AlertNotifier::recordQueued);
    connect(&feed, &LiveFeed::boardChanged, this, &AlertNotifier::becomeReady);
    // Whichever comes first, the first board change or this one-second timer, makes the notifier
    // ready. becomeReady ignores later calls.
    QTimer::singleShot(kLanguageWaitMs, this, &AlertNotifier::becomeReady);
    // A tick every second lets rules that depend on time passing act even when no events arrive.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &AlertNotifier::tick);
    m_timer.start();
}

AlertNotifier::~AlertNotifier() {
    // Stopped first, so no tick posts to senders while they are being stopped.
    m_timer.stop();
    // Each sender gets its few seconds at once, not one after the other.
    std::vector<std::pair<QString, std::size_t>> unsent;
    for (auto& [name, sender] : m_senders)
        sender->askToStop();
    // stop returns how many messages are still waiting, and only nonzero counts are reported.
    for (auto& [name, sender] : m_senders)
        if (const std::size_t left = sender->stop(); left > 0)
            unsent.emplace_back(name, left);
    for (const auto& [name, left] : unsent) {
        // Written to stderr and the exception log rather than shown, since the notifier is going
        // away. The language is read only if the feed still exists, which the QPointer tells.
        const QString text = alertNoticeText(
            AlertNotice{AlertNotice::Kind::Unsent, name, {}, static_cast<qint64>(left)},
            m_options.settingsName, m_feed && m_feed->korean());
        std::fprintf(stderr, "%s\n", qPrintable(text));
        if (!m_options.exceptionLog.isEmpty())
            ExceptionLog(m_options.exceptionLog).append("AlertNotifier", text);
    }
    // A clean stop: the next start has nothing to report.
    if (!m_options.markerFile.isEmpty())
        QFile::remove(m_options.markerFile);
}

std::uint64_t AlertNotifier::acceptedCount() const {
    std::uint64_t count = 0;
    for (const auto& [name, sender] : m_senders)
        count += sender->acceptedCount();
    return count;
}

// The language is read once for the whole batch. A message whose destination has no sender is
// dropped.
void AlertNotifier::post(const std::vector<AlertMessage>& messages) {
    const bool korean = m_feed && m_feed->korean();
    for (const AlertMessage& message : messages)
        if (const auto found = m_senders.find(message.destination); found != m_senders.end())
            found->second->post(message, korean);
}

void AlertNotifier::handle(const AlertEvent& event) {
    post(m_rules.event(event, m_options.clock()));
}

void AlertNotifier::tick() {
    post(m_rules.tick(m_options.clock()));
}

AlertEvent AlertNotifier::boardEvent(AlertEvent::Kind kind, int board) const {
    AlertEvent event;
    event.kind = kind;
    event.board = board;
    event.time = QDateTime::currentDateTime();
    event.logger = m_options.loggerName;
    // The job title is looked up only for a real board (board >= 0) and only while the feed still
    // exists.
    if (m_feed && board >= 0)
        event.jobTitle = fieldText(m_feed->board(board).config.jobTitle).trimmed();
    return event;
}

void AlertNotifier::alarmChanged(const AlarmChange& change) {
    AlertEvent event = boardEvent(AlertEvent::Kind::Alarm, change.board);
    event.channel = change.channel;
    // Any state other than Normal starts or continues the alarm condition, and Normal clears it.
    // The change's own time replaces the current time set by boardEvent.
    event.active = change.state != AlarmState::Normal;
    event.state = change.state;
    event.value = change.value;
    event.limit = change.limit;
    event.time = change.time;
    if (m_feed) {
        const BoardConfig& config = m_feed->board(change.board).config;
        event.channelName = fieldText(config.channelName[change.channel]).trimmed();
        event.unit = unitText(channelUnit(config, change.channel));
    }
    handle(event);
}

void AlertNotifier::quietChanged(int board, bool quiet, const QString& why) {
    AlertEvent event = boardEvent(AlertEvent::Kind::Board, board);
    event.active = quiet;
    event.detail = why;
    handle(event);
}

void AlertNotifier::statusShown(const QString& text) {
    const std::optional<int> board = recordsLostFromStatus(text);
    if (!board)
        return;
    // Board -1 (not one board's) uses the extra slot at index kBoardCount.
    auto& since = m_lossSince[static_cast<std::size_t>(*board < 0 ? kBoardCount : *board)];
    // Every loss moves the episode's time forward, but only the first loss sends an event.
    // Example: losses at 0 s and 4 s give one event; a record at 12 s is within the calm (8 s),
    // and a record at 15 s ends it (11 s).
    const bool episodeStarts = !since;
    since = m_options.clock();
    if (!episodeStarts)
        return;
    AlertEvent event = boardEvent(AlertEvent::Kind::Records, *board);
    event.detail = text;
    handle(event);
}

void AlertNotifier::recordQueued(const LiveLine& line) {
    const auto now = m_options.clock();
    // Each queued record checks its own board's slot and the shared slot, since either may hold an
    // open episode.
    for (const std::size_t slot :
         {static_cast<std::size_t>(line.board), std::size_t{kBoardCount}}) {
        auto& since = m_lossSince[slot];
        if (!since || now - *since < kLossCalm)
            continue;
        since.reset();
        AlertEvent event =
            boardEvent(AlertEvent::Kind::Records, slot == kBoardCount ? -1 : line.board);
        event.active = false;
        handle(event);
    }
}

void AlertNotifier::noticeArrived(const AlertNotice& notice) {
    // Before ready, notices are kept in arrival order and replayed by becomeReady.
    if (!m_ready) {
        m_waiting << notice;
        return;
    }
    const QString text =
        alertNoticeText(notice, m_options.settingsName, m_feed && m_feed->korean());
    // What happened to messages is kept in the exception log too; the file's lines are not.
    if (notice.kind != AlertNotice::Kind::SettingsLine && !m_options.exceptionLog.isEmpty())
        ExceptionLog(m_options.exceptionLog).append("AlertNotifier", text);
    emit noticeShown(text);
    if (m_feed)
        m_feed->tellUser(text);
}

void AlertNotifier::becomeReady() {
    if (m_ready)
        return;
    m_ready = true;
    // m_waiting is emptied before the replay. Since m_ready is already true, noticeArrived shows
    // each notice at once instead of queuing it again.
    const QList<AlertNotice> waiting = std::exchange(m_waiting, {});
    for (const AlertNotice& notice : waiting)
        noticeArrived(notice);
    // The program's own events, now that their language is known.
    AlertEvent started = boardEvent(AlertEvent::Kind::Program, -1);
    started.detail = "started";
    handle(started);
    if (m_uncleanLastRun) {
        // A copy of the started event, so it has the same key and differs only in detail.
        AlertEvent unclean = started;
        unclean.detail = "unclean";
        handle(unclean);
    }
}

} // namespace nimbar
