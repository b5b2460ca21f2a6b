#include "engine/NotesWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace nimbar {

namespace {

constexpr auto kStopWait = std::chrono::seconds(2);

} // namespace

struct NotesWatcher::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    QString dataDirectory; // of the check asked for
    bool asked = false;
    bool busy = false;
    bool stopping = false;
    NotesWatcher* owner = nullptr; // null once the owner is going
    std::promise<void> ended;

    // The reading thread's own.
    QString path;
    qint64 read = 0; // bytes of path taken so far

    // The notes appended to today's file since the last call.
    std::vector<Note> readNew(const QString& directory) {
        const QString today =
            QDir::fromNativeSeparators(notesPath(directory, QDate::currentDate()));
        const qint64 size = QFileInfo(today).size();
        if (today != path) {
            // At the start what is there is old; on a new day every note of the new file is new.
            read = path.isEmpty() ? size : 0;
            path = today;
        }
        if (size < read) // not ours to shorten; start over at its end
            read = size;
        if (size == read)
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(read))
            return {};
        const QByteArray bytes = file.read(kChunk);
        qsizetype consumed = 0;
        std::vector<Note> notes = parseNotes(bytes, &consumed);
        // A chunk without a line end is no note: passed over rather than read again and again.
        if (consumed == 0 && bytes.size() == kChunk)
            consumed = bytes.size();
        read += consumed;
        return notes;
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || asked; });
            if (stopping)
                break;
            asked = false;
            busy = true;
            const QString directory = dataDirectory;
            lock.unlock();
            std::vector<Note> notes = readNew(directory);
            lock.lock();
            busy = false;
            if (!notes.empty() && owner) {
                NotesWatcher* const receiver = owner;
                QMetaObject::invokeMethod(
                    receiver, [receiver, notes] { receiver->publish(notes); },
                    Qt::QueuedConnection);
            }
        }
        ended.set_value();
    }
};

NotesWatcher::NotesWatcher(LiveFeed& feed, QObject* parent)
    : QObject(parent), m_feed(feed), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_thread = std::thread([shared = m_shared] { shared->run(); });
    connect(&m_timer, &QTimer::timeout, this, &NotesWatcher::check);
    m_timer.start(1000);
    check();
}

NotesWatcher::~NotesWatcher() {
    m_timer.stop();
    std::future<void> ended = m_shared->ended.get_future();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    if (ended.wait_for(kStopWait) == std::future_status::ready)
        m_thread.join();
    else
        m_thread.detach(); // it holds its own share of what it uses
}

void NotesWatcher::check() {
    if (m_feed.dataDirectory().isEmpty())
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->busy || m_shared->asked)
            return;
        m_shared->dataDirectory = m_feed.dataDirectory();
        m_shared->asked = true;
    }
    m_shared->wake.notify_all();
}

void NotesWatcher::publish(const std::vector<Note>& notes) {
    for (const Note& note : notes)
        m_feed.publishNote(note);
}

} // namespace nimbar
