#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace nimbar {

// Notes on the timeline ("door opened"): one plain UTF-8 file per day beside the event log,
// one note a line, so that any tool can read them:
//   2026-12-13T14:05:00.250+01:00<TAB>A<TAB>door opened<LF>
// The board is A..D or "-" for none. Lines are only ever appended, whole, never rewritten.

struct Note {
    QDateTime time; // with its offset from UTC as written
    char board = '-';
    QString text;

    bool operator==(const Note&) const = default;
};

inline constexpr int kNoteTextMaxBytes = 1000;
// The longest line a reader takes: the time, two tabs, the board, the text and the line end.
inline constexpr int kNoteLineMaxBytes = 29 + 1 + 1 + 1 + kNoteTextMaxBytes + 1;

// dataDirectory/YYYYMMDD/YYYYMMDD.notes of day, with native separators.
QString notesPath(const QString& dataDirectory, QDate day);

// The text as a note holds it: tabs, line breaks and other control characters replaced by
// blanks, the ends trimmed, cut to at most kNoteTextMaxBytes of UTF-8 at a character boundary.
QString noteText(const QString& text);

// "2026-12-13T14:05:00.250+01:00"
QString noteTimeText(const QDateTime& time);
// The ISO 8601 forms a user or a request gives ("2026-12-13T14:05", with seconds,
// milliseconds, "Z" or an offset); without an offset it is local time. Invalid when not one.
QDateTime parseNoteTime(const QString& text);

// The whole line of a note, its line end included; the text is made a note's text first.
QByteArray noteLine(const Note& note);

// One line without its line end; nullopt when it is not a note (torn, foreign, too long, not
// UTF-8, an unknown board).
std::optional<Note> parseNoteLine(QByteArrayView line);

// Every note of a file's bytes, in file order. Lines that are not notes are skipped, and so is
// a last line without its line end (a write cut short). consumed receives the bytes up to the
// end of the last whole line, where a reader of a growing file goes on.
std::vector<Note> parseNotes(QByteArrayView bytes, qsizetype* consumed = nullptr);

// The notes of a file; none when it is missing or unreadable.
std::vector<Note> readNotesFile(const QString& path);

struct NoteAppend {
    bool written = false;
    QString path;  // the file, with native separators
    QString error; // why not, when not written
};

// Appends the note's line to the file of the note's local day in dataDirectory, making the
// day directory when it is missing, in one write of the whole line (O_APPEND), and puts it on
// the disk before returning. A file whose last line was cut short gets a line end first, in
// the same write, so the new note stays a line of its own.
NoteAppend appendNote(const QString& dataDirectory, const Note& note);

} // namespace nimbar
