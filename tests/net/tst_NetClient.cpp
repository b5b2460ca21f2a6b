// The client's board connections against a server scripted here: the poll pace, the
// response handling (split, merged, oversized frames) and the retrying of the unattended mode.
#include "net/NetClient.h"
#include "net/NetFrame.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <memory>

using namespace nimbar;

namespace {

// One listening socket whose accepted connections the test writes to and reads from.
struct ScriptedServer {
    QTcpServer listener;
    QTcpSocket* peer = nullptr;
    // QTcpServer::listen with no port asks the system for a free one, so each Fixture gets its own
    // port and port() reports it.
    ScriptedServer() { listener.listen(QHostAddress::LocalHost); }
    int port() const { return listener.serverPort(); }
    bool accept() {
        // Waits up to 3 s. On a timeout it returns false so the caller fails the test instead of
        // using a null peer.
        if (!QTest::qWaitFor([&] { return listener.hasPendingConnections(); }, 3000))
            return false;
        peer = listener.nextPendingConnection();
        return true;
    }
    // The requests received so far, each 5 bytes, as their codes.
    QList<int> requests() {
        // The short wait lets requests the client has just written reach the peer. Bytes of an
        // incomplete request stay in m_bytes for the next call. Because every call consumes what
        // it read, tests also call this only to discard earlier requests. The uint8_t cast makes a
        // code such as 0xB0 come out as 176 rather than as a negative char.
        QTest::qWait(20);
        QList<int> codes;
        m_bytes += peer->readAll();
        while (m_bytes.size() >= kNetRequestSize) {
            codes << static_cast<uint8_t>(m_bytes[0]);
            m_bytes.remove(0, kNetRequestSize);
        }
        return codes;
    }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        peer->flush();
    }
    // Bytes read but not yet forming a whole request of kNetRequestSize bytes.
    QByteArray m_bytes;
};

struct Fixture {
    BoardRuntimes runtimes{};
    ClientSettings settings = defaultClientSettings("");
    ScriptedServer server;
    std::unique_ptr<NetClient> client;
    QStringList received;
    QStringList sent;
    explicit Fixture(int remoteBoard = 0) {
        settings.remoteBoard[0] = remoteBoard;
        // The client gets the listener's port minus the remote board number.
        // remoteBoardChoosesThePort checks that port(0) then equals the listener's port for
        // remoteBoard 2.
        client = std::make_unique<NetClient>(runtimes, settings, server.port() - remoteBoard);
        // The log lines compared below are the English texts, so this is set before anything is
        // logged.
        client->setKorean(false);
        // Every logged line is kept, so a test can check the last one or search all of them.
        QObject::connect(client.get(), &NetClient::receiveLogged,
                         [this](const QString& line) { received << line; });
        QObject::connect(client.get(), &NetClient::sendLogged,
                         [this](const QString& line) { sent << line; });
    }
    // The order matters: the client starts connecting, the scripted server takes the connection,
    // then the client must report itself connected. Each step short-circuits the rest if it fails.
    bool connectBoard() {
        return client->connectBoard(0, "127.0.0.1") && server.accept() &&
               QTest::qWaitFor([&] { return client->isConnected(0); }, 3000);
    }
};

} // namespace

