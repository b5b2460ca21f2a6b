#pragma once

#include "web/HistoryCsv.h"
#include "web/HttpConnection.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <thread>

namespace nimbar {

// Reads the histories of /api/history on a thread of its own, so that a disk that is slow to
// list a directory or to give up a recording file never holds back the one-second tick: a
// stream's text is produced there a piece at a time, at most kPiecesAhead pieces before the
// peer has taken them, and handed over on this object's thread. Streams take turns piece by
// piece, each in order.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    // Pieces read ahead of the peer, per stream: with the connection's window, what a history
    // holds in memory however slowly its peer reads.
    static constexpr int kPiecesAhead = 2;
    // How long the destructor waits for a read in progress before leaving the thread to end on
    // its own.
    static constexpr std::chrono::milliseconds kStopWait{2000};

    explicit HistoryReader(QObject* parent = nullptr);
    ~HistoryReader() override;

    // Starts reading the history for the connection; its body takes what the returned producer
    // hands over, and is resumed whenever a piece is ready after the producer had none. Reading
    // stops when the producer goes (the connection ended or was dropped).
    HttpConnection::Producer stream(std::unique_ptr<HistoryCsv> csv, HttpConnection& connection);

    // Streams still open.
    int streamCount() const;
    // A wait before every read: stands for a disk that is slow to answer, in benchmarks.
    void setReadDelay(std::chrono::microseconds delay);

    struct Shared;
    struct Stream;

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace nimbar
