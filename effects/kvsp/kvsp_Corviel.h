#pragma once

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_block.h"
#include "dsp/kvsp_tables.h"

#include <array>
#include <cstdint>
#include <span>

// The phaser of the effect rack: two phasers A and B, each a chain of 6 or 12
// first-order all-pass sections with filtered feedback, swept by two slow
// generators through two smoothed sweep positions. A 20 Hz high-pass sits
// before each phaser and an 18 kHz low-pass after it. B is fed from the left
// input beside A (routing 0), from A's output in series (routing 1) or from the
// right input (any other routing).
//
// Every filter here is designed once for 44100 Hz and never redesigned: at
// another host rate every corner and notch frequency moves by rate / 44100.
// Only the smoothers and the sweep generators follow the host rate.
//
// Owned by the phaser's effect slot. Construction and setAudioSamplingRate run
// before processing starts; setParameter, clear, processStereoBlock and
// getSweep run on the audio thread. Nothing allocates.
class kvsp_Corviel : public kvsp_block {
public:
    // The rate every filter of the phaser is designed for.
    static constexpr float kDesignRate = 44100.f;
    static constexpr int kMaxStages = 12;
    static constexpr int kTableSize = 4001;
    static constexpr int kParameterCount = 18;
    // Control work (generators, smoothers, coefficient updates) runs once per
    // this many samples.
    static constexpr int kTickInterval = 8;

    // Sweep position (-1 to +1) to centre frequency, 4000 steps plus the end;
    // a provider for kvsp_shared, built once for every phaser.
    struct SweepTable {
        SweepTable();
        std::array<float, kTableSize> values;
    };

    // First-order low-pass by the bilinear transform with prewarping. The
    // coefficients are double; the state is float; the result is flushed.
    struct ButterFirstLowPass {
        kvsp_first_order_section<double> section;
        double wc = 0.0;  // 2 pi frequency
        double k = 0.0;   // wc / tan(pi frequency / sampleRate)
        float frequency = 0.f;
        float sampleRate = kDesignRate;

        explicit ButterFirstLowPass(float hz) { setFrequency(hz); }
        void setFrequency(float hz);
        void recalculate();
        void clear() { section.clear(); }
        float process(float x) { return kvsp_flushDenormal(section.process(x)); }
    };

    // Second-order low-pass or high-pass after the RBJ cookbook, with the
    // alternating denormal offset, which a clear restarts.
    struct Rbj {
        kvsp_biquad<> section;
        float frequency = 0.f;
        float q = 0.707f;
        float sampleRate = kDesignRate;
        bool highPass = false;

        Rbj(float hz, bool isHighPass);
        void setFrequency(float hz);
        void recalculate();
        void clear();
        float process(float x) { return section.process<kvsp_denormals::kAlternatingOffset>(x); }
    };

    // Two-speed one-pole smoother: the attack coefficient while the target is
    // above the state, the decay coefficient otherwise.
    struct Lag {
        float attackTime = 0.001f, decayTime = 0.001f;  // seconds
        float attackCoefficient = 0.f, decayCoefficient = 0.f;
        float state = 0.f, target = 0.f;

        void init(float sampleRate);
        void setAttack(float seconds, float sampleRate);
        void setDecay(float seconds, float sampleRate);
        float step() {
            const float c = target > state ? attackCoefficient : decayCoefficient;
            state = (state - target) * c + target;
            return state;
        }
    };

    // Slow sweep generator stepped once per control tick. The triangle runs
    // from -1 at phase 0 up to 0 at phase 0.5 and back (never positive); the
    // square is +1 for the first half of each cycle and -1 for the second.
    struct SweepLFO {
        float frequency = 0.01f;  // Hz of the tick-rate clock
        float phase = 0.f;        // 0 to 1
        float increment = 0.01f / kDesignRate;
        float value = 0.f;
        int sineShape = 0;  // non-zero: triangle; 0: square

        void setFrequency(float hz, float reciprocalRate);
        float process();
    };

    // One phaser: all-pass chain, feedback low-pass, 18 kHz low-pass on the
    // chain output and a smoothed blend with the dry input. With mixTarget 0.5
    // the output is half dry plus half chain: the notches come from that sum.
    struct Phasor {
        struct Stage {
            float coefficient = 0.f, x1 = 0.f, y1 = 0.f;
        };

        std::array<Stage, kMaxStages> stages{};
        ButterFirstLowPass outputLowPass{18000.f};
        Rbj feedbackFilter{11000.f, false};
        Lag mixSmoother;
        float frequency = 500.f;  // centre of the all-pass sections, Hz at 44100
        float regen = 0.f;        // feedback, 0 to 0.9
        float lastChainOutput = 0.f;
        float mixTarget = 0.5f;  // 0: off, 0.5: on
        bool twelveStages = false;
        bool needsReset = false;  // set while off and faded
        // Sweep position (-1 to +1) to centre frequency: the shared SweepTable.
        std::span<const float, kTableSize> frequencyTable;

        Phasor();
        int stageCount() const { return twelveStages ? kMaxStages : kMaxStages / 2; }
        // Centre frequency from a sweep position s in [-1, 1).
        void setModulation(float s);
        void clear();
        void setAudioSamplingRate(float rate);
        float process(float x);
    };

    kvsp_Corviel();

    void clear() override;
    void setAudioSamplingRate(float rate) override;
    void setParameter(int index, float value) override;
    // Mono use: both phasers on one signal as the routing says.
    float process(float x) override;

    float getParameter(int index) const;
    // The smoothed sweep position of A (which = 0) or B (non-zero), within
    // -0.999 .. +0.999 for the parameter ranges the effect slot passes.
    float getSweep(int which) const { return which != 0 ? sweepB.state : sweepA.state; }

    // In place allowed. Runs the two-lane loop whenever it applies.
    void processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // Both phasers side by side in one loop; only valid when both phasers are
    // on and need no reset (see lanesApply), the first for parallel routings,
    // the second (A's input is the left channel) for series.
    void processStereoLanes(const float* inL, const float* inR, float* outL, float* outR, int frames);
    void processSeriesLanes(const float* in, float* outL, float* outR, int frames);
    // The frame-by-frame path every routing and state can take.
    void processStereoFrames(const float* inL, const float* inR, float* outL, float* outR, int frames);
    bool lanesApply() const;

    void updateGen1Frequency();
    void updateSweepGains();
    // Control tick: generators, sweep smoothers, centre frequencies.
    void tick();

    // Read-only views for the effect slot's display and for tests.
    const Phasor& phaser(int which) const { return which != 0 ? phaserB : phaserA; }
    const SweepLFO& generator(int which) const { return which != 0 ? gen2 : gen1; }

private:
    struct Lanes;

    void stepTick() {
        if (tickCounter == 0) tick();
        tickCounter = (tickCounter + 1) % kTickInterval;
    }

    Phasor phaserA, phaserB;
    Rbj outFilterA{18000.f, false}, outFilterB{18000.f, false};
    Rbj inFilterA{20.f, true}, inFilterB{20.f, true};
    SweepLFO gen1, gen2;
    Lag sweepA, sweepB;
    std::array<float, kParameterCount> rawParameters{};
    float manualPosition = -1.f;
    float depthA = 0.f, depthB = 0.f;
    float weightA1 = 0.f, weightAManual = 0.f;
    float weightB1 = 0.f, weightB2 = 0.f, weightBManual = 0.f;
    std::int32_t routing = 0;  // 0: B from left, 1: series, other: B from right
    std::int32_t tickCounter = 0;
};
