// The engine's life without a window: start-up as the settings say, serving, the ticks that
// show it alive, and the shutdown that saves, tells the clients and closes.
#include "EngineFixture.h"
#include "net/NetClient.h"
#include "net/NetFrame.h"
#include "net/NetServer.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace nimbar;

// Each slot builds its own EngineFixture, so no engine, settings file or listener is shared
// between tests; start-up is driven by calling TimerSTimer by hand.
class LifecycleTest : public QObject {
    Q_OBJECT
private slots:
    // With no settings written beforehand, the start-up tick loads settings once and reports a
    // first run, yet nothing is started: no running signal, no sample timer, no listener. The data
    // directory is still made, and shutdown succeeds without creating a settings file.
    void firstRunStartsNothing() {
        EngineFixture f;
        Engine& w = f.create();
        QSignalSpy loaded(&w, &Engine::settingsLoaded);
        QSignalSpy running(&w, &Engine::running);
        w.TimerSTimer();
        QVERIFY(w.firstRun());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(running.size(), 0);
        QVERIFY(!w.timer1().isActive());
        QVERIFY(!w.netServer()->isListening(0));
        QVERIFY(QDir(w.dataDirectory()).exists());
        QVERIFY(w.shutdown());
        QVERIFY(!QFile::exists(w.paths().settingsFile()));
    }

    // Applied pages are what the user chose: the first run saves them.
    void firstRunSavesAppliedPages() {
        EngineFixture f;
        Engine& w = f.create();
        w.TimerSTimer();
        QVERIFY(w.firstRun());
        BoardConfigs boards = w.boards();
        // Board 1's interval is changed and applied; the reload after shutdown must find 9, so the
        // save wrote the applied pages.
        boards[1].interval = 9;
        w.applyBoardConfigs(boards);
        QVERIFY(w.shutdown());
        BoardConfigs saved{};
        // The check expects a false result from the loader while saved receives the stored values;
        // the same check follows every save in these tests.
        QVERIFY(!loadBoardSettings(w.paths().settingsFile(), saved, ""));
        QCOMPARE(saved[1].interval, 9);
    }

    // Shutdown before the start-up tick has run still returns true and leaves no settings file
    // behind.
    void stoppedBeforeStartUpWritesNothing() {
        EngineFixture f;
        Engine& w = f.create();
        QVERIFY(w.shutdown());
        QVERIFY(!QFile::exists(w.paths().settingsFile()));
    }

