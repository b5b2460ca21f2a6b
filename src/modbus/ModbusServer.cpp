#include "modbus/ModbusServer.h"

#include "modbus/ModbusConnectionGuard.h"

#include <QModbusDataUnitMap>
#include <QTcpServer>

namespace nimbar {

namespace {

// A read's first address and count, when its request carries them.
bool readRange(const QModbusPdu& request, int& first, int& count) {
    const QByteArray data = request.data();
    if (data.size() != 4)
        return false;
    const auto byte = [&data](int i) { return static_cast<int>(static_cast<quint8>(data[i])); };
    first = byte(0) << 8 | byte(1);
    count = byte(2) << 8 | byte(3);
    return true;
}

// Whether a read lies within one board's block.
bool withinBlock(int first, int count, int blockSize) {
    if (count < 1)
        return true; // the library answers a bad count with exception 03
    const int board = first / kModbusBoardStride;
    const int offset = first % kModbusBoardStride;
    return board < kBoardCount && offset + count <= blockSize;
}

constexpr int kInputCount = (kBoardCount - 1) * kModbusBoardStride + kModbusInputBlock;
constexpr int kDiscreteCount = (kBoardCount - 1) * kModbusBoardStride + kModbusDiscreteBlock;

} // namespace

ModbusServer::ModbusServer(QObject* parent) : QModbusTcpServer(parent) {
    QModbusDataUnitMap map;
    map.insert(QModbusDataUnit::InputRegisters,
               QModbusDataUnit(QModbusDataUnit::InputRegisters, 0, kInputCount));
    map.insert(QModbusDataUnit::DiscreteInputs,
               QModbusDataUnit(QModbusDataUnit::DiscreteInputs, 0, kDiscreteCount));
    setMap(map);
    for (int b = 0; b < kBoardCount; ++b)
        setBoard(b, modbusBoardBlock({}, WordOrder::HighFirst));
}

bool ModbusServer::listen(const ListenAddress& where, const AllowList& allowList, QString& error) {
    installConnectionObserver(new ModbusConnectionGuard(*this, allowList));
    setConnectionParameter(QModbusDevice::NetworkAddressParameter, where.address.toString());
    setConnectionParameter(QModbusDevice::NetworkPortParameter, where.port);
    if (!connectDevice()) {
        error = errorString();
        return false;
    }
    return true;
}

quint16 ModbusServer::port() const {
    // The library's listening socket is its child; port 0 asks it for any free port.
    const auto* tcp = findChild<QTcpServer*>();
    return tcp ? tcp->serverPort() : 0;
}

void ModbusServer::setBoard(int board, const ModbusBoardBlock& block) {
    QModbusDataUnit input(QModbusDataUnit::InputRegisters, board * kModbusBoardStride,
                          kModbusInputBlock);
    for (int i = 0; i < kModbusInputBlock; ++i)
        input.setValue(i, block.input[static_cast<std::size_t>(i)]);
    setData(input);
    QModbusDataUnit discrete(QModbusDataUnit::DiscreteInputs, board * kModbusBoardStride,
                             kModbusDiscreteBlock);
    for (int i = 0; i < kModbusDiscreteBlock; ++i)
        discrete.setValue(i, block.discrete[static_cast<std::size_t>(i)] ? 1 : 0);
    setData(discrete);
}

void ModbusServer::expectUnits(const QList<quint8>& unitIds) {
    m_units.assign(unitIds.begin(), unitIds.end());
    if (!m_units.empty())
        setServerAddress(m_units.front());
}

QModbusResponse ModbusServer::processRequest(const QModbusPdu& request) {
    if (!m_units.empty())
        m_units.pop_front();
    if (!m_units.empty())
        setServerAddress(m_units.front());
    const QModbusPdu::FunctionCode function = request.functionCode();
    int first = 0;
    int count = 0;
    switch (function) {
    case QModbusPdu::ReadInputRegisters:
    case QModbusPdu::ReadDiscreteInputs:
        if (readRange(request, first, count) &&
            !withinBlock(first, count,
                         function == QModbusPdu::ReadInputRegisters ? kModbusInputBlock
                                                                    : kModbusDiscreteBlock))
            return QModbusExceptionResponse(function, QModbusExceptionResponse::IllegalDataAddress);
        return QModbusTcpServer::processRequest(request);
    case QModbusPdu::ReadCoils:
    case QModbusPdu::ReadHoldingRegisters:
        // Reads of tables the map does not have.
        return QModbusExceptionResponse(function, QModbusExceptionResponse::IllegalDataAddress);
    default:
        // Writes and everything else: the server only reads.
        return QModbusExceptionResponse(function, QModbusExceptionResponse::IllegalFunction);
    }
}

} // namespace nimbar
