#include "web/HistoryReader.h"

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace nimbar {

struct HistoryReader::Stream {
    std::unique_ptr<HistoryCsv> csv;     // touched by the reading thread only, once handed over
    QPointer<HttpConnection> connection; // on the owner's thread only
    // Guarded by Shared::mutex.
    std::deque<QByteArray> ready;
    bool ended = false;
    bool queued = false; // waiting for its turn on the reading thread, or being read there
    std::atomic<bool> cancelled = false;
};

struct HistoryReader::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable stopped;
    std::deque<std::shared_ptr<Stream>> turns;
    int streams = 0;
    bool stopping = false;
    bool exited = false;
    HistoryReader* owner = nullptr; // cleared when the owner goes: nothing is posted to it then
    std::atomic<std::chrono::microseconds::rep> delay = 0;

    // With the mutex held.
    void giveTurn(const std::shared_ptr<Stream>& stream) {
        if (stream->queued || stream->ended || stream->cancelled ||
            stream->ready.size() >= std::size_t(kPiecesAhead))
            return;
        stream->queued = true;
        turns.push_back(stream);
        wake.notify_one();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !turns.empty(); });
            if (stopping)
                break;
            const std::shared_ptr<Stream> stream = std::move(turns.front());
            turns.pop_front();
            if (stream->cancelled) {
                stream->csv.reset();
                continue;
            }
            lock.unlock();
            // One piece of text or the end; the steps without text (a listing, an opening, a
            // piece of records outside the range) are taken here, not by the owner's thread.
            std::optional<QByteArray> piece;
            do {
                if (const auto wait = delay.load(); wait > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(wait));
                piece = stream->csv->next();
            } while (piece && piece->isEmpty() && !stream->cancelled);
            if (!piece || stream->cancelled)
                stream->csv.reset(); // its file is closed where it was read
            lock.lock();
            stream->queued = false;
            if (stream->cancelled)
                continue;
            if (piece)
                stream->ready.push_back(std::move(*piece));
            else
                stream->ended = true;
            giveTurn(stream);
            if (HistoryReader* const receiver = owner) {
                QMetaObject::invokeMethod(
                    receiver,
                    [stream] {
                        if (stream->connection)
                            stream->connection->resume();
                    },
                    Qt::QueuedConnection);
            }
        }
        turns.clear();
        exited = true;
        stopped.notify_all();
    }
};

namespace {

// Held by the producer: when the connection lets go of it, the stream stops being read.
struct StreamHandle {
    StreamHandle(std::shared_ptr<HistoryReader::Shared> s, std::shared_ptr<HistoryReader::Stream> t)
        : shared(std::move(s)), stream(std::move(t)) {}
    StreamHandle(const StreamHandle&) = delete;
    StreamHandle& operator=(const StreamHandle&) = delete;
    ~StreamHandle() {
        stream->cancelled = true;
        std::lock_guard lock(shared->mutex);
        --shared->streams;
        stream->ready.clear();
    }

    std::shared_ptr<HistoryReader::Shared> shared;
    std::shared_ptr<HistoryReader::Stream> stream;
};

} // namespace

HistoryReader::HistoryReader(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_thread = std::thread([shared = m_shared] { shared->run(); });
}

HistoryReader::~HistoryReader() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->stopping = true;
    m_shared->turns.clear();
    m_shared->wake.notify_one();
    const bool exited =
        m_shared->stopped.wait_for(lock, kStopWait, [this] { return m_shared->exited; });
    lock.unlock();
    // A read that a dead disk never answers keeps its thread; the shared state goes with it.
    if (exited)
        m_thread.join();
    else
        m_thread.detach();
}

HttpConnection::Producer HistoryReader::stream(std::unique_ptr<HistoryCsv> csv,
                                               HttpConnection& connection) {
    auto stream = std::make_shared<Stream>();
    stream->csv = std::move(csv);
    stream->connection = &connection;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->streams;
        m_shared->giveTurn(stream);
    }
    auto handle = std::make_shared<StreamHandle>(m_shared, stream);
    return [handle]() -> std::optional<QByteArray> {
        Stream& s = *handle->stream;
        std::lock_guard lock(handle->shared->mutex);
        if (!s.ready.empty()) {
            QByteArray piece = std::move(s.ready.front());
            s.ready.pop_front();
            handle->shared->giveTurn(handle->stream);
            return piece;
        }
        if (s.ended)
            return std::nullopt;
        return QByteArray(); // resume() follows when the reading thread has a piece
    };
}

int HistoryReader::streamCount() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->streams;
}

void HistoryReader::setReadDelay(std::chrono::microseconds delay) {
    m_shared->delay = delay.count();
}

} // namespace nimbar
