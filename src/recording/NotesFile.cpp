/*
 * Reads and writes the plain-text daily notes file. noteLine and noteTimeText build a line in one
 * fixed layout, and parseNoteLine accepts only that exact layout. appendNote writes a whole line
 * to the note's local day and syncs it to disk. parseNotes walks a file's bytes line by line and
 * stops before an unfinished last line.
 */
#include "recording/NotesFile.h"

#include "recording/RecordingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace nimbar {

namespace {

// Byte length of the fixed time layout written by noteTimeText.
constexpr int kTimeBytes = 29; // 2026-12-13T14:05:00.250+01:00

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at from..from+count as a number; -1 when one is not a digit.
int digits(QByteArrayView text, qsizetype from, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[from + i];
        if (!isDigit(c))
            return -1;
        // Example: "0530" read at 0 with count 4 gives 0, 5, 53, then 530.
        value = value * 10 + (c - '0');
    }
    return value;
}

// Exactly the time layout a note is written with; anything else is not a note's time.
QDateTime parseLineTime(QByteArrayView text) {
    if (text.size() != kTimeBytes)
        return {};
    // 'd' stands for any digit and '+' for either sign; every other character must match exactly.
    static constexpr char kLayout[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    for (int i = 0; i < kTimeBytes; ++i) {
        const char want = kLayout[i];
        const char c = text[i];
        if (want == 'd' ? !isDigit(c) : want == '+' ? (c != '+' && c != '-') : c != want)
            return {};
    }
    // The character layout alone allows values like month 13 or hour 25; QDate and QTime come out
    // invalid for those and are rejected below.
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2),
                     digits(text, 20, 3));
    const int hours = digits(text, 24, 2);
    const int minutes = digits(text, 27, 2);
    // 14 hours is the largest UTC offset in use, as in +14:00.
    if (!date.isValid() || !time.isValid() || hours > 14 || minutes > 59)
        return {};
    // Example: "-05:30" gives (5*60+30)*60*-1 = -19800 seconds.
    const int offset = (hours * 60 + minutes) * 60 * (text[23] == '-' ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

QString notesPath(const QString& dataDirectory, QDate day) {
    const QString name = day.toString(QStringLiteral("yyyyMMdd"));
    return QDir::toNativeSeparators(
        QDir(QDir(dataDirectory).filePath(name)).filePath(name + QStringLiteral(".notes")));
}

QString noteText(const QString& text) {
    QString flat = text;
    // Tabs and line ends become blanks, so a written line keeps exactly two tabs and one line end.
    for (QChar& c : flat)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    flat = flat.trimmed();
    if (flat.toUtf8().size() <= kNoteTextMaxBytes)
        return flat;
    // Cut whole characters (a surrogate pair stays together) until the bytes fit.
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < flat.size()) {
        // A high surrogate with a following unit moves by two; a lone high surrogate at the end
        // moves by one.
        const qsizetype width = flat[end].isHighSurrogate() && end + 1 < flat.size() ? 2 : 1;
        // Example: "é" counts 2 bytes, and an emoji pair counts 4.
        const qsizetype size = flat.mid(end, width).toUtf8().size();
        if (bytes + size > kNoteTextMaxBytes)
            break;
        bytes += size;
        end += width;
    }
    return flat.left(end);
}

QString noteTimeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // Example: an offset of -16200 seconds gives 270 minutes, written as "-04:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime parseNoteTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?"
                       "(Z|[+-]\\d{2}:\\d{2})?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return {};
    QString iso = trimmed;
    // The pattern puts either 'T' or a blank at index 10; Qt's ISO parsing is given 'T' in both
    // cases.
    iso[10] = QLatin1Char('T');
    QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    // Without an offset the text is the local time; with one, that offset is kept.
    if (time.timeSpec() == Qt::UTC && !trimmed.endsWith(QLatin1Char('Z')))
        time = QDateTime(time.date(), time.time());
    // A local result is fixed to its offset at that moment, so the note keeps that offset when
    // written.
    if (time.timeSpec() == Qt::LocalTime)
        time = time.toOffsetFromUtc(time.offsetFromUtc());
    return time;
}

QByteArray noteLine(const Note& note) {
    QByteArray line = noteTimeText(note.time).toLatin1();
    line += '\t';
    // A board outside A..D is written as '-', the form parseNoteLine accepts for no board.
    line += note.board >= 'A' && note.board <= 'D' ? note.board : '-';
    line += '\t';
    line += noteText(note.text).toUtf8();
    line += '\n';
    return line;
}

std::optional<Note> parseNoteLine(QByteArrayView line) {
    // The limits are 1032 bytes without the line end at most, and 32 bytes (the time, two tabs and
    // the board, empty text) at least.
    if (line.size() > kNoteLineMaxBytes - 1 || line.size() < kTimeBytes + 3)
        return std::nullopt;
    if (line[kTimeBytes] != '\t' || line[kTimeBytes + 2] != '\t')
        return std::nullopt;
    Note note;
    note.board = line[kTimeBytes + 1];
    if (note.board != '-' && (note.board < 'A' || note.board > 'D'))
        return std::nullopt;
    note.time = parseLineTime(line.first(kTimeBytes));
    if (!note.time.isValid())
        return std::nullopt;
    const QByteArrayView text = line.sliced(kTimeBytes + 3);
    // A tab or '\r' in the text means the line was not written by noteLine.
    if (text.size() > kNoteTextMaxBytes || text.contains('\t') || text.contains('\r'))
        return std::nullopt;
    // Stateless, so the decoder carries no partial sequence over from another line; bytes that are
    // not valid UTF-8 set hasError.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    note.text = utf8(text);
    if (utf8.hasError())
        return std::nullopt;
    return note;
}

std::vector<Note> parseNotes(QByteArrayView bytes, qsizetype* consumed) {
    std::vector<Note> notes;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            break; // the rest is a line still being written, or one cut short
        if (auto note = parseNoteLine(bytes.sliced(from, end - from)))
            notes.push_back(std::move(*note));
        // A line that is not a note still moves from past its line end, so consumed counts it as
        // read.
        from = end + 1;
    }
    if (consumed)
        *consumed = from;
    return notes;
}

std::vector<Note> readNotesFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseNotes(file.readAll());
}

NoteAppend appendNote(const QString& dataDirectory, const Note& note) {
    NoteAppend result;
    // The day comes from the note's local time: a note at 23:30+01:00 can fall on another day
    // where the local offset differs.
    result.path = notesPath(dataDirectory, note.time.toLocalTime().date());
    const QString path = QDir::fromNativeSeparators(result.path);
    const QString folder = QFileInfo(path).path();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        // Said as what went wrong: the day's folder, not a missing file.
        result.error =
            QString("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    QFile file(path);
    // Append opens with O_APPEND: two writers never write over each other's lines.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray line = noteLine(note);
    // Only one byte is read. A last byte other than '\n' marks a torn line, and the prepended line
    // end goes out in the same write.
    if (const qint64 size = file.size(); size > 0) {
        char last = '\n';
        if (file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n')
            line.prepend('\n');
    }
    // Written is true only when the whole line went out and syncRecordingData put it on the disk.
    result.written = file.write(line) == line.size() && syncRecordingData(file);
    if (!result.written)
        result.error = file.errorString();
    return result;
}

} // namespace nimbar
