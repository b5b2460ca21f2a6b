// Hostile or broken peers over loopback: a client flooding the server with oversized requests,
// peers that ask and never read or hold a slot without asking, a listening socket paused by a
// resource error, and a logger whose connection drops in the middle of a frame.
#include "net/NetClient.h"
#include "net/NetFrame.h"
#include "net/NetServer.h"

#include "net/NetTexts.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace nimbar;

namespace {

// Waits up to 3 s but returns the socket either way. Tests learn whether it connected from the
// server's listed() count.
std::unique_ptr<QTcpSocket> connectTo(int port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost("127.0.0.1", static_cast<quint16>(port));
    socket->waitForConnected(3000);
    return socket;
}

// Sends a request and waits, bounded, for an answer of size bytes.
QByteArray ask(QTcpSocket& socket, uint8_t code, int size) {
    // Returns whatever arrived within 3 s, so callers check the size against the full answer: 88
    // bytes for a measurement, 1168 for a configuration.
    socket.write(encodeRequest(code));
    socket.flush();
    (void)QTest::qWaitFor([&] { return socket.bytesAvailable() >= size; }, 3000);
    return socket.readAll();
}

// A peer that asks and never reads: a plain socket with a small receive window, so that the
// server's answers soon stop fitting into the kernel.
class NonReader {
public:
    // A raw descriptor means nothing reads it behind the test. The small receive buffer is set
    // before connect so it applies to this connection, and TCP_NODELAY sends each 5-byte request
    // at once.
    explicit NonReader(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int window = 4096;
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NonReader() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    // The local port, formatted the way the server lists its peers, so the test can find this
    // connection in listed().
    QString key() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        return QString("127.0.0.1:%1").arg(ntohs(address.sin_port));
    }
    // MSG_DONTWAIT keeps the loop from blocking once the send buffer fills. MSG_NOSIGNAL avoids
    // SIGPIPE after the server has dropped the connection.
    void ask(uint8_t code) {
        const QByteArray request = encodeRequest(code);
        (void)::send(m_fd, request.constData(), static_cast<size_t>(request.size()),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    }

private:
    int m_fd;
    bool m_connected = false;
};

// How the server lists a connection.
QString keyOf(const QTcpSocket& socket) {
    // The server sees this socket's local port as the peer port.
    return QString("127.0.0.1:%1").arg(socket.localPort());
}

struct LoggedServer {
    BoardConfigs boards{};
    BoardRuntimes runtimes{};
    NetServer server{boards, runtimes, 0};
    QStringList received;
    LoggedServer() {
        server.setKorean(false);
        QObject::connect(&server, &NetServer::receiveLogged,
                         [this](const QString& line) { received << line; });
    }
    // Waits up to 5 s for exactly count listed connections.
    bool waitForListed(int count) {
        return QTest::qWaitFor([&] { return server.listed().size() == count; }, 5000);
    }
};

} // namespace

class NetFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void aFloodOfOversizedRequestsIsDroppedAndServingGoesOn() {
        BoardConfigs boards{};
        BoardRuntimes runtimes{};
        NetServer server(boards, runtimes, 0);
        // openAll reports four listeners. The flooder and the other client use different ones.
        QCOMPARE(server.openAll(), 4);
        auto flooder = connectTo(server.port(0));
        auto other = connectTo(server.port(1));
        QVERIFY(QTest::qWaitFor([&] { return server.listed().size() == 2; }, 3000));

        // None of the flood is ever answered. The check after the loop relies on that to find the
        // flooder's inbox empty.
        const QByteArray block(64 * 1024, '\xA0');
        for (int i = 0; i < 64; ++i) { // 4 MB
            flooder->write(block);
            flooder->waitForBytesWritten(1000);
            // Lets the server read between blocks, so the flood is processed while it arrives, not
            // all at the end.
            QCoreApplication::processEvents();
            // Every 16 blocks, the other connection must still get a full answer during the flood.
            if (i % 16 == 0)
                QCOMPARE(ask(*other, NetCode::Measurement, 88).size(), 88);
        }
        QTest::qWait(200);
        QCOMPARE(flooder->bytesAvailable(), 0); // nothing of it was answered
        // After the flood, a proper request on the same connection is still answered, and neither
        // connection was dropped.
        QCOMPARE(ask(*flooder, NetCode::Measurement, 88).size(), 88);
        QCOMPARE(ask(*other, NetCode::Configuration, 1168).size(), 1168);
        QCOMPARE(server.listed().size(), 2);
    }

