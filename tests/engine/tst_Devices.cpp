// The engine with simulated devices on pseudo-terminals: port opening, reception, loss and
// reopening, the configuration exchange and the interlocked outputs.
#include "EngineFixture.h"
#include "Simulator.h"
#include "device/ComPort.h"
#include "settings/RecordText.h"

#include <QSignalSpy>
#include <QTest>

using namespace nimbar;

namespace {

// Board A, type K, on the device as COM2, interlocked with its alarms.
Engine& startInterlocked(EngineFixture& f, const Simulator& device) {
    // The port map binds the name COM2 to the simulator's link path, so comPort = 2 in the
    // settings below resolves to this device.
    f.writePortMap({"COM2=" + device.link()});
    f.writeSettings([](BoardConfigs& boards) {
        boards[0].english = 1;
        boards[0].comPort = 2;
        boards[0].tcType = 1;
        boards[0].cjcRefVolts = 5.0;
        // Channels 1 through 8 get type 1; index 0 keeps whatever the settings already hold.
        for (int ch = 1; ch < 9; ++ch)
            boards[0].channelType[ch] = 1;
    });
    // The engine starts with its ports open, and ChkR1Click(0, true) then turns on the interlock
    // for board 0; the interlock tests check this with interlocked(0).
    Engine& w = f.start();
    w.ChkR1Click(0, true);
    return w;
}

} // namespace

