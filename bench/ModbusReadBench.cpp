// The logger on four simulated boards, served over Modbus TCP to 10 clients that each read a
// whole board block (input registers +0..38, function 04) ten times a second, as PLCs poll.
// Reports the round trip's median and 99th percentile (p50_ms, p99_ms) and the share of a core
// that the logger spends on it: its CPU with the clients less its CPU without them
// (modbus_cpu_pct), beside its whole CPU while serving (logger_cpu_pct).
#include "DemoPlant.h"
#include "settings/BoardConfig.h"
#include "settings/RecordText.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Ten clients at ten reads a second give 100 requests a second on the logger, about 2000 over the
// measured 20 seconds.
constexpr int kClients = 10;
constexpr int kPerSecond = 10;
constexpr int kIdleSeconds = 10;
constexpr int kMeasuredSeconds = 20;

// One PLC: reads its board's block at its pace until told to stop; the round trips in ms.
void poll(int client, quint16 port, const std::atomic<bool>& stop, std::vector<double>& trips,
          std::atomic<int>& failures) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ++failures;
        ::close(fd);
        return;
    }
    const auto period = std::chrono::milliseconds(1000 / kPerSecond);
    // Staggers the first read by client/kClients of a period: client 3 starts 30 ms after client
    // 0, so requests spread evenly instead of arriving in bursts.
    auto next = std::chrono::steady_clock::now() + period * client / kClients;
    for (quint16 transaction = 1; !stop; ++transaction) {
        std::this_thread::sleep_until(next);
        next += period;
        // Client c reads board c % 4, whose block starts at 100 × board. Clients 0, 4 and 8 read
        // from address 0; client 5 reads from 100.
        const quint16 first = static_cast<quint16>(100 * (client % nimbar::kBoardCount));
        // The MBAP header holds the transaction id (big-endian), protocol 0, length 6 (unit id
        // plus a five-byte PDU) and unit 1. The PDU is function 4, the start address and a count
        // of 39 registers.
        const unsigned char request[12] = {static_cast<unsigned char>(transaction >> 8),
                                           static_cast<unsigned char>(transaction),
                                           0,
                                           0,
                                           0,
                                           6,
                                           1,
                                           4,
                                           static_cast<unsigned char>(first >> 8),
                                           static_cast<unsigned char>(first),
                                           0,
                                           39};
        const auto start = std::chrono::steady_clock::now();
        if (::send(fd, request, sizeof request, 0) != sizeof request) {
            ++failures;
            break;
        }
        // Nine bytes are the 7-byte MBAP header, the function code and the byte count; 78 bytes
        // are 39 registers of two bytes each.
        unsigned char answer[9 + 78];
        std::size_t got = 0;
        // TCP may deliver the answer in pieces, so this gathers bytes until the answer is whole,
        // or the peer closes, or an error occurs.
        while (got < sizeof answer) {
            const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // Byte 7 is the echoed function code. A Modbus exception answer sets its high bit and is
        // shorter, so it counts as a failure and ends this client.
        if (got != sizeof answer || answer[7] != 4) {
            ++failures;
            break;
        }
        trips.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    ::close(fd);
}

void modbusTenClientsTenHertz(benchmark::State& state) {
    for (auto _ : state) {
        bench::DemoPlant plant;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", plant.home.path());
        env.insert("NIMBAR_BASE_PORT", "0");
        QProcess logger;
        logger.setProcessEnvironment(env);
        logger.start(QString(NIMBAR_BIN_DIR) + "/Nimbar5610",
                     {"--home", plant.home.path(), "--headless", "--modbus", "0"});
        logger.waitForStarted();
        const qint64 pid = logger.processId();
        static const QRegularExpression announced("Modbus server at 127\\.0\\.0\\.1:(\\d+)");
        QByteArray errors;
        // Waits up to 200 × 100 ms for the logger to print the server's address on stderr.
        for (int i = 0; i < 200 && !announced.match(QString::fromUtf8(errors)).hasMatch(); ++i) {
            logger.waitForReadyRead(100);
            errors += logger.readAllStandardError();
        }
        // Without a match, the capture is empty and toInt() gives 0, which the next check treats
        // as no server.
        const auto port =
            static_cast<quint16>(announced.match(QString::fromUtf8(errors)).captured(1).toInt());
        if (port == 0) {
            state.SkipWithError("the logger did not announce its Modbus server");
            break;
        }
        QThread::sleep(3);
        double before = bench::cpuSeconds(pid);
        QThread::sleep(kIdleSeconds);
        // The fraction of one core used while idle: 0.3 CPU seconds over 10 seconds gives 0.03,
        // reported later as 3%.
        const double idle = (bench::cpuSeconds(pid) - before) / kIdleSeconds;

        std::atomic<bool> stop = false;
        std::atomic<int> failures = 0;
        // Each client appends only to its own vector, so no lock is needed; they are read only
        // after every thread has been joined.
        std::vector<std::vector<double>> trips(kClients);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back(poll, c, port, std::cref(stop), std::ref(trips[c]),
                                 std::ref(failures));
        // Lets every client connect and settle into its pace before the measured window starts.
        QThread::sleep(1);
        before = bench::cpuSeconds(pid);
        QThread::sleep(kMeasuredSeconds);
        const double serving = (bench::cpuSeconds(pid) - before) / kMeasuredSeconds;
        // Each client sees the flag before its next sleep, so it first finishes the round trip in
        // progress.
        stop = true;
        for (std::thread& client : clients)
            client.join();

        std::vector<double> all;
        for (const auto& t : trips)
            all.insert(all.end(), t.begin(), t.end());
        std::sort(all.begin(), all.end());
        // Picks the element at floor(q × (n − 1)): with 2000 trips, p99 is index 1979.
        const auto at = [&all](double q) {
            return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))];
        };
        state.counters["reads"] = static_cast<double>(all.size());
        state.counters["failures"] = failures.load();
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
        state.counters["logger_cpu_pct"] = serving * 100.0;
        // The clients' cost is the CPU while serving minus the idle CPU; noise can make it
        // slightly negative.
        state.counters["modbus_cpu_pct"] = (serving - idle) * 100.0;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        logger.waitForFinished(20000);
    }
}
BENCHMARK(modbusTenClientsTenHertz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
