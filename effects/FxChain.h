#pragma once

#include "effects/EffectWrappers.h"
#include "effects/FxOrder.h"

#include <array>
#include <cstdint>

namespace tarnwick {

struct MeterSource;

// The effect rack of one plug-in instance: six effects applied in place to the
// engine's stereo output, sub-block by sub-block, in the order stored in the
// rig. The chain reads every effect parameter from the rig, sends each changed
// value to its processor in the processor's own index and units (so filter
// coefficients and the compressor's lane tables are recomputed on change
// only), passes the host tempo to the delay and writes the compressor's band
// meters and the phaser's sweep positions for the editor.
//
// Owned by the plug-in instance for its whole life. Construction and prepare
// run on the main thread (they allocate); everything else runs on the audio
// thread and never allocates. Per sub-block the processing loop calls refresh,
// then process; after a patch swap reset, invalidate, refresh.
class FxChain {
public:
    // Effect parameters the chain reads: six bypass switches, six mixes and
    // the effects' own 73.
    static constexpr int kBindingCount = 85;

    explicit FxChain(ParameterRig& rig);
    FxChain(const FxChain&) = delete;
    FxChain& operator=(const FxChain&) = delete;

    // The meters to write after each block; null writes none.
    void setMeterSource(MeterSource* meters) {
        meterSource = meters;
        metersAtRest = false;
    }

    // Host rate and the longest block process will see (the instance passes
    // 16). Prepares every processor, resets every effect, then invalidate.
    void prepare(double sampleRate, unsigned maxFrames);
    // Forgets what was sent, so the next refresh sends every parameter.
    void invalidate();
    // Every effect back to its bypass state with its processor cleared, as
    // prepare leaves it, without preparing again.
    void reset();

    // The host's tempo reaches the delay when the transport carries one.
    void setTransport(bool hasTempo, double tempoBpm);

    // Sends every effect parameter whose value changed since it was last sent.
    void refresh();
    // Runs the effects in the stored order on one block, then the meters.
    void process(float* left, float* right, int frames);

    // True while at least one effect is switched on.
    bool anyActive() const;

    dsp::Effect& effect(int id) { return *effects[static_cast<std::size_t>(id)]; }
    const dsp::Effect& effect(int id) const { return *effects[static_cast<std::size_t>(id)]; }
    dsp::BrannockEffect& brannock() { return compressor; }
    dsp::EchomireEffect& echomire() { return delay; }
    dsp::HalcyraEffect& halcyra() { return reverb; }
    dsp::LunesseEffect& lunesse() { return modulation; }
    dsp::KessanEffect& kessan() { return distortion; }
    dsp::CorvielEffect& corviel() { return phaser; }

private:
    struct Binding {
        const Parameter* parameter = nullptr;
        double lastSent = 0.0;
    };

    // Reads binding k; true (and the value stored as sent) when it changed.
    bool takeChange(int k, double& value);
    // A cheap look at every binding's stored value and modulation: false only
    // when none can read differently from the last look, so a full pass would
    // send nothing.
    bool anySettingMayHaveMoved();
    // One setting to the processor of an effect (1 to 5) at its own index.
    void send(int effectId, int index, float value);
    void writeMeters();

    ParameterRig& rig;
    MeterSource* meterSource = nullptr;
    bool metersAtRest = false;  // every effect asleep, the meters' zeros written
    dsp::BrannockEffect compressor;
    dsp::EchomireEffect delay;
    dsp::HalcyraEffect reverb;
    dsp::LunesseEffect modulation;
    dsp::KessanEffect distortion;
    dsp::CorvielEffect phaser;
    std::array<dsp::Effect*, kNumFxSlots> effects{};
    std::array<Binding, kBindingCount> bindings{};
    // Each binding's stored value at the last look; not a number after
    // invalidate or while something modulated it, so it reads as moved.
    std::array<double, kBindingCount> lastLook{};
};

}  // namespace tarnwick
