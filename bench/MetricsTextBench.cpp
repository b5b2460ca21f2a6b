// The /metrics page of four nine-channel boards with records, rendered from its input (the
// scrape's whole cost on the running system's thread besides reading /proc).
#include "web/MetricsText.h"

#include <benchmark/benchmark.h>

namespace {

nimbar::MetricsInput fourBoards() {
    // Every board is shown and up, with all channels named, valid and valued, and channel 3 in
    // high alarm. This makes each board contribute its full set of lines to the page.
    nimbar::MetricsInput input;
    for (int b = 0; b < nimbar::kBoardCount; ++b) {
        nimbar::MetricsBoard& board = input.boards[static_cast<std::size_t>(b)];
        board.shown = true;
        board.up = true;
        nimbar::LiveLine line;
        line.board = b;
        line.time = QDateTime::currentDateTime();
        for (int ch = 0; ch < nimbar::kChannelCount; ++ch) {
            board.names[static_cast<std::size_t>(ch)] = QByteArray("Kiln zone ") + char('1' + ch);
            // The values differ per channel and per board, so the rendered numbers differ too. For
            // example, board 2, channel 1 gives 20 + 13.37 + 0.002 = 33.372.
            line.values[static_cast<std::size_t>(ch)] = 20.0 + 13.37 * ch + 0.001 * b;
            line.valid[static_cast<std::size_t>(ch)] = true;
        }
        line.alarms[3] = nimbar::AlarmState::High;
        board.record = line;
        board.records = 86400;
    }
    input.writerQueue = 0;
    input.mqttOutbox = 0;
    input.process = {52428800.0, 12.5, 1797166000.0};
    return input;
}

void metricsFourBoards(benchmark::State& state) {
    const nimbar::MetricsInput input = fourBoards();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray page = nimbar::metricsText(input);
        bytes = page.size();
        // Keeps the rendered page from being optimized away; the size kept is the last page's.
        benchmark::DoNotOptimize(page.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(metricsFourBoards)->Unit(benchmark::kMicrosecond);

} // namespace
