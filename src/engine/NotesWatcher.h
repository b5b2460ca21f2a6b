#pragma once

#include "engine/LiveFeed.h"

#include <QObject>
#include <QTimer>

namespace nimbar {

// Watches today's notes file in the feed's data directory and publishes each note appended to
// it, by this program or by another (nimbar-note, a browser), on the feed. A check a second
// looks at the file's size and reads only the new bytes, at most kChunk a check, so a check
// never holds up the feed's thread for long. Notes already in the file when the watch starts
// are not new.
class NotesWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kChunk = 64 * 1024;

    explicit NotesWatcher(LiveFeed& feed, QObject* parent = nullptr);
    // One check; the timer calls it every second.
    void check();

private:
    LiveFeed& m_feed;
    QTimer m_timer;
    QString m_path;
    qint64 m_read = 0; // bytes of m_path taken so far
};

} // namespace nimbar
