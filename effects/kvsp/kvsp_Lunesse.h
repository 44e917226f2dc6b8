#pragma once

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_block.h"
#include "dsp/kvsp_numeric.h"
#include "dsp/kvsp_tables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

// The chorus ensemble's voices run as vector lanes, built for AVX2 and taken
// where the machine has it; elsewhere they run one after another. Clang (the
// checking builds) and ThreadSanitizer take no per-function targets here:
// they build the lanes for any x86-64 and always take them.
#if defined(TARNWICK_NO_LANE_CLONES) || defined(__clang__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_LUNESSE_LANES_TARGET
#else
#define TARNWICK_LUNESSE_LANES_TARGET __attribute__((target("avx2")))
#define TARNWICK_LUNESSE_LANES_BY_MACHINE 1
#endif

// The stereo modulation effect of the rack. It holds four modes and runs one
// at a time: 0 flanger (two crossing modulated delays per channel with
// feedback), 1 chorus (six modulated voices as an ensemble or a cross-coupled
// fluid network), 2 diffusor (ten modulated allpass diffusers; "vapor" in the
// member names) and 3 frequency shifter (a Hilbert pair and a carrier, with
// feedback).
//
// Owned by the modulation slot, one per plug-in instance. The constructor
// allocates every delay buffer (about one megabyte); setAudioSamplingRate runs
// before processing starts; setParameter, clear and processStereoBlock run on
// the audio thread and never allocate. Delays longer than a buffer holds (only
// at rates above 192 kHz) are cut to the buffer's length minus 2 samples.
class kvsp_Lunesse : public kvsp_block {
public:
    static constexpr int kParameterCount = 25;
    static constexpr int kModeCount = 4;
    static constexpr std::int64_t kFlangerLineSize = 4096;
    static constexpr std::int64_t kChorusLineSize = 15360;
    static constexpr std::int64_t kDiffuserLineSize = 7936;
    static constexpr int kVaporTickInterval = 16;
    static constexpr int kVaporTableSize = 2500;

    // ---- building blocks ----------------------------------------------------

    // The oscillators' wave shapes besides the shared sine; a provider for
    // kvsp_shared.
    struct ShapeTables {
        ShapeTables();
        std::array<float, 512> silence{}, triangle{}, flange{};
    };

    // Table oscillator over 512 entries with linear interpolation; silent
    // until a build call points it at a shared table.
    struct Osc {
        static constexpr int kSize = 512;
        std::span<const float, kSize> table{kvsp_shared<ShapeTables>().silence};
        float phase = 0.f;  // table positions, 0 to 512
        float increment = 0.f;
        float frequency = 0.f;
        float sampleRate = 44100.f;

        void buildSine();
        void buildTriangle();
        void buildFlangeShape();
        void setFrequency(float hz);
        void updateSamplingRate(float rate);
        float process() {
            phase += increment;
            if (phase >= float(kSize))
                phase -= float(kSize);
            else if (phase < 0.f)
                phase += float(kSize);
            const int i = static_cast<int>(phase);
            const float f = phase - float(i);
            return (1.f - f) * table[i & (kSize - 1)] + f * table[(i + 1) & (kSize - 1)];
        }
        // The table read at a phase p in 0 .. 1.
        float atPhasor(float p) const {
            const float x = p * float(kSize - 1);
            const int i = static_cast<int>(x);
            const float f = x - float(i);
            return (1.f - f) * table[i & (kSize - 1)] + f * table[(i + 1) & (kSize - 1)];
        }
    };

    // What both fractional delay lines share: the buffer, the write and read
    // positions and the delay as whole samples plus an interpolation weight.
    struct DelayLine {
        std::unique_ptr<float[]> buffer;
        std::int64_t size = 0;
        std::int64_t lastIndex = 0;
        std::int64_t read = 0;
        std::int64_t write = 0;
        std::int64_t delay = 0;  // whole samples
        float weight = 0.f;      // 1 - the fractional part of the delay
        float delayMs = 0.f;
        float sampleRate = 44100.f;
        float samplesPerMs = 44.1f;

