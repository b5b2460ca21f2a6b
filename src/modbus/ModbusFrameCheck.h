#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace nimbar {

// Follows a connection's byte stream frame by frame as the Modbus TCP library will cut it (the
// MBAP header: transaction, protocol 0, length of unit id and PDU, unit id), so that a frame the
// library would wait on or misread closes the connection instead, and so that the unit id of
// each frame is known before the library answers it. Holds at most one incomplete frame.
class ModbusFrameCheck {
public:
    static constexpr int kHeaderSize = 7;     // MBAP header, the unit id included
    static constexpr int kMaxFrameSize = 260; // the standard's largest ADU

    // Takes the bytes that came; false when they break the framing. unitIds gets the unit id of
    // each frame they complete, in order.
    bool take(QByteArrayView bytes, QList<quint8>& unitIds);

private:
    QByteArray m_pending;
};

} // namespace nimbar
