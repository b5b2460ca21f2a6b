#pragma once

#include "engine/LiveFeed.h"
#include "modbus/ModbusRegisters.h"
#include "net/AllowList.h"
#include "net/ListenAddress.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <array>
#include <optional>

namespace nimbar {

class ModbusServer;

// The boards served to PLCs and SCADA over Modbus TCP: a listener of the live feed that keeps
// the register image up to date on each processed line. The server answers on a thread of its
// own from that image, so no request waits on the running system and none delays a record.
class ModbusService : public QObject {
    Q_OBJECT
public:
    explicit ModbusService(LiveFeed& feed, WordOrder order, QObject* parent = nullptr);
    ~ModbusService() override;

    // Listens; peers that allowList does not allow are closed at once. False, with the reason
    // in error, when it cannot.
    bool start(const ListenAddress& where, const AllowList& allowList, QString& error);
    quint16 port() const { return m_port; }
    // "127.0.0.1:502"
    QString address() const;

private:
    void refresh(int board);
    void refreshStates();
    void flush();

    LiveFeed& m_feed;
    WordOrder m_order;
    ListenAddress m_where;
    quint16 m_port = 0;
    QThread m_thread;
    ModbusServer* m_server = nullptr; // lives on m_thread
    QTimer m_watchdog;
    std::array<QElapsedTimer, kBoardCount> m_sinceLine;
    std::array<ModbusBoardState, kBoardCount> m_states{};

    // Blocks waiting for the server's thread; a board's newer block replaces an older one.
    QMutex m_pendingLock;
    std::array<std::optional<ModbusBoardBlock>, kBoardCount> m_pending;
    bool m_flushPosted = false;
};

} // namespace nimbar
