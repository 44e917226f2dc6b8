#include "ui/EventTimer.h"

#include <algorithm>
#include <vector>

#include "ui/Clock.h"

namespace ui {

// The running timers of the process, main thread only. A pass visits the timers that
// were running when it began; a timer stopped during the pass leaves a null slot so it
// cannot fire, and one started during the pass waits for the next pass.
class TimerRegistry {
public:
    static TimerRegistry& instance() {
        static TimerRegistry registry;
        return registry;
    }

    // A timer started during a pass carries that pass's number and is skipped until the next.
    void add(EventTimer* t) {
        t->startedInPass = pass;
        if (std::find(timers.begin(), timers.end(), t) == timers.end()) timers.push_back(t);
    }
    void remove(EventTimer* t) { std::replace(timers.begin(), timers.end(), t, static_cast<EventTimer*>(nullptr)); }

    void service(std::int64_t nowMs) {
        ++pass;
        const std::size_t count = timers.size();
        for (std::size_t i = 0; i < count; ++i) {
            EventTimer* t = timers[i];
            if (t == nullptr || !t->running || t->startedInPass == pass) continue;
            if (nowMs - t->lastMs < t->period) continue;
            t->lastMs = nowMs;
            t->onTimer.callback();
        }
        timers.erase(std::remove(timers.begin(), timers.end(), nullptr), timers.end());
    }

private:
    std::vector<EventTimer*> timers;
    std::uint64_t pass = 0;
};

EventTimer::EventTimer() {
    onTimer = [this] { timerCallback(); };
}

EventTimer::~EventTimer() { stopTimer(); }

void EventTimer::startTimer(int ms) {
    period = std::max(ms, 0);
    lastMs = nowMs();
    running = true;
    TimerRegistry::instance().add(this);
}

void EventTimer::stopTimer() {
    if (!running) return;
    running = false;
    TimerRegistry::instance().remove(this);
}

void EventTimer::serviceAll(std::int64_t nowMs) { TimerRegistry::instance().service(nowMs); }

}  // namespace ui
