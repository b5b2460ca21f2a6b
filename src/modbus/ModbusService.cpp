/*
 * Mirrors the live feed onto a ModbusServer that runs on its own QThread. Feed signals and a
 * one-second watchdog call refresh on this object's thread, which builds a board's block and parks
 * it in m_pending under m_pendingLock. At most one flush is posted to the server's thread at a
 * time, and it swaps out every pending block and writes them. Blocks reach the server only after
 * start(), because refresh posts a flush only once m_server exists; the destructor deletes the
 * server on its own thread before stopping that thread.
 */
#include "modbus/ModbusService.h"

#include "modbus/ModbusServer.h"
#include "settings/ChannelUnit.h"

#include <cstring>

namespace nimbar {

ModbusService::ModbusService(LiveFeed& feed, WordOrder order, QObject* parent)
    : QObject(parent), m_feed(feed), m_order(order) {
    m_thread.setObjectName("modbus");
    connect(&m_feed, &LiveFeed::lineProcessed, this, [this](const LiveLine& line) {
        // Restarting this board's timer on each line is what the Paused test in modbusBoardState
        // measures against.
        m_sinceLine[static_cast<std::size_t>(line.board)].start();
        refresh(line.board);
    });
    // refresh reads the feed's queued count, so each queued record rebuilds the block and its
    // record registers.
    connect(&m_feed, &LiveFeed::recordQueued, this,
            [this](const LiveLine& line) { refresh(line.board); });
    connect(&m_feed, &LiveFeed::boardChanged, this, &ModbusService::refresh);
    // A board that falls silent changes state without a line.
    m_watchdog.setInterval(1000);
    connect(&m_watchdog, &QTimer::timeout, this, &ModbusService::refreshStates);
}

ModbusService::~ModbusService() {
    if (m_server)
        QMetaObject::invokeMethod(
            m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool ModbusService::start(const ListenAddress& where, const AllowList& allowList, QString& error) {
    m_where = where;
    // The thread must run before the blocking call below, which would otherwise never be served.
    m_thread.start();
    m_server = new ModbusServer; // deleted on its thread by the destructor
    m_server->moveToThread(&m_thread);
    bool listening = false;
    QString why;
    // The blocking call lets the lambda fill listening, why and m_port by reference from the
    // server's thread.
    QMetaObject::invokeMethod(
        m_server,
        [&] {
            listening = m_server->listen(where, allowList, why);
            m_port = m_server->port();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        error = QString("the Modbus server cannot listen on %1: %2").arg(address(), why);
        return false;
    }
    // Pushes every board once so the image matches the feed before any new line comes.
    for (int b = 0; b < kBoardCount; ++b)
        refresh(b);
    m_watchdog.start();
    return true;
}

QString ModbusService::address() const {
    // An IPv6 address goes in brackets so that its colons stay apart from the port, as in
    // [::1]:502.
    const QString host = m_where.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? '[' + m_where.address.toString() + ']'
                             : m_where.address.toString();
    // Shows the bound port once it is known, so a requested port of 0 shows the port actually
    // chosen.
    return QString("%1:%2").arg(host).arg(m_port ? m_port : m_where.port);
}

void ModbusService::refresh(int board) {
    const auto b = static_cast<std::size_t>(board);
    const BoardSnapshot& snapshot = m_feed.board(board);
    ModbusBoardInput input;
    input.line = snapshot.latest;
    input.sentChannels = channelCount(snapshot.config);
    input.records = static_cast<quint32>(m_feed.records(board).queued);
    input.state = modbusBoardState(snapshot.active, snapshot.latest.has_value(),
                                   m_sinceLine[b].isValid() ? m_sinceLine[b].elapsed() : 0);
    m_states[b] = input.state;
    const ModbusBoardBlock block = modbusBoardBlock(input, m_order);
    QMutexLocker lock(&m_pendingLock);
    m_pending[b] = block;
    // A flush already posted picks this block up, since it swaps m_pending only when it runs;
    // before start there is no server, and the blocks wait for start's own refresh.
    if (m_flushPosted || !m_server)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        m_server, [this] { flush(); }, Qt::QueuedConnection);
}

void ModbusService::refreshStates() {
    for (int b = 0; b < kBoardCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        const BoardSnapshot& snapshot = m_feed.board(b);
        const ModbusBoardState state =
            modbusBoardState(snapshot.active, snapshot.latest.has_value(),
                             m_sinceLine[i].isValid() ? m_sinceLine[i].elapsed() : 0);
        // Only a change of state rebuilds a block, so a quiet board is not rewritten every second.
        if (state != m_states[i])
            refresh(b);
    }
}

// On the server's thread.
void ModbusService::flush() {
    std::array<std::optional<ModbusBoardBlock>, kBoardCount> blocks;
    {
        QMutexLocker lock(&m_pendingLock);
        // Swapping under the lock and writing outside it means refresh never waits on setBoard;
        // clearing m_flushPosted in the same lock makes a block that arrives after the swap post a
        // new flush.
        blocks.swap(m_pending);
        m_flushPosted = false;
    }
    for (int b = 0; b < kBoardCount; ++b)
        if (const auto& block = blocks[static_cast<std::size_t>(b)])
            m_server->setBoard(b, *block);
}

} // namespace nimbar
