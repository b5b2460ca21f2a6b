// The built programs as a service manager runs them: start on an empty program directory,
// stop on SIGTERM, leave the settings file behind.
#include "ToolRun.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <utility>

class ProgramLifeTest : public QObject {
    Q_OBJECT
private:
    // The binaries come from NIMBAR_BIN_DIR. If that variable is unset, the path becomes "/name",
    // so starting the program fails and the test reports it.
    static QString program(const QString& name) {
        return qEnvironmentVariable("NIMBAR_BIN_DIR") + '/' + name;
    }

    // Starts the program on empty folders and waits until its start-up step has run, which
    // creates the data directory under HOME.
    static void startOnEmptyHome(QProcess& process, const QString& name, const QTemporaryDir& dir,
                                 const QString& dataFolder, const QStringList& extra = {},
                                 int basePort = -1, const QProcessEnvironment& locale = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every locale variable is removed before the given one is inserted. Otherwise an
        // inherited LC_ALL or LANGUAGE would outrank the LANG the test sets, and the wrong
        // language would be chosen.
        if (!locale.isEmpty()) {
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"})
                env.remove(name);
            env.insert(locale);
        }
        // HOME points at the temporary user folder, so the data directory is created there and not
        // in the real home.
        env.insert("HOME", dir.filePath("user"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A negative basePort leaves NIMBAR_BASE_PORT unset, so the program picks its ports on its
        // own.
        if (basePort >= 0)
            env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        process.setProcessEnvironment(env);
        QDir().mkpath(dir.filePath("user"));
        QDir().mkpath(dir.filePath("program"));
        process.start(program(name), QStringList{"--home", dir.filePath("program")} + extra);
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
        // The data folder appearing under HOME is the only sign that start-up has run, so the test
        // polls for it for up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.filePath("user/" + dataFolder)).exists(), 20000);
    }

    // Requiring NormalExit with code 0 means the program must catch the signal and shut down
    // itself. A process killed by the signal's default action would report CrashExit instead.
    static void stopWithSigterm(QProcess& process, int signal = SIGTERM) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

private slots:
    void loggerFirstRunListensNowhereAndSavesNothingOnSigterm() {
        QTemporaryDir dir;
        // Ports of its own, so that another logger on this machine is not taken for this one.
        QTcpServer spare;
        QVERIFY(spare.listen(QHostAddress::LocalHost));
        const quint16 base = spare.serverPort();
        spare.close();
        QProcess logger;
        startOnEmptyHome(logger, "Nimbar5610", dir, "Nimbar", {}, base);
        // Each of the four ports from base on must refuse a connection within 500 ms. This shows
        // that the logger, on its first page, opens no listening socket.
        for (quint16 port = base; port < base + 4; ++port) {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", port);
            QVERIFY(!probe.waitForConnected(500));
        }
        // Stopped on its first page, it leaves no settings file: the next start asks again.
        stopWithSigterm(logger);
        QVERIFY(!QFile::exists(dir.filePath("program/Nimbar5610.SET")));
        // No exception log may be left behind either, so the stop was not a failure path.
        QVERIFY(!QFile::exists(dir.filePath("program/Exception1.Err")));
    }

    // The later --home wins; a missing one is made with its parents. Qt's own options pass.
    void closingTheTerminalStopsLikeSigtermInAMadeHome() {
        QTemporaryDir dir;
        QProcess logger;
        // The extra arguments carry Qt's own -platform option and a second --home, which overrides
        // the dir/program folder passed by startOnEmptyHome.
        startOnEmptyHome(logger, "Nimbar5610", dir, "Nimbar",
                         {"-platform", "offscreen", "--home", dir.filePath("new/home")});
        // SIGHUP, the signal sent when the terminal closes, must end the program just as cleanly
        // as SIGTERM does.
        stopWithSigterm(logger, SIGHUP);
        QVERIFY(QDir(dir.filePath("new/home")).exists());
        QVERIFY(!QFile::exists(dir.filePath("new/home/Nimbar5610.SET")));
    }

    // Each row gives the program, its arguments and a fragment that its standard error must
    // contain.
    void unusableCommandLineStopsBeforeAnyWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown") << "Nimbar5610" << QStringList{"--bogus"} << "unknown option";
        QTest::newRow("client option")
            << "Nimbar5610" << QStringList{"--connect", "h"} << "unknown option '--connect'";
        QTest::newRow("stray word") << "Tessel5610" << QStringList{"home"} << "unexpected";
        QTest::newRow("home without folder")
            << "Tessel5610" << QStringList{"--home"} << "--home needs a folder";
        QTest::newRow("connect without host")
            << "Tessel5610" << QStringList{"--connect", "--home", "x"} << "--connect needs a host";
        QTest::newRow("mqtt without url")
            << "Tessel5610" << QStringList{"--mqtt", "--home", "x"} << "--mqtt needs a broker URL";
        QTest::newRow("web without port") << "Nimbar5610" << QStringList{"--web"} << "--web needs";
        QTest::newRow("web port too big")
            << "Tessel5610" << QStringList{"--web", "0.0.0.0:70000"} << "is not [ADDRESS:]PORT";
        QTest::newRow("web on a board port")
            << "Nimbar5610" << QStringList{"--web", "7997"}
            << "--web port 7997 is the board service's port of DAQ2";
        QTest::newRow("token without web")
            << "Nimbar5610" << QStringList{"--web-token-file", "FILE"} << "needs --web";
        QTest::newRow("home is a file")
            << "Nimbar5610" << QStringList{"--home", "FILE"} << "is not a folder";
    }
    // The FILE placeholder is replaced with the path of an existing plain file. That way "--home
    // FILE" meets a file instead of a folder, and --web-token-file gets a real path.
    void unusableCommandLineStopsBeforeAnyWindow() {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        arguments.replaceInStrings("FILE", file.fileName());
        const ToolResult result = runTool(program(name), arguments);
        // Exit code 2 marks an unusable command line. Every row must also end with the hint that
        // points to --help.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(reason.toUtf8()), result.err.constData());
        QVERIFY(result.err.contains("Try '" + name.toUtf8() + " --help'"));
    }

    // Its first run speaks the user's language: English unless the locale is Korean.
    void clientSavesItsOwnRecordOnSigterm_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("english");
        QTest::newRow("en_US") << "en_US.UTF-8" << 1;
        QTest::newRow("ko_KR") << "ko_KR.UTF-8" << 0;
    }
    void clientSavesItsOwnRecordOnSigterm() {
        QFETCH(QString, lang);
        QFETCH(int, english);
        QTemporaryDir dir;
        QProcess client;
        QProcessEnvironment locale;
        locale.insert("LANG", lang);
        startOnEmptyHome(client, "Tessel5610", dir, "Tessel", {}, -1, locale);
        stopWithSigterm(client);
        QFile saved(dir.filePath("program/Tessel5610.SET"));
        // The saved record must be exactly 372 bytes, whatever the language.
        QCOMPARE(saved.size(), 372);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // english is the record's first byte.
        QCOMPARE(saved.read(1), QByteArray(1, char(english)));
    }

