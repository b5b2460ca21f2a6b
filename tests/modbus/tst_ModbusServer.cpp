// The Modbus server in process, reached by Qt's own Modbus client and by raw sockets: the framer
// cuts the byte stream by its headers, every unit id gets the block that setBoard() put, and
// connections beyond the bound are closed.
#include "modbus/ModbusConnectionGuard.h"
#include "modbus/ModbusFramer.h"
#include "modbus/ModbusServer.h"

#include <QModbusReply>
#include <QModbusTcpClient>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace nimbar;

namespace {

// Builds Modbus TCP frames by hand and uses them to test ModbusFramer and ModbusServer. frame()
// writes a fixed transaction id 0001, the protocol id and a length that counts the unit byte plus
// the PDU, then appends the PDU. The framer test feeds these frames whole, byte by byte and split
// in two, then probes the header rules. The two server tests start a real server on a localhost
// port chosen by the system, reaching it through QModbusTcpClient and through plain QTcpSockets.
QByteArray frame(quint8 unit, const QByteArray& pdu, quint16 protocol = 0) {
    QByteArray bytes;
    // The length field counts the unit id and the PDU, so a 5-byte read PDU gives 6.
    const auto length = static_cast<quint16>(pdu.size() + 1);
    bytes += QByteArray::fromHex("0001");
    // The protocol id is written big-endian; Modbus TCP uses 0, and a nonzero value builds a frame
    // the framer must refuse.
    bytes += static_cast<char>(protocol >> 8);
    bytes += static_cast<char>(protocol);
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length);
    bytes += static_cast<char>(unit);
    return bytes + pdu;
}

} // namespace

class ModbusServerTest : public QObject {
    Q_OBJECT
private slots:
    void framerCutsTheStreamByItsHeaders() {
        // Function 04 reads input registers from address 0, with quantity 0x27, which is 39.
        const QByteArray read = QByteArray::fromHex("0400000027");
        // Unit ids 9, 200 and 0 and a one-byte second PDU show that the framer cuts only by the
        // header length, whatever the unit or function.
        const QList<QByteArray> sent{frame(9, read), frame(200, QByteArray::fromHex("07")),
                                     frame(0, read)};
        const QByteArray stream = sent.join();
        // Whole, and one byte at a time: the same frames.
        ModbusFramer whole;
        QList<QByteArray> frames;
        // take() appends each complete frame to the list and returns true while the stream stays
        // well-formed.
        QVERIFY(whole.take(stream, frames));
        QCOMPARE(frames, sent);
        ModbusFramer bytewise;
        frames.clear();
        for (const char c : stream)
            QVERIFY(bytewise.take(QByteArrayView(&c, 1), frames));
        QCOMPARE(frames, sent);
        // A half frame waits for its rest.
        ModbusFramer half;
        frames.clear();
        // Ten bytes fall short of the first frame's 12 (a 7-byte header plus a 5-byte PDU), so
        // nothing is emitted yet.
        QVERIFY(half.take(stream.left(10), frames));
        QVERIFY(frames.isEmpty());
        QVERIFY(half.take(stream.mid(10), frames));
        QCOMPARE(frames, sent);

        QVERIFY(!ModbusFramer().take(frame(1, read, 1), frames));                   // not Modbus
        QVERIFY(!ModbusFramer().take(QByteArray::fromHex("000100000001"), frames)); // no PDU
        // A length of 0xFF makes 6 + 255 = 261 bytes, and a 253-byte PDU makes 7 + 253 = 260, so
        // these two lines hold the bound from either side.
        QVERIFY(!ModbusFramer().take(QByteArray::fromHex("0001000000FF"), frames)); // > 260
        QVERIFY(ModbusFramer().take(frame(1, QByteArray(253, '\x04')), frames));    // = 260
    }

    void everyUnitIdGetsTheBoardsBlock() {
        ModbusServer server;
        QString error;
        // Port 0 lets the system pick a free port, which server.port() reports below.
        QVERIFY2(server.listen({QHostAddress::LocalHost, 0}, AllowList(), error),
                 qPrintable(error));
        ModbusBoardInput board;
        board.state = ModbusBoardState::Live;
        board.records = 7;
        // Only board index 2 is set, yet every unit id below reads this same block.
        server.setBoard(2, modbusBoardBlock(board, WordOrder::HighFirst));

        QModbusTcpClient client;
        client.setConnectionParameter(QModbusDevice::NetworkAddressParameter, "127.0.0.1");
        client.setConnectionParameter(QModbusDevice::NetworkPortParameter, server.port());
        QVERIFY(client.connectDevice());
        QTRY_COMPARE(client.state(), QModbusDevice::ConnectedState);
        // Unit 0 and unit 255 lie outside the usual 1 to 247 slave range, so they show that no
        // unit id is filtered.
        for (const int unit : {1, 0, 247, 255}) {
            std::unique_ptr<QModbusReply> reply(client.sendReadRequest(
                QModbusDataUnit(QModbusDataUnit::InputRegisters, 200, kModbusInputBlock), unit));
            QVERIFY(reply);
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QModbusDevice::NoError);
            // Offset 23 carries the record count of 7 set above, and offset 24 reads 1 for the
            // Live state.
            QCOMPARE(reply->result().value(23), quint16(7));
            QCOMPARE(reply->result().value(24), quint16(1));
        }
        client.disconnectDevice();
    }

    void connectionsBeyondTheBoundAreClosed() {
        ModbusServer server;
        QString error;
        QVERIFY(server.listen({QHostAddress::LocalHost, 0}, AllowList(), error));
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Using <= opens kMaxConnections + 1 sockets, so the last one is over the bound.
        for (int i = 0; i <= ModbusConnectionGuard::kMaxConnections; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
            // The TCP handshake completes even for the extra socket, because the server closes it
            // only after accepting it.
            QVERIFY(sockets.back()->waitForConnected(3000));
        }
        QTcpSocket& last = *sockets.back();
        QTRY_COMPARE(last.state(), QAbstractSocket::UnconnectedState);
        // The first socket stays open, so it is the newest connection that is dropped, not the
        // oldest.
        QCOMPARE(sockets.front()->state(), QAbstractSocket::ConnectedState);
        // One that leaves makes room for the next.
        sockets.front()->disconnectFromHost();
        // This gives the server time to see the disconnect and free its slot before the next
        // connection.
        QTest::qWait(200);
        QTcpSocket next;
        next.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(next.waitForConnected(3000));
        next.write(frame(1, QByteArray::fromHex("0400000001")));
        // A one-register read answers with 7 header bytes, the function, a byte count and 2 data
        // bytes, which is 11 bytes in all, so this proves the new connection is served.
        QTRY_VERIFY(next.bytesAvailable() >= 11);
    }
};

QTEST_GUILESS_MAIN(ModbusServerTest)
#include "tst_ModbusServer.moc"
