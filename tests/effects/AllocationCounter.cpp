/*
 * Replaces the global operator new and both plain deletes with malloc and free, and counts each
 * new while a CountAllocations object is alive: its constructor zeroes the count and then switches
 * counting on, and its destructor switches it off.
 */
#include "tests/effects/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A size of 0 asks for 1 byte, so new still returns a distinct pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace alloccount {

CountAllocations::CountAllocations()
{
    gAllocations.store(0, std::memory_order_relaxed);
    gCounting.store(true, std::memory_order_relaxed);
}

CountAllocations::~CountAllocations()
{
    gCounting.store(false, std::memory_order_relaxed);
}

long CountAllocations::count() const
{
    return gAllocations.load(std::memory_order_relaxed);
}

} // namespace alloccount
