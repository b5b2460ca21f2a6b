#pragma once

#include <QString>

#include <optional>

namespace nimbar {

// A switch of a settings text file: yes/no, true/false, on/off or 1/0, in any case; nothing
// for any other word.
inline std::optional<bool> parseSwitch(const QString& text) {
    const QString word = text.toLower();
    if (word == "true" || word == "yes" || word == "on" || word == "1")
        return true;
    if (word == "false" || word == "no" || word == "off" || word == "0")
        return false;
    return std::nullopt;
}

} // namespace nimbar
