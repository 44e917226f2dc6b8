#pragma once

// Counts the allocations made through operator new while a scope is open.
// The replaced operators live in AllocationCounter.cpp and serve the whole
// test program; only the code inside a CountAllocations scope is counted.
namespace alloccount {

class CountAllocations
{
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    // Allocations since the scope opened.
    long count() const;
};

} // namespace alloccount
