/*
 * Serves one HTTP connection as a small state machine: ReadingHead peeks at the socket until
 * parseRequestHead sees a whole head and body, Handling waits for one of the respond calls or
 * release, Writing pumps the body while the socket's queue stays under kWriteWindow, and Closing
 * waits for the last bytes or an abort. A single timer holds the head deadline while reading and
 * the stall deadline while writing, and drops the connection when it fires. Request bytes stay in
 * the socket until begin skips them, which lets release hand over a socket with its request
 * unread.
 */
#include "web/HttpConnection.h"

#include <QTcpSocket>

namespace nimbar {

namespace {

// Bytes of a fixed body written at a time.
constexpr qsizetype kBodySlice = 16 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent), m_socket(socket), m_peer(socket->peerAddress()) {
    // As a child, the socket is deleted together with this connection.
    m_socket->setParent(this);
    // The socket buffers no more than one head: a peer that sends more waits on the kernel.
    m_socket->setReadBufferSize(kMaxHeadBytes + kMaxBodyBytes);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::drop);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_state == State::ReadingHead)
            readHead();
    });
    // Every drained write restarts the stall timer, so a peer is dropped only after
    // kStallTimeoutMs with no progress at all.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_state == State::Writing || m_state == State::Closing)
            m_timer.start(kStallTimeoutMs);
        if (m_state == State::Writing)
            pump();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::drop);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpConnection::drop);
    m_timer.start(kHeadTimeoutMs);
    // Bytes that came with the connection are read once the server listens to this one.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::ReadingHead && m_socket->bytesAvailable() > 0)
            readHead();
    });
}

void HttpConnection::readHead() {
    // peek leaves the bytes in the socket: begin skips m_headLength of them when the answer
    // starts, and release passes them on unread.
    const QByteArray bytes = m_socket->peek(kMaxHeadBytes + kMaxBodyBytes);
    HeadParse parse = parseRequestHead(bytes);
    // Waits for the next readyRead; the head timer keeps running meanwhile.
    if (parse.result == HeadParse::Incomplete)
        return;
    // A body must arrive whole within the head's time too.
    if (parse.result == HeadParse::Complete && parse.request.bodyLength > 0) {
        // A 200-byte head with Content-Length 50 waits for 250 bytes; parse.length then covers
        // both, so begin skips the body too.
        if (bytes.size() < parse.length + parse.request.bodyLength)
            return;
        parse.request.body = bytes.sliced(parse.length, parse.request.bodyLength);
        parse.length += parse.request.bodyLength;
    }
    m_state = State::Handling;
    if (parse.result == HeadParse::Refused) {
        m_keepAlive = false;
        // A refused head skips everything buffered and turns keep-alive off, so the connection
        // closes after the error answer.
        m_headLength = m_socket->bytesAvailable();
        respondText(parse.status, reasonPhrase(parse.status) + '\n');
        return;
    }
    m_headLength = parse.length;
    m_keepAlive = parse.request.keepAlive();
    m_headOnly = parse.request.method == "HEAD";
    m_http10 = parse.request.version == "HTTP/1.0";
    // The state is Handling now, so readyRead reads nothing more until the receiver answers or
    // releases the socket.
    emit requestReceived(this, parse.request);
}

void HttpConnection::begin(int status, const QByteArray& contentType, const HttpHeaders& extra,
                           std::optional<qint64> length) {
    // Calls outside Handling are ignored, so only the first answer to a request counts.
    if (m_state != State::Handling)
        return;
    m_socket->skip(m_headLength);
    HttpHeaders headers = extra;
    if (!contentType.isEmpty())
        headers.emplaceBack("Content-Type", contentType);
    // Without a length, HTTP/1.1 gets chunked encoding (HEAD announces it but sends no chunks) and
    // HTTP/1.0 gets a body that ends with the connection.
    if (length) {
        headers.emplaceBack("Content-Length", QByteArray::number(*length));
    } else if (!m_http10) {
        m_chunked = !m_headOnly;
        headers.emplaceBack("Transfer-Encoding", "chunked");
    } else {
        m_keepAlive = false; // the body ends where the connection does
    }
    headers.emplaceBack("Connection", m_keepAlive ? "keep-alive" : "close");
    m_socket->write(responseHead(status, headers));
    m_state = State::Writing;
    m_timer.start(kStallTimeoutMs);
}