class NetClientTest : public QObject {
    Q_OBJECT
private slots:
    void pollFollowsTheIntervalAndChartBusy() {
        Fixture f;
        f.settings.interval[0] = 2;
        f.runtimes[0].recordCountdown = 2;
        QVERIFY(f.connectBoard());
        // The connect itself sends one request at once, and the log shows it upper-case. The timed
        // polls below are logged lower-case.
        QCOMPARE(f.server.requests(), QList<int>{0xB0});
        QCOMPARE(f.sent, QStringList{"[DAQ1] Request:[B0]"});

        QList<int> perTick;
        // With interval 2 and countdown 2, the first tick counts down to 1. The second reaches
        // zero, sends, and restarts at 2, which gives {0, 1, 0, 1}.
        for (int tick = 0; tick < 4; ++tick) {
            f.client->tick(false);
            perTick << f.server.requests().size();
        }
        QCOMPARE(perTick, QList<int>({0, 1, 0, 1}));
        QCOMPARE(f.sent.last(), QString("[DAQ1] Request:[b0]"));

        // Ran down while the charts were busy: fires on the first free tick, then restarts.
        f.client->tick(true);
        f.client->tick(true);
        f.client->tick(true);
        // The countdown already reached zero on the second busy tick, yet nothing goes out while
        // the busy flag is passed.
        QVERIFY(f.server.requests().isEmpty());
        f.client->tick(false);
        QCOMPARE(f.server.requests().size(), 1);
        // After that one delayed request the countdown is back at the interval, 2.
        QCOMPARE(f.runtimes[0].recordCountdown, 2);

        // Unconnected boards send nothing but restart their countdowns.
        f.settings.interval[1] = 1;
        f.client->tick(false);
        // runtimes starts zeroed, so this 1 can only come from the interval set above.
        QCOMPARE(f.runtimes[1].recordCountdown, 1);
        QVERIFY(!f.client->isConnected(1));
    }

    void remoteBoardChoosesThePort() {
        Fixture f(2);
        // The Fixture passed server.port() - 2, so the client adds the remote board number back.
        QCOMPARE(f.client->port(0), f.server.port());
        QVERIFY(f.connectBoard());
    }

    void configurationAndMeasurements() {
        Fixture f;
        QSignalSpy configs(f.client.get(), &NetClient::configurationReceived);
        QSignalSpy lines(f.client.get(), &NetClient::measurementReceived);
        f.runtimes[0].recordCountdown = 1;
        f.settings.interval[0] = 1;
        QVERIFY(f.connectBoard());

        BoardConfig board{};
        board.queueLength = 3600;
        const QByteArray config = configurationResponse(board);
        // The frame is split in two writes. The first 500 bytes alone must not produce a
        // configuration, so the client holds the partial frame until the rest arrives.
        f.server.send(config.left(500));
        QTest::qWait(20);
        QVERIFY(configs.isEmpty());
        f.server.send(config.mid(500));
        QVERIFY(configs.wait(3000));
        // The signal's second argument carries the parsed BoardConfig, and the queueLength set
        // above must survive the round trip.
        QCOMPARE(configs.at(0).at(1).value<BoardConfig>().queueLength, 3600);
        QVERIFY(f.client->configReceived(0));
        QCOMPARE(f.received.last(), QString("[DAQ1] Received:[b0] 1168 bytes"));

        f.server.requests();
        f.client->tick(false);
        // Once the configuration has arrived, polls ask 0xA0 instead of the 0xB0 sent at connect.
        QCOMPARE(f.server.requests(), QList<int>{0xA0});

        // The rest of each buffer is zero-filled, so the frames carry the full kLineBufferSize
        // bytes.
        char first[kLineBufferSize] = "0001, 0002\r\n";
        char second[kLineBufferSize] = "0003, 0004\r\n";
        // Two frames arrive in one write, and both must be split out and reported.
        f.server.send(measurementResponse(first) + measurementResponse(second));
        QVERIFY(QTest::qWaitFor([&] { return lines.size() == 2; }, 3000));
        // The comparison runs up to the first NUL. The next check shows the delivered array always
        // has kReceivedLineSize bytes, whatever the text length.
        QCOMPARE(QByteArray(lines.at(1).at(1).toByteArray().constData()), QByteArray(second));
        QCOMPARE(lines.at(1).at(1).toByteArray().size(), kReceivedLineSize);

        f.server.send(encodeResponse(0x77, "?"));
        QVERIFY(
            QTest::qWaitFor([&] { return f.received.last() == "Unknown Nimbar response."; }, 3000));

        QByteArray oversized = encodeResponse(0xA0, QByteArray(80, '1'));
        // Only 80 payload bytes follow a header that declares far more, so the client must reject
        // the frame by its length.
        oversized[5] = 0x10; // length 4184
        f.server.send(oversized);
        QVERIFY(QTest::qWaitFor([&] { return f.received.last() == "Too many data"; }, 3000));
        // Still following afterwards.
        f.server.send(measurementResponse(first));
        // A third line means the rejected frame left the parser able to read the next well-formed
        // frame.
        QVERIFY(QTest::qWaitFor([&] { return lines.size() == 3; }, 3000));
    }