    void servesTicksAndShutsDownTellingTheClients() {
        EngineFixture f;
        // Writing a settings file before create takes the start-up tick past the first-run path:
        // running fires and the timer and listener start, as the checks below show.
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[1].interval = 0;          // outside the page's range: saved as 1
            boards[0].queueLength = 9999;    // likewise: 3600
            boards[3].alarmHigh[2] = 80.125; // kept exactly unless typed
        });
        Engine& w = f.create();
        QSignalSpy running(&w, &Engine::running);
        QSignalSpy ticks(&w, &Engine::ticked);
        w.TimerSTimer();
        QCOMPARE(running.size(), 1);
        QVERIFY(w.timer1().isActive());
        QVERIFY(w.netServer()->isListening(3));
        QVERIFY(f.statuses.join('\n').contains("Listening"));
        w.Timer1Timer();
        QCOMPARE(ticks.size(), 1);

        QTcpSocket client;
        // The client dials the port the server reports for index 0, and the wait holds until the
        // server lists it, so the closing message has a connected receiver.
        client.connectToHost("127.0.0.1", static_cast<quint16>(w.netServer()->port(0)));
        QVERIFY(client.waitForConnected(3000));
        QVERIFY(QTest::qWaitFor([&] { return w.netServer()->listed().size() == 1; }, 3000));

        // Typed limits for board 0 CH1 are parsed and stored, so the save below holds 90.5 and -5.
        w.setTypedAlarmLimits(0, 1, "90.5", "-5");
        w.setTypedAlarmLimits(0, 2, "oops", "-5"); // not a number: the stored limits stay
        // The spy is made just before shutdown, so its last emission is the one shutdown causes:
        // an empty client list.
        QSignalSpy list(&w, &Engine::clientListChanged);
        QVERIFY(w.shutdown());
        // The closing frame is 24 bytes and is compared whole against closingResponse built from
        // the same text.
        QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() >= 24; }, 3000));
        QCOMPARE(client.read(24), closingResponse("Server is closed"));
        QVERIFY(!w.netServer()->isListening(0));
        QVERIFY(!w.timer1().isActive());
        QVERIFY(!list.isEmpty());
        QVERIFY(list.last().at(0).toStringList().isEmpty());
        QVERIFY(w.shutdown()); // once only

        BoardConfigs saved{};
        QVERIFY(!loadBoardSettings(w.paths().settingsFile(), saved, ""));
        // Values written out of range come back clamped: interval 0 to 1 and queue length 9999 to
        // 3600. Board 0 CH2 keeps 100.0 because the "oops" entry was refused, while board 3's
        // 80.125 survives untouched.
        QCOMPARE(saved[1].interval, 1);
        QCOMPARE(saved[0].queueLength, 3600);
        QCOMPARE(saved[0].alarmHigh[1], 90.5);
        QCOMPARE(saved[0].alarmLow[1], -5.0);
        QCOMPARE(saved[0].alarmHigh[2], 100.0);
        QCOMPARE(saved[3].alarmHigh[2], 80.125);
    }

    // After a normal start the settings file is replaced with a directory of the same path, so the
    // save at shutdown fails: shutdown returns false and the message names the path.
    void settingsThatCannotBeSavedAreSaid() {
        EngineFixture f;
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        Engine& w = f.start();
        QFile::remove(w.paths().settingsFile());
        QVERIFY(QDir().mkpath(w.paths().settingsFile())); // a folder where the file belongs
        QVERIFY(!w.shutdown());
        QCOMPARE(w.settingsNotSavedText(),
                 "The settings could not be saved to " + w.paths().settingsFile() + ".");
    }

    void clientConnectsAtStartAndSavesItsAddresses() {
        EngineFixture f;
        QTcpServer logger;
        // A local QTcpServer plays the server that the client build connects to; its port goes
        // into NIMBAR_BASE_PORT before the engine is created, which the connection wait below
        // relies on.
        QVERIFY(logger.listen(QHostAddress::LocalHost));
        // The saved client settings hold one server address and serverCount 1.
        ClientSettings settings = defaultClientSettings(f.home.filePath("data").toUtf8());
        settings.english = 1;
        setFieldText(settings.serverAddress[0], "192.168.10.20");
        settings.serverCount = 1;
        QVERIFY(saveClientSettings(f.paths(BuildKind::Client).settingsFile(), settings));
        qputenv("NIMBAR_BASE_PORT", QByteArray::number(logger.serverPort()));
        Engine& w = f.create(BuildKind::Client);
        QSignalSpy addresses(&w, &Engine::addressesChanged);
        QSignalSpy ticks(&w, &Engine::ticked);
        QSignalSpy listed(&w, &Engine::serverListed);
        // The address given at start carries spaces; serverAddresses shows it trimmed and placed
        // ahead of the saved one, and the saved serverCount becomes 2.
        w.connectAtStart(" 127.0.0.1 ");
        w.TimerSTimer();
        QVERIFY(w.timer2().isActive());
        QCOMPARE(addresses.size(), 4);
        QCOMPARE(w.serverAddresses(2), (QStringList{"127.0.0.1", "192.168.10.20"}));
        QVERIFY(w.netClient()->retrying());
        QVERIFY(QTest::qWaitFor([&] { return w.netClient()->isConnected(0); }, 3000));
        // The server's name is looked up once connected; the test waits for the answer.
        QVERIFY(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 5000));
        w.Timer2Timer();
        QCOMPARE(ticks.size(), 1);

        // setElapse(true) before shutdown is saved as elapsedAxis 1.
        w.setElapse(true);
        QVERIFY(w.shutdown());
        const ClientSettings saved = loadClientSettings(w.paths().settingsFile(), "");
        QCOMPARE(fieldText(saved.serverAddress[0]), QString("127.0.0.1"));
        QCOMPARE(fieldText(saved.serverAddress[1]), QString("192.168.10.20"));
        QCOMPARE(saved.serverCount, 2);
        QCOMPARE(saved.elapsedAxis, 1);
        QCOMPARE(saved.english, 1);
    }
};

QTEST_GUILESS_MAIN(LifecycleTest)
#include "tst_Lifecycle.moc"
