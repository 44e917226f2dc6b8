#pragma once
// An opto-coupler (LED and light-dependent resistor) as the variable resistor of
// the voice's low-pass gate. The LED follows the drive through a 2 kHz one-pole;
// its current sets a target resistance through the cell's power law, and the
// cell's conductance chases that target through a fast and a slow state, faster
// when brightening than when darkening, and slower the darker the cell has been
// (its memory). Runs once every `substeps` samples; the gate core interpolates the
// conductance linearly in between. Audio thread only; a plain value type.

#include <cstdint>

namespace kv {

// The cell never falls below 1000 ohm, its brightest state.
inline constexpr double kLpgRfMin = 1000.0;

struct VactrolParams {
    float onTime = 0.012f;   // s, brightening
    float offTime = 0.03f;   // s, darkening
    float slowTime = 0.15f;  // s, the slow state's darkening
    float fastShare = 0.5f;  // 0..1, weight of the fast state in the conductance
    float memory = 0.5f;     // 0..0.8, how much a bright history slows the cell
    std::uint8_t adaptiveRise = 0;
    float darkResistance = 1.0e7f;  // ohm
    int substeps = 64;              // samples per tick
    float responseScale = 1.f;      // multiplies every time constant
};

class Vactrol {
public:
    // Exponent scale of the LED's current law, I = exp(e / kLedConstant) x 1e-5 A.
    static constexpr double kLedConstant = 1.2056836447722281;

    // rate: samples per second of the owner (1 when not positive).
    void prepare(double rate);
    // Clamps the parameters and recomputes the derived values; states stay.
    void setParams(const VactrolParams& p);
    // Dark cell, LED off.
    void reset();
    // One tick with the LED drive of this moment.
    void tick(double drive);

    // Resistance law of the cell for an LED current, without the 1000 ohm floor.
    static double resistanceFor(double current);

    const VactrolParams& params() const { return p; }
    double minConductance() const { return gmin; }
    double maxConductance() const { return gmax; }
    double tickPeriod() const { return dt; }
    int substeps() const { return p.substeps; }

    // Linear interpolation between ticks: present + increment, held in range.
    double advance() {
        double g = conductance + increment;
        if (g < gmin) g = gmin;
        if (g > gmax) g = gmax;
        conductance = g;
        return g;
    }
    double presentConductance() const { return conductance; }
    // For callers that run advance themselves, several cells side by side: the
    // step per sample between ticks, and the conductance to continue from.
    double conductanceStep() const { return increment; }
    void setPresentConductance(double g) { conductance = g; }

private:
    void derive();

    VactrolParams p;
    double rate = 48000.0;
    double gmin = 1.0e-7;
    double gmax = 1.0 / kLpgRfMin;
    double spanInverse = 0.0;  // 1 / (gmax - gmin)
    double dt = 0.0;           // tick period, s
    double substepInverse = 1.0;
    double ledCoefficient = 0.0;
    double risePole = 0.0;
    double fast = 1.0e-7;
    double slow = 1.0e-7;
    double conductance = 1.0e-7;
    double increment = 0.0;
    double led = 0.0;
};

}  // namespace kv
