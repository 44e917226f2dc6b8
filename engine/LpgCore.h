#pragma once
// One channel of the low-pass gate: a two-capacitor RC network whose series
// element is the vactrol's conductance, integrated with the trapezoidal rule. In
// "Both" mode a large series resistance makes the network a low-pass that opens
// with the light; in "Gate" mode a small one makes it mostly an amplifier. A mode
// change crossfades from the old circuit to the new over 5 ms. The voice owns two
// (left and right); the left core's vactrol drives both. Audio thread only.
// The decaying integrators rely on flush-to-zero, which the caller sets for
// the whole render (Engine::render does, as does the processing loop).

#include "engine/Vactrol.h"

namespace kv {

class LpgCore {
public:
    static constexpr int kModeBoth = 0;
    static constexpr int kModeGate = 2;
    // The gate mode's input gain, which makes a fully open gate unity at the output.
    static constexpr double kGateInputGain = 1.6788040181225603;

    // rate in samples per second (1 when not positive); substeps per vactrol tick.
    void prepare(double rate, int substeps);
    // Integrators, crossfade and vactrol back to a dark, silent gate.
    void reset();
    void setParams(const VactrolParams& p);
    // Starts a 5 ms crossfade when the mode changes.
    void setMode(int mode);
    int mode() const { return present.mode; }
    // The drive used when process is given no drive array.
    void setConstantDrive(double drive) { constantDrive = drive; }

    void process(const float* in, const float* drive, float* out, int n);
    // Runs this core and `right` on the ticks and conductance of this core's vactrol;
    // each keeps its own integrators and input-gain smoother.
    void processPair(LpgCore& right, const float* inLeft, const float* inRight, const float* drive, float* outLeft,
                     float* outRight, int n);
    // One channel or a pair of the gate for runTogether: a pair shares the left
    // core's vactrol as processPair does; without a right core it is process.
    struct Job {
        LpgCore* left = nullptr;
        LpgCore* right = nullptr;  // null: one channel
        const float* inLeft = nullptr;
        const float* inRight = nullptr;
        const float* drive = nullptr;
        float* outLeft = nullptr;
        float* outRight = nullptr;
    };
    // True when runTogether can take this core (and right, when given): no
    // crossfade running, and a pair on one circuit.
    bool canRunTogether(const LpgCore* right) const;
    // Several jobs of n samples each, their circuits side by side in vector
    // lanes; gives exactly what process or processPair gives for each.
    static void runTogether(const Job* jobs, int count, int n);

    // One sample through the new and the previous circuit, crossfaded.
    float processFading(float input, float conductance);

    const Vactrol& vactrol() const { return cell; }
    bool isFading() const { return fading; }

private:
    struct Circuit {
        int mode = kModeBoth;
        double seriesResistance = 5.0e6;  // ohm
        float s1 = 0.f, s2 = 0.f;         // trapezoidal integrator states
    };
    static Circuit circuitFor(int mode);
    // The integrators run in single precision: the charges stay far from
    // float's limits, and the lanes take eight circuits to a vector.
    float step(Circuit& c, float x, float g) const;
    float processSample(float x, float g);
    // One sample of the vactrol: ticks when due and returns the interpolated conductance.
    double nextConductance(double drive, bool& ticked);
    void smoothInputGain() { inputGain = kGateInputGain + (inputGain - kGateInputGain) * gainPole; }

    Vactrol cell;
    int countdown = 0;
    Circuit present;
    Circuit previous;
    double halfPeriod = 0.5 / 48000.0;  // h = 0.5 / rate
    double inputGain = 1.0;
    double gainPole = 0.0;  // exp(-tick period / 10 ms)
    bool fading = false;
    double fadePosition = 0.0;
    double fadeStep = 1.0;
    double constantDrive = 0.0;
    double rate = 48000.0;
};

}  // namespace kv
