#pragma once
#include <cstdint>

#include "ui/CallbackList.h"

namespace ui {

// A periodic timer serviced once per display frame on the main thread, just before
// drawing. It fires when at least its period has passed since it last fired or was
// started, so periods round up to frame boundaries; it never fires twice in one
// frame and never catches up missed periods. onTimer starts with an entry that
// calls timerCallback(), which subclasses override; owners of a plain member timer
// add to onTimer (assigning replaces the list). Destroying a timer stops it.
class EventTimer {
public:
    EventTimer();
    virtual ~EventTimer();
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    // Starts the timer, or restarts the period from now when it is already running.
    void startTimer(int periodMs);
    void stopTimer();
    bool isRunning() const { return running; }
    int periodMs() const { return period; }

    virtual void timerCallback() {}

    CallbackList<void()> onTimer;

    // Fires every timer that is due at `nowMs`. The windows call this once per display frame.
    static void serviceAll(std::int64_t nowMs);

private:
    friend class TimerRegistry;
    bool running = false;
    int period = 0;
    std::int64_t lastMs = 0;
    std::uint64_t startedInPass = 0;
};

}  // namespace ui
