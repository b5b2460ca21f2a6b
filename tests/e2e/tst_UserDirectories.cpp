// The logger installed where its user cannot write, and a user whose home is not ASCII: the
// settings and the recordings must land where the next start finds them.
#include "Simulator.h"
#include "settings/BoardConfig.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace nimbar;

namespace {

// The user and group that startLogger passes to setpriv.
constexpr uid_t kNobody = 65534;

// Root writes everywhere: the logger then runs as nobody, so that a folder it does not own is
// really closed to it.
bool asRoot() {
    return ::geteuid() == 0;
}

// Gives the path and everything below it, hidden entries included, to kNobody. Without root
// nothing changes, and the test runs as the caller.
void giveToUser(const QString& path) {
    if (!asRoot())
        return;
    QDirIterator entries(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    QStringList all{path};
    while (entries.hasNext())
        all << entries.next();
    for (const QString& entry : all)
        QVERIFY(::chown(QFile::encodeName(entry).constData(), kNobody, kNobody) == 0);
}

void startLogger(QProcess& logger, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& env) {
    logger.setProcessEnvironment(env);
    // As root, setpriv drops user, group and supplementary groups to 65534 before the program
    // starts, so the folders the test keeps for root really are closed to it.
    if (asRoot())
        logger.start("setpriv",
                     QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} +
                         arguments);
    else
        logger.start(program, arguments);
    QVERIFY2(logger.waitForStarted(), qPrintable(logger.errorString()));
}

void stopLogger(QProcess& logger) {
    ::kill(static_cast<pid_t>(logger.processId()), SIGTERM);
    QVERIFY(logger.waitForFinished(20000));
    QCOMPARE(logger.exitCode(), 0);
}

QProcessEnvironment loggerEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window start without a display. C.UTF-8 makes file names
    // such as the accented home encode as UTF-8.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("HOME", home);
    // With XDG_DATA_HOME unset, the default place under HOME is used unless a test inserts it
    // again.
    env.remove("XDG_DATA_HOME");
    // The leak checker needs to trace the process, which another user may not.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

} // namespace

