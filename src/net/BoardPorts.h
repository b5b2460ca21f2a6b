#pragma once

#include "net/NetFrame.h"

#include <QtGlobal>

namespace nimbar {

// The first of the logger's four board ports. Tests and a second logger on one machine move
// the four ports with NIMBAR_BASE_PORT (0: any free ports, for tests of the window).
inline int firstBoardPort() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("NIMBAR_BASE_PORT", &ok);
    return ok && port >= 0 && port <= 65535 - 4 ? port : kFirstBoardPort;
}

} // namespace nimbar
