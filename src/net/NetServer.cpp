/*
 * Serves the boards' current data to network clients through one listening socket per board. Each
 * accepted connection gets a ConnectionGuard and an entry in m_peers, and each distinct
 * address:port gets a line in the listed clients. Requests are answered from the shared runtimes
 * and configurations, and every answer must pass the guard's unsent-bytes check. A guard breach, a
 * socket error or a disconnect ends in clientDisconnect, which unlists the peer, logs it and
 * deletes the socket later. Addresses the allow list rejects are aborted unread, and connections
 * beyond kUserLimit get a closing notice and are then dropped.
 */
#include "net/NetServer.h"

#include "net/NetTexts.h"
#include "net/PeerReset.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace nimbar {

namespace {

// The key shown and listed for a peer is its IPv4 address and port, as "address:port".
QString peerKey(const QTcpSocket* socket) {
    const QHostAddress address(socket->peerAddress().toIPv4Address());
    return QString("%1:%2").arg(address.toString()).arg(socket->peerPort());
}

} // namespace

NetServer::NetServer(const BoardConfigs& boards, const BoardRuntimes& runtimes, int firstPort,
                     QObject* parent)
    : QObject(parent), m_boards(boards), m_runtimes(runtimes), m_firstPort(firstPort) {
    for (int b = 0; b < kBoardCount; ++b) {
        auto* server = new QTcpServer(this);
        server->setObjectName(QString("SS%1").arg(b + 1));
        // Up to 64 accepted connections may wait for clientConnect to take them.
        server->setMaxPendingConnections(64);
        connect(server, &QTcpServer::newConnection, this, [this, b] { clientConnect(b); });
        connect(server, &QTcpServer::acceptError, this, [this, b] { acceptFailed(b); });
        m_servers[b] = server;
    }
}

NetServer::~NetServer() {
    // The sockets are the servers' children; their last signals must not reach a half-gone
    // object.
    for (QTcpSocket* socket : m_peers.keys())
        socket->disconnect(this);
}

// Once a socket is listening, this returns the actual port, which matters when m_firstPort is 0
// and the system chose one; before that, the port is computed.
int NetServer::port(int board) const {
    const QTcpServer* server = m_servers[board];
    if (server->isListening())
        return server->serverPort();
    return m_firstPort == 0 ? 0 : m_firstPort + board;
}

int NetServer::openAll() {
    int opened = 0;
    for (int b = 0; b < kBoardCount; ++b) {
        QTcpServer* server = m_servers[b];
        // Sockets already listening are counted but not reopened, so calling openAll again retries
        // only the socket that failed and the ones after it.
        if (server->isListening()) {
            ++opened;
            continue;
        }
        if (!server->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port(b)))) {
            emit listenFailed(port(b), server->errorString());
            break;
        }
        ++opened;
        const QString text = listeningText(QHostInfo::localHostName(), port(b), m_korean);
        emit receiveLogged(kNetSeparator);
        emit receiveLogged(text);
        emit statusShown(text);
    }
    return opened;
}

void NetServer::closeAll() {
    for (QTcpServer* server : m_servers) {
        if (!server->isListening())
            continue;
        server->close();
        // Closing a listening socket drops its connections as well.
        for (QTcpSocket* socket : server->findChildren<QTcpSocket*>())
            socket->abort();
    }
}

bool NetServer::isListening(int board) const {
    return m_servers[board]->isListening();
}