        explicit DelayLine(std::int64_t samples);
        // Delays below 1 sample get 1 added; delays beyond size - 2 samples
        // are cut there, so reads and writes stay inside the buffer.
        // Inline: the modulated voices call it every sample.
        void setDelaySamples(float d) {
            // Reads reach D + 2 samples back (D the whole part), so D + 2 must not
            // exceed the buffer; NaN lands on the longest delay too.
            const float longest = float(size - 2);
            if (!(d <= longest)) d = longest;
            if (d < 0.f) d = 0.f;
            if (d < 1.f) d += 1.f;
            delay = static_cast<std::int64_t>(d);
            weight = float(delay) - d + 1.f;
            read = write - (delay + 1);
            if (read < 0) read += size;
        }
        void setDelayTime(float ms) {
            delayMs = ms;
            setDelaySamples(ms * samplesPerMs);
        }

    protected:
        void zero();
        void retime(float rate);
    };

    // Linear interpolation; the write comes before the read, so after
    // setDelaySamples(d) the output is the input d samples back.
    struct InterpDelay : DelayLine {
        using DelayLine::DelayLine;
        void clear();
        void setAudioSamplingRate(float rate);
        float process(float x) {
            buffer[write] = x;
            write = write + 1 == size ? 0 : write + 1;
            const std::int64_t r = read;
            const std::int64_t r1 = r + 1 == size ? 0 : r + 1;
            const float y = (1.f - weight) * buffer[r] + weight * buffer[r1];
            read = r1;
            return y;
        }
    };

    // First-order allpass interpolation between the inputs D + 1 and D + 2
    // samples back (D the whole part of the delay), coefficient = weight.
    // The read comes before the write.
    struct AllpassDelay : DelayLine {
        float previousOutput = 0.f;

        using DelayLine::DelayLine;
        void clear();
        void setAudioSamplingRate(float rate);
        float process(float x) {
            const std::int64_t r = read;
            const float older = buffer[r == 0 ? lastIndex : r - 1];
            const float y = weight * (buffer[r] - previousOutput) + older;
            previousOutput = y;
            read = r == lastIndex ? 0 : r + 1;
            buffer[write] = x;
            write = write + 1 == size ? 0 : write + 1;
            return y;
        }
    };

    // Allpass diffuser around an allpass delay: v = x - g z, out = g v + o.
    struct DiffuserStage {
        AllpassDelay line;
        float g = 0.f;
        float z = 0.f;

        explicit DiffuserStage(std::int64_t samples) : line(samples) {}
        void clear() {
            line.clear();
            z = 0.f;
        }
        float process(float x) {
            const float v = kvsp_flushDenormal(x - g * z);
            const float o = line.process(v);
            z = o;
            return g * v + o;
        }
    };

    // First-order Butterworth low-pass or high-pass (bilinear, prewarped).
    struct ButterFirst {
        kvsp_first_order_section<float> section{1.f, 0.f, 0.f};
        float frequency = 1000.f;
        float sampleRate = 44100.f;
        bool highPass = false;

        ButterFirst(float hz, bool isHighPass);
        void setFrequency(float hz);
        void recalculate();
        void setAudioSamplingRate(float rate);
        void clear() { section.clear(); }
        float process(float x) { return section.process(x); }
    };

    // RBJ high-pass biquad with the alternating denormal offset.
    struct RbjHighPass {
        kvsp_biquad<> section{1.f};
        float frequency = 1000.f;
        float q = 0.707f;
        float sampleRate = 44100.f;

        explicit RbjHighPass(float hz) { setFrequency(hz); }
        void setFrequency(float hz);
        void recalculate();
        void setAudioSamplingRate(float rate);
        void clear() { section.clear(); }
        float process(float x) { return section.process<kvsp_denormals::kAlternatingOffset>(x); }
    };

    // Linear parameter ramp over a fixed number of steps. A target that moves
    // every step restarts the ramp each time, which makes it a first-order
    // smoother with a time constant of that many steps.
    struct Ramp {
        float target = 0.f, current = 0.f, step = 0.f, output = 0.f;
        std::int64_t remaining = 0;
        std::int64_t riseCount = 1, fallCount = 1;
        float riseTime = 0.f, fallTime = 0.f;

