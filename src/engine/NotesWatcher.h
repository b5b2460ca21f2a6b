#pragma once

#include "engine/LiveFeed.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <thread>

namespace nimbar {

// Watches today's notes file in the feed's data directory and publishes each note appended to
// it, by this program or by another (nimbar-note, a browser), on the feed. The file is looked at
// and read on a thread of its own, a check a second, only the new bytes and at most kChunk a
// check, so a disk that stalls never holds up the feed's thread. Notes already in the file when
// the watch starts are not new.
class NotesWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunk = 64 * 1024;

    explicit NotesWatcher(LiveFeed& feed, QObject* parent = nullptr);
    // A read stalled on the disk is let go after a moment, with all it uses.
    ~NotesWatcher() override;
    // One check, handed to the reading thread unless the one before is still under way.
    void check();

private:
    struct Shared;
    void publish(const std::vector<Note>& notes);

    LiveFeed& m_feed;
    QTimer m_timer;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace nimbar
