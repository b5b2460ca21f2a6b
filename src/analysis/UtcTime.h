#pragma once

#include <QTimeZone>

namespace nimbar {

// Record times are local date-times (days since 1899-12-30); analysis files want UTC. Times are
// converted in the order the records were written, so that the hour which the end of daylight
// saving time repeats is told apart by what came before it: UTC times keep rising through it.
class LocalToUtc {
public:
    explicit LocalToUtc(QTimeZone zone = QTimeZone::systemTimeZone());

    // Unix seconds UTC of a record's date-time, millisecond resolution.
    double toUnixSeconds(double dayValue);
    // Seconds east of UTC of the last time converted.
    int lastOffset() const { return m_lastOffset; }
    const QTimeZone& zone() const { return m_zone; }

private:
    double slowPath(qint64 localMs);

    QTimeZone m_zone;
    int m_lastOffset = 0;
    qint64 m_previousUtcMs;
    // The span of UTC (ms) in which m_lastOffset holds, well away from its transitions.
    qint64 m_safeFrom = 1;
    qint64 m_safeTo = 0;
};

// "+01:00" of an offset in seconds.
QString utcOffsetText(int offsetSeconds);

} // namespace nimbar