        void init();
        void setTime(float time, float rate);
        // Two-sided: separate rise and fall counts; writes output.
        float process(float x);
        // Always the rise count; does not write output.
        float processSymmetric(float x);
    };

    // Two chains of three allpass biquads whose outputs I and Q stay close to
    // 90 degrees apart across the audio band.
    struct HilbertPair {
        struct Section {
            float a1 = 0.f, a2 = 0.f, b0 = 0.f, b1 = 0.f, b2 = 0.f;
            float s1 = 0.f, s2 = 0.f;

            // Direct form II.
            float process(float in) {
                const float w = in - a1 * s1 - a2 * s2;
                const float out = b0 * w + b1 * s1 + b2 * s2;
                s2 = s1;
                s1 = w;
                return out;
            }
        };
        std::array<Section, 6> sections{};  // 0-2: the I chain, 3-5: the Q chain

        // Designs the sections for a rate and zeroes their states.
        void design(float rate);
        void clear();
        void process(float x, float& i, float& q) {
            i = sections[2].process(sections[1].process(sections[0].process(x)));
            q = sections[5].process(sections[4].process(sections[3].process(x)));
        }
    };

    // ---- processor ------------------------------------------------------------

    kvsp_Lunesse();

    void clear() override;
    void clearMode(int mode);
    void clearFlanger();
    void clearChorus();
    void clearVapor();
    void clearShift();
    void setAudioSamplingRate(float rate) override;
    void setParameter(int index, float value) override;
    void updateFlangeFeedbackGain();
    void setHilbertCoefs() { hilbert.design(sampleRate); }
    // In place allowed. Starts a newly selected mode from silence.
    void processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, int count);
    // Mono use: one stereo sample with x on both sides; the mean of the outputs.
    float process(float x) override;

    // "Flanger", "Chorus", "Diffusor", "Freq Shift"; empty outside 0..3.
    static const char* getModeName(int mode);

    // Read-only views for tests and displays.
    int getMode() const { return mode; }
    float getFlangerFeedbackTarget() const { return flangerFeedbackTarget; }
    float getFlangerFeedbackGain() const { return flangerFeedbackGain; }
    int getVaporCounter() const { return vaporCounter; }
    const DiffuserStage& getVaporStage(int i) const { return vaporStages[i]; }
    const AllpassDelay& getChorusVoice(int i) const { return chorusVoices[i]; }
    const InterpDelay& getChorusCross(int i) const { return chorusCross[i]; }
    const AllpassDelay& getFlangerLine(int i) const { return flangerLines[i]; }

    // The chorus frame by frame, voice after voice: the path every setting and
    // machine can take. The ensemble otherwise runs its voices as lanes, with
    // the same results.
    void processChorusFrames(const float* inL, const float* inR, float* outL, float* outR, int count);

