/*
 * Puts the web side on top of a LiveFeed. It owns the server, history reader and note writer, and
 * routes each request the server hands over. The constructor's connections send each processed
 * line to WebSocket viewers, time each board's silence and keep each board's newest queued record,
 * which metrics reads back. start must run before requests arrive, since handle relies on the
 * address and token it stores.
 */
#include "web/WebService.h"

#include "settings/ChannelUnit.h"
#include "settings/ModelClass.h"
#include "settings/RecordText.h"
#include "web/HistoryCsv.h"
#include "web/HistoryReader.h"
#include "web/HttpConnection.h"
#include "web/MetricsText.h"
#include "web/WebAccess.h"
#include "web/WebJson.h"
#include "web/WebServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <cstring>
#include <memory>

namespace nimbar {

namespace {

struct Asset {
    const char* name;
    const char* type;
};
// These are the only static files served; any unlisted path gets 404.
constexpr Asset kAssets[] = {
    {"/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "text/css; charset=utf-8"},
    {"/chart.min.js", "text/javascript; charset=utf-8"},
};

constexpr char kJson[] = "application/json";

// The page may run its own scripts and talk to this server, nothing else.
const HttpHeaders kPageHeaders{
    {"Content-Security-Policy", "default-src 'self'; connect-src 'self' ws: wss:; "
                                "img-src 'self' data:; frame-ancestors 'none'"},
    {"Referrer-Policy", "no-referrer"},
};

// Reads from the Qt resources under :/web, and a missing resource gives an empty array.
QByteArray resource(const QString& name) {
    QFile file(":/web" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ISO 8601 time; a '+' of the offset that a form encoding turned into a blank is taken back.
std::optional<QDateTime> isoParameter(const HttpRequest& request, const QString& key) {
    // These times must be ISO 8601 as Qt::ISODateWithMs reads them; one that does not parse gives
    // nullopt.
    QString text = request.query.queryItemValue(key, QUrl::FullyDecoded).replace(' ', '+');
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A board is up while its lines come: none for the link watchdog's time means it is silent.
constexpr qint64 kBoardSilentAfterMs = 3000;

// The channels the model sends and their units, as every listener describes them.
void describeChannels(const BoardConfig& config, MetricsBoard& board) {
    // sentChannels is the model's channel count, and a channel not in millivolts is reported as
    // Celsius.
    board.sentChannels = channelCount(config);
    for (int ch = 0; ch < kChannelCount; ++ch)
        board.millivolts[static_cast<std::size_t>(ch)] =
            channelUnit(config, ch) == ChannelUnit::Millivolts;
}

} // namespace

WebService::WebService(LiveFeed& feed, QObject* parent)
    : QObject(parent), m_feed(feed), m_server(new WebServer(this)),
      m_history(new HistoryReader(this)), m_noteWriter(new NoteWriter(this)) {
    connect(m_noteWriter, &NoteWriter::appended, this, &WebService::noteWritten);
    m_server->setHandler([this](HttpConnection& c, const HttpRequest& r) { handle(c, r); });
    // A line's JSON is built only while a viewer is connected, but the board's timer restarts on
    // every line, and metrics reads that timer to decide whether the board is up.
    connect(&m_feed, &LiveFeed::lineProcessed, this, [this](const LiveLine& line) {
        if (m_server->viewerCount() > 0)
            m_server->broadcast(liveMessage(line));
        m_sinceLine[static_cast<std::size_t>(line.board)].start();
    });
    // Only lines queued as records update this, so a board that has had records stays shown in
    // metrics even while inactive.
    connect(&m_feed, &LiveFeed::recordQueued, this, [this](const LiveLine& line) {
        m_newestRecord[static_cast<std::size_t>(line.board)] = line;
    });
}

// An empty source leaves its family out of /metrics.
void WebService::setQueueSources(QueueSource writer, QueueSource mqttOutbox) {
    m_writerQueue = std::move(writer);
    m_mqttOutbox = std::move(mqttOutbox);
}

QByteArray WebService::metrics() const {
    MetricsInput input;
    for (int b = 0; b < kBoardCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        const BoardSnapshot& snapshot = m_feed.board(b);
        MetricsBoard& board = input.boards[i];
        board.shown = snapshot.active || m_newestRecord[i].has_value();
        if (!board.shown)
            continue;
        board.up = snapshot.active && m_sinceLine[i].isValid() &&
                   m_sinceLine[i].elapsed() <= kBoardSilentAfterMs;
        describeChannels(snapshot.config, board);
        for (int ch = 0; ch < kChannelCount; ++ch)
            board.names[static_cast<std::size_t>(ch)] =
                fieldText(snapshot.config.channelName[ch]).trimmed().toUtf8();
        board.record = m_newestRecord[i];
        board.records = m_feed.records(b).queued;
        board.lostRecords = m_feed.records(b).lost;
    }
    if (m_writerQueue)
        input.writerQueue = m_writerQueue();
    if (m_mqttOutbox)
        input.mqttOutbox = m_mqttOutbox();
    // The process figures are read from /proc again on every scrape.
    input.process = processFigures();
    return metricsText(input);
}

bool WebService::start(const ListenAddress& where, const std::optional<QByteArray>& token,
                       const AllowList& allowList, QString& error) {
    // The address and token are stored before listening, so a failure message already shows the
    // address that was asked for.
    m_where = where;
    m_token = token;
    m_server->setAllowList(allowList);
    if (!m_server->listen(where, error)) {
        error = QString("the web page cannot listen on %1: %2").arg(address(), error);
        return false;
    }
    // From here on, address() shows the port the server reports instead of the one asked for.
    m_where.port = m_server->port();
    return true;
}

quint16 WebService::port() const {
    return m_server->port();
}

QString WebService::address() const {
    const QString host = m_where.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? '[' + m_where.address.toString() + ']'
                             : m_where.address.toString();
    return QString("http://%1:%2/").arg(host).arg(m_where.port);
}

void WebService::handle(HttpConnection& connection, const HttpRequest& request) {
    // The checks run in this order. A server bound only to loopback answers only requests that
    // namesLoopback accepts; any other request gets 421.
    if (!m_where.beyondLoopback() && !namesLoopback(request)) {
        connection.respondText(421, "421 Misdirected Request: this server answers localhost\n");
        return;
    }
    // The note POST comes before the token check, because postNote applies a stricter one of its
    // own.
    if (request.method == "POST" && request.path == QLatin1String(kBodyPath)) {
        postNote(connection, request);
        return;
    }
    if (m_token && !carriesToken(request, *m_token)) {
        connection.respondText(401,
                               "401 Unauthorized: add ?token=... to the address, or send "
                               "Authorization: Bearer ...\n",
                               {{"WWW-Authenticate", "Bearer realm=\"Nimbar\""}});
        return;
    }
    // Past this point only GET and HEAD remain, and both take the same paths below.
    if (request.method != "GET" && request.method != "HEAD") {
        connection.respondText(405, "405 Method Not Allowed: this server only reads\n",
                               {{"Allow", "GET, HEAD"}});
        return;
    }
    const QString& path = request.path;
    if (path == "/" || path == "/index.html") {
        servePage(connection, request);
    } else if (path == "/api/boards") {
        connection.respond(200, kJson, boardsJson(m_feed));
    } else if (path == "/api/latest") {
        connection.respond(200, kJson, latestJson(m_feed));
    } else if (path == "/metrics") {
        connection.respond(200, kMetricsContentType, metrics());
    } else if (path == "/api/history") {
        serveHistory(connection, request);
    } else if (path == "/api/notes") {
        serveNotes(connection, request);
    } else if (path == "/api/live") {
        // The live feed needs a WebSocket upgrade from a same-origin page; a plain GET gets 426.
        if (!request.wantsWebSocket())
            connection.respondText(426, "426 Upgrade Required: /api/live is a WebSocket\n",
                                   {{"Upgrade", "websocket"}});
        else if (!sameOrigin(request))
            connection.respondText(403, "403 Forbidden: another site's page\n");
        else
            m_server->upgrade(connection);
    } else {
        serveAsset(connection, path);
    }
}

void WebService::servePage(HttpConnection& connection, const HttpRequest& request) {
    // The page's own files carry the token of its address too, as the browser asks for them
    // without a header.
    QByteArray query;
    // The token is passed on only when the server has one and the page's address carried it,
    // percent-encoded so it survives inside the page's URLs.
    if (m_token && request.query.hasQueryItem("token"))
        query = "?token=" +
                QUrl::toPercentEncoding(request.query.queryItemValue("token", QUrl::FullyDecoded));
    QByteArray page = resource("/index.html");
    page.replace("{{LANG}}", m_feed.korean() ? "ko" : "en");
    page.replace("{{TITLE}}", QCoreApplication::applicationName().toHtmlEscaped().toUtf8());
    page.replace("{{QUERY}}", query);
    connection.respond(200, "text/html; charset=utf-8", page, kPageHeaders);
}

void WebService::serveAsset(HttpConnection& connection, const QString& name) {
    // Only the names listed: a path never reaches the file system.
    for (const Asset& asset : kAssets) {
        // A name must equal a listed one exactly, so "/../app.js" or "/app.js/" gets 404.
        if (name == QLatin1String(asset.name)) {
            connection.respond(200, asset.type, resource(name));
            return;
        }
    }
    connection.respondText(404, "404 Not Found\n");
}

void WebService::serveHistory(HttpConnection& connection, const HttpRequest& request) {
    bool ok = false;
    // A board that is missing or not a whole number leaves ok false.
    const int board = request.query.queryItemValue("board").toInt(&ok);
    const std::optional<QDateTime> from = isoParameter(request, "from");
    const std::optional<QDateTime> to = isoParameter(request, "to");
    if (!ok || board < 1 || board > kBoardCount || !from || !to) {
        connection.respondText(400, "400 Bad Request: /api/history?board=1..4&from=ISO&to=ISO, "
                                    "times as 2026-12-11T14:30:00+09:00\n");
        return;
    }
    // to may equal from; a span over kMaxHistoryDays days, as daysTo counts them, is refused.
    if (*to < *from || from->daysTo(*to) > kMaxHistoryDays) {
        connection.respondText(
            400, QString("400 Bad Request: from comes before to, at most %1 days apart\n")
                     .arg(kMaxHistoryDays)
                     .toUtf8());
        return;
    }
    // The API numbers boards from 1, while the feed numbers them from 0.
    const int b = board - 1;
    QStringList titles;
    for (const char(&name)[21] : m_feed.board(b).config.channelName)
        titles << fieldText(name).trimmed();
    auto csv = std::make_unique<HistoryCsv>(m_feed.dataDirectory(), b, *from, *to, titles);
    // The suggested file name is the board letter, a dash, from in local time as yyyyMMdd-HHmmss,
    // then .csv.
    const QString file = QString("%1-%2.csv")
                             .arg(QChar(boardLetter(b)))
                             .arg(from->toLocalTime().toString("yyyyMMdd-HHmmss"));
    // The history reader takes ownership of the HistoryCsv and streams its rows as the answer.
    connection.respondStream(
        200, "text/csv; charset=utf-8", m_history->stream(std::move(csv), connection),
        {{"Content-Disposition", "inline; filename=\"" + file.toLatin1() + "\""}});
}

} // namespace nimbar
