#pragma once

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_block.h"
#include "dsp/kvsp_tables.h"

#include <array>
#include <vector>

// Stereo tape-style delay of up to 2000 ms per channel. A new delay time does
// not jump: each read head glides towards it, bending the pitch of the
// repeats like tape. The feedback path saturates; low-cut and high-cut filters
// colour the repeats (the high cut darkens with longer times). An LFO wobbles
// the time; tempo sync, reverse playback, an infinite loop, ping-pong, width
// and a dry/wet mix complete it.
//
// Owned by the delay's effect wrapper, which sets it up through setParameter
// and setBPM between blocks. Buffers are allocated at construction and on a
// sample-rate change only (main thread); processing never allocates.
class kvsp_Echomire : public kvsp_block {
public:
    // Parameter indices of setParameter.
    enum Param : int {
        kTimeLeft = 0,        // ms when free, beats when synced
        kTimeRight = 1,       // ms when free, beats when synced
        kTimeMultiplier = 2,  // > 0.5 doubles the time
        kFeedbackDb = 3,
        kLoop = 4,
        kReverse = 5,
        kLowCutHz = 6,
        kHighCutHz = 7,
        kSaturation = 8,  // 0..1
        kLfoRateHz = 9,
        kLfoDepth = 10,  // 0..1, up to 50 ms of time swing
        kMix = 11,       // 0 dry .. 1 wet
        kInputDb = 12,
        kOutputDb = 13,
        kPingPong = 14,
        kWidth = 15,  // 0 mono .. 1 full
        kIndependentRight = 16,
        kSync = 17,
        kParamCount = 18,
    };

    static constexpr float kMaxDelayMs = 2000.f;
    static constexpr float kMinDelayMs = 4.f;

    // A circular delay line whose read head glides to the set distance: each
    // sample it moves by the current distance over the wanted one, so the
    // distance converges geometrically instead of jumping. A jump places the
    // head at the new distance at once.
    class FADDelay {
    public:
        void init(float maxMs, float sampleRate);
        void clear();
        // Resizes (and clears) only when the length changes.
        void updateSamplingRate(float sampleRate);
        void setDelayTime(float ms);
        // Places the read head at the new distance at the next sample, when
        // the distance in samples changed.
        void setDelayTimeJump(float ms);
        void setLooping(bool on) { looping = on; }
        void setReverse(bool on) { reverse = on; }
        float process(float x);

        // Distance from the read head to the write head, in samples.
        float distance() const;
        float delaySamples() const { return delayInSamples; }
        std::size_t capacity() const { return buffer.size(); }

        // The longest line: 2 s at 2,097 kHz, far past every interface's rate.
        static constexpr int kMaxLength = 1 << 22;

    private:
        // Inline: every head moves through it several times a sample; only a
        // position several lengths away (or not a number) leaves the fast path.
        double wrap(double p) const {
            const double n = length;
            if (p >= n) p -= n;
            if (p < 0.0) p += n;
            return p >= 0.0 && p < n ? p : wrapFar(p);
        }
        double wrapFar(double p) const;
        void write(float x, float readSample);

        std::vector<float> buffer;
        float delayMs = 1000.f;
        float delayInSamples = 0.f;
        float maxMs = 0.f;
        int length = 1;
        // Head positions in samples. Double precision: in single precision a
        // step of distance / delay rounds to exactly 1 once the distance is
        // within a few ulps of the buffer position, and the glide would stall
        // short of the time asked for (by milliseconds at long delays).
        double readPos = 0.0, writePos = 0.0;
        float readIncrement = 1.f, writeIncrement = 1.f;
        float previousInput = 0.f;
        bool jump = false;
        bool playingReversed = false;
        bool reverse = false;
        bool looping = false;
        float lastOutput = 0.f;
        float samplesPerMs = 44.1f;
    };

    // Table sine LFO, phase 0..1, on the shared sine table.
    class SimpleLFO {
    public:
        void init(float sampleRate);
        void setFrequency(float hz);
        void updateSamplingRate(float sampleRate);
        float process();
        float frequency() const { return frequencyHz; }

    private:
        float frequencyHz = 0.f;
        float phase = 0.f;
        float increment = 0.f;
        const float* table = kvsp_shared<kvsp_sine_table>().values.data();
        float sampleRate = 44100.f;
    };

    // Second-order Butterworth sections for the repeats. Outputs that are
    // subnormal are stored and returned as 0 (a zero keeps its sign).
    class ButterworthLP {
    public:
        void init(float sampleRate);
        void clear() { section.clear(); }
        void setFrequency(float hz, float sampleRate);
        float process(float x) { return section.process<kvsp_denormals::kFlushOutput>(x); }
        float frequency() const { return frequencyHz; }

    protected:
        bool highPass = false;
        float frequencyHz = 1000.f;
        kvsp_biquad<> section;
        float sampleRate = 44100.f;
    };

    class ButterworthHP : public ButterworthLP {
    public:
        ButterworthHP() { highPass = true; }
    };

    kvsp_Echomire();

    void clear() override;
    void setAudioSamplingRate(float rate) override;
    void setParameter(int index, float value) override;
    // Mono: the mean of both outputs with the sample on both inputs.
    float process(float x) override;

    void setBPM(double bpm);
    void processStereo(float inL, float inR, float& outL, float& outR);
    // In and out may be the same buffers.
    void processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);

    // Once per block: targets from time, tempo and LFO; read heads and high cut.
    void recalcDelayTimes();
    void recalcMix();
    void recalcWidth();

    // The feedback shaper: x (3 - x^2) / 2 of the input limited to [-1, 1], so
    // loud repeats flatten at full scale instead of folding back.
    static float saturate(float x);
    // Feedback term from a wet sample for the current saturation and gain.
    float feedbackTerm(float wet) const;

    const FADDelay& delayLine(bool right) const { return right ? delayR : delayL; }
    float highCutHz(bool right) const { return right ? highCutR.frequency() : highCutL.frequency(); }

private:
    static float limitDelayMs(float ms);

    FADDelay delayL, delayR;
    ButterworthHP lowCutL, lowCutR;
    ButterworthLP highCutL, highCutR;
    SimpleLFO lfo;

    float wetL = 0.f, wetR = 0.f;
    float timeLeft = 500.f, timeRight = 500.f;
    float timeMultiplier = 1.f;
    float feedbackGain = 0.f;
    float feedbackSetting = 0.f;  // the gain last asked for, restored when the loop ends
    float lowCutHz = 100.f, highCutHzSetting = 8000.f;
    float saturation = 0.f;
    float depth = 0.f;
    float mix = 0.5f;
    float inputGain = 1.f, outputGain = 1.f;
    bool pingPong = false;
    float width = 1.f;
    bool independentRight = false;
    bool sync = false;
    bool looping = false;
    float dryGain = 0.75f, wetGain = 0.75f;
    float widthGain1 = 1.f, widthGain2 = 0.f;
    float lfoModulation = 0.f, lfoValue = 0.f;
    double tempo = 120.0;
    double msPerBeat = 500.0;
    float lastSyncedLeft = 0.f, lastSyncedRight = 0.f;
};
