#include "modbus/ModbusConnectionGuard.h"

#include "modbus/ModbusFrameCheck.h"
#include "modbus/ModbusServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace nimbar {

ModbusConnectionGuard::ModbusConnectionGuard(ModbusServer& server, const AllowList& allowList)
    : m_server(server), m_allowList(allowList) {}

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
    // Connected before the library's own handler, so it runs first on every arrival and sees
    // the bytes that the library is about to take.
    auto frames = std::make_shared<ModbusFrameCheck>();
    ModbusServer* server = &m_server;
    QObject::connect(socket, &QTcpSocket::readyRead, idle, [socket, idle, frames, server] {
        idle->start();
        QList<quint8> unitIds;
        // The answer to what just came is queued behind what the peer has not read yet.
        if (socket->bytesToWrite() > kMaxUnsentBytes ||
            !frames->take(socket->peek(socket->bytesAvailable()), unitIds)) {
            server->expectUnits({});
            socket->abort();
            return;
        }
        server->expectUnits(unitIds);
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
