/*
 * Builds the text page that Prometheus scrapes from a MetricsInput the caller fills, and reads
 * this process's own figures from /proc. metricsText writes the families in a fixed order, each
 * under its HELP and TYPE lines even when no sample follows. Per-board samples come only from
 * boards marked shown, and value, alarm and timestamp samples also need a newest record. The
 * writer-queue and MQTT families appear only when their counts are set. processFigures stands
 * apart and returns zeros for any figure it cannot read.
 */
#include "web/MetricsText.h"

#include "processing/InvalidValue.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <unistd.h>

namespace nimbar {

namespace {

// NaN and the infinities get the spellings the exposition format uses. Any other double goes
// through std::to_chars in its shortest form that reads back to the same value, so 21.5 gives
// "21.5" and 1000 gives "1000"; 32 chars leave room for any such form.
void appendNumber(QByteArray& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

// A label value: backslash, double quote and line feed escaped.
void appendLabel(QByteArray& out, const QByteArray& value) {
    // The backslash goes before the character it escapes, so a quote comes out as \" and a
    // backslash as \\, while a line feed is replaced by backslash and n rather than copied.
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

// A family opens with "# HELP name help" and then "# TYPE name type", each ended by a line feed.
void appendHead(QByteArray& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// Used for families that have one number per board, labelled only by the board's letter.
void appendBoardSample(QByteArray& out, const char* name, int board, double value) {
    out += name;
    out += "{board=\"";
    out += boardLetter(board);
    out += "\"} ";
    appendNumber(out, value);
    out += '\n';
}

// A value sample is written only when the model sends the channel (below sentChannels), the record
// flags it valid, and the value is neither the InvalidValue marker nor NaN or infinite; otherwise
// the sample is left out rather than written as NaN.
bool validValue(const MetricsBoard& board, int channel) {
    const LiveLine& line = *board.record;
    const double value = line.values[static_cast<std::size_t>(channel)];
    return channel < board.sentChannels && line.valid[static_cast<std::size_t>(channel)] &&
           value != InvalidValue && std::isfinite(value);
}

} // namespace

QByteArray metricsText(const MetricsInput& input) {
    QByteArray out;
    out.reserve(8192);
    appendHead(out, "nimbar_channel_value", "gauge",
               "The channel's value in its newest record; absent while invalid.");
    for (int b = 0; b < kBoardCount; ++b) {
        const MetricsBoard& board = input.boards[static_cast<std::size_t>(b)];
        if (!board.shown || !board.record)
            continue;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (!validValue(board, ch))
                continue;
            out += "nimbar_channel_value{board=\"";
            out += boardLetter(b);
            out += "\",channel=\"";
            out += static_cast<char>('0' + ch);
            out += "\",name=\"";
            appendLabel(out, board.names[static_cast<std::size_t>(ch)]);
            out += "\",unit=\"";
            out += board.millivolts[static_cast<std::size_t>(ch)] ? "millivolts" : "celsius";
            out += "\"} ";
            appendNumber(out, board.record->values[static_cast<std::size_t>(ch)]);
            out += '\n';
        }
    }
    appendHead(out, "nimbar_channel_alarm", "gauge",
               "1 while the channel is beyond its high or low limit in the newest record.");
    for (int b = 0; b < kBoardCount; ++b) {
        const MetricsBoard& board = input.boards[static_cast<std::size_t>(b)];
        if (!board.shown || !board.record)
            continue;
        // Channel 0 gets no alarm samples, and channels the model does not send are skipped. Each
        // remaining channel gets a high and a low sample, at most one of them 1: a record in High
        // gives high 1 and low 0, and one in Normal gives 0 for both.
        for (int ch = 1; ch < std::min(board.sentChannels, kChannelCount); ++ch) {
            const AlarmState state = board.record->alarms[static_cast<std::size_t>(ch)];
            for (const AlarmState side : {AlarmState::High, AlarmState::Low}) {
                out += "nimbar_channel_alarm{board=\"";
                out += boardLetter(b);
                out += "\",channel=\"";
                out += static_cast<char>('0' + ch);
                out += side == AlarmState::High ? "\",state=\"high\"} " : "\",state=\"low\"} ";
                out += state == side ? '1' : '0';
                out += '\n';
            }
        }
    }
    // Written for every shown board whether or not it has a record; up itself is worked out by the
    // caller.
    appendHead(out, "nimbar_board_up", "gauge", "1 while the board's lines are coming.");
    for (int b = 0; b < kBoardCount; ++b)
        if (input.boards[static_cast<std::size_t>(b)].shown)
            appendBoardSample(out, "nimbar_board_up", b,
                              input.boards[static_cast<std::size_t>(b)].up ? 1 : 0);
    appendHead(out, "nimbar_records_total", "counter", "Records written since the start.");
    for (int b = 0; b < kBoardCount; ++b)
        if (input.boards[static_cast<std::size_t>(b)].shown)
            appendBoardSample(
                out, "nimbar_records_total", b,
                static_cast<double>(input.boards[static_cast<std::size_t>(b)].records));
    appendHead(out, "nimbar_records_lost_total", "counter",
               "Records lost since the start (the disk did not keep up).");
    for (int b = 0; b < kBoardCount; ++b)
        if (input.boards[static_cast<std::size_t>(b)].shown)
            appendBoardSample(
                out, "nimbar_records_lost_total", b,
                static_cast<double>(input.boards[static_cast<std::size_t>(b)].lostRecords));
    // Milliseconds since the epoch divided by 1000, so 1500 ms becomes 1.5 seconds.
    appendHead(out, "nimbar_last_record_timestamp_seconds", "gauge",
               "Unix time of the board's newest record.");
    for (int b = 0; b < kBoardCount; ++b) {
        const MetricsBoard& board = input.boards[static_cast<std::size_t>(b)];
        if (board.shown && board.record)
            appendBoardSample(out, "nimbar_last_record_timestamp_seconds", b,
                              static_cast<double>(board.record->time.toMSecsSinceEpoch()) / 1000.0);
    }
    // An unset count leaves the whole family out, head included, instead of reporting zero.
    if (input.writerQueue) {
        appendHead(out, "nimbar_writer_queue_records", "gauge",
                   "Records waiting for the recording files' writer.");
        out += "nimbar_writer_queue_records ";
        appendNumber(out, static_cast<double>(*input.writerQueue));
        out += '\n';
    }
    if (input.mqttOutbox) {
        appendHead(out, "nimbar_mqtt_outbox_events", "gauge",
                   "Events waiting for the MQTT broker's acknowledgement.");
        out += "nimbar_mqtt_outbox_events ";
        appendNumber(out, static_cast<double>(*input.mqttOutbox));
        out += '\n';
    }
    appendHead(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    out += "process_resident_memory_bytes ";
    appendNumber(out, input.process.residentBytes);
    out += '\n';
    appendHead(out, "process_cpu_seconds_total", "counter",
               "Total user and system CPU time spent in seconds.");
    out += "process_cpu_seconds_total ";
    appendNumber(out, input.process.cpuSeconds);
    out += '\n';
    appendHead(out, "process_start_time_seconds", "gauge",
               "Start time of the process since unix epoch in seconds.");
    out += "process_start_time_seconds ";
    appendNumber(out, input.process.startTimeSeconds);
    out += '\n';
    return out;
}

// Any file that fails to open, or a stat line that is too short, returns the figures gathered so
// far, which start at zero.
ProcessFigures processFigures() {
    ProcessFigures figures;
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return figures;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    // Field 3 (state) is fields[0]: utime 14, stime 15, starttime 22, rss 24.
    if (fields.size() < 22 || ticks <= 0)
        return figures;
    // For example, utime 250 and stime 50 at 100 ticks a second give 3.0 seconds, and an rss of
    // 1000 pages of 4096 bytes gives 4,096,000 bytes.
    figures.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    figures.residentBytes = fields[21].toDouble() * page;
    // The start is boot time (btime, whole seconds) plus starttime, which counts ticks since boot,
    // so starttime 500 at 100 ticks adds 5 seconds. Without /proc/stat or a btime line it stays
    // zero.
    QFile boot("/proc/stat");
    if (boot.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : boot.readAll().split('\n'))
            if (line.startsWith("btime "))
                figures.startTimeSeconds =
                    line.mid(6).trimmed().toDouble() + fields[19].toDouble() / ticks;
    }
    return figures;
}

} // namespace nimbar
