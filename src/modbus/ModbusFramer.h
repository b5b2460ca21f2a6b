#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace nimbar {

// Cuts a connection's byte stream into Modbus TCP frames by their MBAP headers (transaction,
// protocol 0, length of unit id and PDU, unit id). Bytes that cannot be a frame (another
// protocol, no PDU, longer than the standard's 260 bytes) are refused, so that the connection
// is closed rather than waited on. Holds at most one incomplete frame.
class ModbusFramer {
public:
    static constexpr int kHeaderSize = 7; // MBAP header, the unit id included
    static constexpr int kMaxFrameSize = 260;

    // Takes the bytes that came; false when they break the framing. frames gets each frame they
    // complete, header included, in order.
    bool take(QByteArrayView bytes, QList<QByteArray>& frames);

private:
    QByteArray m_pending;
};

} // namespace nimbar