    // Each answer is written only while the peer has taken the ones before, bar a few frames.
    void aPeerThatAsksAndNeverReadsIsDroppedAndSaid() {
        LoggedServer f;
        QSignalSpy unhandled(&f.server, &NetServer::unhandledError);
        QCOMPARE(f.server.openAll(), 4);
        NonReader greedy(f.server.port(0));
        QVERIFY(greedy.connected());
        auto reader = connectTo(f.server.port(1));
        QVERIFY(f.waitForListed(2));
        const QString key = greedy.key();
        QVERIFY(f.server.listed().contains(key));

        qint64 mostUnsent = 0;
        QElapsedTimer clock;
        clock.start();
        // The loop runs until the greedy peer is dropped, with a 60 s bound. It records the
        // largest backlog any server-side socket held, found as QTcpSocket children of the server.
        for (int i = 1; f.server.listed().size() == 2 && clock.elapsed() < 60000; ++i) {
            greedy.ask(NetCode::Configuration);
            QTest::qWait(1);
            for (const QTcpSocket* socket : f.server.findChildren<QTcpSocket*>())
                mostUnsent = std::max(mostUnsent, socket->bytesToWrite());
            if (i % 500 == 0)
                QCOMPARE(ask(*reader, NetCode::Measurement, 88).size(), 88);
        }
        QCOMPARE(f.server.listed().size(), 1);
        // The backlog never exceeded kUnsentLimit, so the server stopped writing before dropping
        // the peer.
        QVERIFY2(mostUnsent <= NetServer::kUnsentLimit, qPrintable(QString::number(mostUnsent)));
        const QStringList dropped = f.received.filter("Client Dropped (");
        QCOMPARE(dropped.size(), 1);
        // The drop line names the backlog and ends with the peer's key.
        QVERIFY2(dropped.constFirst().endsWith(" bytes of answers unread): " + key),
                 qPrintable(dropped.constFirst()));
        // The disconnect line for the same key comes two entries after the drop line.
        QCOMPARE(f.received.at(f.received.indexOf(dropped.constFirst()) + 2),
                 "Client Disconnect: " + key);
        QCOMPARE(unhandled.size(), 1);
        // The same drop text is also emitted once as unhandledError.
        QCOMPARE(unhandled.at(0).at(0).toString(), dropped.constFirst());
        QCOMPARE(ask(*reader, NetCode::Configuration, 1168).size(), 1168);
    }