class UserDirectoriesTest : public QObject {
    Q_OBJECT
private slots:
    void readOnlyProgramDirectoryKeepsSettingsPerUser() {
        QTemporaryDir dir;
        // Lets other users read and enter the temporary folder, so nobody can reach the folders
        // inside it.
        QFile(dir.path())
            .setPermissions(QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther);
        const QString program = dir.filePath("program/Nimbar5610");
        QVERIFY(QDir().mkpath(dir.filePath("program")));
        // A copy of the program is used because its folder and file are made read-only next.
        QVERIFY(QFile::copy(qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610", program));
        QVERIFY(QDir().mkpath(dir.filePath("user")));
        QVERIFY(QDir().mkpath(dir.filePath("xdg")));
        giveToUser(dir.filePath("user"));
        giveToUser(dir.filePath("xdg"));
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile(program).setPermissions(readOnly));
        QVERIFY(QFile(dir.filePath("program")).setPermissions(readOnly));

        // First run: stopped on its first page, it leaves no settings file anywhere.
        QProcessEnvironment env = loggerEnvironment(dir.filePath("user"));
        env.insert("XDG_DATA_HOME", dir.filePath("xdg"));
        QProcess logger;
        startLogger(logger, program, {}, env);
        // The data folder under HOME appears once the logger is up. The stop then comes while it
        // waits on its first page.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.filePath("user/Nimbar")).exists(), 20000);
        stopLogger(logger);
        const QString settings = dir.filePath("xdg/Nimbar5610/Nimbar5610.SET");
        QVERIFY(!QFile::exists(settings));
        // Nothing but the program may appear beside it, so no settings were written into its
        // read-only folder.
        QCOMPARE(QDir(dir.filePath("program")).entryList(QDir::Files), QStringList{"Nimbar5610"});
        // Settings in the per-user directory of XDG_DATA_HOME are read and saved there.
        {
            // Board 2's interval of 5 marks this file, so a value read back shows that this file,
            // and no other, was used and saved.
            BoardConfigs defaults{};
            fillDefaultBoardConfigs(defaults, "~/Nimbar");
            defaults[1].interval = 5;
            QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
            QVERIFY(saveBoardSettings(settings, defaults));
            // The saved file is given to the user again, because the test wrote it as root.
            giveToUser(dir.filePath("xdg"));
            startLogger(logger, program, {}, env);
            // Three seconds of running before the stop, so the logger reads the file and then
            // saves it on the way out.
            QTest::qWait(3000);
            stopLogger(logger);
            BoardConfigs back{};
            QVERIFY(!loadBoardSettings(settings, back, ""));
            QCOMPARE(back[1].interval, 5);
            QCOMPARE(QDir(dir.filePath("program")).entryList(QDir::Files),
                     QStringList{"Nimbar5610"});
        }

        // Changed settings come back at the next start and are saved again, here under the
        // default ~/.local/share.
        BoardConfigs boards{};
        QVERIFY(!loadBoardSettings(settings, boards, ""));
        boards[0].english = 1;
        boards[2].interval = 7;
        const QString defaultPlace = dir.filePath("user/.local/share/Nimbar5610");
        QVERIFY(QDir().mkpath(defaultPlace));
        QVERIFY(saveBoardSettings(defaultPlace + "/Nimbar5610.SET", boards));
        giveToUser(dir.filePath("user"));
        startLogger(logger, program, {}, loggerEnvironment(dir.filePath("user")));
        QTest::qWait(3000);
        stopLogger(logger);
        BoardConfigs saved{};
        QVERIFY(!loadBoardSettings(defaultPlace + "/Nimbar5610.SET", saved, ""));
        QCOMPARE(saved[2].interval, 7);
        QCOMPARE(saved[0].english, 1);
        // Gives the owner write permission on the program folder again, so the temporary folder
        // can be removed.
        QFile(dir.filePath("program")).setPermissions(readOnly | QFile::WriteOwner);
    }

    void settingsFileInAReadOnlyFolderIsWrittenInPlace() {
        QTemporaryDir dir;
        QFile(dir.path())
            .setPermissions(QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther);
        const QString folder = dir.filePath("program");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(dir.filePath("user")));
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, "~/Nimbar");
        boards[0].english = 1;
        QVERIFY(saveBoardSettings(folder + "/Nimbar5610.SET", boards));
        giveToUser(folder);
        giveToUser(dir.filePath("user"));
        // The folder loses write permission, but the settings file inside it stays writable.
        QVERIFY(QFile(folder).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                             QFile::ExeOther));

        QProcess logger;
        startLogger(logger, qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610",
                    {"--home", folder}, loggerEnvironment(dir.filePath("user")));
        QTest::qWait(3000);
        const QDateTime before = QFileInfo(folder + "/Nimbar5610.SET").lastModified();
        // More than a second passes, so a save at the stop gives a later modification time even
        // where times are kept to the second.
        QTest::qWait(1100);
        stopLogger(logger);
        QVERIFY(QFileInfo(folder + "/Nimbar5610.SET").lastModified() > before);
        // Write permission is given back, so the temporary folder can be removed.
        QFile(folder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void homeWithAnAccentRecordsIntoItsDataDirectory() {
        QTemporaryDir dir;
        const QString home = dir.filePath(QString::fromUtf8("jos\u00e9"));
        const QString folder = dir.filePath("program");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment env = loggerEnvironment(home);
        // Runs as the caller, so the caller's own ASAN_OPTIONS replace the leak setting
        // loggerEnvironment adds for runs as another user.
        env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS"));
        const QString program = qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610";

        // First run, which saves nothing unapplied; then a device configured in the defaults.
        QProcess logger;
        logger.setProcessEnvironment(env);
        logger.start(program, {"--home", folder});
        QVERIFY(logger.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDir(home + "/Nimbar").exists(), 20000);
        ::kill(static_cast<pid_t>(logger.processId()), SIGTERM);
        QVERIFY(logger.waitForFinished(20000));

        Simulator device(dir.filePath("dev"), "KARN-5610");
        QVERIFY(device.ready());
        QFile portMap(folder + "/Nimbar5610.ports");
        QVERIFY(portMap.open(QIODevice::WriteOnly));
        portMap.write("COM60=" + device.link().toUtf8() + "\n");
        portMap.close();
        BoardConfigs boards{};
        // The first run left a settings file in the folder. The device is added to it as board 1
        // on COM60.
        QVERIFY(loadBoardSettings(folder + "/Nimbar5610.SET", boards, "~/Nimbar"));
        boards[0].comPort = 60;
        boards[0].english = 1;
        QVERIFY(saveBoardSettings(folder + "/Nimbar5610.SET", boards));

        logger.start(program, {"--home", folder});
        QVERIFY(logger.waitForStarted());
        const QString day = home + "/Nimbar/" + QDate::currentDate().toString("yyyyMMdd") + "/A";
        // Board A records under the accented home's Nimbar folder. The day's A folder must gain a
        // .KRN file.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(day).entryList({"*.KRN"}, QDir::Files).isEmpty(), 20000);
        ::kill(static_cast<pid_t>(logger.processId()), SIGTERM);
        QVERIFY(logger.waitForFinished(20000));
        // Nothing recorded beside the home under a mangled name.
        const QStringList made =
            QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        QVERIFY2(made == (QStringList{"jos\u00e9", "program"}), qPrintable(made.join(", ")));
    }
};

QTEST_GUILESS_MAIN(UserDirectoriesTest)
#include "tst_UserDirectories.moc"
