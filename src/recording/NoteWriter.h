#pragma once

#include "recording/NotesFile.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace nimbar {

// Appends notes on a thread of its own, in the order they were handed over, so that a disk
// slow to sync never holds back the thread that took the note (a window, the web side).
class NoteWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 256;

    explicit NoteWriter(QObject* parent = nullptr);
    // Writes what is queued, then stops.
    ~NoteWriter() override;

    // False, with nothing queued, when kCapacity notes are still waiting.
    bool append(const QString& dataDirectory, const Note& note);

signals:
    // On the owner's thread, once per note handed over.
    void appended(const nimbar::Note& note, const nimbar::NoteAppend& result);

private:
    QThread m_thread;
    QObject* m_worker; // lives on m_thread, deleted when it finishes
    std::shared_ptr<std::atomic<int>> m_queued;
};

} // namespace nimbar
