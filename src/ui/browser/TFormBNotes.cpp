// The browser's notes: a right click in the plot writes one at that time.
#include "browser/BrowserTime.h"
#include "browser/LoadedNotes.h"
#include "processing/DateTimeValue.h"
#include "ui/browser/TFormB.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>

namespace nimbar {

// Creates the note writer, owned by this dialog, and routes each append result to showWrittenNote.
// It also installs the default asker, a text dialog labelled with the note's time, so an asker set
// earlier through setNoteAsker is replaced by this call.
void TFormB::connectNotes() {
    m_noteWriter = new NoteWriter(this);
    connect(m_noteWriter, &NoteWriter::appended, this,
            [this](const Note&, const NoteAppend& result) { showWrittenNote(result); });
    m_noteAsker = [this](const QString& time) {
        return QInputDialog::getText(this, m_korean ? QStringLiteral("메모") : tr("Note"), time);
    };
}

// The note is refused while a load runs, when nothing is loaded, or when the click falls outside
// the plotting rectangle.
void TFormB::ChartDNote(const QPoint& position) {
    if (m_loading || m_data.points() == 0 || m_loadedPaths.isEmpty() ||
        !m_chart->insidePlot(position))
        return;
    // The pixel becomes an X value and then a time according to the loaded X-axis mode and start
    // time.
    const double time = timeOfX(m_chart->xAtPixel(position.x()), m_data.xMode, m_data.startTime);
    Note note;
    note.time = fromDateTimeValue(time);
    // This keeps the same instant but pins it to the UTC offset in effect at that moment.
    note.time = note.time.toOffsetFromUtc(note.time.offsetFromUtc());
    note.text = noteText(m_noteAsker(LongTimeText(time)));
    if (note.text.isEmpty())
        return;
    // The files' own data directory and board: data/YYYYMMDD/L/HHMMSS.KRN.
    QDir dir = QFileInfo(m_loadedPaths.first()).absoluteDir();
    // The board comes from the file's parent directory name. Only a single letter A..D sets it;
    // any other name leaves the note's default board.
    const QString board = dir.dirName();
    if (board.size() == 1 && board[0] >= 'A' && board[0] <= 'D')
        note.board = board[0].toLatin1();
    // Going up twice leads from L to YYYYMMDD and then to the data directory.
    dir.cdUp();
    dir.cdUp();
    m_noteWriter->append(dir.absolutePath(), note);
}

// A failed append shows its path and error in the status bar. A successful one reattaches the
// notes of the loaded files and redraws them, unless a load is running or nothing is loaded.
void TFormB::showWrittenNote(const NoteAppend& result) {
    if (!result.written) {
        showStatus(result.path + ": " + result.error);
        return;
    }
    if (m_loading || m_loadedPaths.isEmpty())
        return;
    attachNotes(m_loadedPaths, m_data);
    m_chart->showNotes(m_data.notes);
    m_chart->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace nimbar