private:
    // N lines of one size, built in place (the lines own their buffers and
    // cannot be copied).
    template <class Line, std::size_t N>
    static std::array<Line, N> makeLines(std::int64_t samples) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Line, N>{((void)I, Line(samples))...};
        }
        (std::make_index_sequence<N>{});
    }

    void processFlanger(const float* inL, const float* inR, float* outL, float* outR, int count);
    void processChorus(const float* inL, const float* inR, float* outL, float* outR, int count);
    // The chorus's control for one frame: the mix, base-time and depth ramps
    // step, the dry and wet gains follow; answers the base time, the depth and
    // the first voice's next phase.
    struct ChorusControl {
        float baseMs, depth, firstPhase;
    };
    ChorusControl chorusControl();
    // The ensemble's six voices as vector lanes (AVX2), each lane with its
    // voice's operations in their order: the results of processChorus.
    TARNWICK_LUNESSE_LANES_TARGET void processEnsembleLanes(const float* inL, const float* inR, float* outL,
                                                            float* outR, int count);
    void processVapor(const float* inL, const float* inR, float* outL, float* outR, int count);
    void processShift(const float* inL, const float* inR, float* outL, float* outR, int count);
    void vaporControlUpdate();
    void updateVaporTime() { vaporTimeSamples = (0.0195f * vaporTimeRaw + 0.0005f) * sampleRate; }

    // Flanger
    ButterFirst flangerLowLeft{10000.f, false}, flangerLowRight{10000.f, false};
    ButterFirst flangerHighLeft{80.f, true}, flangerHighRight{80.f, true};
    // Lines A and C carry the left channel, B and D the right.
    enum FlangerLine { kLineA, kLineB, kLineC, kLineD };
    std::array<AllpassDelay, 4> flangerLines = makeLines<AllpassDelay, 4>(kFlangerLineSize);
    Ramp flangerLeftDelay, flangerRightDelay, flangerFeedback;
    Osc flangerOsc;
    float flangerFeedbackGain = 0.f, flangerFeedbackTarget = 0.f;
    float flangerFeedbackLeft = 0.f, flangerFeedbackRight = 0.f;
    float flangerManualMs = 0.f, flangerDepthMs = 0.f, flangerOffsetMs = 0.f;
    float flangerFeedbackDb = -28.f;
    bool flangerInvert = false;

    // Chorus
    ButterFirst chorusLowLeft{12000.f, false}, chorusLowRight{12000.f, false};
    ButterFirst chorusHighLeft{200.f, true}, chorusHighRight{200.f, true};
    std::array<AllpassDelay, 6> chorusVoices = makeLines<AllpassDelay, 6>(kChorusLineSize);
    std::array<InterpDelay, 4> chorusCross = makeLines<InterpDelay, 4>(kChorusLineSize);
    Ramp chorusBase, chorusDepth, chorusMix;
    Osc chorusOsc;
    float chorusDepthTarget = 0.f;
    std::array<float, 5> chorusPhases{0.f, 0.2f, 0.4f, 0.6f, 0.8f};
    float chorusIncrement = 0.f;
    float chorusDry = 1.f, chorusWet = 0.f, chorusMixValue = 0.f;
    float chorusBaseMs = 0.f;
    float chorusFeedbackGain = 0.f;
    float chorusFeedbackLeft = 0.f, chorusFeedbackRight = 0.f;
    float chorusRate = 0.f;
    bool chorusEnsemble = false;

    // Diffusor
    ButterFirst vaporLowLeft{3750.f, false}, vaporLowRight{3750.f, false};
    RbjHighPass vaporHighLeft{350.f}, vaporHighRight{350.f};
    std::array<DiffuserStage, 10> vaporStages = makeLines<DiffuserStage, 10>(kDiffuserLineSize);  // L0..L4, R0..R4
    Ramp vaporTime, vaporMix, vaporDepth, vaporLowCutRamp;
    float vaporDry = 1.f, vaporWet = 0.f, vaporMixValue = 0.f;
    float vaporLowCutTarget = 0.f, vaporLowCut = 0.f;
    int vaporCounter = 0;
    float vaporTimeSamples = 0.f, vaporTimeRaw = 0.f;
    float vaporPhase = 0.f;      // 0 to 1000 table entries
    float vaporIncrement = 0.f;  // per control tick
    float vaporDepthTarget = 0.f;
    float vaporRate = 0.f;
    // Two and a half sine periods of 1000 entries, so every stage's offset
    // read (phase + up to 1300, plus one for interpolation) stays inside.
    struct VaporTable {
        VaporTable();
        std::array<float, kVaporTableSize> values;
    };
    const float* vaporTable = kvsp_shared<VaporTable>().values.data();

    // Frequency shifter
    HilbertPair hilbert;
    Osc shiftOsc;
    float shiftMix = 0.f, shiftFeedbackAmount = 0.f, shiftAmount = 0.5f;
    float shiftCarrierPhase = 0.f;  // radians
    float shiftFeedback = 0.f, shiftDc = 0.f;
    float shiftModPhase = 0.f, shiftModIncrement = 0.f;
    float shiftDepth = 0.f, shiftRate = 0.f;
    bool shiftBiDirectional = false;

    std::int32_t mode = 0;
    bool modeChanged = false;
};
