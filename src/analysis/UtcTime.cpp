#include "analysis/UtcTime.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace nimbar {

namespace {

// 1970-01-01 as days since 1899-12-30.
constexpr double kUnixEpochDay = 25569.0;
constexpr qint64 kDayMs = 86'400'000;
// No zone's offset changes twice within this much of a transition.
constexpr qint64 kMarginMs = kDayMs;

int offsetAt(const QTimeZone& zone, qint64 utcMs) {
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC));
}

} // namespace

LocalToUtc::LocalToUtc(QTimeZone zone)
    : m_zone(zone.isValid() ? std::move(zone) : QTimeZone::utc()),
      m_previousUtcMs(std::numeric_limits<qint64>::min()) {}

double LocalToUtc::toUnixSeconds(double dayValue) {
    if (!std::isfinite(dayValue))
        return std::numeric_limits<double>::quiet_NaN();
    const auto localMs = static_cast<qint64>(std::llround((dayValue - kUnixEpochDay) * kDayMs));
    const qint64 utcMs = localMs - m_lastOffset * 1000LL;
    if (utcMs >= m_safeFrom && utcMs < m_safeTo) {
        m_previousUtcMs = utcMs;
        return utcMs / 1000.0;
    }
    return slowPath(localMs);
}

double LocalToUtc::slowPath(qint64 localMs) {
    // The offsets in force a day either side; each gives a reading of the local time that is
    // right when the zone has that offset then.
    const int before = offsetAt(m_zone, localMs - kDayMs);
    const int after = offsetAt(m_zone, localMs + kDayMs);
    qint64 candidates[2];
    int count = 0;
    for (const int offset : {before, after}) {
        const qint64 utc = localMs - offset * 1000LL;
        if (offsetAt(m_zone, utc) == offset && (count == 0 || candidates[0] != utc))
            candidates[count++] = utc;
    }
    if (count == 2 && candidates[1] < candidates[0])
        std::swap(candidates[0], candidates[1]);
    qint64 chosen = localMs - before * 1000LL; // a time the clock skipped: the earlier offset
    if (count == 1) {
        chosen = candidates[0];
    } else if (count == 2) {
        // The repeated hour: the first reading that does not go back before the last record.
        chosen = candidates[0] >= m_previousUtcMs ? candidates[0] : candidates[1];
    }
    m_lastOffset = offsetAt(m_zone, chosen);
    m_previousUtcMs = chosen;

    // Where this offset holds, less a margin, so that later times near a change are checked.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(chosen, Qt::UTC);
    const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(at);
    m_safeFrom = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() + kMarginMs
                                          : std::numeric_limits<qint64>::min();
    m_safeTo = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() - kMarginMs
                                    : std::numeric_limits<qint64>::max();
    return chosen / 1000.0;
}

QString utcOffsetText(int offsetSeconds) {
    const QChar sign = offsetSeconds < 0 ? '-' : '+';
    const int minutes = std::abs(offsetSeconds) / 60;
    return QString("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'));
}

} // namespace nimbar