void HttpConnection::respond(int status, const QByteArray& contentType, const QByteArray& body,
                             const HttpHeaders& extra) {
    if (m_state != State::Handling)
        return;
    begin(status, contentType, extra, body.size());
    m_chunked = false;
    m_body = m_headOnly ? QByteArray() : body;
    m_bodyAt = 0;
    m_producer = {};
    m_producerDone = true;
    pump();
}

void HttpConnection::respondText(int status, const QByteArray& text, const HttpHeaders& extra) {
    respond(status, "text/plain; charset=utf-8", text, extra);
}

void HttpConnection::respondStream(int status, const QByteArray& contentType, Producer producer,
                                   const HttpHeaders& extra) {
    if (m_state != State::Handling)
        return;
    begin(status, contentType, extra, std::nullopt);
    m_body.clear();
    m_bodyAt = 0;
    m_producer = std::move(producer);
    // For HEAD the producer counts as done at once, so pump finishes the answer without ever
    // calling it.
    m_producerDone = m_headOnly;
    pump();
}

void HttpConnection::pump() {
    // Writes only while fewer than kWriteWindow bytes wait in the socket; bytesWritten calls pump
    // again as they drain.
    while (m_state == State::Writing && m_socket->bytesToWrite() < kWriteWindow) {
        if (m_bodyAt < m_body.size()) {
            const qsizetype slice = qMin(kBodySlice, m_body.size() - m_bodyAt);
            m_socket->write(m_body.constData() + m_bodyAt, slice);
            m_bodyAt += slice;
            continue;
        }
        if (m_producerDone) {
            finishAnswer();
            return;
        }
        // The producer is asked only after the previous piece has been written whole, so at most
        // one piece is held here.
        const std::optional<QByteArray> piece = m_producer();
        if (!piece) {
            m_producerDone = true;
            m_producer = {};
            // Writes the empty chunk that ends a chunked body; the loop then reaches finishAnswer.
            if (m_chunked)
                m_socket->write(chunk({}));
            continue;
        }
        if (piece->isEmpty())
            return; // nothing ready: resume() comes when there is
        m_body = m_chunked ? chunk(*piece) : *piece;
        m_bodyAt = 0;
    }
}

void HttpConnection::resume() {
    if (m_state == State::Writing)
        pump();
}

void HttpConnection::finishAnswer() {
    m_producer = {};
    m_body.clear();
    m_bodyAt = 0;
    if (!m_keepAlive) {
        closeAfterWriting();
        return;
    }
    // Back to ReadingHead with the per-request flags reset and the head deadline running again.
    m_state = State::ReadingHead;
    m_headOnly = false;
    m_chunked = false;
    m_timer.start(kHeadTimeoutMs);
    // A request sent behind the last one is waiting already.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::ReadingHead && m_socket->bytesAvailable() > 0)
            readHead();
    });
}

void HttpConnection::closeAfterWriting() {
    m_state = State::Closing;
    m_timer.start(kStallTimeoutMs);
    // Closed once the queued bytes are out; the timer drops a peer that never takes them.
    m_socket->disconnectFromHost();
}

QTcpSocket* HttpConnection::release() {
    if (m_state != State::Handling)
        return nullptr;
    m_state = State::Closing;
    m_timer.stop();
    QTcpSocket* socket = m_socket;
    // Cutting its signals and parent keeps the socket alive and silent to this object after
    // deleteLater.
    socket->disconnect(this);
    socket->setParent(nullptr);
    m_socket = nullptr;
    deleteLater();
    return socket;
}

void HttpConnection::drop() {
    // m_socket is null after release, so a late call does nothing.
    if (!m_socket)
        return;
    m_timer.stop();
    m_state = State::Closing;
    m_socket->disconnect(this);
    // abort closes at once and discards unwritten bytes, unlike the graceful close in
    // closeAfterWriting.
    m_socket->abort();
    deleteLater();
}

} // namespace nimbar
