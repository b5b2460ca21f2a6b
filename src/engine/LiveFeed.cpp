/*
 * Holds the running system's per-board snapshots, record counts and quiet flags, and tells
 * listeners through signals only of real changes. publishLine compares each channel's alarm state
 * with the board's previous line, stores the new line as latest, then passes it to countRecord,
 * which counts it as queued or lost and opens or closes a loss episode.
 */
#include "engine/LiveFeed.h"

#include <algorithm>
#include <cstring>

namespace nimbar {

LiveFeed::LiveFeed(QObject* parent) : QObject(parent) {}

void LiveFeed::setBoard(int b, const BoardConfig& config, bool active) {
    BoardSnapshot& snapshot = m_boards.at(b);
    // The configuration is compared byte by byte, so only a differing record or activity emits
    // boardChanged.
    if (snapshot.active == active && std::memcmp(&snapshot.config, &config, sizeof config) == 0)
        return;
    snapshot.config = config;
    snapshot.active = active;
    emit boardChanged(b);
}

void LiveFeed::setBoardQuiet(int b, bool quiet, const QString& why) {
    if (m_quiet.at(b) == quiet)
        return;
    m_quiet.at(b) = quiet;
    emit boardQuietChanged(b, quiet, why);
}

void LiveFeed::setRecordingStart(int b, const QDateTime& start) {
    m_boards.at(b).recordingStart = start;
}

void LiveFeed::publishLine(const LiveLine& line) {
    BoardSnapshot& snapshot = m_boards.at(line.board);
    const BoardConfig& config = snapshot.config;
    for (int ch = 1; ch < kChannelCount; ++ch) {
        // Before any line, channels count as Normal, so alarms already present in the first line
        // are reported.
        const AlarmState before =
            snapshot.latest ? snapshot.latest->alarms[ch] : AlarmState::Normal;
        const AlarmState now = line.alarms[ch];
        if (now == before)
            continue;
        // The limit reported is the one entered, or on a return to Normal the one left: High then
        // Normal reports alarmHigh.
        const AlarmState crossed = now == AlarmState::Normal ? before : now;
        emit alarmChanged(
            AlarmChange{line.board, ch, line.time, now, line.values[ch],
                        crossed == AlarmState::High ? config.alarmHigh[ch] : config.alarmLow[ch]});
    }
    snapshot.latest = line;
    emit lineProcessed(line);
    countRecord(line);
}

void LiveFeed::countRecordsRefusedByDisk(int board, quint64 count) {
    RecordCounts& counts = m_records.at(board);
    // Clamped so queued never wraps below zero: with queued 3 and count 5, queued becomes 0 and
    // lost grows by 5.
    counts.queued -= std::min(count, counts.queued);
    counts.lost += count;
}

void LiveFeed::countRecord(const LiveLine& line) {
    RecordCounts& counts = m_records.at(line.board);
    quint64& lostBefore = m_lostBeforeEpisode.at(line.board);
    switch (line.record) {
    case RecordFate::None:
        return;
    case RecordFate::Lost:
        ++counts.lost;
        if (counts.losing)
            return;
        counts.losing = true;
        // With 10 lost before, three lost records make lost 13 and the episode's end reports 13 -
        // 10 = 3.
        lostBefore = counts.lost - 1;
        emit recordLossStarted(line.board, line.time);
        return;
    case RecordFate::Queued:
        ++counts.queued;
        if (counts.losing) {
            counts.losing = false;
            emit recordLossEnded(line.board, line.time, counts.lost - lostBefore);
        }
        emit recordQueued(line);
        return;
    }
}

} // namespace nimbar
