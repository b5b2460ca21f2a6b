#pragma once

#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace nimbar {

// The limits an accepting server keeps on each of its connections, so that a peer which sends
// nothing or reads nothing holds neither a slot nor the server's memory for long:
//  - its first request must come within Limits::firstRequestMs of the connection, each later one
//    within Limits::idleMs of the one before;
//  - the bytes written to it that it has not taken yet stay within Limits::unsentBytes.
// The guard only watches and tells: on a breach it emits breached() once, and the server logs
// it and closes the connection (the guard stops watching either way).
//
// Use: on accepting, `auto* guard = new ConnectionGuard(socket, limits);` (it becomes the
// socket's child and goes with it) and connect breached(); call requestArrived() for every whole
// request read; before writing an answer, write it only if `guard->admits(answer.size())`.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int firstRequestMs = 10000;
        int idleMs = 0;         // 0: a connection may stay quiet after its first request
        qint64 unsentBytes = 0; // 0: unbounded
    };
    enum class Breach {
        NoFirstRequest, // nothing asked within firstRequestMs of connecting
        Idle,           // nothing asked for idleMs since the last request
        Unsent,         // an answer would take the peer's unread bytes past unsentBytes
    };
    Q_ENUM(Breach)

    // Starts the time for the first request.
    ConnectionGuard(QTcpSocket* socket, const Limits& limits);

    // A whole request was read: the time for the next one starts.
    void requestArrived();
    // Whether an answer of size bytes may be queued for the peer now. False once the peer has
    // let too much lie unread; breached(Unsent) has then been emitted and nothing may be written.
    bool admits(qint64 size);
    const Limits& limits() const { return m_limits; }
    // How many bytes the peer has not taken yet (queued in the socket, above the kernel's).
    qint64 unsent() const;

signals:
    void breached(nimbar::ConnectionGuard::Breach breach);

private:
    void breach(Breach breach);

    QTcpSocket* m_socket;
    Limits m_limits;
    QTimer m_timer;
    bool m_asked = false;
    bool m_breached = false;
};

} // namespace nimbar
