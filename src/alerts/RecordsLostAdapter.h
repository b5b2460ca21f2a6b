#pragma once

#include <QString>

#include <optional>

namespace nimbar {

// Records lost, as the running system says it today: its status texts (a record that could not
// be written, the writer's queue full), in either language. The board (0..3), or -1 when the
// loss is not one board's; nothing for any other text.
// The feed counts only the records the writer's full queue refused; a record the disk refused
// (a full disk, a folder that cannot be written) is known only from these texts, once per file.
std::optional<int> recordsLostFromStatus(const QString& status);

} // namespace nimbar
