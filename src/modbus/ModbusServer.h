#pragma once

#include "modbus/ModbusConnectionGuard.h"
#include "modbus/ModbusRegisters.h"
#include "net/AllowList.h"
#include "net/ListenAddress.h"

#include <QModbusTcpServer>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace nimbar {

// Our thin layer over Qt Serial Bus's Modbus server: the library keeps the registers and
// answers each request; the connections and their frames are ours (ModbusFramer,
// ModbusConnectionGuard), as the library's own TCP side answers only one unit id, closes no
// connection on a malformed frame and keeps a buffer of every connection it ever had.
// Read-only: writes get exception 01 (illegal function), reads outside a board's block
// exception 02 (illegal data address); every unit id gets the same answers. The registers are
// set from outside with setBoard(); no request reaches anything else.
class ModbusServer : public QModbusTcpServer {
    Q_OBJECT
public:
    explicit ModbusServer(QObject* parent = nullptr);
    ~ModbusServer() override;

    // Listens with the guard's limits. False, with the reason in error, when it cannot.
    bool listen(const ListenAddress& where, const AllowList& allowList, QString& error);
    quint16 port() const;
    void setBoard(int board, const ModbusBoardBlock& block);
    int connectionCount() const;
    // The answer to one frame that ModbusFramer cut, header included.
    QByteArray answer(const QByteArray& frame);

protected:
    QModbusResponse processRequest(const QModbusPdu& request) override;

private:
    void acceptConnections();
    void serve(QTcpSocket& socket);

    QTcpServer* m_tcp;
    std::unique_ptr<ModbusConnectionGuard> m_guard;
};

} // namespace nimbar
