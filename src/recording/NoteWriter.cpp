/*
 * Appends notes on a dedicated thread. Each note goes as a queued lambda to a worker object that
 * lives on that thread, so notes are written one at a time in the order append was called. A
 * shared atomic counter limits how many are pending. Each result comes back to the owner's thread
 * as appended.
 */
#include "recording/NoteWriter.h"

#include <QPointer>

namespace nimbar {

NoteWriter::NoteWriter(QObject* parent)
    : QObject(parent), m_worker(new QObject), m_queued(std::make_shared<std::atomic<int>>(0)) {
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("notes"));
    m_thread.start();
}

NoteWriter::~NoteWriter() {
    // Behind every note already queued: the thread ends once they are written.
    QMetaObject::invokeMethod(
        m_worker, [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
}

bool NoteWriter::append(const QString& dataDirectory, const Note& note) {
    // fetch_add reserves the slot before the check, so racing callers can never get more than
    // kCapacity through; a refusal takes its reservation back.
    if (m_queued->fetch_add(1) >= kCapacity) {
        m_queued->fetch_sub(1);
        return false;
    }
    QPointer<NoteWriter> self(this);
    QMetaObject::invokeMethod(
        m_worker,
        [self, queued = m_queued, dataDirectory, note] {
            const NoteAppend result = appendNote(dataDirectory, note);
            // The slot is freed once the write is done, before the result is reported.
            queued->fetch_sub(1);
            // Said on the owner's thread, unless the owner is gone by then.
            if (self)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, note, result] {
                        if (self)
                            emit self->appended(note, result);
                    },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace nimbar
