/*
 * Starts the engine in either build kind and runs its periodic tick. TimerSTimer loads the port
 * map, clears every board's model class and hands over to startLogger or startClient, which load
 * their settings, choose the language, derive each board's scales through SetupBoard and open the
 * data directory. Both emit settingsLoaded before setting m_started, so page handlers see filled
 * records before they may write back. A logger's first run stops there; otherwise timers, servers,
 * ports or connections start. Timer1Timer then counts down each board's record interval and
 * processes ready lines or marks idle boards quiet.
 */
#include "engine/Engine.h"
#include "settings/ModelClass.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <bit>
#include <cstring>

namespace nimbar {

namespace {

constexpr double kFullScaleCounts = 8388607.0; // 2^23 - 1
// CH0 of classes 1 and 2 is a fixed-point temperature: the double with bits 0x3EE9000019000019.
constexpr double kFixedPointReferenceScale = std::bit_cast<double>(0x3EE9000019000019ULL);

// Without a settings file the language follows the user's locale: Korean for ko*, English
// otherwise.
bool localeIsKorean() {
    // The first UI language is used, falling back to the locale name when the list is empty; for
    // example "ko-KR" gives true and "en-US" false.
    const QLocale system = QLocale::system();
    return system.uiLanguages().value(0, system.name()).startsWith(QLatin1String("ko"));
}

} // namespace

void Engine::TimerSTimer() {
    loadPortMap();
    // Reset so that a board whose model SetupBoard cannot classify keeps class 0 and gets the
    // millivolt scale on CH0.
    for (BoardRuntime& runtime : m_runtimes)
        runtime.modelClass = 0;
    if (m_kind == BuildKind::Logger)
        startLogger();
    else
        startClient();
}

void Engine::startLogger() {
    m_firstRun = loadBoardSettings(m_paths.settingsFile(), m_boards,
                                   m_paths.defaultDataDirText().constData());
    if (m_firstRun)
        for (BoardConfig& board : m_boards)
            board.english = localeIsKorean() ? 0 : 1;
    const BoardConfig& first = m_boards[0];
    chooseLanguage(first.english != 0);
    reportPortMapErrors();
    m_elapse = first.elapsedAxis != 0;
    m_englishChoice = first.english != 0;
    m_elapseChoice = m_elapse;
    // saveLoggerSettings clamps the queue length to 0..3600 before storing it, which fits int16_t.
    m_queueLength = static_cast<int16_t>(first.queueLength);
    for (int b = 0; b < kBoardCount; ++b)
        SetupBoard(b);
    openDataDirectory(fieldText(first.dataDir));
    // The pages are filled from the records before the started flag lets their handlers
    // write back.
    emit settingsLoaded();
    m_started = true;

    // A first run leaves m_started set but opens no timer, server or port; shutdownLogger then
    // writes no settings file unless the pages were applied.
    if (m_firstRun)
        return;
    m_timer1.start();
    openServers();
    reportPortMapErrors(); // outlasts the servers' "Listening" messages
    openBoardPorts();
    emit running();
}

void Engine::startClient() {
    // Taken before loading, because only the file's presence tells a first run here.
    const bool firstRun = !QFileInfo::exists(m_paths.settingsFile());
    m_clientSettings =
        loadClientSettings(m_paths.settingsFile(), m_paths.defaultDataDirText().constData());
    if (firstRun)
        m_clientSettings.english = localeIsKorean() ? 0 : 1;
    // The client keeps no board records of its own, so its boards start from defaults.
    fillDefaultBoardConfigs(m_boards, m_paths.defaultDataDirText().constData());
    chooseLanguage(m_clientSettings.english != 0);
    reportPortMapErrors();
    m_elapse = m_clientSettings.elapsedAxis != 0;
    m_englishChoice = m_clientSettings.english != 0;
    m_elapseChoice = m_elapse;

    // Every board gets the same list built from the first usable addresses;
    // saveClientSettingsRecord writes back only board 0's list.
    const int servers = usableServerCount(m_clientSettings);
    for (int b = 0; b < kBoardCount; ++b) {
        m_runtimes[b].recordCountdown = m_clientSettings.interval[b];
        m_clientSettings.remoteBoard[b] = usableRemoteBoard(m_clientSettings, b);
        QStringList& addresses = m_addresses[static_cast<std::size_t>(b)];
        addresses.clear();
        for (int i = 0; i < servers; ++i) {
            const QString address = fieldText(m_clientSettings.serverAddress[i]);
            // Addresses of five characters or fewer are dropped, so "1.2.3" is skipped.
            if (address.size() > 5)
                addresses << address;
        }
    }
    for (int b = 0; b < kBoardCount; ++b)
        SetupBoard(b);
    openDataDirectory(fieldText(m_clientSettings.dataDir));
    emit settingsLoaded();
    m_started = true;
    m_timer2.start();
    startConnections();
    emit running();
}

void Engine::chooseLanguage(bool english) {
    m_korean = !english;
    m_feed.setLanguage(m_korean);
    // The translator is installed only for Korean and only when it loads; English keeps the source
    // strings.
    if (m_korean && m_translator.load(":/i18n/nimbar_ko.qm"))
        QCoreApplication::installTranslator(&m_translator);
}

void Engine::openDataDirectory(const QString& directory) {
    // An empty stored directory (a foreign or short settings file) falls back to the default.
    m_dataDirectory = expandDataDirectory(
        directory.isEmpty() ? decodeCp949(m_paths.defaultDataDirText().constData(), 81) : directory,
        m_paths.home());
    QDir().mkpath(m_dataDirectory);
    m_feed.setDataDirectory(m_dataDirectory);
}

void Engine::SetupBoard(int b) {
    const BoardConfig& board = m_boards[b];
    BoardRuntime& runtime = m_runtimes[b];
    publishBoard(b);

    // strnlen bounds the model text to its field, which need not hold a terminator.
    if (const auto modelClass =
            modelClassOf(QByteArrayView(board.model, strnlen(board.model, sizeof board.model)))) {
        runtime.modelClass = *modelClass;
        runtime.expectedLineLength = lineLengthOf(*modelClass);
    }
    runtime.typeLetter = typeLetter(boardTypeCode(board));

    // Class 0 scales CH0 like the other channels: with rangeMv 100, a count of 8388607 gives 100
    // mV. Other classes use the fixed CH0 scale with an offset of -40.
    if (runtime.modelClass == 0) {
        runtime.scale[0] = board.rangeMv[0] / kFullScaleCounts;
        runtime.offset[0] = 0.0;
    } else {
        runtime.scale[0] = kFixedPointReferenceScale;
        runtime.offset[0] = -40.0;
    }
    for (int ch = 1; ch < kChannelCount; ++ch) {
        runtime.scale[ch] = board.rangeMv[ch] / kFullScaleCounts;
        runtime.offset[ch] = 0.0;
    }
}

void Engine::Timer1Timer() {
    emit ticked();
    // Countdowns run down on every tick, even one whose processing is skipped while the chart is
    // busy.
    for (BoardRuntime& runtime : m_runtimes)
        --runtime.recordCountdown;
    if (chartBusy)
        return;
    for (int b = 0; b < kBoardCount; ++b) {
        BoardRuntime& runtime = m_runtimes[b];
        if (runtime.lineReady) {
            // The raw line is copied out for serving before ProcessLine works on lineBuffer.
            std::memcpy(runtime.servedLine, runtime.lineBuffer, kServedLineCopy);
            ProcessLine(b, runtime.lineBuffer);
        } else {
            // The quiet flag is set on the first tick without a line, for logger boards with a
            // port, and only once until something clears it.
            ++runtime.linkIdle;
            // The watchdog's own threshold: the board is served as paused from now on.
            if (runtime.linkIdle > 0 && m_kind == BuildKind::Logger &&
                portNumber(m_boards[b]) > 0 && !m_feed.boardQuiet(b))
                m_feed.setBoardQuiet(b, true, tr("no line for %1 s").arg(runtime.linkIdle + 2));
        }
    }
}

} // namespace nimbar
