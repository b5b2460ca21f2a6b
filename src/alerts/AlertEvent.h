#pragma once

#include "processing/AlarmEvaluation.h"

#include <QDateTime>
#include <QString>

namespace nimbar {

// Something that may have to reach a person. A condition (an alarm, a quiet board, records
// being lost) starts with active = true and clears with active = false; the program's own events
// have no end.
struct AlertEvent {
    enum class Kind { Alarm, Board, Records, Program, Test };
    Kind kind = Kind::Alarm;
    bool active = true;
    int board = -1;                        // 0..3; -1: not about one board
    int channel = -1;                      // 1..15 for alarms
    AlarmState state = AlarmState::Normal; // alarms: High or Low while active
    double value = 0.0;
    double limit = 0.0;
    QDateTime time;
    // Program: "started" or "unclean"; Board: why it went quiet; Records: the engine's text.
    QString detail;
    // What the message names, filled by whoever makes the event.
    QString logger;
    QString jobTitle;
    QString channelName;
    QString unit;

    // Events with the same key belong to one condition (its start, reminders and end).
    QString key() const {
        return QString("%1/%2/%3").arg(static_cast<int>(kind)).arg(board).arg(channel);
    }
};

} // namespace nimbar