    void pausedStopsPollingUntilTheNextConnect() {
        Fixture f;
        QSignalSpy disconnected(f.client.get(), &NetClient::boardDisconnected);
        f.settings.interval[0] = 1;
        QVERIFY(f.connectBoard());
        f.server.requests();
        // A paused response makes the client disconnect and stop polling the board.
        f.server.send(pausedResponse());
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(f.received.last(), QString("Nimbar DAQ paused."));
        QVERIFY(f.client->pollStopped(0));
        for (int tick = 0; tick < 3; ++tick)
            f.client->tick(false);
        QVERIFY(f.server.requests().isEmpty());

        // A fresh connect clears the stop and sends the opening request again.
        QVERIFY(f.connectBoard());
        QVERIFY(!f.client->pollStopped(0));
        QCOMPARE(f.server.requests(), QList<int>{0xB0});
    }

    // Qt reports a reset like an orderly close; only the reset is a connection error.
    void resetIsAConnectionErrorAndAnOrderlyCloseIsNot() {
        // Each case gets a fresh Fixture, so spies and servers do not carry over between the two
        // runs.
        for (const bool reset : {false, true}) {
            Fixture f;
            QSignalSpy errors(f.client.get(), &NetClient::boardError);
            QSignalSpy disconnected(f.client.get(), &NetClient::boardDisconnected);
            QVERIFY(f.connectBoard());
            f.server.requests(); // closing over unread requests would reset the connection too
            if (reset) {
                // SO_LINGER on with a zero timeout makes the following close send a reset instead
                // of a normal FIN.
                const linger now{1, 0};
                QCOMPARE(::setsockopt(int(f.server.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                                      &now, sizeof now),
                         0);
            }
            f.server.peer->abort();
            QVERIFY(QTest::qWaitFor([&] { return disconnected.size() == 1; }, 3000));
            // Both cases emit boardDisconnected exactly once. Only the reset adds a boardError.
            QCOMPARE(errors.size(), reset ? 1 : 0);
            if (reset)
                QVERIFY(errors.front().at(1).toString().startsWith(
                    QString("DAQ1 Connection Error. 127.0.0.1:%1: ").arg(f.client->port(0))));
        }
    }

    // A logger that is not there: the error names the address and the reason.
    void refusedConnectionIsNamed() {
        Fixture f;
        QSignalSpy errors(f.client.get(), &NetClient::boardError);
        // With the listener closed, the connection attempt below is refused by the system.
        f.server.listener.close();
        // connectBoard only starts the attempt and returns true. The refusal arrives later as a
        // boardError.
        QVERIFY(f.client->connectBoard(0, "127.0.0.1"));
        QVERIFY(QTest::qWaitFor([&] { return errors.size() == 1; }, 3000));
        QCOMPARE(errors.front().at(1).toString(),
                 QString("DAQ1 Connection Error. 127.0.0.1:%1: Connection refused")
                     .arg(f.client->port(0)));
    }

    void unattendedModeRetriesAfterClosing() {
        Fixture f;
        f.client->setRetry(true, 50);
        QVERIFY(f.connectBoard());
        // Retry is on, so after this response the client reconnects by itself, and the server sees
        // a new connection without the test calling connectBoard.
        f.server.send(closingResponse("Server is closed"));
        QVERIFY(QTest::qWaitFor([&] { return f.received.contains("Nimbar terminated."); }, 3000));
        QVERIFY(f.server.accept());
        QVERIFY(QTest::qWaitFor([&] { return f.client->isConnected(0); }, 3000));

        // The user's own disconnect is not retried.
        f.client->disconnectBoard(0);
        // A retry scheduled as after the closing response would show up as a pending connection
        // during this wait.
        QTest::qWait(150);
        QVERIFY(!f.server.listener.hasPendingConnections());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(NetClientTest)
#include "tst_NetClient.moc"