class DevicesTest : public QObject {
    Q_OBJECT
private slots:
    void portsOpenGreetAndReceiveLines() {
        EngineFixture f;
        Simulator device(f.home.filePath("dev-a"), "KARN-5610", {"--rate", "5"});
        QVERIFY(device.ready());
        // The map mixes a comment, a blank line and a malformed line with the one binding; the
        // single expected message below shows that only the unbound port raises a message box.
        f.writePortMap({"# simulated", "", "COM9=" + device.link(), "not a binding"});
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].comPort = 9;
            boards[0].tcType = 1;
            boards[0].cjcRefVolts = 5.0;
            for (int ch = 1; ch < 9; ++ch)
                boards[0].channelType[ch] = 1;
            // Port 99 has no entry in the map, which produces the one failure message checked
            // below.
            boards[1].comPort = 99; // no such port
        });
        Engine& w = f.start();
        // The system's text, then the port, its device and the reason.
        QCOMPARE(f.messages.size(), 1);
        // The message starts with the fixed prefix and then carries the port name and the reason.
        QVERIFY2(f.messages[0].startsWith("Failed in Opening Port: Cannot open COM99: "),
                 qPrintable(f.messages[0]));
        QVERIFY(w.comPort(0)->Connected());
        QVERIFY(!w.comPort(1)->Connected());
        QCOMPARE(f.status, QString("COM9 was opened"));
        QVERIFY(w.portNames().contains("COM9"));
        // The simulator records each command it receives; right after opening, the engine sends
        // exactly one DK.
        QTRY_COMPARE_WITH_TIMEOUT(device.commands(), QStringList{"DK"}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.runtimes()[0].lineReady, 5000);
        // The buffered line from this simulator is 56 characters long; strnlen stops at 180 in
        // case the buffer has no terminator.
        QCOMPARE(strnlen(w.runtimes()[0].lineBuffer, 180), std::size_t(56));
        // The tick consumes the ready line, which raises sampleCount to 1 and puts a plausible
        // reading into channel 1.
        w.Timer1Timer();
        QCOMPARE(w.runtimes()[0].sampleCount, 1);
        QVERIFY(w.runtimes()[0].values[1] > 10.0 && w.runtimes()[0].values[1] < 160.0);

        // While a chart operation runs, lines are thrown away.
        w.runtimes()[0].lineReady = false;
        // While chartBusy is set, incoming lines are dropped, so over 600 ms lineReady stays
        // false.
        w.chartBusy = true;
        QTest::qWait(600);
        QVERIFY(!w.runtimes()[0].lineReady);
        w.chartBusy = false;
    }

    void aDeviceThatGoesAwayIsReopenedWhenItIsBack() {
        EngineFixture f;
        const QString link = f.home.filePath("dev-e");
        // A unique_ptr lets the simulator be destroyed and recreated at the same link path.
        auto device = std::make_unique<Simulator>(link, "KARN-5610", QStringList{"--rate", "5"});
        QVERIFY(device->ready());
        f.writePortMap({"COM7=" + link});
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].comPort = 7;
        });
        Engine& w = f.start();
        QVERIFY(w.comPort(0)->Connected());

        // Destroying the simulator removes the device, and the engine notices the loss
        // asynchronously.
        device.reset(); // pulled out
        QTRY_VERIFY_WITH_TIMEOUT(!w.comPort(0)->Connected(), 5000);
        QCOMPARE(f.status, QString("COM7 was lost; waiting for the device to come back"));
        QVERIFY(w.reopenTimer().isActive());
        // A manual reopen attempt while the device is absent keeps the timer running and opens no
        // message box, because loss is reported only through the status text.
        w.reopenLostPorts(); // still away
        QVERIFY(w.reopenTimer().isActive());
        QVERIFY(f.messages.isEmpty());

        device = std::make_unique<Simulator>(link, "KARN-5610", QStringList{"--rate", "5"});
        QVERIFY(device->ready());
        // Calling reopenLostPorts directly avoids waiting for the timer.
        w.reopenLostPorts();
        QVERIFY(w.comPort(0)->Connected());
        // The reopen timer stops once no port remains lost.
        QVERIFY(!w.reopenTimer().isActive());
        QCOMPARE(f.status, QString("COM7 was opened"));
        QTRY_COMPARE_WITH_TIMEOUT(device->commands(), QStringList{"DK"}, 5000);
        // Clearing the flag makes the wait prove that a new line came from the reopened device.
        w.runtimes()[0].lineReady = false;
        QTRY_VERIFY_WITH_TIMEOUT(w.runtimes()[0].lineReady, 5000);

        // The loss is also written to Exception1.Err in the home directory.
        QFile log(f.home.filePath("Exception1.Err"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ComPort ===> Lost COM7: "));
    }

    void aDeviceMissingAtStartUpHoldsUpNoOtherBoardAndIsOpenedWhenItAppears() {
        EngineFixture f;
        const QString missingLink = f.home.filePath("dev-m");
        Simulator present(f.home.filePath("dev-p"), "KARN-5610", {"--rate", "5"});
        QVERIFY(present.ready());
        f.writePortMap({"COM1=" + missingLink, "COM2=" + present.link()});
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].comPort = 1;
            boards[1].comPort = 2;
        });
        // create() builds the engine without opening ports, so the messageShown hook can be
        // connected before TimerSTimer runs the start-up opening.
        Engine& w = f.create();
        bool laterBoardOpenWhileBoxShown = false;
        QObject::connect(&w, &Engine::messageShown,
                         [&] { laterBoardOpenWhileBoxShown = w.comPort(1)->Connected(); });
        w.TimerSTimer();
        QCOMPARE(f.messages.size(), 1);
        // The prefix plus the link plus ": " takes 44 + link characters, so the length test
        // requires at least 7 characters of reason text.
        QVERIFY2(f.messages[0].startsWith(
                     "Failed in Opening Port: Cannot open COM1: " + missingLink + ": ") &&
                     f.messages[0].size() > 50 + missingLink.size(),
                 qPrintable(f.messages[0]));
        QVERIFY(laterBoardOpenWhileBoxShown);
        QVERIFY(w.reopenTimer().isActive());

        // The device appears at the path the engine failed to open at start-up.
        Simulator late(missingLink, "KARN-5610", {"--rate", "5"});
        QVERIFY(late.ready());
        w.reopenLostPorts();
        QVERIFY(w.comPort(0)->Connected());
        QVERIFY(!w.reopenTimer().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(late.commands(), QStringList{"DK"}, 5000);
    }

    void getConfigureStoresTheReport() {
        EngineFixture f;
        Simulator device(f.home.filePath("dev-b"), "KARN-5400",
                         {"--type", "J", "--serial", "B123"});
        QVERIFY(device.ready());
        f.writePortMap({"COM5=" + device.link()});
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        Engine& w = f.start();
        QSignalSpy exchange(&w, &Engine::exchangeChanged);
        QSignalSpy applied(&w, &Engine::configReportApplied);
        // The exchange runs for board index 1 on COM5 even though board 1 was configured with no
        // port; afterwards comPort reads 5, taken from the name.
        w.BtnGet1Click(1, "COM5");
        QVERIFY(w.exchangeRunning());
        // Starting the exchange emits exchangeChanged once, synchronously.
        QCOMPARE(exchange.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{"OK"}, 5000);
        QVERIFY(!w.exchangeRunning());
        // Finishing the exchange emits it a second time.
        QCOMPARE(exchange.size(), 2);
        QCOMPARE(applied.size(), 1);
        // The applied signal carries the board index as its first argument.
        QCOMPARE(applied.at(0).at(0).toInt(), 1);
        const BoardConfig& board = w.boards()[1];
        QCOMPARE(fieldText(board.model), QString("KARN-5400"));
        QCOMPARE(fieldText(board.serial), QString("B123"));
        // A type J report is stored as 3; the settings above use 1 for K, and the S test expects
        // 4.
        QCOMPARE(board.tcType, 3);
        QCOMPARE(board.comPort, 5);
        QCOMPARE(board.cjcRefVolts, 5.0);
        QCOMPARE(w.runtimes()[1].modelClass, 1);
        // The configuration request goes out as DC.
        QVERIFY(device.commands().contains("DC"));
    }

    void getConfigureReadsATypeSDevice() {
        EngineFixture f;
        Simulator device(f.home.filePath("dev-s"), "KARN-5610", {"--type", "S"});
        QVERIFY(device.ready());
        f.writePortMap({"COM6=" + device.link()});
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        Engine& w = f.start();
        w.BtnGet1Click(0, "COM6");
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{"OK"}, 5000);
        QCOMPARE(w.boards()[0].tcType, 4); // S
    }

    void getConfigureWithoutPortOrReply() {
        EngineFixture f;
        Simulator device(f.home.filePath("dev-c"), "KARN-5610");
        QVERIFY(device.ready());
        f.writePortMap({"COM4=" + device.link()});
        f.writeSettings([](BoardConfigs& boards) { boards[0].english = 1; });
        Engine& w = f.start();
        // An empty port name only sets a prompt in the status line; no exchange starts and no
        // message box opens.
        w.BtnGet1Click(0, QString()); // "No Use"
        QCOMPARE(f.status, QString("Select your communication port."));
        QVERIFY(f.messages.isEmpty());

        w.BtnGet1Click(0, "COM4");
        // Starting an exchange arms timerC.
        QVERIFY(w.timerC().isActive());
        // Calling the handler directly takes the no-reply path without waiting.
        w.TimerCTimer(); // five seconds without the reply
        // The no-reply path shows one failure message, stops the timer and ends the exchange.
        QCOMPARE(f.messages, QStringList{"Failed!!! Check COM Port"});
        QVERIFY(!w.timerC().isActive());
        QVERIFY(!w.exchangeRunning());
        QTest::qWait(300); // a late reply is ignored
        QCOMPARE(f.messages.size(), 1);
    }

    void interlockDrivesTheOutputAndShutdownSwitchesItOff() {
        EngineFixture f;
        // A fixed 120 degrees keeps the high alarm active, which the interlock needs in order to
        // drive the output.
        Simulator device(f.home.filePath("dev-d"), "KARN-5610",
                         {"--rate", "5", "--fixed-temp", "120"});
        QVERIFY(device.ready());
        Engine& w = startInterlocked(f, device);
        QVERIFY(w.interlocked(0));
        QTRY_VERIFY_WITH_TIMEOUT(w.runtimes()[0].lineReady, 5000);
        // One tick with a ready line raises High Alarm in the status, and the interlock sends D1.
        w.Timer1Timer();
        QVERIFY(f.status.contains("High Alarm"));
        QTRY_VERIFY_WITH_TIMEOUT(device.commands().contains("D1"), 3000);

        // Events go to dataDirectory/yyyyMMdd/yyyyMMdd.eve for the current date.
        QFile log(w.dataDirectory() + "/" + QDate::currentDate().toString("yyyyMMdd") + "/" +
                  QDate::currentDate().toString("yyyyMMdd") + ".eve");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("High Alarm"), 6); // CH1..CH6

        // shutdown() returns true after sending D0 and closing the port.
        QVERIFY(w.shutdown());
        QTRY_COMPARE_WITH_TIMEOUT(device.commands().last(), QString("D0"), 3000);
        QVERIFY(!w.comPort(0)->Connected());
    }

    void outputsCatchUpAfterTheDeviceWasAway() {
        EngineFixture f;
        Simulator device(f.home.filePath("dev-e"), "KARN-5610",
                         {"--rate", "5", "--fixed-temp", "120"});
        QVERIFY(device.ready());
        Engine& w = startInterlocked(f, device);
        // Each tick first waits for a fresh line, so the alarm is evaluated on new data.
        const auto tickWithLine = [&] {
            w.runtimes()[0].lineReady = false;
            QTRY_VERIFY_WITH_TIMEOUT(w.runtimes()[0].lineReady, 5000);
            w.Timer1Timer();
        };
        tickWithLine();
        QTRY_VERIFY_WITH_TIMEOUT(device.commands().contains("D1"), 3000);
        // doState mirrors the output last sent, and 1 matches D1.
        QCOMPARE(w.runtimes()[0].doState, 1);

        // Away: the alarm ends, and the D0 cannot be sent.
        w.boardPortLost(0, "gone");
        w.comPort(0)->Close();
        for (int ch = 1; ch < 9; ++ch)
            w.boards()[0].alarmHigh[ch] = 1000;
        w.runtimes()[0].lineReady = true; // the last line again
        w.Timer1Timer();
        // doState stays 1 because D0 could not reach the device.
        QCOMPARE(w.runtimes()[0].doState, 1);

        // Back: greeted with the outputs as they stand, then the change follows.
        w.reopenLostPorts();
        QVERIFY(w.comPort(0)->Connected());
        QTRY_VERIFY2_WITH_TIMEOUT(device.commands().mid(device.commands().lastIndexOf("DK")) ==
                                      (QStringList{"DK", "D1"}),
                                  qPrintable(device.commands().join(' ')), 3000);
        tickWithLine();
        // The next tick with a line sends the pending D0, and doState drops to 0.
        QTRY_COMPARE_WITH_TIMEOUT(device.commands().last(), QString("D0"), 3000);
        QCOMPARE(w.runtimes()[0].doState, 0);
    }
};

// The GUI-less test main needs no display, and the moc include is required because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(DevicesTest)
#include "tst_Devices.moc"
