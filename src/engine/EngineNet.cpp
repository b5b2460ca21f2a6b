// The engine's network side: it hands the work to the server (logger build) or the client
// (client build) and reports what those tell.
#include "engine/Engine.h"

#include "net/AllowList.h"
#include "net/BoardPorts.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/NetTexts.h"
#include "processing/InvalidValue.h"

#include <QFileInfo>

#include <cstring>

namespace nimbar {

// Builds one network side by build kind: a server for the logger, a client for any other kind.
// openServers, ChkNetOffClick, Timer2Timer, BtConnect1Click and BtC1Click act only when their side
// was built.
void Engine::createNetwork() {
    const int firstPort = firstBoardPort();
    if (m_kind == BuildKind::Logger) {
        m_server = new NetServer(m_boards, m_runtimes, firstPort, this);
        connect(m_server, &NetServer::receiveLogged, this, &Engine::receiveLogged);
        connect(m_server, &NetServer::sendLogged, this, &Engine::sendLogged);
        connect(m_server, &NetServer::statusShown, this, &Engine::ShowStatus);
        connect(m_server, &NetServer::listChanged, this, &Engine::clientListChanged);
        connect(m_server, &NetServer::unhandledError, this,
                [this](const QString& text) { m_exceptionLog.append("TServerWinSocket", text); });
        // The failure is kept as well as logged, so openServers, which clears it before openAll,
        // can read right afterwards whether any board failed to listen.
        connect(m_server, &NetServer::listenFailed, this, [this](int port, const QString& reason) {
            m_listenFailure = listenFailedText(port, reason, m_korean);
            emit receiveLogged(m_listenFailure);
            m_exceptionLog.append("TServerWinSocket", m_listenFailure);
        });
        return;
    }

    m_client = new NetClient(m_runtimes, m_clientSettings, firstPort, this);
    connect(m_client, &NetClient::receiveLogged, this, &Engine::receiveLogged);
    connect(m_client, &NetClient::sendLogged, this, &Engine::sendLogged);
    // Client status texts carry the list of lost boards, so a dropped board stays named while
    // other messages come and go.
    connect(m_client, &NetClient::statusShown, this,
            [this](const QString& text) { ShowStatus(withLostBoards(text)); });
    connect(m_client, &NetClient::serverListed, this, &Engine::serverListed);
    connect(m_client, &NetClient::boardConnected, this,
            [this](int b) { guarded([this, b] { CS1Connect(b); }); });
    connect(m_client, &NetClient::boardDisconnected, this,
            [this](int b) { guarded([this, b] { CS1Disconnect(b); }); });
    // An error is treated as a disconnect; the m_linked check in CS1Disconnect keeps the
    // disconnect that follows it from counting again.
    connect(m_client, &NetClient::boardError, this, [this](int b, const QString& text) {
        guarded([this, b] { CS1Disconnect(b); });
        m_exceptionLog.append("TClientWinSocket", text);
    });
    connect(m_client, &NetClient::measurementReceived, this, [this](int b, const QByteArray& line) {
        guarded([this, b, &line] { receiveMeasurement(b, line); });
    });
    connect(m_client, &NetClient::configurationReceived, this,
            [this](int b, const BoardConfig& config) {
                guarded([this, b, &config] { installReceivedConfig(b, config); });
            });
}

// The language and allow list are set before the ports are opened, and allow-list errors are
// reported after opening. With no listen failure the problem text is cleared; otherwise it names
// the failure and each board not listening, such as "Not shared on the network: DAQ1, DAQ3" when
// boards 1 and 3 failed.
void Engine::openServers() {
    if (!m_server)
        return;
    m_server->setKorean(m_korean);
    const AllowList allowList = AllowList::load(m_paths.allowList());
    m_server->setAllowList(allowList);
    m_listenFailure.clear();
    m_server->openAll();
    if (!allowList.errorLines().isEmpty())
        ShowStatus(allowListErrorText(QFileInfo(m_paths.allowList()).fileName(),
                                      allowList.errorLines(), m_korean));
    if (m_listenFailure.isEmpty()) {
        setListenProblem(QString());
        return;
    }
    // Said once, a taken port would be gone with the next status: it stays on the page.
    QStringList unserved;
    for (int b = 0; b < kBoardCount; ++b) {
        if (!m_server->isListening(b))
            unserved << QString("DAQ%1").arg(b + 1);
    }
    setListenProblem(m_listenFailure + "  " +
                     tr("Not shared on the network: %1").arg(unserved.join(", ")));
    ShowStatus(m_listenProblem);
}

// Emits only on a change, so reopening with the same outcome does not signal again.
void Engine::setListenProblem(const QString& text) {
    if (text == m_listenProblem)
        return;
    m_listenProblem = text;
    emit listenProblemChanged(text);
}

// Turning networking off clears the listen problem, since nothing is meant to listen; turning it
// on reruns openServers, which reloads the allow list.
void Engine::ChkNetOffClick(bool networkingOff) {
    if (!m_server)
        return;
    m_server->setKorean(m_korean);
    if (networkingOff) {
        m_server->disableNetworking();
        setListenProblem(QString());
    } else {
        openServers();
    }
}

void Engine::Timer2Timer() {
    emit ticked();
    if (m_client)
        m_client->tick(chartBusy);
}

// Acts as a toggle: a connected board is disconnected. Otherwise a new address goes to the front
// of the board's history, existing entries keep their order, and the connection is started.
void Engine::BtConnect1Click(int b, const QString& address) {
    if (!m_client)
        return;
    m_client->setKorean(m_korean);
    if (m_client->isConnected(b)) {
        m_client->disconnectBoard(b);
        return;
    }
    if (address.isEmpty()) {
        ShowStatus(inputAddressText(m_korean));
        return;
    }
    if (!m_addresses[static_cast<std::size_t>(b)].contains(address)) {
        m_addresses[static_cast<std::size_t>(b)].prepend(address);
        emit addressesChanged(b);
    }
    m_client->connectBoard(b, address);
}

void Engine::BtC1Click(int b) {
    if (m_client)
        m_client->requestConfiguration(b);
}

void Engine::UDPort1Click(int b, int remoteBoard) {
    m_clientSettings.remoteBoard[b] = remoteBoard;
}

// A new connection zeroes the sample count and clears the filters, so the first measurement
// through ProcessLine starts a new run and recording file.
void Engine::CS1Connect(int b) {
    m_linked[static_cast<std::size_t>(b)] = true;
    BoardRuntime& runtime = m_runtimes[b];
    runtime.sampleCount = 0;
    for (int i = 0; i < kChannelCount; ++i) {
        runtime.filters[i].clear();
        runtime.values[i] = InvalidValue;
    }
    publishBoard(b);
    emit boardConnected(b);
}

void Engine::CS1Disconnect(int b) {
    const auto i = static_cast<std::size_t>(b);
    // An error comes before its disconnect, and a retry that fails has no connection to end.
    const bool ended = m_linked[i];
    m_linked[i] = false;
    // A board counts as lost only when a live link ended without the user ending it and no loss
    // time is set yet, so m_lostSince keeps the time of the first loss across retries.
    const bool lost = ended && !m_client->endedByUser(b) && !m_lostSince[i].isValid();
    if (lost) {
        m_lostSince[i] = now();
        m_feed.setBoardQuiet(b, true, tr("connection lost"));
    }
    publishBoard(b);
    emit boardDisconnected(b);
    if (lost)
        emit boardStaleChanged(b);
}

void Engine::receiveMeasurement(int b, const QByteArray& line) {
    const auto i = static_cast<std::size_t>(b);
    m_lastLine[i] = now();
    // The first measurement after a loss clears the loss time and signals the change; the board is
    // marked not quiet on every line.
    if (m_lostSince[i].isValid()) {
        m_lostSince[i] = QDateTime();
        emit boardStaleChanged(b);
    }
    m_feed.setBoardQuiet(b, false);
    ProcessLine(b, line.constData());
}

// A board is listed only while lost and not relinked. Board 2 lost at 14:05:09 turns "Connected"
// into "Connected  Lost: DAQ2 since 14:05:09"; an empty text gives the names alone.
QString Engine::withLostBoards(const QString& text) const {
    QStringList lost;
    for (int b = 0; b < kBoardCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        if (m_lostSince[i].isValid() && !m_linked[i])
            lost << tr("DAQ%1 since %2").arg(b + 1).arg(m_lostSince[i].toString("hh:mm:ss"));
    }
    if (lost.isEmpty())
        return text;
    const QString names = tr("Lost: %1").arg(lost.join(", "));
    return text.isEmpty() ? names : text + "  " + names;
}

void Engine::installReceivedConfig(int b, const BoardConfig& received) {
    BoardConfig& board = m_boards[b];
    // The record is the logger's; the client's own directory, language and Elapse option stay.
    const BoardConfig own = board;
    board = received;
    std::memcpy(board.dataDir, own.dataDir, sizeof board.dataDir);
    board.english = own.english;
    board.elapsedAxis = own.elapsedAxis;
    SetupBoard(b);
    emit boardChanged(b);
    // The header is rewritten at the next recorded line, so the file's header follows the received
    // configuration.
    m_runtimes[b].headerRewrite = true;
    ShowStatus("OK");
}

// Only stored; startConnections uses it once the client exists.
void Engine::connectAtStart(const QString& host) {
    m_connectHost = host.trimmed();
}

// With retry on, each board's history gets the host at its front with no duplicate, so
// BtConnect1Click finds it there and does not prepend it again.
void Engine::startConnections() {
    if (!m_client || m_connectHost.isEmpty())
        return;
    m_client->setRetry(true);
    for (int b = 0; b < kBoardCount; ++b) {
        QStringList& addresses = m_addresses[static_cast<std::size_t>(b)];
        addresses.removeAll(m_connectHost);
        addresses.prepend(m_connectHost);
        emit addressesChanged(b);
        BtConnect1Click(b, m_connectHost);
    }
}

} // namespace nimbar
