/*
 * Client side of network sharing: one TCP socket per board connects to the logger's port for that
 * board, asks for the configuration first and then for measurements at the board's interval, and
 * turns reply frames into signals. Each board keeps its own frame assembler, retry timer and
 * flags. A failed open, a disconnect or an error restarts the retry timer unless retries are off,
 * the client is closing, the user closed the board or it has no host. tick() drives polling, and
 * handleFrame stops polling and closes the socket when the server reports closing or paused.
 */
#include "net/NetClient.h"

#include "net/NetTexts.h"
#include "net/PeerReset.h"

#include <QHostInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace nimbar {

namespace {

// Formats a request's log line with the 0-based board shown 1-based and the code as two hex
// digits: board 0, code 0x0a gives "[DAQ1] Request:[0a]", or "[0A]" with upperCase.
QString requestLine(int board, uint8_t code, bool upperCase) {
    const QString hex = QString("%1").arg(code, 2, 16, QChar('0'));
    return QString("[DAQ%1] Request:[%2]").arg(board + 1).arg(upperCase ? hex.toUpper() : hex);
}

} // namespace

NetClient::NetClient(BoardRuntimes& runtimes, ClientSettings& settings, int firstPort,
                     QObject* parent)
    : QObject(parent), m_runtimes(runtimes), m_settings(settings), m_firstPort(firstPort) {
    for (int b = 0; b < kBoardCount; ++b) {
        Board& board = m_boards[b];
        board.socket = new QTcpSocket(this);
        board.socket->setObjectName(QString("CS%1").arg(b + 1));
        connect(board.socket, &QTcpSocket::connected, this, [this, b] { onConnected(b); });
        connect(board.socket, &QTcpSocket::disconnected, this, [this, b] { onDisconnected(b); });
        connect(
            board.socket, &QTcpSocket::errorOccurred, this,
            [this, b](QAbstractSocket::SocketError error) { onError(b, static_cast<int>(error)); });
        connect(board.socket, &QTcpSocket::readyRead, this, [this, b] { onRead(b); });
        board.retryTimer = new QTimer(this);
        board.retryTimer->setSingleShot(true);
        board.retryTimer->setInterval(kRetryIntervalMs);
        // The retry reconnects only a socket that is still unconnected, so a timeout during a
        // connection attempt leaves that attempt alone.
        connect(board.retryTimer, &QTimer::timeout, this, [this, b] {
            Board& retried = m_boards[b];
            if (retried.socket->state() == QAbstractSocket::UnconnectedState)
                connectBoard(b, retried.host);
        });
    }
}

// Disconnecting the sockets keeps the signals they send while being destroyed with this object
// from reaching a half-destroyed client.
NetClient::~NetClient() {
    m_closing = true;
    for (Board& board : m_boards)
        board.socket->disconnect(this);
}

// The new interval takes effect the next time each timer starts.
void NetClient::setRetry(bool retry, int intervalMs) {
    m_retry = retry;
    for (Board& board : m_boards)
        board.retryTimer->setInterval(intervalMs);
}

// The remote port is the first port plus the board index that usableRemoteBoard returns for this
// board.
int NetClient::port(int board) const {
    return m_firstPort + usableRemoteBoard(m_settings, board);
}

bool NetClient::isConnected(int board) const {
    return m_boards[board].socket->state() == QAbstractSocket::ConnectedState;
}

// Reconnecting aborts any current or pending connection and clears the partial frame bytes, so
// bytes from the old connection never join frames on the new one.
bool NetClient::connectBoard(int b, const QString& host) {
    Board& board = m_boards[b];
    board.host = host;
    board.userClosed = false;
    board.retryTimer->stop();
    if (board.socket->state() != QAbstractSocket::UnconnectedState)
        board.socket->abort();
    board.assembler.clear();
    board.socket->connectToHost(host, static_cast<quint16>(port(b)));
    // connectToHost may leave the socket unconnected at once; that is logged and retried like a
    // later failure, and the call returns false.
    if (board.socket->state() == QAbstractSocket::UnconnectedState) {
        emit receiveLogged(failedOpeningText(host, port(b), m_korean));
        scheduleRetry(b);
        return false;
    }
    return true;
}

void NetClient::disconnectBoard(int b) {
    Board& board = m_boards[b];
    // userClosed keeps scheduleRetry from reconnecting after the disconnect this close causes.
    board.userClosed = true;
    board.retryTimer->stop();
    board.socket->close();
}

void NetClient::requestConfiguration(int b) {
    if (isConnected(b))
        sendRequest(b, NetCode::Configuration, false);
}

// Every countdown falls on each tick, even while the chart is busy, so a board that came due
// during busy ticks is polled at the first free tick. The countdown is then reset to the interval
// clamped to 1..1000 ticks: interval 5 polls every fifth tick, and interval 0 polls every tick.
void NetClient::tick(bool chartBusy) {
    for (BoardRuntime& runtime : m_runtimes)
        --runtime.recordCountdown;
    if (chartBusy)
        return;
    for (int b = 0; b < kBoardCount; ++b) {
        BoardRuntime& runtime = m_runtimes[b];
        if (runtime.recordCountdown < 1) {
            poll(b);
            runtime.recordCountdown = std::clamp(m_settings.interval[b], 1, 1000);
        }
    }
}

