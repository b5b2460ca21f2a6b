/*
 * Finds the notes of the days that recording files belong to and ties them to a load.
 * notesOfRecordings walks from each file to its board and day directories, reads each day's notes
 * file once, and keeps the notes of matching boards in time order. attachNotes turns their times
 * into the load's X units and keeps those inside the loaded range. NoteRows then hands the
 * attached notes to export rows in one forward pass.
 */
#include "browser/LoadedNotes.h"

#include "browser/BrowserTime.h"
#include "processing/DateTimeValue.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

namespace nimbar {

std::vector<Note> notesOfRecordings(const QStringList& paths) {
    QStringList days;
    QSet<char> boards;
    bool anyBoard = false;
    for (const QString& path : paths) {
        QDir dir = QFileInfo(path).absoluteDir();
        const QString board = dir.dirName();
        // A board directory is a single letter A to D; any other parent directory lets every note
        // of the day through.
        if (board.size() == 1 && board[0] >= 'A' && board[0] <= 'D')
            boards.insert(board[0].toLatin1());
        else
            anyBoard = true; // a file outside the logger's layout: every note of its day
        if (!dir.cdUp())
            continue;
        const QString day = dir.dirName();
        const QString notes = dir.filePath(day + QStringLiteral(".notes"));
        // Files of the same day share one notes file, which is read once.
        if (!days.contains(notes))
            days << notes;
    }
    std::vector<Note> notes;
    for (const QString& file : days)
        for (Note& note : readNotesFile(file))
            if (note.board == '-' || anyBoard || boards.contains(note.board))
                notes.push_back(std::move(note));
    // Stable, so notes of equal time keep their file order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.time < b.time; });
    return notes;
}

double noteTimeValue(const Note& note) {
    return toDateTimeValue(note.time.toLocalTime());
}

void attachNotes(const QStringList& paths, BrowserDataSet& data) {
    data.notes.clear();
    // Front and back are taken as each series' extremes, so series must already be sorted by X.
    // With no points the bounds stay infinite and the test below returns.
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const BrowserSeries& s : data.series) {
        if (s.x.empty())
            continue;
        first = std::min(first, s.x.front());
        last = std::max(last, s.x.back());
    }
    if (!(first <= last))
        return;
    for (const Note& note : notesOfRecordings(paths)) {
        const double x = xOfTime(noteTimeValue(note), data.xMode, data.startTime);
        if (x >= first && x <= last)
            data.notes.push_back({x, note});
    }
}

QString noteLocalTimeText(const Note& note) {
    return note.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList noteMemoLines(const BrowserDataSet& data, bool korean) {
    if (data.notes.empty())
        return {};
    QStringList lines{korean ? QStringLiteral("메모:") : QStringLiteral("Notes:")};
    for (const ChartNote& n : data.notes)
        lines << QStringLiteral("%1  %2  %3")
                     .arg(noteLocalTimeText(n.note), QString(QLatin1Char(n.note.board)),
                          n.note.text);
    return lines;
}

std::vector<std::pair<double, QString>> chartNoteRows(const BrowserDataSet& data) {
    std::vector<std::pair<double, QString>> rows;
    for (const ChartNote& n : data.notes)
        rows.emplace_back(n.x, n.note.text);
    return rows;
}

NoteRows::NoteRows(std::vector<std::pair<double, QString>> notes) : m_notes(std::move(notes)) {}

QString NoteRows::take(double rowKey) {
    // Notes at 1, 2 and 5 with rows at 2, 4 and 6: the first call skips 1, row 2 takes the note at
    // 2, row 4 takes none, and row 6 takes the one at 5.
    if (m_first) {
        m_first = false;
        while (m_next < m_notes.size() && m_notes[m_next].first < rowKey)
            ++m_next;
    }
    QStringList texts;
    while (m_next < m_notes.size() && m_notes[m_next].first <= rowKey)
        texts << m_notes[m_next++].second;
    return texts.join(QStringLiteral("; "));
}

} // namespace nimbar
