/*
 * Turns alert messages into text, in English or Korean. headline says what happened for each kind
 * of event and whether the message ends the condition. alertSubject puts the logger's name in
 * brackets before it and, for reminders, how long the condition has lasted. alertBody repeats the
 * subject without the logger and adds labelled rows for the event's details. alertKindWord and
 * alertStateWord give fixed English words, whichever language is chosen, for the webhook's JSON.
 */
#include "alerts/AlertTexts.h"

#include "settings/BoardConfig.h"

#include <QLocale>

namespace nimbar {

namespace {

// The C locale always writes '.' as the decimal point. 'g' with 10 digits drops trailing zeros, so
// 12.5 gives "12.5" and 1e12 gives "1e+12".
QString number(double value) {
    return QLocale::c().toString(value, 'g', 10);
}

QString boardName(const AlertEvent& e) {
    // Boards count from 0 inside and from DAQ1 in text, so board 2 with title "Oven" gives "DAQ3
    // Oven".
    const QString daq = QString("DAQ%1").arg(e.board + 1);
    return e.jobTitle.isEmpty() ? daq : QString("%1 %2").arg(daq, e.jobTitle);
}

QString channelNameOf(const AlertEvent& e) {
    const QString ch = QString("CH%1").arg(e.channel);
    return e.channelName.isEmpty() ? ch : QString("%1 %2").arg(ch, e.channelName);
}

QString valueText(double value, const QString& unit) {
    return unit.isEmpty() ? number(value) : number(value) + ' ' + unit;
}

// What happened, without the logger's name.
QString headline(const AlertMessage& m, bool korean) {
    const AlertEvent& e = m.event;
    const bool ended = m.kind == AlertMessage::Kind::End;
    switch (e.kind) {
    case AlertEvent::Kind::Alarm: {
        const QString where = boardName(e) + ", " + channelNameOf(e);
        if (ended)
            return korean
                       ? QString("%1: 정상 복귀 %2").arg(where, valueText(e.value, e.unit))
                       : QString("%1: back to normal, %2").arg(where, valueText(e.value, e.unit));
        // Any state other than High is described as a low alarm.
        const bool high = e.state == AlarmState::High;
        const QString word =
            korean ? (high ? "상한 경보" : "하한 경보") : (high ? "alarm high" : "alarm low");
        return korean
                   ? QString("%1: %2 %3 (한계 %4)")
                         .arg(where, word, valueText(e.value, e.unit), valueText(e.limit, e.unit))
                   : QString("%1: %2 %3 (limit %4)")
                         .arg(where, word, valueText(e.value, e.unit), valueText(e.limit, e.unit));
    }
    case AlertEvent::Kind::Board:
        if (ended)
            return korean ? QString("%1: 보드 복귀").arg(boardName(e))
                          : QString("%1: back").arg(boardName(e));
        return korean ? QString("%1: 보드 응답 없음").arg(boardName(e))
                      : QString("%1: board lost").arg(boardName(e));
    case AlertEvent::Kind::Records: {
        // A negative board means the recording as a whole.
        const QString who = e.board < 0 ? QString("Recording") : boardName(e);
        if (ended)
            return korean ? QString("%1: 기록 재개").arg(who)
                          : QString("%1: recording resumes").arg(who);
        return korean ? QString("%1: 기록 손실").arg(who) : QString("%1: records lost").arg(who);
    }
    case AlertEvent::Kind::Program:
        // A program event with detail "unclean" reports that the previous run did not stop
        // cleanly; any other reads as a start.
        if (e.detail == "unclean")
            return korean ? QString("지난 실행이 정상 종료되지 않았습니다")
                          : QString("the last run ended without a clean stop");
        return korean ? QString("프로그램 시작") : QString("program started");
    case AlertEvent::Kind::Test:
        return korean ? QString("테스트 알림") : QString("test notification");
    }
    return {};
}

} // namespace

// The offset from UTC is written as ±HH:MM in the time's own zone, so -16200 s gives 270 minutes
// and "-04:30".
QString alertLocalTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString("yyyy-MM-dd HH:mm:ss ") + QString("%1%2:%3")
                                                       .arg(offset < 0 ? '-' : '+')
                                                       .arg(minutes / 60, 2, 10, QChar('0'))
                                                       .arg(minutes % 60, 2, 10, QChar('0'));
}

