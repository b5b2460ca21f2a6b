/*
 * Admits Modbus TCP sockets against the allow-list and connection caps, and ties each admitted one
 * to its counts and an idle timer. admit counts the socket, arms a single-shot timer that each
 * readyRead restarts and that aborts the socket when it fires, and attaches a CountedConnection as
 * the socket's child, so the socket's destruction uncounts it. keepUp aborts a socket whose
 * unwritten bytes pass the limit.
 */
#include "modbus/ModbusConnectionGuard.h"

#include <QTcpSocket>
#include <QTimer>

namespace nimbar {

namespace {

// Held by an admitted socket: counts its connection off when the socket goes, whether the peer
// or a limit ended it.
class CountedConnection : public QObject {
public:
    CountedConnection(std::shared_ptr<ModbusConnectionGuard::Counts> counts, QHostAddress peer,
                      bool perPeer, QObject* socket)
        : QObject(socket), m_counts(std::move(counts)), m_peer(std::move(peer)),
          m_perPeer(perPeer) {}
    // Runs when the owning socket is destroyed; the counts are shared, so this works even after
    // the guard is gone.
    ~CountedConnection() override {
        --m_counts->total;
        // A peer's entry is removed at zero so the hash does not keep every peer ever seen.
        if (m_perPeer && --m_counts->perPeer[m_peer] <= 0)
            m_counts->perPeer.remove(m_peer);
    }

private:
    std::shared_ptr<ModbusConnectionGuard::Counts> m_counts;
    QHostAddress m_peer;
    bool m_perPeer;
};

} // namespace

ModbusConnectionGuard::ModbusConnectionGuard(const AllowList& allowList) : m_allowList(allowList) {}

bool ModbusConnectionGuard::admit(QTcpSocket& socket) {
    const QHostAddress peer = socket.peerAddress();
    if (!m_allowList.allows(peer))
        return false;
    // Loopback peers still count toward the total but have no per-peer cap.
    const bool counted = !peer.isLoopback();
    if (m_counts->total >= kMaxConnections ||
        (counted && m_counts->perPeer.value(peer) >= kMaxPerPeer))
        return false;
    ++m_counts->total;
    if (counted)
        ++m_counts->perPeer[peer];

    // A child of the socket, so the timer goes with it.
    auto* idle = new QTimer(&socket);
    idle->setSingleShot(true);
    idle->setInterval(kIdleTimeoutMs);
    QObject::connect(idle, &QTimer::timeout, &socket, &QTcpSocket::abort);
    QObject::connect(&socket, &QTcpSocket::readyRead, idle, qOverload<>(&QTimer::start));
    idle->start();
    new CountedConnection(m_counts, peer, counted, &socket);
    return true;
}

bool ModbusConnectionGuard::keepUp(QTcpSocket& socket) {
    if (socket.bytesToWrite() <= kMaxUnsentBytes)
        return true;
    socket.abort();
    return false;
}

} // namespace nimbar
