#pragma once

#include <vector>

namespace tarnwick::dsp {

// What every effect of the rack shares around its processor: a bypass switch
// that fades the wet contribution in and out over 20 ms, a dry/wet mix that
// glides with the same time constant, and sleep: once a bypassed effect has
// faded out, its processor is cleared and skipped until it is switched on
// again, so a silent rack costs nothing and a re-enabled effect starts without
// its old tail.
//
// Owned by the effect chain, one per effect. prepare runs on the main thread
// (it sizes the dry copy); everything else runs on the audio thread and never
// allocates.
class Effect {
public:
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    virtual ~Effect() = default;

    // Sizes the dry copy for blocks of up to maxFrames, prepares the processor
    // for the rate and resets the shared state (see resetState).
    void prepare(double sampleRate, unsigned maxFrames);
    // Fade at its end point (0 when bypassed, else 1), mix at its target,
    // asleep when bypassed, processor cleared.
    void resetState();

    // One block in place. Blocks longer than the prepared maximum run in
    // pieces; before prepare the block passes unchanged.
    void process(float* left, float* right, int frames);

    // Switching the bypass off wakes a sleeping effect at once; its fade rises
    // from where it stopped.
    void setBypassed(bool on);
    // 0..1; the mix glides there.
    void setMixTarget(float mix01);

    bool isBypassed() const { return bypassed; }
    bool isAsleep() const { return asleep; }
    float fadeGain() const { return fade; }
    float currentMix() const { return mix; }

    // A faded-out bypassed effect falls asleep below this fade gain (-80 dB).
    static constexpr float kSleepThreshold = 0.0001f;
    // Time constant of the fade and of the mix glide.
    static constexpr double kSmoothingSeconds = 0.02;

protected:
    // Processes both buffers in place to the fully wet signal.
    virtual void renderWet(float* left, float* right, int frames) = 0;
    // The processor's rate and fixed settings. Main thread.
    virtual void onPrepare(float /*sampleRate*/) {}
    // Clears the processor's running state; settings stay.
    virtual void onReset() {}

private:
    void processPiece(float* left, float* right, int frames);

    std::vector<float> dryLeft, dryRight;
    float mixCoefficient = 1.f;
    float fade = 0.f;
    float fadeCoefficient = 1.f;
    float mix = 1.f;
    float mixTarget = 1.f;
    bool bypassed = false;
    bool asleep = false;
};

}  // namespace tarnwick::dsp
