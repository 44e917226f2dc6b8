/*
 * Routes every nowMs() read to the clock installed through setClock, and falls back to one static
 * steady clock when none is installed.
 */
#include "ui/Clock.h"

#include <chrono>

namespace ui {

namespace {
SystemClock systemClock;
// Not owned here; null selects the steady clock.
Clock* installed = nullptr;
}  // namespace

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Clock& clock() { return installed ? *installed : systemClock; }
std::int64_t nowMs() { return clock().nowMs(); }
void setClock(Clock* c) { installed = c; }

}  // namespace ui
