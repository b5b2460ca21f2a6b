#pragma once

#include "alerts/NotifyTest.h"
#include "app/CommandLineHelp.h"
#include "engine/LiveFeed.h"
#include "recording/RecordingWriter.h"
#include "settings/ProgramPaths.h"

#include <QObject>

namespace nimbar {

// Starts the services that follow the running system without being windows (the web side, the
// broker publisher), as the options ask. They are children of owner and live as long as it.
// False, with the reason in error, when one that was asked for cannot start. The metrics page
// tells the queue of writer when one is given.
bool startListeners(LiveFeed& feed, const ProgramOptions& options, const ProgramPaths& paths,
                    QObject& owner, QString& error, const RecordingWriter* writer = nullptr);

// --notify-test: a test message to every destination of the program's alert file, one attempt
// each, on this thread.
NotifyTestResult notifyTest(const ProgramPaths& paths);

} // namespace nimbar
