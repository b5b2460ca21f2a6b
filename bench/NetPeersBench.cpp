// The logger's board service under hostile peers: the real program (--headless, no devices) on
// loopback.
//  - greedyPeers: fifteen peers ask for the configuration every millisecond and never read, for
//    NIMBAR_BENCH_SECONDS (60 unless set); a dropped one connects again at once. Reports the
//    logger's resident memory after the first second (rss_start_MiB), its range over the run
//    (rss_range_MiB), at the end (rss_end_MiB), and how often peers were dropped. Under
//    AddressSanitizer set ASAN_OPTIONS=quarantine_size_mb=0: its quarantine of freed memory
//    (256 MB) would be measured instead.
//  - silentPeers: fifteen connections that never ask; a sixteenth client tries every 100 ms.
//    Reports how long the silent ones kept it out (held_s).
#include "FreePorts.h"
#include "net/NetFrame.h"
#include "settings/BoardConfig.h"
#include "settings/SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double residentMiB(qint64 pid) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A plain socket to a board port; a small receive window when it is not to read.
int connectTo(int port, bool reads) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int window = 4096;
    const int one = 1;
    if (!reads)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ask(int fd, uint8_t code) {
    const QByteArray request = nimbar::encodeRequest(code);
    return ::send(fd, request.constData(), static_cast<size_t>(request.size()),
                  MSG_NOSIGNAL | MSG_DONTWAIT) == request.size() ||
           errno == EAGAIN;
}

// The logger with default boards and no devices: its ports fail, its board service serves.
struct Logger {
    QTemporaryDir home;
    QProcess process;
    int basePort = freeBasePort();

    Logger() {
        nimbar::BoardConfigs boards{};
        nimbar::fillDefaultBoardConfigs(boards, home.filePath("data").toUtf8().constData());
        boards[0].english = 1;
        nimbar::saveBoardSettings(home.filePath("Nimbar5610.SET"), boards);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QString(NIMBAR_BIN_DIR) + "/Nimbar5610",
                      {"--headless", "--home", home.path()});
        process.waitForStarted();
        for (int i = 0; i < 200; ++i) {
            const int probe = connectTo(basePort + 3, true);
            if (probe >= 0) {
                ::close(probe);
                break;
            }
            QThread::msleep(50);
        }
        QThread::msleep(200); // the probe's slot is given back
    }
    ~Logger() {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        process.waitForFinished(20000);
    }
};

void greedyPeers(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIntValue("NIMBAR_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("NIMBAR_BENCH_SECONDS")
                            : 60;
    for (auto _ : state) {
        Logger logger;
        const qint64 pid = logger.process.processId();
        std::vector<int> peers;
        for (int i = 0; i < 15; ++i)
            peers.push_back(connectTo(logger.basePort + i % 4, false));
        int drops = 0;
        double first = 0, low = 1e9, high = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 nextSample = 1000;
        while (clock.elapsed() < seconds * 1000) {
            for (std::size_t i = 0; i < peers.size(); ++i) {
                if (peers[i] >= 0 && ask(peers[i], nimbar::NetCode::Configuration))
                    continue;
                ++drops;
                if (peers[i] >= 0)
                    ::close(peers[i]);
                peers[i] = connectTo(logger.basePort + static_cast<int>(i) % 4, false);
            }
            QThread::msleep(1);
            if (clock.elapsed() >= nextSample) {
                const double rss = residentMiB(pid);
                if (first == 0)
                    first = rss;
                low = std::min(low, rss);
                high = std::max(high, rss);
                nextSample += 1000;
            }
        }
        state.counters["rss_start_MiB"] = first;
        state.counters["rss_range_MiB"] = high - low;
        state.counters["rss_end_MiB"] = residentMiB(pid);
        state.counters["drops"] = drops;
        for (const int fd : peers)
            if (fd >= 0)
                ::close(fd);
    }
}
BENCHMARK(greedyPeers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void silentPeers(benchmark::State& state) {
    for (auto _ : state) {
        Logger logger;
        std::vector<int> silent;
        for (int i = 0; i < 15; ++i)
            silent.push_back(connectTo(logger.basePort + i % 4, true));
        QElapsedTimer clock;
        clock.start();
        double held = -1;
        while (held < 0 && clock.elapsed() < 60000) {
            QThread::msleep(100);
            const int client = connectTo(logger.basePort, true);
            ask(client, nimbar::NetCode::Measurement);
            // An answer (paused: the boards have no devices), or "Too many user" while the
            // slots are held.
            const timeval wait{3, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char answer[nimbar::kNetFrameSize];
            if (::recv(client, answer, 1, MSG_WAITALL) == 1 &&
                static_cast<uint8_t>(answer[0]) != nimbar::NetCode::Closing)
                held = static_cast<double>(clock.elapsed()) / 1000.0;
            ::close(client);
        }
        state.counters["held_s"] = held;
        for (const int fd : silent)
            ::close(fd);
    }
}
BENCHMARK(silentPeers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
