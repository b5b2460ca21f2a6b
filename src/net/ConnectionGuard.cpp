/*
 * Implements the guard with one single-shot timer and a breach latch. The timer measures the wait
 * for the first request and then each idle gap. A breach, whether from the timer or from admits(),
 * stops the timer and is emitted once.
 */
#include "net/ConnectionGuard.h"

#include <QTcpSocket>

namespace nimbar {

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const Limits& limits)
    : QObject(socket), m_socket(socket), m_limits(limits) {
    m_timer.setSingleShot(true);
    // A coarse timer may fire 5 % late: half a second more of slots held by silent peers.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { breach(m_asked ? Breach::Idle : Breach::NoFirstRequest); });
    if (m_limits.firstRequestMs > 0)
        m_timer.start(m_limits.firstRequestMs);
}

void ConnectionGuard::requestArrived() {
    if (m_breached)
        return;
    m_asked = true;
    if (m_limits.idleMs > 0)
        m_timer.start(m_limits.idleMs);
    else
        m_timer.stop();
}

qint64 ConnectionGuard::unsent() const {
    return m_socket->bytesToWrite();
}

bool ConnectionGuard::admits(qint64 size) {
    if (m_breached)
        return false;
    // A zero limit disables the check; otherwise the bytes already queued plus this answer must
    // fit.
    if (m_limits.unsentBytes > 0 && unsent() + size > m_limits.unsentBytes) {
        breach(Breach::Unsent);
        return false;
    }
    return true;
}

void ConnectionGuard::breach(Breach breach) {
    if (m_breached)
        return;
    m_breached = true;
    m_timer.stop();
    emit breached(breach);
}

} // namespace nimbar
