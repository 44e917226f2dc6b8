/*
 * Counts heap allocations and frees, mutex locks, condition waits and sleeps made on a thread
 * while an AllocationTrap::Scope is alive on that thread. It replaces the global new and delete
 * operators with malloc-based versions, and interposes pthread_mutex_lock, pthread_cond_wait,
 * nanosleep, clock_nanosleep and usleep, forwarding each to the next definition found by dlsym.
 * Each call adds to one of three process-wide counters only when the calling thread is armed.
 * counts() takes a snapshot, and since nothing here resets the counters, the difference between
 * two snapshots gives the calls in between.
 */
#include "tests/support/AllocationTrap.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

// The flag is per thread, so work on other threads is never counted. A Scope's destructor clears
// it outright, so ending a nested Scope disarms the thread even while an outer Scope is alive.
thread_local bool armed = false;
std::atomic<uint64_t> allocations{0}, locks{0}, waits{0};

void note(std::atomic<uint64_t>& counter) {
    if (armed) counter.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    note(allocations);
    // A zero size is requested as 1 byte so that each new returns a distinct non-null pointer;
    // failure throws bad_alloc, as a throwing operator new must.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    note(allocations);
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc needs the size to be a multiple of the alignment, so 100 bytes at alignment 64
    // are rounded up to 128.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    // Frees are counted under allocations too; deleting null is not counted.
    if (p) note(allocations);
    std::free(p);
}

// The next definition of a C function after ours, looked up on first use.
// A plain atomic slot rather than a function-local static: the guard of a
// static could itself take the lock being interposed.
template <typename F>
F next(std::atomic<void*>& slot, const char* name) {
    // Two first calls at once may both look the symbol up, but both store the same pointer.
    void* p = slot.load(std::memory_order_acquire);
    if (!p) {
        p = ::dlsym(RTLD_NEXT, name);
        slot.store(p, std::memory_order_release);
    }
    return reinterpret_cast<F>(p);
}
std::atomic<void*> realMutexLock{nullptr}, realCondWait{nullptr}, realNanosleep{nullptr}, realClockNanosleep{nullptr},
    realUsleep{nullptr};

}  // namespace

namespace testhost {

AllocationTrap::Scope::Scope() { armed = true; }

AllocationTrap::Scope::~Scope() { armed = false; }

TrapCounts AllocationTrap::counts() { return {allocations.load(), locks.load(), waits.load()}; }

}  // namespace testhost

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note(allocations);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(allocations);
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m) {
    const auto real = next<int (*)(pthread_mutex_t*)>(realMutexLock, "pthread_mutex_lock");
    // Each call is counted before forwarding; condition waits count under locks, and the three
    // sleep functions count under waits.
    note(locks);
    return real(m);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    const auto real = next<int (*)(pthread_cond_t*, pthread_mutex_t*)>(realCondWait, "pthread_cond_wait");
    note(locks);
    return real(c, m);
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    const auto real = next<int (*)(const struct timespec*, struct timespec*)>(realNanosleep, "nanosleep");
    note(waits);
    return real(request, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining) {
    const auto real =
        next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>(realClockNanosleep, "clock_nanosleep");
    note(waits);
    return real(clock, flags, request, remaining);
}

int usleep(useconds_t microseconds) {
    const auto real = next<int (*)(useconds_t)>(realUsleep, "usleep");
    note(waits);
    return real(microseconds);
}

}  // extern "C"
