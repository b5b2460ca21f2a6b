#pragma once

#include "modbus/ModbusRegisters.h"
#include "net/AllowList.h"
#include "net/ListenAddress.h"

#include <QModbusTcpServer>

#include <deque>

namespace nimbar {

// Our thin layer over Qt Serial Bus's Modbus TCP server: read-only, every unit id answered
// alike. Writes get exception 01 (illegal function), reads outside a board's block exception 02
// (illegal data address); connections are limited by a ModbusConnectionGuard. Its registers are
// set from outside with setBoard(); no request reaches anything else.
class ModbusServer : public QModbusTcpServer {
    Q_OBJECT
public:
    explicit ModbusServer(QObject* parent = nullptr);

    // Listens with the guard's limits. False, with the reason in error, when it cannot.
    bool listen(const ListenAddress& where, const AllowList& allowList, QString& error);
    quint16 port() const;
    void setBoard(int board, const ModbusBoardBlock& block);
    // The unit ids of the frames the library is about to answer, in order. It answers only the
    // unit id that the server has, so the server takes each frame's in turn.
    void expectUnits(const QList<quint8>& unitIds);

protected:
    QModbusResponse processRequest(const QModbusPdu& request) override;

private:
    std::deque<quint8> m_units;
};

} // namespace nimbar