    void helpAndVersionNeedNoDisplay() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the display variables removed, any attempt to open a window would fail. --help and
        // --version must therefore answer before the GUI is set up.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        const auto run = [&env](const QString& name, const QString& option) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(program(name), {option});
            // The result of the wait is not checked. A program that hangs shows up in the exit
            // code and output compared below.
            process.waitForFinished(20000);
            // readAll reads standard output, the default read channel, so messages on standard
            // error are not part of the text compared.
            return std::pair{process.exitCode(), QString::fromLocal8Bit(process.readAll())};
        };
        const auto [loggerCode, loggerHelp] = run("Nimbar5610", "--help");
        QCOMPARE(loggerCode, 0);
        QVERIFY(loggerHelp.startsWith("Usage: Nimbar5610 [--home DIR] [--headless] [--mqtt URL"));
        QVERIFY(loggerHelp.contains("--mqtt-topic PREFIX"));
        QVERIFY(!loggerHelp.contains("--connect"));
        const auto [clientCode, clientHelp] = run("Tessel5610", "--help");
        QCOMPARE(clientCode, 0);
        QVERIFY(clientHelp.contains("--home DIR"));
        QVERIFY(clientHelp.contains("--connect HOST [--headless]"));
        QVERIFY(loggerHelp.contains("--web [ADDRESS:]PORT") &&
                clientHelp.contains("--web-token-file"));
        // The exit code and the exact version line are compared together as one pair.
        QCOMPARE(run("Tessel5610", "--version"), std::pair(0, QString("Tessel5610 Ver 2.0.2\n")));
    }
};

QTEST_GUILESS_MAIN(ProgramLifeTest)
#include "tst_ProgramLife.moc"