    // Shortened limits: 300 ms for the first request, 800 ms between requests.
    void connectionsThatAskNothingGiveTheirSlotBackAndPollingClientsStay() {
        LoggedServer f;
        f.server.setConnectionLimits({300, 800, NetServer::kUnsentLimit});
        QCOMPARE(f.server.openAll(), 4);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        // The fourteen silent connections are spread round-robin over the four ports. With the
        // poller added, fifteen connections are listed.
        for (int i = 0; i < 14; ++i)
            silent.push_back(connectTo(f.server.port(i % 4)));
        auto poller = connectTo(f.server.port(2));
        QVERIFY(f.waitForListed(15));
        const QString pollerKey = keyOf(*poller);
        const QString silentKey = keyOf(*silent.front());
        QVERIFY(f.server.listed().contains(pollerKey));

        // The poller asks at once and then every 600 ms, below the limit, for four limits' time.
        QElapsedTimer clock;
        clock.start();
        int answers = 0;
        // The loop runs for about 3.2 s with a request roughly every 600 ms, so at least five
        // answers are expected.
        while (clock.elapsed() < 3200) {
            answers += ask(*poller, NetCode::Measurement, 88).size() == 88 ? 1 : 0;
            QTest::qWait(600);
        }
        QVERIFY(answers >= 5);
        // All fourteen silent connections are gone, and each logged one drop and one disconnect.
        QCOMPARE(f.server.listed(), QStringList{pollerKey});
        QCOMPARE(f.received.filter("Client Dropped (no request for 1 s): ").size(), 14);
        QVERIFY(f.received.contains("Client Dropped (no request for 1 s): " + silentKey));
        QCOMPARE(f.received.filter("Client Disconnect: ").size(), 14);
        // The silent client sockets also see their connections closed.
        for (auto& socket : silent)
            QVERIFY(QTest::qWaitFor(
                [&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 3000));

        // It stops asking: dropped once the time between requests has passed.
        QVERIFY(QTest::qWaitFor([&] { return f.server.listed().isEmpty(); }, 3000));
        QVERIFY(f.received.contains("Client Dropped (no request for 1 s): " + pollerKey));
    }

    // The real limit: fifteen connections that never ask hold every slot for 10 s, no longer.
    void fifteenSilentConnectionsHoldTheSlotsForTenSeconds() {
        LoggedServer f;
        QCOMPARE(f.server.openAll(), 4);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < NetServer::kUserLimit; ++i)
            silent.push_back(connectTo(f.server.port(i % 4)));
        // The default limits apply here.
        QVERIFY(f.waitForListed(NetServer::kUserLimit));
        QElapsedTimer clock;
        clock.start();
        // After 9 s every connection is still listed. Within 11 s of the start all of them must be
        // gone.
        QTest::qWait(9000);
        QCOMPARE(f.server.listed().size(), NetServer::kUserLimit);
        QVERIFY(QTest::qWaitFor([&] { return f.server.listed().isEmpty(); }, 3000));
        QVERIFY2(clock.elapsed() < 11000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.received.filter("Client Dropped (no request for 10 s): ").size(),
                 NetServer::kUserLimit);
        // Slots freed by the drops can take a new connection that is served normally.
        auto client = connectTo(f.server.port(0));
        QCOMPARE(ask(*client, NetCode::Measurement, 88).size(), 88);
    }

    void acceptingResumesAfterAResourceError() {
        BoardConfigs boards{};
        BoardRuntimes runtimes{};
        NetServer server(boards, runtimes, 0);
        QCOMPARE(server.openAll(), 4);
        // As the socket layer does when descriptors run out: pause, then report.
        auto* listener = server.findChild<QTcpServer*>("SS1");
        QVERIFY(listener);
        listener->pauseAccepting();
        // The signal is emitted by hand. No descriptors actually run out.
        emit listener->acceptError(QAbstractSocket::SocketResourceError);
        auto client = connectTo(server.port(0));
        QVERIFY(QTest::qWaitFor([&] { return server.listed().size() == 1; }, 5000));
        QCOMPARE(ask(*client, NetCode::Measurement, 88).size(), 88);
    }

    void aFrameCutByADroppedConnectionIsForgotten() {
        QTcpServer logger;
        QVERIFY(logger.listen(QHostAddress::LocalHost));
        BoardRuntimes runtimes{};
        ClientSettings settings = defaultClientSettings("");
        // With remote board 0, the client's port is the logger's own port.
        settings.remoteBoard[0] = 0;
        NetClient client(runtimes, settings, logger.serverPort());
        QSignalSpy lines(&client, &NetClient::measurementReceived);
        const auto accept = [&] {
            return QTest::qWaitFor([&] { return logger.hasPendingConnections(); }, 3000)
                       ? logger.nextPendingConnection()
                       : nullptr;
        };

        QVERIFY(client.connectBoard(0, "127.0.0.1"));
        QTcpSocket* first = accept();
        QVERIFY(first);
        char stale[kLineBufferSize] = "111111, 111111\r\n";
        // Only the first 40 bytes of a frame are sent before the connection is aborted.
        first->write(measurementResponse(stale).left(40));
        first->flush();
        QTest::qWait(50);
        first->abort();
        QVERIFY(QTest::qWaitFor([&] { return !client.isConnected(0); }, 3000));

        QVERIFY(client.connectBoard(0, "127.0.0.1"));
        QTcpSocket* second = accept();
        QVERIFY(second);
        char fresh[kLineBufferSize] = "222222, 222222\r\n";
        // A complete frame on the new connection must give exactly one line equal to fresh. The 40
        // stale bytes must not be joined to it.
        second->write(measurementResponse(fresh));
        second->flush();
        QVERIFY(lines.wait(3000));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(QByteArray(lines.at(0).at(1).toByteArray().constData()), QByteArray(fresh));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(NetFaultsTest)
#include "tst_NetFaults.moc"
