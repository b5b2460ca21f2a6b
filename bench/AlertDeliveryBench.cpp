// The alerts against real servers on loopback (tests/alerts/smtp_sink.py under Debian's
// aiosmtpd). Reports the delay from an alarm event on the live feed to the SMTP server's 250
// after the data (median, 99th percentile, maximum), and how late a 10 ms timer of the feed's
// thread fires while alarms go to an SMTP server that takes connections and never answers.
#include "AlertServers.h"
#include "alerts/AlertNotifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace nimbar;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray mailRule(const AlertServer& smtp) {
    return QString("[general]\nflood_limit = 10000\n"
                   "[destination mail]\ntype = email\nserver = smtp://127.0.0.1:%1\n"
                   "from = logger@lab.example\nto = oncall@lab.example\nstarttls = no\n"
                   "[rule r]\nevents = alarm\nto = mail\n")
        .arg(smtp.port())
        .toUtf8();
}

// One line of board A whose channel 1 is in alarm or not.
LiveLine line(bool alarm) {
    LiveLine l;
    l.time = QDateTime::currentDateTime();
    l.values[1] = alarm ? 312.0 : 20.0;
    l.alarms[1] = alarm ? AlarmState::High : AlarmState::Normal;
    return l;
}

void percentiles(benchmark::State& state, std::vector<double> ms, const char* prefix) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    state.counters[std::string(prefix) + "_p50_ms"] = at(0.5);
    state.counters[std::string(prefix) + "_p99_ms"] = at(0.99);
    state.counters[std::string(prefix) + "_max_ms"] = ms.back();
}

void alarmToMailAccepted(benchmark::State& state) {
    AlertServer smtp("smtp_sink.py");
    if (!smtp.start()) {
        state.SkipWithError("no SMTP server");
        return;
    }
    LiveFeed feed;
    AlertNotifier notifier(feed, parseAlertSettings(mailRule(smtp), {}), {});
    constexpr int kAlarms = 100;
    std::vector<double> delays;
    for (auto _ : state) {
        for (int i = 0; i < kAlarms; ++i) {
            const std::uint64_t before = notifier.acceptedCount();
            const auto start = Clock::now();
            feed.publishLine(line(i % 2 == 0));
            while (notifier.acceptedCount() == before &&
                   Clock::now() - start < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            delays.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    percentiles(state, delays, "accepted");
}

void tickLatenessWithASilentServer(benchmark::State& state) {
    AlertServer silent("smtp_sink.py", {"--silent"});
    if (!silent.start()) {
        state.SkipWithError("no silent server");
        return;
    }
    std::vector<double> lateness;
    int published = 0, seen = 0;
    for (auto _ : state) {
        LiveFeed feed;
        QObject::connect(&feed, &LiveFeed::lineProcessed, [&seen] { ++seen; });
        // 0: the same loop without alerts, the machine's own lateness to compare with.
        std::optional<AlertNotifier> notifier;
        if (state.range(0) == 1)
            notifier.emplace(feed, parseAlertSettings(mailRule(silent), {}),
                             AlertNotifier::Options{});
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QElapsedTimer clock;
        clock.start();
        qint64 expected = 10;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            lateness.push_back(static_cast<double>(clock.nsecsElapsed() / 1000) / 1000.0 -
                               static_cast<double>(expected));
            expected = clock.elapsed() + 10;
            // An alarm event every 100 ms: the outbox grows behind the hung transfer.
            if (++ticks % 10 == 0) {
                feed.publishLine(line(ticks % 20 == 0));
                ++published;
            }
        });
        timer.start();
        while (clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        timer.stop();
    } // the notifier's stop: three seconds' grace, then the hung transfer is cut
    percentiles(state, lateness, "tick_late");
    state.counters["lines_lost"] = published - seen;
}

} // namespace

BENCHMARK(alarmToMailAccepted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(tickLatenessWithASilentServer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
