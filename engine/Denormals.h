#pragma once
// Flush-to-zero and denormals-are-zero for the scope of one object: the
// processing loop's block and the engine's render (so that the engine behaves
// the same when driven on its own), whose decaying integrators would otherwise
// crawl through subnormal values. Restores the previous mode on exit. Tests and
// benchmarks of single blocks use it too, to run as the processing loop would.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tarnwick::dsp {

class ScopedFlushDenormals {
public:
#if defined(__SSE__) || defined(__x86_64__)
    ScopedFlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushBits); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }

private:
    static constexpr unsigned kFlushBits = 0x8040u;  // FTZ (bit 15) and DAZ (bit 6)
    unsigned saved;
#else
    ScopedFlushDenormals() = default;
#endif

public:
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

}  // namespace tarnwick::dsp
