#pragma once

#include "net/AllowList.h"

#include <QHash>
#include <QHostAddress>
#include <QModbusTcpConnectionObserver>

#include <memory>

class QTcpSocket;

namespace nimbar {

class ModbusServer;

// The limits of the Modbus server's connections, as its TCP server sees each new one: peers the
// allow-list does not name, and any beyond the bounds, are refused; an accepted connection is
// closed when it stays idle, lets its unread answers pile up or sends a malformed frame. It sees
// each frame before the library does and tells the server its unit id. The server owns it.
class ModbusConnectionGuard : public QModbusTcpConnectionObserver {
public:
    static constexpr int kMaxConnections = 32;
    // One peer on another machine holds at most this many, so that a single PC cannot lock the
    // others out. The loopback (this machine, a gateway beside it) has no share of its own.
    static constexpr int kMaxPerPeer = 8;
    static constexpr int kIdleTimeoutMs = 60000;
    // Answers a peer has not read; a request is at most 260 bytes, an answer as much.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;

    ModbusConnectionGuard(ModbusServer& server, const AllowList& allowList);

    bool acceptNewConnection(QTcpSocket* socket) override;

    int connectionCount() const { return m_counts->total; }

private:
    struct Counts {
        int total = 0;
        QHash<QHostAddress, int> perPeer;
    };

    ModbusServer& m_server;
    AllowList m_allowList;
    // Shared with the sockets' handlers, which may outlive the guard at shutdown.
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};

} // namespace nimbar
