// The programs without a window (--headless), as a service manager runs them: no display at
// all, simulated devices on pseudo-terminals, a board client on loopback, systemd's
// notification socket stood in for by a datagram socket of the test.
#include "FreePorts.h"
#include "RecordedValues.h"
#include "Simulator.h"
#include "ToolRun.h"
#include "net/NetFrame.h"
#include "settings/BoardConfig.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace nimbar;

namespace {

// Builds a program path from NIMBAR_BIN_DIR, which the test run must set.
QString program(const QString& name) {
    return qEnvironmentVariable("NIMBAR_BIN_DIR") + '/' + name;
}

// The environment of a machine without a screen: no display of any kind.
QProcessEnvironment headlessEnvironment(const QTemporaryDir& dir) {
    // Starts from the caller's environment but drops every display variable. HOME is moved to the
    // test folder, so that paths under ~ land there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("HOME", dir.path());
    return env;
}

// Four free ports in a row for the logger's boards.
// A datagram socket where the program sends what sd_notify says (NOTIFY_SOCKET). It is read
// whenever something arrives, as a service manager does: a full queue would hold the sender up.
class NotifySocket {
public:
    explicit NotifySocket(const QString& path) : m_path(path) {
        // The socket is non-blocking, so receive() can drain the queue until recv fails with
        // nothing left, instead of blocking the test.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // Copies at most one byte less than sun_path. Because the address was zero-initialised,
        // the copied path always stays NUL-terminated, even when it is cut short.
        std::memcpy(address.sun_path, bytes.constData(),
                    std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
        m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        // Reads on every arrival through the event loop, so the sender is never held up by a full
        // datagram queue.
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { receive(); });
    }
    ~NotifySocket() {
        // The notifier goes before the descriptor is closed, so it never watches a closed
        // descriptor. The socket file is removed so its path can be bound again.
        m_notifier.reset();
        ::close(m_fd);
        QFile::remove(m_path);
    }
    bool bound() const { return m_bound; }
    // Every message received so far, one a line.
    QStringList messages() {
        // Drains first, so that messages which arrived while no event loop ran are included.
        receive();
        return m_messages;
    }

private:
    void receive() {
        char buffer[4096];
        ssize_t size = 0;
        // One datagram may carry several newline-separated assignments, such as "READY=1" and
        // "WATCHDOG=1", and each becomes its own entry.
        while ((size = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            m_messages << QString::fromUtf8(buffer, size).split('\n', Qt::SkipEmptyParts);
    }

    QString m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_bound = false;
    QStringList m_messages;
};

void writeLoggerSettings(const QTemporaryDir& dir, const Simulator& a, const Simulator& b) {
    // Maps COM21 and COM22 to the two simulators. Writing a second map later replaces this one.
    QFile ports(dir.filePath("Nimbar5610.ports"));
    QVERIFY(ports.open(QIODevice::WriteOnly));
    ports.write(("COM21=" + a.link() + "\nCOM22=" + b.link() + "\n").toUtf8());
    ports.close();
    // Starts from the defaults with recordings under the test's data folder. Boards 0 and 1 then
    // get a model, ports 21 and 22, and type 1 on every channel.
    BoardConfigs boards{};
    fillDefaultBoardConfigs(boards, dir.filePath("data").toUtf8().constData());
    boards[0].english = 1;
    const char* models[] = {"KARN-5610", "KARN-5400"};
    for (int board = 0; board < 2; ++board) {
        BoardConfig& c = boards[board];
        setFieldText(c.model, models[board]);
        c.comPort = 21 + board;
        c.tcType = 1;
        c.cjcRefVolts = 5.0;
        for (int ch = 0; ch < kChannelCount; ++ch)
            c.channelType[ch] = 1;
    }
    // Saves to the file the logger reads from its --home folder.
    QVERIFY(saveBoardSettings(dir.filePath("Nimbar5610.SET"), boards));
}

int recordCount(const QString& directory) {
    // Counts every record found under the directory, whatever its depth, so a day folder counts
    // all of its boards together.
    return static_cast<int>(readRecordedRecords(directory).size());
}

// SIGTERM must end the program within 20 seconds with a normal exit and code 0.
void stopWithSigterm(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT
private slots:
    void loggerGreetsRecordsServesAndStopsOnSigterm() {
        QTemporaryDir dir;
        // Board A reads 120 C, above its high limit: alarms and their event log.
        Simulator a(dir.filePath("dev-a"), "KARN-5610", {"--rate", "2", "--fixed-temp", "120"});
        Simulator b(dir.filePath("dev-b"), "KARN-5400", {"--rate", "2"});
        QVERIFY(a.ready() && b.ready());
        writeLoggerSettings(dir, a, b);
        // A base port of zero or less means no free run of ports was found.
        const int basePort = freeBasePort();
        QVERIFY(basePort > 0);
        NotifySocket notify(dir.filePath("notify"));
        QVERIFY(notify.bound());

        QProcess logger;
        QProcessEnvironment env = headlessEnvironment(dir);
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        env.insert("NOTIFY_SOCKET", dir.filePath("notify"));
        // With a 10-second watchdog interval the logger is expected to send WATCHDOG=1 pings while
        // it runs.
        env.insert("WATCHDOG_USEC", "10000000");
        logger.setProcessEnvironment(env);
        logger.start(program("Nimbar5610"), {"--headless", "--home", dir.path()});
        QVERIFY2(logger.waitForStarted(), qPrintable(logger.errorString()));

        // Ready once the devices are open and the boards are served; alive with each tick.
        QTRY_VERIFY_WITH_TIMEOUT(notify.messages().contains("READY=1"), 20000);
        QTcpSocket client;
        client.connectToHost("127.0.0.1", static_cast<quint16>(basePort));
        QVERIFY(client.waitForConnected(5000));
        QTRY_VERIFY_WITH_TIMEOUT(notify.messages().contains("WATCHDOG=1"), 5000);
        // The first commands each device receives start with "DK".
        QVERIFY(a.commands().startsWith("DK"));
        QVERIFY(b.commands().startsWith("DK"));
        const QString data = dir.filePath("data");
        // Board B's folder for today must gather at least three records, so the 5400 records as
        // well as the 5610.
        QTRY_VERIFY_WITH_TIMEOUT(
            recordCount(data + "/" + QDate::currentDate().toString("yyyyMMdd") + "/B") >= 3, 20000);

        // No platform plugin was loaded: nothing of a display is in the process.
        QFile maps(QString("/proc/%1/maps").arg(logger.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Core"));
        QVERIFY(!mapped.contains("/platforms/"));

        stopWithSigterm(logger);
        QVERIFY(notify.messages().contains("STOPPING=1"));
        // Outputs off, the client told, the records there, the settings kept.
        QCOMPARE(a.commands().constLast(), QString("D0"));
        QCOMPARE(b.commands().constLast(), QString("P0"));
        // The closing response may already be buffered, so bytesAvailable is checked before
        // waiting.
        QVERIFY(client.bytesAvailable() > 0 || client.waitForReadyRead(3000));
        QVERIFY(client.readAll().contains(closingResponse("Server is closed")));
        // At least six records in all: the three of board B seen earlier plus those of board A.
        QVERIFY(recordCount(data) >= 6);
        // The settings file must still exist at its usual size after the stop.
        QCOMPARE(QFileInfo(dir.filePath("Nimbar5610.SET")).size(), 4640);
        QVERIFY(!QFile::exists(dir.filePath("Exception1.Err")));

        // What the status bar would have said: one line each, with the time.
        const QStringList lines =
            QString::fromUtf8(logger.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // Each stderr line must begin with a "yyyy-MM-dd hh:mm:ss" stamp and then text.
        const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S");
        for (const QString& line : lines)
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.filter("COM21 was opened").size() == 1);
        // Four "Listening: " lines, one for each board port the logger serves.
        QVERIFY(lines.filter(QString("Listening: ")).size() == 4);
        QVERIFY(!lines.filter("CH1 High Alarm").isEmpty());
        // The event log is a .eve file named after the day, inside the day's folder.
        QVERIFY(QFile::exists(data + "/" + QDate::currentDate().toString("yyyyMMdd") + "/" +
                              QDate::currentDate().toString("yyyyMMdd") + ".eve"));
    }

    void aPortThatFailsIsSaidAndWaitsForNoOne() {
        QTemporaryDir dir;
        Simulator a(dir.filePath("dev-a"), "KARN-5610", {"--rate", "2"});
        QVERIFY(a.ready());
        // Both boards start from the same simulator. The map is then rewritten so that COM22
        // points to a path that does not exist.
        writeLoggerSettings(dir, a, a);
        QFile::remove(dir.filePath("Nimbar5610.ports"));
        QFile ports(dir.filePath("Nimbar5610.ports"));
        QVERIFY(ports.open(QIODevice::WriteOnly));
        ports.write(("COM21=" + a.link() + "\nCOM22=" + dir.filePath("missing") + "\n").toUtf8());
        ports.close();

        // A board port that another program holds is said as well.
        const int basePort = freeBasePort();
        QTcpServer holder;
        // Occupies the third board port, basePort + 2, so the logger's listen there fails.
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, static_cast<quint16>(basePort + 2)));

        QProcess logger;
        QProcessEnvironment env = headlessEnvironment(dir);
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        logger.setProcessEnvironment(env);
        logger.start(program("Nimbar5610"), {"--headless", "--home", dir.path()});
        QVERIFY(logger.waitForStarted());
        // Board A alone must keep recording while the other port is failed.
        QTRY_VERIFY_WITH_TIMEOUT(
            recordCount(dir.filePath("data/" + QDate::currentDate().toString("yyyyMMdd"))) >= 2,
            20000);
        stopWithSigterm(logger);
        const QString said = QString::fromUtf8(logger.readAllStandardError());
        // The failure line names the port, the missing path and the reason after it.
        QVERIFY2(said.contains(" Failed in Opening Port: Cannot open COM22: " +
                               dir.filePath("missing") + ": "),
                 qPrintable(said));
        QVERIFY(said.contains(QString(" Port %1 cannot listen: ").arg(basePort + 2)));
        // Boards that are not served over the network are listed on one line.
        QVERIFY(said.contains("Not shared on the network: DAQ3, DAQ4\n"));
    }

    // Standard error into a pipe whose reader went away (an ended `| tee`): every status line is
    // a failed write; the logger records on and stops cleanly.
    void aDeadStandardErrorIsAFailedWriteNotTheEnd() {
        QTemporaryDir dir;
        Simulator a(dir.filePath("dev-a"), "KARN-5610", {"--rate", "2"});
        Simulator b(dir.filePath("dev-b"), "KARN-5400", {"--rate", "2"});
        QVERIFY(a.ready() && b.ready());
        writeLoggerSettings(dir, a, b);
        int ends[2];
        // Closes the read end at once, so every write to the other end fails.
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        const int deadEnd = ends[1];

        QProcess logger;
        QProcessEnvironment env = headlessEnvironment(dir);
        env.insert("NIMBAR_BASE_PORT", QString::number(freeBasePort()));
        logger.setProcessEnvironment(env);
        // The modifier runs in the child before exec and makes the dead write end its standard
        // error.
        logger.setChildProcessModifier([deadEnd] { ::dup2(deadEnd, STDERR_FILENO); });
        logger.start(program("Nimbar5610"), {"--headless", "--home", dir.path()});
        const bool started = logger.waitForStarted();
        ::close(deadEnd);
        QVERIFY(started);
        const QString today = dir.filePath("data/" + QDate::currentDate().toString("yyyyMMdd"));
        // Stops waiting early if the logger exits. The next check then reports the exit instead of
        // a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(recordCount(today) >= 4 || logger.state() != QProcess::Running,
                                 20000);
        QCOMPARE(logger.state(), QProcess::Running);
        stopWithSigterm(logger);
        QVERIFY(!QFile::exists(dir.filePath("Exception1.Err")));
    }

    void withoutSettingsItWritesNothingAndSaysHow() {
        QTemporaryDir dir;
        QProcess logger;
        logger.setProcessEnvironment(headlessEnvironment(dir));
        // The --home folder does not exist and there are no settings, so the logger must exit with
        // code 2 and explain how to make them.
        logger.start(program("Nimbar5610"), {"--headless", "--home", dir.filePath("home")});
        QVERIFY(logger.waitForFinished(20000));
        QCOMPARE(logger.exitCode(), 2);
        const QByteArray said = logger.readAllStandardError();
        QVERIFY2(said.contains("nimbar-config --out"), said.constData());
        QVERIFY(said.contains("without --headless"));
        // Neither the given home nor a Nimbar folder under HOME may be created.
        QVERIFY(QDir(dir.filePath("home")).isEmpty());
        QVERIFY(!QDir(dir.filePath("Nimbar")).exists());
    }

    // Each row gives a program, its arguments and the text its error must contain.
    void aWrongOptionIsSaidWithoutADisplay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown") << "Nimbar5610" << QStringList{"--bogus"} << "unknown option";
        QTest::newRow("window option")
            << "Nimbar5610" << QStringList{"--headless", "-bogus"} << "unknown option '-bogus'";
        QTest::newRow("client alone")
            << "Tessel5610" << QStringList{"--headless"} << "--headless needs --connect HOST";
        QTest::newRow("qt option value")
            << "Tessel5610" << QStringList{"-platform"} << "-platform needs a value";
    }
    // Every row must end normally with code 2 and the expected reason on stderr, with no display.
    void aWrongOptionIsSaidWithoutADisplay() {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QProcess process;
        process.setProcessEnvironment(headlessEnvironment(dir));
        process.start(program(name), arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QByteArray said = process.readAllStandardError();
        QVERIFY2(said.contains(reason.toUtf8()), said.constData());
    }

    void clientRecordsARemoteLoggersBoards() {
        QTemporaryDir dir;
        Simulator a(dir.filePath("dev-a"), "KARN-5610", {"--rate", "2"});
        Simulator b(dir.filePath("dev-b"), "KARN-5400", {"--rate", "2"});
        QVERIFY(a.ready() && b.ready());
        writeLoggerSettings(dir, a, b);
        const int basePort = freeBasePort();
        QProcessEnvironment env = headlessEnvironment(dir);
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        QProcess logger;
        logger.setProcessEnvironment(env);
        logger.start(program("Nimbar5610"), {"--headless", "--home", dir.path()});
        QVERIFY(logger.waitForStarted());

        QProcess client;
        // The same environment gives the client the logger's base port.
        client.setProcessEnvironment(env);
        QDir().mkpath(dir.filePath("client"));
        client.start(program("Tessel5610"),
                     {"--headless", "--connect", "127.0.0.1", "--home", dir.filePath("client")});
        QVERIFY(client.waitForStarted());
        // The client's data directory is ~/Tessel by default: HOME is the test's folder.
        const QString clientDay =
            dir.filePath("Tessel/" + QDate::currentDate().toString("yyyyMMdd"));
        // Thirty seconds for board A of the remote logger to have two records in the client's own
        // day folder.
        QTRY_VERIFY_WITH_TIMEOUT(recordCount(clientDay + "/A") >= 2, 30000);
        // The client stops first, so the logger is still serving while the client shuts down.
        stopWithSigterm(client);
        stopWithSigterm(logger);
        // The client's settings are saved under its --home folder and keep the address it
        // connected to.
        QCOMPARE(QFileInfo(dir.filePath("client/Tessel5610.SET")).size(), 372);
        const ClientSettings saved = loadClientSettings(dir.filePath("client/Tessel5610.SET"), "");
        QCOMPARE(fieldText(saved.serverAddress[0]), QString("127.0.0.1"));
        const QString said = QString::fromUtf8(client.readAllStandardError());
        // Only the board name is checked, since the rest of the connected message is in Korean.
        QVERIFY2(said.contains(" DAQ1 "), qPrintable(said)); // connected, in Korean here
    }
};

QTEST_GUILESS_MAIN(HeadlessTest)
#include "tst_Headless.moc"
