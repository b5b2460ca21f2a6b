// The Modbus server's framer on arbitrary bytes in arbitrary pieces, each frame it cuts answered
// by the server's request handling as a peer's would be: a frame is refused or answered with a
// well-formed frame, never a crash.
#include "modbus/ModbusFramer.h"
#include "modbus/ModbusServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nimbar::ModbusServer server;
    nimbar::ModbusFramer framer;
    QList<QByteArray> frames;
    // The first byte sets the size of the pieces the rest arrives in.
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = at + piece <= size ? piece : size - at;
        if (!framer.take(
                QByteArrayView(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)),
                frames))
            break;
    }
    for (const QByteArray& frame : frames) {
        const QByteArray answer = server.answer(frame);
        // The same transaction and unit, and a length that counts what follows it.
        const int length = static_cast<quint8>(answer[4]) << 8 | static_cast<quint8>(answer[5]);
        if (answer.left(4) != frame.left(4) || answer[6] != frame[6] ||
            answer.size() != 6 + length || answer.size() > nimbar::ModbusFramer::kMaxFrameSize)
            std::abort();
    }
    return 0;
}
