/*
 * Turns each measurement line of a board into channel values, a recorded line and a published
 * line. ProcessLine derives the reference (channel 0) first, because the thermocouple channels are
 * converted against it. It then filters every channel, evaluates alarms and, on the logger build,
 * lets only every interval-th line reach the file. The per-board BoardRuntime carries the state
 * between lines: sample count, previous reference, file path, hour and day, and the headerRewrite
 * flag. A zero sampleCount, set by RestartBoard or a new connection, makes the next line start a
 * new run and a new file.
 */
#include "engine/Engine.h"

#include "net/NetClient.h"
#include "processing/ChannelConversion.h"
#include "processing/ColdJunction.h"
#include "processing/DateTimeValue.h"
#include "processing/DeviceCode.h"
#include "processing/InvalidValue.h"
#include "processing/MeasurementLine.h"
#include "recording/RecordingFile.h"
#include "settings/ChannelUnit.h"
#include "settings/NumberText.h"

#include <cmath>
#include <limits>

namespace nimbar {

namespace {

// Once more than two samples are in, a reference that moves by more than this from the previous
// one is replaced by the previous one: prev 23.0, new 35.5 gives a difference of 12.5, so 23.0 is
// kept.
constexpr double kReferenceJumpLimit = 10.0;

} // namespace

// Board publishing and lineArrived come before the length check, so a line shorter than 10
// characters still counts as activity but yields no values or record.
void Engine::ProcessLine(int b, const char* line) {
    const QDateTime nowTime = m_clock();
    const double now = toDateTimeValue(nowTime);
    BoardConfig& board = m_boards[b];
    BoardRuntime& runtime = m_runtimes[b];

    publishBoard(b);
    emit lineArrived(b);
    if (strnlen(line, kLineBufferSize) < 10)
        return;

    // The first line of a run fixes the start time that every later header is built from.
    if (runtime.sampleCount < 1) {
        runtime.startTime = now;
        m_feed.setRecordingStart(b, nowTime);
        startRecordingFile(b, nowTime);
        emit runStarted(b);
    }
    runtime.linkIdle = -2;
    m_feed.setBoardQuiet(b, false);

    const MeasurementCodes codes = parseMeasurementLine(line, kLineBufferSize, runtime.modelClass);
    std::optional<double> reference;
    const bool referenceInMillivolts =
        channelUnitOf(runtime.modelClass, runtime.typeLetter, channelTypeCode(board, 0), 0) ==
        ChannelUnit::Millivolts;
    // A millivolt reference is the scaled code itself; a temperature reference comes from the
    // sensor and Vs for model class 0, or from the line's fixed-point field plus cjcRefVolts for
    // the others.
    if (referenceInMillivolts) {
        reference = codes[0] * runtime.scale[0];
    } else {
        if (runtime.modelClass == 0) {
            reference = CjTempFromSensor(codes[0] * runtime.scale[0], board.cjcRefVolts);
            // Without Vs the reference and every thermocouple are invalid and hidden: say why.
            const bool missing = !(board.cjcRefVolts > 0.0);
            if (missing && !runtime.refVoltsMissingReported)
                ShowStatus(tr("DAQ%1: the reference voltage Vs is not set, so CH0 and the "
                              "thermocouple channels are invalid.")
                               .arg(b + 1));
            // The status text is shown once when Vs goes missing and again only after Vs has been
            // set and lost anew.
            runtime.refVoltsMissingReported = missing;
        } else if (const auto field = referenceField(line, kLineBufferSize)) {
            reference = CjTempFromFixedPoint(*field) + board.cjcRefVolts;
        }
        if (reference && !std::isfinite(*reference))
            reference.reset();
        if (reference && runtime.sampleCount > 2 &&
            std::abs(*reference - runtime.prevRefTemp) > kReferenceJumpLimit)
            reference = runtime.prevRefTemp;
    }
    // Status 1 marks a channel invalid; publishLine turns status 0 into valid.
    runtime.values[0] = reference.value_or(InvalidValue);
    runtime.status[0] = reference ? 0 : 1;

    // The fixed reference is read once per line; a text that is not a number makes this
    // board's thermocouple channels invalid instead of stopping the tick for every board.
    std::optional<FixedReference> fixedReference;
    for (int ch = 1; ch < kChannelCount; ++ch) {
        const int typeCode = channelTypeCode(board, ch);
        std::optional<double> value =
            CodeToMillivolts(codes[static_cast<std::size_t>(ch)], runtime.scale[ch], board.corrA1,
                             board.corrA0, board.gainT1[ch], board.offsetT0[ch]);
        // A type code outside the letters (a foreign file or record) has no meaning to
        // convert by: the channel is invalid rather than shown as millivolts.
        if (!knownTypeCode(board.channelType[ch]))
            value.reset();
        // The fixed reference is read lazily, only for a Celsius channel that has a value, so a
        // bad Tref text is reported only when a channel needs it.
        if (value && channelUnitOf(runtime.modelClass, runtime.typeLetter, typeCode, ch) ==
                         ChannelUnit::Celsius) {
            if (!fixedReference)
                fixedReference = readFixedReference();
            value = fixedReference->use && !std::isfinite(fixedReference->tempC)
                        ? std::nullopt
                        : ConvertChannel(runtime.typeLetter, typeCode, *value, reference,
                                         *fixedReference);
        }
        runtime.values[ch] = value.value_or(InvalidValue);
        runtime.status[ch] = value ? 0 : 1;
    }
    // A held reference is stored again, so later jumps are measured against the last accepted
    // value.
    if (reference)
        runtime.prevRefTemp = *reference;

    // The filter window is kept within 0 to 3600: a queueLength of 5000 filters over 3600, a
    // negative one over 0. Alarms see the filtered values.
    const int window = std::clamp(board.queueLength, 0, 3600);
    for (int i = 0; i < kChannelCount; ++i)
        runtime.values[i] = runtime.filters[i].filter(runtime.values[i], window);

    EvaluateAlarms(b, now);

    // On the logger, after the first sample and while the countdown is positive, the line is only
    // published; otherwise the countdown is reloaded from the interval and this line is recorded.
    // The client build records every line.
    if (m_kind == BuildKind::Logger) {
        if (runtime.sampleCount > 0 && runtime.recordCountdown > 0) {
            publishLine(b, nowTime, now, RecordFate::None);
            return;
        }
        runtime.recordCountdown = board.interval;
    }
    runtime.lineReady = false;
    hideChannelsInvalidFromStart(b);
    ++runtime.sampleCount;

    // The date is compared too, because the same hour on the next day must also open a new file.
    if (nowTime.time().hour() != runtime.fileHour || nowTime.date() != runtime.fileDay)
        startRecordingFile(b, nowTime);
    // The header is rewritten before the append, so the new record sits under a header that
    // matches the current configuration.
    if (runtime.headerRewrite) {
        m_writer.rewriteHeader(runtime.filePath, buildRecordingHeader(board, runtime.startTime),
                               &board);
        runtime.headerRewrite = false;
    }
    publishLine(b, nowTime, now, appendRecord(b, now) ? RecordFate::Queued : RecordFate::Lost);
}

// Works only while fewer than five samples were counted before this one. A channel hidden here
// stays hidden when it later becomes valid.
void Engine::hideChannelsInvalidFromStart(int b) {
    BoardRuntime& runtime = m_runtimes[b];
    if (runtime.sampleCount >= 5)
        return;
    for (int i = 0; i < kChannelCount; ++i)
        if (runtime.status[i] != 0 && m_boards[b].channelVisible[i] != 0) {
            m_boards[b].channelVisible[i] = 0;
            // The record kept beside the file says which channels are shown.
            runtime.headerRewrite = true;
        }
}

void Engine::publishLine(int b, const QDateTime& time, double timeValue, RecordFate record) {
    const BoardRuntime& runtime = m_runtimes[b];
    LiveLine line;
    line.board = b;
    line.time = time;
    line.timeValue = timeValue;
    line.values = runtime.values;
    for (int ch = 0; ch < kChannelCount; ++ch)
        line.valid[ch] = runtime.status[ch] == 0;
    line.alarms = runtime.alarmState;
    line.record = record;
    emit lineProcessed(line);
    m_feed.publishLine(line);
}

// A logger board counts as active when it has a port number; a client board, when its connection
// is up.
void Engine::publishBoard(int b) {
    const bool active = m_kind == BuildKind::Logger ? portNumber(m_boards[b]) > 0
                                                    : m_client && m_client->isConnected(b);
    m_feed.setBoard(b, m_boards[b], active);
}

void Engine::setFixedReference(bool use, const QString& text) {
    m_fixedReferenceUse = use;
    m_fixedReferenceText = text;
}

// A text that is not a number yields NaN with use set, which ProcessLine turns into invalid
// thermocouple channels. The message appears once per run of bad reads, re-armed by a good or
// unused read.
FixedReference Engine::readFixedReference() {
    if (!m_fixedReferenceUse) {
        m_badFixedReference = false;
        return {};
    }
    const QString& text = m_fixedReferenceText;
    if (const auto typed = parseNumber(text)) {
        m_badFixedReference = false;
        return FixedReference{true, *typed};
    }
    if (!m_badFixedReference)
        ShowStatus(tr("Tref = '%1' is not a number: thermocouple channels are invalid.").arg(text));
    m_badFixedReference = true;
    return FixedReference{true, std::numeric_limits<double>::quiet_NaN()};
}

void Engine::startRecordingFile(int b, const QDateTime& now) {
    BoardRuntime& runtime = m_runtimes[b];
    int hour = 0;
    // RecordingBaseName hands back the hour it used through its last argument; ProcessLine
    // compares that hour and the day to roll files.
    runtime.filePath = RecordingBaseName(m_dataDirectory, b, now, hour) + kRecordingExtension;
    runtime.fileHour = static_cast<int16_t>(hour);
    runtime.fileDay = now.date();
    // The configuration that produced the numbers goes beside the file.
    m_writer.createFile(runtime.filePath, buildRecordingHeader(m_boards[b], runtime.startTime),
                        &m_boards[b]);
}

// The writer's result decides the published fate: true gives Queued, false gives Lost.
bool Engine::appendRecord(int b, double time) {
    const BoardRuntime& runtime = m_runtimes[b];
    return m_writer.appendRecord(b, runtime.filePath,
                                 buildRecordingHeader(m_boards[b], runtime.startTime), time,
                                 runtime.values);
}

// The writer says it once per file, until a record of the board is written again.
void Engine::reportLostRecord(int b, const QString& path) {
    ShowStatus(tr("DAQ%1: record lost, cannot write %2").arg(b + 1).arg(path));
}

// Zero samples make the next ProcessLine start a new run and file, and a zero countdown lets that
// line be recorded.
void Engine::RestartBoard(int b) {
    BoardRuntime& runtime = m_runtimes[b];
    runtime.sampleCount = 0;
    for (int i = 0; i < kChannelCount; ++i) {
        runtime.filters[i].clear();
        runtime.values[i] = InvalidValue;
    }
    runtime.recordCountdown = 0;
    runtime.lineReady = false;
    ShowStatus(tr("Chart %1 recording re-started.").arg(b + 1));
}

} // namespace nimbar
