// Nimbar5610.notify: destinations and rules, and the rules run on what it gave.
#include "alerts/AlertRules.h"
#include "alerts/AlertSettings.h"

#include <cstddef>
#include <cstdint>

using namespace nimbar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whatever the bytes parse to, including rules and a flood limit from a broken file, is fed
    // straight into AlertRules.
    const AlertSettings settings = parseAlertSettings(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), "/home");
    AlertRules rules(settings.rules, settings.floodLimit);
    AlertEvent event;
    event.board = 0;
    event.channel = 1;
    event.state = AlarmState::High;
    auto now = AlertRules::TimePoint{};
    // Board 0, channel 1, High, alternating start and clear (active at i = 0 and 2), each followed
    // by a tick an hour later, so the rules see both edges and time passing.
    for (int i = 0; i < 4; ++i) {
        event.active = i % 2 == 0;
        rules.event(event, now);
        now += std::chrono::hours(1);
        rules.tick(now);
    }
    return 0;
}