// Takes every waiting connection in one call.
void NetServer::clientConnect(int board) {
    QTcpServer* server = m_servers[board];
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // A rejected address is aborted without a byte read or written and is not counted.
        if (!m_allowList.allows(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The limit counts listed address:port lines, not connections.
        if (m_listed.size() >= kUserLimit) {
            refuse(socket);
            continue;
        }
        // The guard becomes the socket's child and starts timing the first request now.
        auto* guard = new ConnectionGuard(socket, m_limits);
        const Peer peer{board, peerKey(socket), guard};
        m_peers.insert(socket, peer);
        connect(guard, &ConnectionGuard::breached, this,
                [this, socket](ConnectionGuard::Breach breach) { drop(socket, breach); });
        connect(socket, &QTcpSocket::readyRead, this,
                [this, board, socket] { clientRead(board, socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { clientDisconnect(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError error) {
                    clientError(socket, static_cast<int>(error));
                });
        watchForReset(socket);
        // A key that is already listed is not added twice; the connection is still served and
        // logged.
        if (!m_listed.contains(peer.key)) {
            m_listed << peer.key;
            m_clientList << socket;
            emit listChanged(m_listed);
        }
        emit receiveLogged(kNetSeparator);
        emit receiveLogged(clientConnectText(peer.key, m_korean));
    }
}

void NetServer::refuse(QTcpSocket* socket) {
    // Neither listed, logged nor served. Closed here once the notice is out, so that peers
    // which never close cannot use up the logger's descriptors.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Whichever comes first, the peer's close or the grace timer, deletes the socket. The timer is
    // bound to the socket, so it never fires after the socket is gone.
    QTimer::singleShot(kRefusedGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // Bytes already waiting (the peer's first request) are dropped first: closing over unread
    // bytes resets the connection, and a reset may cost the peer the notice.
    for (int i = 0; i < 16 && socket->waitForReadyRead(0); ++i)
        socket->readAll();
    socket->write(closingResponse("Too many user"));
    socket->flush();
    socket->disconnectFromHost();
}

void NetServer::acceptFailed(int board) {
    // The listening socket stops accepting after a resource error; try again later rather
    // than stay deaf for good or spin while descriptors are short.
    QTcpServer* server = m_servers[board];
    // The retry is bound to the server and is skipped if the server stopped listening in the
    // meantime.
    QTimer::singleShot(kAcceptRetryMs, server, [server] {
        if (server->isListening())
            server->resumeAccepting();
    });
}

void NetServer::unlist(QTcpSocket* socket) {
    // listChanged is emitted only when a line was actually removed, so a repeated unlist of the
    // same socket emits nothing.
    const QString key = m_peers.value(socket).key;
    m_clientList.removeAll(socket);
    if (m_listed.removeAll(key) > 0)
        emit listChanged(m_listed);
}

void NetServer::clientDisconnect(QTcpSocket* socket) {
    // Only sockets still in m_peers are handled, so repeated calls for one socket, as a drop
    // followed by its disconnected signal can cause, do nothing after the first.
    if (!m_peers.contains(socket))
        return;
    unlist(socket);
    emit receiveLogged(kNetSeparator);
    emit receiveLogged(clientDisconnectText(m_peers.value(socket).key, m_korean));
    m_peers.remove(socket);
    // deleteLater, because this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void NetServer::drop(QTcpSocket* socket, ConnectionGuard::Breach breach) {
    const Peer peer = m_peers.value(socket);
    // A socket no longer in m_peers yields a default Peer with a null guard, so a late breach is
    // ignored.
    if (!peer.guard)
        return;
    emit receiveLogged(kNetSeparator);
    if (breach == ConnectionGuard::Breach::Unsent) {
        const QString text = clientNotReadingText(peer.key, peer.guard->unsent(), m_korean);
        emit receiveLogged(text);
        emit unhandledError(text);
    } else {
        const ConnectionGuard::Limits& limits = peer.guard->limits();
        const int ms =
            breach == ConnectionGuard::Breach::Idle ? limits.idleMs : limits.firstRequestMs;
        // The silence is shown in whole seconds, rounded up: 10000 ms gives 10, and 1500 ms gives
        // 2.
        emit receiveLogged(clientSilentText(peer.key, (ms + 999) / 1000, m_korean));
    }
    // Unlisted and logged as a disconnect by the close; nothing unsent is kept.
    socket->abort();
    clientDisconnect(socket);
}

void NetServer::clientError(QTcpSocket* socket, int errorCode) {
    // A peer that closes its end is an ordinary disconnect; one that resets it is an error.
    if ((errorCode == QAbstractSocket::RemoteHostClosedError && !wasReset(socket)) ||
        !m_peers.contains(socket))
        return;
    // The error is logged and the peer unlisted at once. A connected socket is then closed, and
    // its disconnected signal finishes the peer through clientDisconnect; a socket that is already
    // unconnected is finished here directly.
    const QString text = clientSocketErrorText(m_peers.value(socket).key, errorCode, m_korean);
    emit receiveLogged(kNetSeparator);
    emit receiveLogged(text);
    unlist(socket);
    emit unhandledError(text);
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    else
        clientDisconnect(socket);
}

void NetServer::clientRead(int board, QTcpSocket* socket) {
    // A whole request is expected in one read. More than kNetRequestSize waiting bytes are
    // discarded; any smaller amount is taken as one request, and only its first byte, the code, is
    // used.
    const qint64 waiting = socket->bytesAvailable();
    if (waiting <= 0)
        return;
    if (waiting > kNetRequestSize) {
        // Not a request: dropped unanswered, so that the socket stops signalling it.
        socket->readAll();
        return;
    }
    ConnectionGuard* guard = m_peers.value(socket).guard;
    if (!guard)
        return;
    const QByteArray request = socket->read(waiting);
    // Every read taken as a request restarts the guard's idle time, even if its code gets no
    // answer.
    guard->requestArrived();
    const auto code = static_cast<uint8_t>(request[0]);
    emit receiveLogged(QString("[DAQ%1] Request:[%2] %3 / %4 bytes")
                           .arg(board + 1)
                           .arg(code, 2, 16, QChar('0'))
                           .arg(m_peers.value(socket).key)
                           .arg(request.size()));
    const BoardRuntime& runtime = m_runtimes[board];
    // answerFor chooses the answer from the code and from whether the board's link is idle; an
    // unknown code is logged and gets no answer.
    switch (answerFor(code, runtime.linkIdle)) {
    case ServerAnswer::Measurement:
        send(board, socket, measurementResponse(runtime.servedLine));
        break;
    case ServerAnswer::Paused:
        send(board, socket, pausedResponse());
        break;
    case ServerAnswer::Configuration:
        send(board, socket, configurationResponse(m_boards[board]));
        break;
    case ServerAnswer::Unknown:
        emit receiveLogged("Unkown Code");
        break;
    }
}

void NetServer::send(int board, QTcpSocket* socket, const QByteArray& frame) {
    // A peer that leaves its answers unread is dropped rather than buffered for.
    ConnectionGuard* guard = m_peers.value(socket).guard;
    // A null guard means the socket is no longer a peer. admits() fails once the guard has
    // breached, and an oversized queue makes it emit breached(Unsent), which drops the peer.
    if (!guard || !guard->admits(frame.size()))
        return;
    // The logged size is what write accepted, or -1 if it failed.
    const qint64 sent = socket->write(frame);
    socket->flush();
    emit sendLogged(
        QString("[DAQ%1] Send:[%2] %3 / %4 bytes")
            .arg(board + 1)
            .arg(QString("%1").arg(static_cast<uint8_t>(frame[0]), 2, 16, QChar('0')).toUpper())
            .arg(m_peers.value(socket).key)
            .arg(sent));
}

void NetServer::broadcastClosing() {
    const QByteArray frame = closingResponse("Server is closed");
    // The QPointers let a socket that is already deleted be skipped. msleep blocks this thread
    // after every listed client, so 15 clients cost about 750 ms.
    const QList<QPointer<QTcpSocket>> snapshot(m_clientList.begin(), m_clientList.end());
    for (const QPointer<QTcpSocket>& socket : snapshot) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(frame);
            socket->flush();
        }
        QThread::msleep(kBroadcastPauseMs);
    }
}

void NetServer::clearClientList() {
    // The connections themselves stay open and stay in m_peers.
    m_clientList.clear();
    if (!m_listed.isEmpty()) {
        m_listed.clear();
        emit listChanged(m_listed);
    }
}

// Order matters: clients get the closing notice while they are still connected and listed; then
// the list is cleared, and closing the listening sockets aborts their connections.
void NetServer::disableNetworking() {
    broadcastClosing();
    clearClientList();
    closeAll();
}

} // namespace nimbar
