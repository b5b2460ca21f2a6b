#pragma once

#include "browser/BrowserDataSet.h"
#include "recording/NotesFile.h"

#include <QStringList>

#include <vector>

namespace nimbar {

// The notes that belong to recording files (data directory/YYYYMMDD/L/HHMMSS.KRN): those of
// their days' notes files written for none of the boards or for a board of the files, in
// ascending time order.
std::vector<Note> notesOfRecordings(const QStringList& paths);

// A note's time as the recording files hold theirs (days since 1899-12-30, local time).
double noteTimeValue(const Note& note);

// Puts on data the notes of the files that lie between its first and its last point, in the
// load's X units.
void attachNotes(const QStringList& paths, BrowserDataSet& data);

// Hands out, row by row in ascending time, the notes that fall on a row: those at or before
// its time and after the previous row's. Notes before the first row fall on none.
class NoteRows {
public:
    // notes in ascending order of key; key(note) gives the value rows are compared with.
    explicit NoteRows(std::vector<std::pair<double, QString>> notes);
    bool isEmpty() const { return m_notes.empty(); }
    // The notes of a row at rowKey, joined by "; "; empty for none.
    QString take(double rowKey);

private:
    std::vector<std::pair<double, QString>> m_notes;
    std::size_t m_next = 0;
    bool m_first = true;
};

// "2026-12-13 14:05:00" of a note, in local time.
QString noteLocalTimeText(const Note& note);
// The notes of a load as the memo and the report list them: a heading, then a line per note
// ("2026-12-13 14:05:00  A  door opened"); none without notes.
QStringList noteMemoLines(const BrowserDataSet& data, bool korean);

// The notes of a load as NoteRows takes them: X and text.
std::vector<std::pair<double, QString>> chartNoteRows(const BrowserDataSet& data);

} // namespace nimbar
