#pragma once
// Half-band low-pass kernels for the 2:1 decimation stages.
//
// Each kernel has N taps around the centre c = (N - 1) / 2:
//   h[k] = sin(pi (k - c) / 2) / (pi (k - c))      (0.5 at the centre)
//        x I0(beta sqrt(1 - (2k / (N - 1) - 1)^2)) / I0(beta)
// with the Kaiser rule for 140 dB stopband attenuation, beta = 0.1102 x (140 - 8.7),
// then scaled so that the taps sum to 1. Taps at an even, non-zero distance from the
// centre are exactly 0, which is what makes a half-band cheap: only every other tap
// and the centre are ever multiplied. Values computed in double, stored as float.

#include <array>

namespace tarnwick::dsp {

// 8x to 4x: 31 taps, centre index 15.
inline constexpr std::array<float, 31> kHalfbandEightToFour = {
    -1.04294209e-07f, 0.0f, 2.48430151e-05f,  0.0f, -0.000343171909f, 0.0f, 0.00219432195f,  0.0f,
    -0.00909366366f,  0.0f, 0.0286768097f,    0.0f, -0.080035679f,    0.0f, 0.308576614f,    0.50000006f,
    0.308576614f,     0.0f, -0.080035679f,    0.0f, 0.0286768097f,    0.0f, -0.00909366366f, 0.0f,
    0.00219432195f,   0.0f, -0.000343171909f, 0.0f, 2.48430151e-05f,  0.0f, -1.04294209e-07f};
static_assert(kHalfbandEightToFour.size() == 31);

// 4x to 2x: 43 taps, centre index 21.
inline constexpr std::array<float, 43> kHalfbandFourToTwo = {
    7.44958513e-08f,  0.0f, -6.42317309e-06f, 0.0f, 6.25562316e-05f,  0.0f,        -0.000331077143f, 0.0f,
    0.00124071061f,   0.0f, -0.00368072838f,  0.0f, 0.00921991374f,   0.0f,        -0.0204834323f,   0.0f,
    0.0426208563f,    0.0f, -0.091951184f,    0.0f, 0.313308746f,     0.49999997f, 0.313308746f,     0.0f,
    -0.091951184f,    0.0f, 0.0426208563f,    0.0f, -0.0204834323f,   0.0f,        0.00921991374f,   0.0f,
    -0.00368072838f,  0.0f, 0.00124071061f,   0.0f, -0.000331077143f, 0.0f,        6.25562316e-05f,  0.0f,
    -6.42317309e-06f, 0.0f, 7.44958513e-08f};
static_assert(kHalfbandFourToTwo.size() == 43);

// 2x to 1x: 127 taps, centre index 63.
inline constexpr std::array<float, 127> kHalfbandTwoToOne = {
    -2.48319516e-08f, 0.0f, 2.08838415e-07f,  0.0f, -7.71409759e-07f, 0.0f, 2.14105785e-06f,  0.0f,
    -5.05317666e-06f, 0.0f, 1.06896059e-05f,  0.0f, -2.0852076e-05f,  0.0f, 3.81689679e-05f,  0.0f,
    -6.63322644e-05f, 0.0f, 0.000110359055f,  0.0f, -0.000176870089f, 0.0f, 0.000274376915f,  0.0f,
    -0.000413570233f, 0.0f, 0.00060760614f,   0.0f, -0.000872394885f, 0.0f, 0.00122690946f,   0.0f,
    -0.00169355527f,  0.0f, 0.00229867315f,   0.0f, -0.00307330443f,  0.0f, 0.00405443273f,   0.0f,
    -0.00528706843f,  0.0f, 0.00682781124f,   0.0f, -0.00875104126f,  0.0f, 0.0111599546f,    0.0f,
    -0.0142069524f,   0.0f, 0.0181334428f,    0.0f, -0.0233536121f,   0.0f, 0.0306503959f,    0.0f,
    -0.0417076722f,   0.0f, 0.0609196052f,    0.0f, -0.104436249f,    0.0f, 0.317750543f,     0.5f,
    0.317750543f,     0.0f, -0.104436249f,    0.0f, 0.0609196052f,    0.0f, -0.0417076722f,   0.0f,
    0.0306503959f,    0.0f, -0.0233536121f,   0.0f, 0.0181334428f,    0.0f, -0.0142069524f,   0.0f,
    0.0111599546f,    0.0f, -0.00875104126f,  0.0f, 0.00682781124f,   0.0f, -0.00528706843f,  0.0f,
    0.00405443273f,   0.0f, -0.00307330443f,  0.0f, 0.00229867315f,   0.0f, -0.00169355527f,  0.0f,
    0.00122690946f,   0.0f, -0.000872394885f, 0.0f, 0.00060760614f,   0.0f, -0.000413570233f, 0.0f,
    0.000274376915f,  0.0f, -0.000176870089f, 0.0f, 0.000110359055f,  0.0f, -6.63322644e-05f, 0.0f,
    3.81689679e-05f,  0.0f, -2.0852076e-05f,  0.0f, 1.06896059e-05f,  0.0f, -5.05317666e-06f, 0.0f,
    2.14105785e-06f,  0.0f, -7.71409759e-07f, 0.0f, 2.08838415e-07f,  0.0f, -2.48319516e-08f};
static_assert(kHalfbandTwoToOne.size() == 127);

}  // namespace tarnwick::dsp
