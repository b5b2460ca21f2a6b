#include "modbus/ModbusFramer.h"

#include <algorithm>

namespace nimbar {

namespace {

int word(const QByteArray& bytes, int at) {
    return static_cast<quint8>(bytes[at]) << 8 | static_cast<quint8>(bytes[at + 1]);
}

} // namespace

bool ModbusFramer::take(QByteArrayView bytes, QList<QByteArray>& frames) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Never more than the rest of one frame is held; the header before its length is known.
        const qsizetype wanted =
            m_pending.size() < 6 ? 6 - m_pending.size() : 6 + word(m_pending, 4) - m_pending.size();
        const qsizetype taken = std::min(wanted, bytes.size() - at);
        m_pending.append(bytes.sliced(at, taken));
        at += taken;
        if (m_pending.size() < 6)
            return true;
        const int length = word(m_pending, 4); // unit id and PDU
        if (word(m_pending, 2) != 0 || length < 2 || length > kMaxFrameSize - 6)
            return false;
        if (m_pending.size() == 6 + length) {
            frames << m_pending;
            m_pending.clear();
        }
    }
    return true;
}

} // namespace nimbar
