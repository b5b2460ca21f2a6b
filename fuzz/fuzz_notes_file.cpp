// A day's notes file, and each of its lines read alone.
#include "recording/NotesFile.h"

#include <cstddef>
#include <cstdint>

using namespace nimbar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    qsizetype consumed = 0;
    for (const Note& note : parseNotes(bytes, &consumed)) {
        // What is read is written back the same way.
        const QByteArray line = noteLine(note);
        const std::optional<Note> again = parseNoteLine(QByteArrayView(line).chopped(1));
        if (!again || again->text != noteText(note.text))
            __builtin_trap();
    }
    if (consumed < 0 || consumed > bytes.size())
        __builtin_trap();
    parseNoteTime(QString::fromUtf8(bytes.first(qMin<qsizetype>(bytes.size(), 64))));
    return 0;
}
