/*
 * Serves a read-only Modbus TCP image: the Qt Serial Bus base class holds the register tables,
 * while a private QTcpServer accepts the connections. Each admitted socket gets its own
 * ModbusFramer, and each complete frame goes through answer(), which rebuilds the request PDU,
 * runs it through processRequest for function and range checks and then the base class, and wraps
 * the reply in an MBAP header copied from the request. listen() must run before connections are
 * accepted, because acceptConnections calls the guard that listen creates. setBoard writes one
 * board's block into both tables at 100 × board.
 */
#include "modbus/ModbusServer.h"

#include "modbus/ModbusFramer.h"

#include <QModbusDataUnitMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace nimbar {

namespace {

// A read's first address and count, when its request carries them.
bool readRange(const QModbusPdu& request, int& first, int& count) {
    // Reads of functions 02 and 04 carry exactly four data bytes: the start address and the
    // quantity, each big-endian.
    const QByteArray data = request.data();
    if (data.size() != 4)
        return false;
    // The cast through quint8 keeps bytes of 0x80 and above from being sign-extended.
    const auto byte = [&data](int i) { return static_cast<int>(static_cast<quint8>(data[i])); };
    first = byte(0) << 8 | byte(1);
    count = byte(2) << 8 | byte(3);
    return true;
}

// Whether a read lies within one board's block.
bool withinBlock(int first, int count, int blockSize) {
    if (count < 1)
        return true; // the library answers a bad count with exception 03
    // For input registers, first 205 with count 10 is board 2, offset 5, and 5 + 10 = 15 ≤ 39
    // passes; first 135 with count 5 is offset 35, and 40 > 39 is refused, so no read may cross
    // into the gap after a block.
    const int board = first / kModbusBoardStride;
    const int offset = first % kModbusBoardStride;
    return board < kBoardCount && offset + count <= blockSize;
}

// The tables run from address 0 to the end of the last board's block; the gaps between blocks
// exist in the tables, but withinBlock refuses reads that reach them.
constexpr int kInputCount = (kBoardCount - 1) * kModbusBoardStride + kModbusInputBlock;
constexpr int kDiscreteCount = (kBoardCount - 1) * kModbusBoardStride + kModbusDiscreteBlock;

} // namespace

ModbusServer::ModbusServer(QObject* parent)
    : QModbusTcpServer(parent), m_tcp(new QTcpServer(this)) {
    QModbusDataUnitMap map;
    map.insert(QModbusDataUnit::InputRegisters,
               QModbusDataUnit(QModbusDataUnit::InputRegisters, 0, kInputCount));
    map.insert(QModbusDataUnit::DiscreteInputs,
               QModbusDataUnit(QModbusDataUnit::DiscreteInputs, 0, kDiscreteCount));
    setMap(map);
    // Each board starts from the block of an empty input (NotConfigured, NaN floats, every flag
    // false), not from zeros that would look like readings.
    for (int b = 0; b < kBoardCount; ++b)
        setBoard(b, modbusBoardBlock({}, WordOrder::HighFirst));
    connect(m_tcp, &QTcpServer::pendingConnectionAvailable, this, &ModbusServer::acceptConnections);
}

// The sockets go before the guard whose counts they hold.
ModbusServer::~ModbusServer() {
    // Sockets from nextPendingConnection are children of m_tcp, so deleting it here removes them
    // while m_guard still exists.
    delete m_tcp;
}

bool ModbusServer::listen(const ListenAddress& where, const AllowList& allowList, QString& error) {
    // Each call replaces the guard with one built from this allow list; the guard is made even
    // when listening then fails.
    m_guard = std::make_unique<ModbusConnectionGuard>(allowList);
    if (!m_tcp->listen(where.address, where.port)) {
        error = m_tcp->errorString();
        return false;
    }
    return true;
}

quint16 ModbusServer::port() const {
    // When where.port was 0 this is the port the system chose.
    return m_tcp->serverPort();
}

int ModbusServer::connectionCount() const {
    // Zero before listen has made a guard.
    return m_guard ? m_guard->connectionCount() : 0;
}

void ModbusServer::setBoard(int board, const ModbusBoardBlock& block) {
    // Board 3, for example, goes to input registers 300..338 and discrete inputs 300..328.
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

void ModbusServer::acceptConnections() {
    // Drains every queued connection on each signal, since more than one may be waiting.
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        // A refused peer is closed before a byte is read.
        if (!m_guard->admit(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(*socket);
    }
}

void ModbusServer::serve(QTcpSocket& socket) {
    // Held by the handler, which goes with the socket.
    auto framer = std::make_shared<ModbusFramer>();
    connect(&socket, &QTcpSocket::disconnected, &socket, &QObject::deleteLater);
    connect(&socket, &QTcpSocket::readyRead, this, [this, &socket, framer] {
        QList<QByteArray> frames;
        // A stream that breaks the framing is aborted, and frames completed earlier in the same
        // read get no answer.
        if (!framer->take(socket.readAll(), frames)) {
            socket.abort();
            return;
        }
        for (const QByteArray& frame : frames) {
            // Checked before each frame; once it returns false, the rest of this read's frames go
            // unanswered.
            if (!ModbusConnectionGuard::keepUp(socket))
                return;
            socket.write(answer(frame));
        }
    });
}

QByteArray ModbusServer::answer(const QByteArray& frame) {
    // The function code follows the 7-byte header; the framer's length of at least 2 guarantees
    // the frame holds at least 8 bytes.
    const auto function = static_cast<quint8>(frame[ModbusFramer::kHeaderSize]);
    const QModbusRequest request(static_cast<QModbusPdu::FunctionCode>(function),
                                 frame.mid(ModbusFramer::kHeaderSize + 1));
    const QModbusResponse response = processRequest(request);
    const QByteArray data = response.data();
    // A read of two input registers returns a byte count and four bytes, so the data is 5 bytes
    // and the length is 7.
    const auto length = static_cast<quint16>(1 + 1 + data.size()); // unit id, function, data
    // The request's transaction, protocol and unit id, the answer's length.
    QByteArray out = frame.left(4);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    // The request's unit id is echoed, so whichever unit id a peer uses, the answer comes back
    // under that id.
    out += frame[6];
    // An exception reply carries the function code with 0x80 set, for example 0x84 for a refused
    // function 04 read.
    out += static_cast<char>(response.functionCode() | (response.isException() ? 0x80 : 0));
    return out + data;
}

QModbusResponse ModbusServer::processRequest(const QModbusPdu& request) {
    const QModbusPdu::FunctionCode function = request.functionCode();
    int first = 0;
    int count = 0;
    switch (function) {
    case QModbusPdu::ReadInputRegisters:
    case QModbusPdu::ReadDiscreteInputs:
        // A request without exactly four data bytes skips this check and goes to the library as it
        // is; otherwise a read leaving the board's block is refused here, even where the library's
        // table would hold those addresses.
        if (readRange(request, first, count) &&
            !withinBlock(first, count,
                         function == QModbusPdu::ReadInputRegisters ? kModbusInputBlock
                                                                    : kModbusDiscreteBlock))
            return QModbusExceptionResponse(function, QModbusExceptionResponse::IllegalDataAddress);
        return QModbusTcpServer::processRequest(request);
    // The map has no coils and no holding registers.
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
