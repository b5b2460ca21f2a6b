#pragma once

#include "engine/LiveFeed.h"
#include "net/AllowList.h"
#include "net/ListenAddress.h"
#include "recording/NoteWriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <deque>

#include <array>
#include <functional>
#include <optional>

namespace nimbar {

class HistoryReader;
class HttpConnection;
class WebServer;
struct HttpRequest;

// The live web page and its JSON API, served from the running system's live feed:
//   /              the page (its script, style and chart library beside it)
//   /api/boards    the boards with a port (logger) or a connection (client)
//   /api/latest    each such board's latest line
//   /api/live      WebSocket: one message per processed line
//   /api/history   CSV of a board's records in a time range, from the recording files (read on a
//                  thread of their own)
//   /metrics       the boards and the process for Prometheus
//   /api/notes     GET: JSON of the notes in a time range; POST: a new note
// Only a POST of a note changes anything: it needs the token (refused without one configured)
// and a page of this server. With a token, every request must carry it.
class WebService : public QObject {
    Q_OBJECT
public:
    // A history range longer than this is refused.
    static constexpr int kMaxHistoryDays = 400;

    WebService(LiveFeed& feed, QObject* parent = nullptr);

    // Listens; peers that allowList does not allow are closed at once. False, with the reason
    // in error, when it cannot.
    bool start(const ListenAddress& where, const std::optional<QByteArray>& token,
               const AllowList& allowList, QString& error);
    quint16 port() const;
    // "http://127.0.0.1:8080/"
    QString address() const;
    const WebServer& server() const { return *m_server; }
    HistoryReader& historyReader() { return *m_history; }

    // Where the metrics page reads the queues of the recording writer and of the broker
    // publisher; a source that answers nothing is left out.
    using QueueSource = std::function<std::optional<qint64>()>;
    void setQueueSources(QueueSource writer, QueueSource mqttOutbox);

private:
    void handle(HttpConnection& connection, const HttpRequest& request);
    void servePage(HttpConnection& connection, const HttpRequest& request);
    void serveAsset(HttpConnection& connection, const QString& name);
    void serveHistory(HttpConnection& connection, const HttpRequest& request);
    QByteArray metrics() const;
    void serveNotes(HttpConnection& connection, const HttpRequest& request);
    void postNote(HttpConnection& connection, const HttpRequest& request);
    void noteWritten(const Note& note, const NoteAppend& result);

    LiveFeed& m_feed;
    WebServer* m_server;
    HistoryReader* m_history; // the recording files are read there, off this thread
    ListenAddress m_where;
    std::optional<QByteArray> m_token;
    QueueSource m_writerQueue;
    QueueSource m_mqttOutbox;
    // The newest record of each board that the writer accepted.
    std::array<std::optional<LiveLine>, kBoardCount> m_newestRecord;
    std::array<QElapsedTimer, kBoardCount> m_sinceLine;
    NoteWriter* m_noteWriter;
    // The posts of notes waiting for their write, in the writer's order.
    std::deque<QPointer<HttpConnection>> m_notePosts;
};

} // namespace nimbar
