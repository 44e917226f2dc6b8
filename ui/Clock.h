#pragma once
// The one monotonic millisecond clock of the GUI library: timers, animations and
// canvas time all read it, and so may the widgets' own steady-clock reads. Tests
// install a ManualClock and move it by hand. Main thread only.
#include <cstdint>

namespace ui {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

// The steady clock.
class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 0) : now(startMs) {}
    std::int64_t nowMs() const override { return now; }
    void advance(std::int64_t ms) { now += ms; }
    void set(std::int64_t ms) { now = ms; }

private:
    std::int64_t now;
};

// The clock in use (the steady clock unless one is installed).
Clock& clock();
std::int64_t nowMs();
// Installs a clock (nullptr returns to the steady clock). The caller keeps it alive.
void setClock(Clock* c);

// Installs a clock for the lifetime of the scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace ui
