#pragma once

#include "engine/LiveFeed.h"

#include <QByteArray>

#include <array>
#include <optional>

namespace nimbar {

// A board as the metrics page shows it.
struct MetricsBoard {
    bool shown = false; // it has a port (logger) or a connection (client), or records came
    bool up = false;    // lines are coming
    std::array<QByteArray, kChannelCount> names{}; // UTF-8
    std::array<bool, kChannelCount> millivolts{};  // else degrees Celsius
    int sentChannels = kChannelCount;
    std::optional<LiveLine> record; // the newest record
    quint64 records = 0;
    quint64 lostRecords = 0;
};

struct ProcessFigures {
    double residentBytes = 0.0;
    double cpuSeconds = 0.0;
    double startTimeSeconds = 0.0; // Unix time
};

struct MetricsInput {
    std::array<MetricsBoard, kBoardCount> boards{};
    std::optional<qint64> writerQueue;
    std::optional<qint64> mqttOutbox; // while the broker publisher runs
    ProcessFigures process;
};

// The page Prometheus scrapes, in its text exposition format 0.0.4.
QByteArray metricsText(const MetricsInput& input);
inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// The running process's memory, processor time and start, from /proc; zeros where unknown.
ProcessFigures processFigures();

} // namespace nimbar
