#pragma once

// Helpers for the effect tests: flush-to-zero as the processing loop sets it,
// and single-frequency spectrum probes of recorded signals.

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/Denormals.h"

namespace probe {

// Flush-to-zero and denormals-are-zero for its lifetime, as the processing
// loop sets them.
using FlushToZero = tarnwick::dsp::ScopedFlushDenormals;

// Sum of x[n] e^(-j w n) over the signal (no window): the transfer function at
// hz when x is an impulse response.
inline std::complex<double> dft(const std::vector<float>& x, double hz, double rate) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> rot = 1.0;
    for (float v : x) {
        sum += double(v) * rot;
        rot *= step;
    }
    return sum;
}

// The signal times a Hann window.
inline std::vector<float> hann(const std::vector<float>& x) {
    std::vector<float> w(x.size());
    const double n = double(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        w[i] = float(x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / n)));
    return w;
}

// The frequency of the highest windowed magnitude on a grid from lo to hi.
inline double spectralPeak(const std::vector<float>& x, double lo, double hi, double step, double rate) {
    const auto w = hann(x);
    double best = lo, bestMag = -1.0;
    for (double f = lo; f <= hi; f += step)
        if (const double m = std::abs(dft(w, f, rate)); m > bestMag) bestMag = m, best = f;
    return best;
}

// The frequency of the lowest |H| of an impulse response within [lo, hi]:
// a coarse grid, then a grid 100 times finer around the best coarse point.
inline double deepestNotch(const std::vector<float>& h, double lo, double hi, double rate) {
    auto lowest = [&](double from, double to, double step) {
        double best = from, bestMag = std::abs(dft(h, from, rate));
        for (double f = from + step; f <= to; f += step)
            if (const double m = std::abs(dft(h, f, rate)); m < bestMag) bestMag = m, best = f;
        return best;
    };
    const double coarse = (hi - lo) / 200.0;
    const double best = lowest(lo, hi, coarse);
    return lowest(best - coarse, best + coarse, coarse / 100.0);
}

}  // namespace probe
