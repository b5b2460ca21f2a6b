#pragma once

#include "net/AllowList.h"

#include <QHash>
#include <QHostAddress>

#include <memory>

class QTcpSocket;

namespace nimbar {

// The limits of the Modbus server's connections: peers the allow-list does not name, and any
// beyond the bounds, are refused; an admitted connection is closed when it stays idle or lets
// its unread answers pile up.
class ModbusConnectionGuard {
public:
    static constexpr int kMaxConnections = 32;
    // One peer on another machine holds at most this many, so that a single PC cannot lock the
    // others out. The loopback (this machine, a gateway beside it) has no share of its own.
    static constexpr int kMaxPerPeer = 8;
    static constexpr int kIdleTimeoutMs = 60000;
    // Answers a peer has not read; a request and its answer are at most 260 bytes each.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;

    explicit ModbusConnectionGuard(const AllowList& allowList);

    // Whether the new connection may stay; an admitted one is counted until it ends and closed
    // after kIdleTimeoutMs without a byte from its peer.
    bool admit(QTcpSocket& socket);
    // Called on each arrival: false when the connection was closed for its unread answers.
    static bool keepUp(QTcpSocket& socket);

    int connectionCount() const { return m_counts->total; }

    struct Counts {
        int total = 0;
        QHash<QHostAddress, int> perPeer;
    };

private:
    AllowList m_allowList;
    // Shared with the sockets' handlers, which may run after the guard is gone at shutdown.
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};

} // namespace nimbar
