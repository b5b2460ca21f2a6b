#include "modbus/ModbusConnectionGuard.h"

#include <QTcpSocket>
#include <QTimer>

namespace nimbar {

ModbusConnectionGuard::ModbusConnectionGuard(const AllowList& allowList) : m_allowList(allowList) {}

bool ModbusConnectionGuard::acceptNewConnection(QTcpSocket* socket) {
    const QHostAddress peer = socket->peerAddress();
    if (!m_allowList.allows(peer))
        return false;
    const bool counted = !peer.isLoopback();
    if (m_counts->total >= kMaxConnections ||
        (counted && m_counts->perPeer.value(peer) >= kMaxPerPeer))
        return false;
    ++m_counts->total;
    if (counted)
        ++m_counts->perPeer[peer];

    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(kIdleTimeoutMs);
    QObject::connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    idle->start();
    QObject::connect(socket, &QTcpSocket::readyRead, idle, [socket, idle] {
        idle->start();
        // The answer to what just came is queued behind what the peer has not read yet.
        if (socket->bytesToWrite() > kMaxUnsentBytes)
            socket->abort();
    });
    // Counted off once, whether the peer or a limit ended it.
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [counts = m_counts, peer, counted, socket] {
                         if (socket->property("nimbarCountedOff").toBool())
                             return;
                         socket->setProperty("nimbarCountedOff", true);
                         --counts->total;
                         if (counted && --counts->perPeer[peer] <= 0)
                             counts->perPeer.remove(peer);
                     });
    return true;
}

} // namespace nimbar
