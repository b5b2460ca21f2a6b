// Notes from the main window: "Note..." on each board page and in the File menu.
#include "recording/NoteWriter.h"
#include "ui/main/TForm1.h"
#include "ui/widgets/UserPrompts.h"

#include <QAction>
#include <QPushButton>

namespace nimbar {

void TForm1::connectNoteButtons() {
    // Written on a thread of its own: a slow disk never holds up the tick.
    m_noteWriter = new NoteWriter(this);
    connect(m_noteWriter, &NoteWriter::appended, this,
            [this](const Note&, const NoteAppend& result) {
                if (!result.written)
                    ShowStatus(result.path + ": " + result.error);
            });
    for (int b = 0; b < kBoardCount; ++b)
        if (auto* button = findChild<QPushButton*>(QString("BtNote%1").arg(b + 1)))
            connect(button, &QPushButton::clicked, this,
                    [this, b] { guarded([this, b] { BtNoteClick(b); }); });
    if (auto* item = findChild<QAction*>("MMNote"))
        connect(item, &QAction::triggered, this, [this] { guarded([this] { BtNoteClick(-1); }); });
}

void TForm1::BtNoteClick(int board) {
    Note note;
    // The moment of the press, not of the last key typed.
    note.time = QDateTime::currentDateTime();
    note.time = note.time.toOffsetFromUtc(note.time.offsetFromUtc());
    if (board >= 0 && board < kBoardCount)
        note.board = static_cast<char>('A' + board);
    note.text = noteText(m_prompts->inputBox(this, tr("Note"), tr("Enter Note"), QString()));
    if (note.text.isEmpty())
        return;
    if (!m_noteWriter->append(dataDirectory(), note))
        ShowStatus(tr("Too many notes are waiting to be written"));
}

} // namespace nimbar
