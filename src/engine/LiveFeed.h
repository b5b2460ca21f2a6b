#pragma once

#include "processing/AlarmEvaluation.h"
#include "recording/NotesFile.h"
#include "settings/BoardConfig.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace nimbar {

// What became of a processed line as a record of its board.
enum class RecordFate : std::uint8_t {
    None,   // not a record: the board's recording interval had not run out
    Queued, // a record the recording writer accepted; it reaches the disk in order
    Lost,   // a record the writer could not take (its queue was full): it never reaches the disk
};

// One processed line of a board as the running system reports it to its listeners (the web
// side, the broker publisher): final values after conversion and filtering, with their validity
// and alarm states.
struct LiveLine {
    int board = 0; // 0..3
    QDateTime time;
    double timeValue = 0.0; // the same instant as the recording files hold it (days since 1899)
    std::array<double, kChannelCount> values{};
    std::array<bool, kChannelCount> valid{};
    std::array<AlarmState, kChannelCount> alarms{}; // CH0 has no alarm: always Normal
    RecordFate record = RecordFate::None;
    // The line was due as a record (a chart point), whether or not the writer could keep it.
    bool isRecord() const { return record != RecordFate::None; }
};

// A channel that entered or left an alarm.
struct AlarmChange {
    int board = 0;
    int channel = 0;
    QDateTime time;
    AlarmState state = AlarmState::Normal;
    double value = 0.0;
    double limit = 0.0; // the limit crossed; for Normal, the one that was crossed before
};

// A board's records since the program started. A queued record that the disk then refuses (a
// full disk, a read-only directory) moves from queued to lost once the writer has said so; the
// loss episodes below are the writer's full queue only.
struct RecordCounts {
    quint64 queued = 0;  // accepted by the recording writer and not refused by the disk
    quint64 lost = 0;    // refused by it or by the disk: never on the disk
    bool losing = false; // the last record was lost: a loss episode is running
};

// What a listener may ask of a board at any time.
struct BoardSnapshot {
    BoardConfig config{};
    bool active = false; // it has a port (logger) or a connection (client)
    QDateTime recordingStart;
    std::optional<LiveLine> latest;
};

// The running system's live data for listeners that are not windows. The system publishes into
// it; listeners connect to its signals and read snapshots. Everything runs on one thread, the
// engine's: a listener's slot must not wait (slow work goes to a thread of the listener's own).
//
// Per processed line, in this order: alarmChanged for each channel that entered or left an
// alarm, lineProcessed, then for a record either recordQueued or, when the writer refused it,
// recordLossStarted at the first lost record of an episode; the first record queued after an
// episode is preceded by recordLossEnded. records() counts both kinds.
class LiveFeed : public QObject {
    Q_OBJECT
public:
    explicit LiveFeed(QObject* parent = nullptr);

    const BoardSnapshot& board(int board) const { return m_boards.at(board); }
    // The board's records since the program started: queued and lost.
    const RecordCounts& records(int board) const { return m_records.at(board); }
    bool boardQuiet(int board) const { return m_quiet.at(board); }
    bool korean() const { return m_korean; }
    QString dataDirectory() const { return m_dataDirectory; }

    // Called by the running system.
    void setLanguage(bool korean) { m_korean = korean; }
    void setDataDirectory(const QString& directory) { m_dataDirectory = directory; }
    // A board's configuration or activity changed; listeners are told only of a real change.
    void setBoard(int board, const BoardConfig& config, bool active);
    void setRecordingStart(int board, const QDateTime& start);
    // Reports a line, counts it if it is a record, and tells of alarm changes and losses.
    void publishLine(const LiveLine& line);
    // Records of a board that the writer had queued but the disk did not take.
    void countRecordsRefusedByDisk(int board, quint64 count);
    void publishStatus(const QString& text) { emit statusShown(text); }
    // A board went quiet (no line for the watchdog's time, its device unplugged, its connection
    // lost; why says which) or spoke again. Listeners are told only of a change.
    void setBoardQuiet(int board, bool quiet, const QString& why = {});
    // A note that appeared in today's notes file, however it was written.
    void publishNote(const Note& note) { emit noteAdded(note); }

    // Called by a listener with something the user must be told (a broker lost, a port taken):
    // the window shows it in its status bar, a program without one on standard error.
    void tellUser(const QString& text) { emit userNotice(text); }

signals:
    // Every processed line, records (queued or lost) included.
    void lineProcessed(const nimbar::LiveLine& line);
    // A record the recording writer accepted (line.record == RecordFate::Queued).
    void recordQueued(const nimbar::LiveLine& line);
    // A board's records started being lost (the writer's queue is full) at this line's time;
    // said once per episode.
    void recordLossStarted(int board, const QDateTime& time);
    // The board's records are kept again ("recording resumed"): lost is how many the episode
    // cost.
    void recordLossEnded(int board, const QDateTime& time, quint64 lost);
    void alarmChanged(const nimbar::AlarmChange& change);
    void boardChanged(int board);
    void boardQuietChanged(int board, bool quiet, const QString& why);
    void statusShown(const QString& text);
    void userNotice(const QString& text);
    void noteAdded(const nimbar::Note& note);

private:
    void countRecord(const LiveLine& line);

    std::array<BoardSnapshot, kBoardCount> m_boards{};
    std::array<RecordCounts, kBoardCount> m_records{};
    std::array<quint64, kBoardCount> m_lostBeforeEpisode{};
    std::array<bool, kBoardCount> m_quiet{};
    bool m_korean = false;
    QString m_dataDirectory;
};

} // namespace nimbar