QString alertKindWord(AlertEvent::Kind kind) {
    switch (kind) {
    case AlertEvent::Kind::Alarm:
        return "alarm";
    case AlertEvent::Kind::Board:
        return "board";
    case AlertEvent::Kind::Records:
        return "records";
    case AlertEvent::Kind::Program:
        return "program";
    case AlertEvent::Kind::Test:
        return "test";
    }
    return {};
}

// A summary reads "held" whatever event it carries. Program events have no end word, since they
// are never closed.
QString alertStateWord(const AlertMessage& m) {
    if (m.kind == AlertMessage::Kind::Summary)
        return "held";
    const bool ended = m.kind == AlertMessage::Kind::End;
    switch (m.event.kind) {
    case AlertEvent::Kind::Alarm:
        return ended ? "normal" : m.event.state == AlarmState::Low ? "low" : "high";
    case AlertEvent::Kind::Board:
        return ended ? "back" : "lost";
    case AlertEvent::Kind::Records:
        return ended ? "resumed" : "lost";
    case AlertEvent::Kind::Program:
        return m.event.detail == "unclean" ? "unclean" : "started";
    case AlertEvent::Kind::Test:
        return "test";
    }
    return {};
}

// A reminder's minutes are whole and rounded down, so a condition that has lasted 150 s reads
// "still on after 2 min".
QString alertSubject(const AlertMessage& m, bool korean) {
    const QString logger = '[' + m.event.logger + "] ";
    if (m.kind == AlertMessage::Kind::Summary)
        return logger + (korean ? QString("메시지 %1개 보류됨 (시간당 한도)").arg(m.heldBack)
                                : QString("%1 messages held back (hourly limit)").arg(m.heldBack));
    QString text = headline(m, korean);
    if (m.kind == AlertMessage::Kind::Reminder)
        text = (korean ? QString("계속 중 (%1분): ") : QString("still on after %1 min: "))
                   .arg(m.lasted.count() / 60) +
               text;
    return logger + text;
}

QString alertBody(const AlertMessage& m, bool korean) {
    const AlertEvent& e = m.event;
    QStringList lines;
    // The subject's first logger.size() + 3 characters are "[", the logger and "] ", so what
    // remains is the text after them, followed by a blank line.
    lines << alertSubject(m, korean).mid(e.logger.size() + 3);
    lines << QString();
    const auto row = [&lines](const char* english, const char* hangul, bool korean,
                              const QString& value) {
        lines << QString("%1: %2").arg(korean ? QString::fromUtf8(hangul) : QString(english),
                                       value);
    };
    row("Logger", "로거", korean, e.logger);
    // The board row shows the DAQ number, the board's letter in parentheses and the title when
    // there is one.
    if (e.board >= 0) {
        row("Board", "보드", korean,
            QString("DAQ%1 (%2)").arg(e.board + 1).arg(boardLetter(e.board)) +
                (e.jobTitle.isEmpty() ? QString() : ' ' + e.jobTitle));
    }
    if (e.kind == AlertEvent::Kind::Alarm) {
        row("Channel", "채널", korean, channelNameOf(e));
        row("Value", "값", korean, valueText(e.value, e.unit));
        row("Limit", "한계", korean, valueText(e.limit, e.unit));
    }
    // A program event's detail already decides its headline, so it is not repeated as a row.
    if (!e.detail.isEmpty() && e.kind != AlertEvent::Kind::Program)
        row("Detail", "내용", korean, e.detail);
    if (m.kind == AlertMessage::Kind::Summary)
        row("Held back", "보류", korean, QString::number(m.heldBack));
    if (e.time.isValid())
        row("Time", "시각", korean, alertLocalTime(e.time));
    // The body always ends in a newline.
    return lines.join('\n') + '\n';
}

} // namespace nimbar
