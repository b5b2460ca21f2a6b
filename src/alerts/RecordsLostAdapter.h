#pragma once

#include <QString>

#include <optional>

namespace nimbar {

// Records lost, as the running system says it today: its status texts (a record that could not
// be written, the writer's queue full), in either language. The board (0..3), or -1 when the
// loss is not one board's; nothing for any other text.
// Stands in for a per-board loss signal of the live feed; swap it out when the feed has one.
std::optional<int> recordsLostFromStatus(const QString& status);

} // namespace nimbar
