// The notes of the web side: GET /api/notes?from=ISO&to=ISO and POST /api/notes.
#include "recording/NotesFile.h"
#include "web/HttpConnection.h"
#include "web/WebAccess.h"
#include "web/WebService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace nimbar {

namespace {

constexpr char kJson[] = "application/json";
// More of a day's notes file than this is not read for an answer.
constexpr qint64 kMaxNotesFileBytes = 1 << 20;

// ts is milliseconds since the epoch, and a board of '-' stands for no board and becomes null.
QJsonObject noteObject(const Note& note) {
    return {{"ts", note.time.toMSecsSinceEpoch()},
            {"time", noteTimeText(note.time)},
            {"board", note.board == '-' ? QJsonValue() : QJsonValue(QString(QChar(note.board)))},
            {"text", note.text}};
}

// A time of a query; a '+' of the offset that a form encoding turned into a blank is taken back.
QDateTime timeParameter(const HttpRequest& request, const QString& key) {
    // serveNotes refuses the query when the result is not a valid time.
    return parseNoteTime(request.query.queryItemValue(key, QUrl::FullyDecoded).replace(' ', '+'));
}

struct PostedNote {
    QString text;
    QString board;
    QString time;
};

// A form (text=..&board=A&time=ISO) or a JSON object with the same members.
std::optional<PostedNote> parseNoteBody(const HttpRequest& request) {
    // The body is read as JSON only when Content-Type starts with application/json; anything else
    // is read as a form. Only unparsable JSON, or JSON that is not an object, gives nullopt;
    // missing or non-string members come back as empty strings.
    PostedNote posted;
    if (request.header("content-type").startsWith("application/json")) {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !json.isObject())
            return std::nullopt;
        const QJsonObject object = json.object();
        posted = {object.value("text").toString(), object.value("board").toString(),
                  object.value("time").toString()};
    } else {
        QByteArray form = request.body;
        // QUrlQuery leaves '+' as it is, so each '+' becomes %20 first, on a copy of the body; a
        // literal plus arrives as %2B and survives.
        const QUrlQuery query(QString::fromUtf8(form.replace('+', "%20")));
        posted = {query.queryItemValue("text", QUrl::FullyDecoded),
                  query.queryItemValue("board", QUrl::FullyDecoded),
                  query.queryItemValue("time", QUrl::FullyDecoded)};
    }
    return posted;
}

} // namespace

void WebService::serveNotes(HttpConnection& connection, const HttpRequest& request) {
    const QDateTime from = timeParameter(request, "from");
    const QDateTime to = timeParameter(request, "to");
    // Both times must parse, to must not precede from, and the span may be at most kMaxHistoryDays
    // days as daysTo counts them.
    if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) > kMaxHistoryDays) {
        connection.respondText(400, QString("400 Bad Request: /api/notes?from=ISO&to=ISO, times "
                                            "as 2026-12-11T14:30:00+09:00, at most %1 days apart\n")
                                        .arg(kMaxHistoryDays)
                                        .toUtf8());
        return;
    }
    QJsonArray notes;
    // Without a data directory there are no notes files, so a valid query gets an empty array.
    if (m_feed.dataDirectory().isEmpty()) {
        connection.respond(200, kJson, "[]");
        return;
    }
    const QDate last = to.toLocalTime().date();
    // Reads one notes file per local calendar day, from from's day through to's day, so 23:00 on
    // one day to 01:00 the next reads both files; a day without a file is skipped.
    for (QDate day = from.toLocalTime().date(); day <= last; day = day.addDays(1)) {
        QFile file(notesPath(m_feed.dataDirectory(), day));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only notes within from and to, both ends included, are kept, in day order and then file
        // order.
        for (const Note& note : parseNotes(file.read(kMaxNotesFileBytes)))
            if (note.time >= from && note.time <= to)
                notes.append(noteObject(note));
    }
    connection.respond(200, kJson, QJsonDocument(notes).toJson(QJsonDocument::Compact));
}

void WebService::postNote(HttpConnection& connection, const HttpRequest& request) {
    // A POST to the notes path bypasses handle's general token check, so this method checks in
    // order: a token must be configured (else 403), the request must carry it (else 401), and the
    // page must be of the same origin.
    if (!m_token) {
        connection.respondText(403, "403 Forbidden: notes are written only with "
                                    "--web-token-file\n");
        return;
    }
    if (!carriesToken(request, *m_token)) {
        connection.respondText(401, "401 Unauthorized: send Authorization: Bearer ...\n",
                               {{"WWW-Authenticate", "Bearer realm=\"Nimbar\""}});
        return;
    }
    if (!sameOrigin(request)) {
        connection.respondText(403, "403 Forbidden: another site's page\n");
        return;
    }
    const std::optional<PostedNote> posted = parseNoteBody(request);
    Note note;
    // The note defaults to now. A time given in the body replaces it, and if that time is not
    // valid the check below refuses the note.
    note.time = QDateTime::currentDateTime();
    if (posted && !posted->time.isEmpty())
        note.time = parseNoteTime(posted->time);
    // Gives the time a fixed UTC offset equal to the one it has now, in place of a time-zone rule.
    note.time = note.time.toOffsetFromUtc(note.time.offsetFromUtc());
    if (posted && posted->board.size() == 1 && posted->board[0] >= 'A' && posted->board[0] <= 'D')
        note.board = posted->board[0].toLatin1();
    if (posted)
        note.text = noteText(posted->text);
    // An empty or "-" board means no board; any other value passes only if it set note.board to a
    // letter above.
    const bool boardOk =
        posted && (posted->board.isEmpty() || posted->board == "-" || note.board != '-');
    if (!posted || note.text.isEmpty() || !note.time.isValid() || !boardOk) {
        connection.respondText(400, "400 Bad Request: a note is text=..., with board=A..D and "
                                    "time=ISO if wanted, as a form or as JSON\n");
        return;
    }
    // A note that cannot be handed to the writer is refused at once; one that is accepted gets its
    // answer later.
    if (m_feed.dataDirectory().isEmpty() || !m_noteWriter->append(m_feed.dataDirectory(), note)) {
        connection.respondText(503, "503 Service Unavailable: notes cannot be written now\n");
        return;
    }
    // The connection waits here until NoteWriter reports, and noteWritten answers the oldest
    // waiting post each time. The pairing therefore holds only if appended comes once per accepted
    // append, in the same order.
    m_notePosts.emplace_back(&connection);
}

void WebService::noteWritten(const Note& note, const NoteAppend& result) {
    // A report that arrives with no post waiting is dropped.
    if (m_notePosts.empty())
        return;
    const QPointer<HttpConnection> connection = m_notePosts.front();
    m_notePosts.pop_front();
    if (!connection) // the peer left meanwhile; the note stays written
        return;
    // On success the answer is 201, with the note as stored, including its time and board.
    if (result.written)
        connection->respond(201, kJson,
                            QJsonDocument(noteObject(note)).toJson(QJsonDocument::Compact));
    else
        connection->respondText(500, "500 Internal Server Error: the note could not be "
                                     "written\n");
}

} // namespace nimbar
