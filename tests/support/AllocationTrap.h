#pragma once
// Catches what the audio thread must never do: heap allocation and release,
// blocking on a mutex or a condition, and sleeping. The hooks replace the
// global operator new and delete and interpose the POSIX calls for the whole
// test program (and for a plug-in module it loads); they only count on a
// thread while a Scope is open on it, and otherwise pass straight through.

#include <cstdint>

namespace testhost {

struct TrapCounts {
    uint64_t allocations = 0;  // operator new / delete
    uint64_t locks = 0;        // pthread mutex lock, condition wait
    uint64_t waits = 0;        // nanosleep, clock_nanosleep, usleep
};

class AllocationTrap {
public:
    // Armed on the constructing thread until destruction.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Totals over every Scope since the program started.
    static TrapCounts counts();
};

}  // namespace testhost