void NetClient::poll(int b) {
    const Board& board = m_boards[b];
    if (!isConnected(b) || board.pollStopped)
        return;
    // Until a configuration arrives, each poll asks for it again; after that, it asks for a
    // measurement.
    sendRequest(b, board.configReceived ? NetCode::Measurement : NetCode::Configuration, false);
}

void NetClient::closeAll() {
    // m_closing stays set, so no later disconnect or error schedules a retry.
    m_closing = true;
    for (Board& board : m_boards) {
        board.retryTimer->stop();
        if (board.socket->state() != QAbstractSocket::UnconnectedState)
            board.socket->close();
    }
}

void NetClient::sendRequest(int b, uint8_t code, bool upperCase) {
    QTcpSocket* socket = m_boards[b].socket;
    socket->write(encodeRequest(code));
    // flush hands the request to the socket at once instead of waiting for the event loop.
    socket->flush();
    emit sendLogged(requestLine(b, code, upperCase));
}

void NetClient::onConnected(int b) {
    Board& board = m_boards[b];
    watchForReset(board.socket);
    // A fresh connection starts with no configuration and with polling allowed, so polls keep
    // asking for the configuration until one arrives.
    board.configReceived = false;
    board.pollStopped = false;
    board.assembler.clear();
    emit boardConnected(b);
    // The host name comes by reverse lookup; the answer is listed when it arrives.
    const QString address = board.socket->peerAddress().toString();
    // The lookup may answer after the client is gone; the QPointer makes that answer do nothing. A
    // lookup that only returns the address itself lists an empty name.
    QPointer<NetClient> self(this);
    QHostInfo::lookupHost(address, this, [self, address](const QHostInfo& info) {
        if (self)
            emit self->serverListed(info.hostName() == address ? QString() : info.hostName());
    });
    // Only this first request is logged with upper-case hex.
    sendRequest(b, NetCode::Configuration, true);
    emit statusShown(boardConnectedText(b, m_korean));
}

void NetClient::onDisconnected(int b) {
    emit boardDisconnected(b);
    emit statusShown(boardDisconnectedText(b, m_korean));
    scheduleRetry(b);
}

void NetClient::onError(int b, int errorCode) {
    // A logger that closes its end gives an ordinary disconnect; one that resets it an error.
    if (errorCode == QAbstractSocket::RemoteHostClosedError && !wasReset(m_boards[b].socket))
        return;
    // Where and why: refused, unknown host, timed out.
    const QString text = boardConnectionErrorText(b, m_boards[b].host, port(b),
                                                  m_boards[b].socket->errorString(), m_korean);
    emit boardError(b, text);
    emit statusShown(text);
    scheduleRetry(b);
}

void NetClient::scheduleRetry(int b) {
    Board& board = m_boards[b];
    // A board with no host, that is, one never connected by name, is never retried.
    if (m_retry && !m_closing && !board.userClosed && !board.host.isEmpty())
        board.retryTimer->start();
}

void NetClient::onRead(int b) {
    Board& board = m_boards[b];
    const QByteArray bytes = board.socket->readAll();
    if (bytes.isEmpty())
        return;
    // The assembler may keep a partial frame until the next read completes it.
    const FrameAssembler::Result result = board.assembler.feed(bytes);
    for (const ReceivedFrame& frame : result.frames) {
        if (!isConnected(b))
            return; // a Closing or Paused frame ended the connection
        emit receiveLogged(QString("[DAQ%1] Received:[%2] %3 bytes")
                               .arg(b + 1)
                               .arg(frame.code, 2, 16, QChar('0'))
                               .arg(frame.size()));
        handleFrame(b, frame);
    }
    // An oversized read is logged with the first byte of this read as its code and the size of the
    // whole read; bytes is not empty here.
    if (result.oversized) {
        emit receiveLogged(QString("[DAQ%1] Received:[%2] %3 bytes")
                               .arg(b + 1)
                               .arg(static_cast<uint8_t>(bytes[0]), 2, 16, QChar('0'))
                               .arg(bytes.size()));
        emit receiveLogged(tooManyDataText(m_korean));
    }
}

void NetClient::handleFrame(int b, const ReceivedFrame& frame) {
    Board& board = m_boards[b];
    switch (frame.code) {
    case NetCode::Measurement:
        emit measurementReceived(b, frame.measurementLine());
        break;
    case NetCode::Configuration:
        board.configReceived = true;
        emit configurationReceived(b, frame.configuration());
        break;
    // pollStopped keeps poll() silent until onConnected clears it. The close then runs
    // onDisconnected, which schedules a retry as for any disconnect.
    case NetCode::Closing:
        board.pollStopped = true;
        emit receiveLogged(serverTerminatedText(m_korean));
        board.socket->close();
        break;
    case NetCode::Paused:
        board.pollStopped = true;
        emit receiveLogged(serverPausedText(m_korean));
        board.socket->close();
        break;
    default:
        // An unknown code is logged and leaves the connection open.
        emit receiveLogged(unknownResponseText(m_korean));
        break;
    }
}

} // namespace nimbar
