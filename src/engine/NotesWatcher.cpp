#include "engine/NotesWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nimbar {

NotesWatcher::NotesWatcher(LiveFeed& feed, QObject* parent) : QObject(parent), m_feed(feed) {
    connect(&m_timer, &QTimer::timeout, this, &NotesWatcher::check);
    m_timer.start(1000);
    check();
}

void NotesWatcher::check() {
    if (m_feed.dataDirectory().isEmpty())
        return;
    const QString path =
        QDir::fromNativeSeparators(notesPath(m_feed.dataDirectory(), QDate::currentDate()));
    const qint64 size = QFileInfo(path).size();
    if (path != m_path) {
        // At the start what is there is old; on a new day every note of the new file is new.
        m_read = m_path.isEmpty() ? size : 0;
        m_path = path;
    }
    if (size < m_read) // not ours to shorten; start over at its end
        m_read = size;
    if (size == m_read)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_read))
        return;
    const QByteArray bytes = file.read(kChunk);
    qsizetype consumed = 0;
    const std::vector<Note> notes = parseNotes(bytes, &consumed);
    // A chunk without a line end is no note: passed over rather than read again and again.
    if (consumed == 0 && bytes.size() == kChunk)
        consumed = bytes.size();
    m_read += consumed;
    for (const Note& note : notes)
        m_feed.publishNote(note);
}

} // namespace nimbar
