#include "effects/FxChain.h"

#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

namespace id = param_id;

// What refresh does with a changed value.
enum class Action : std::uint8_t {
    kBypass,           // bypassed = (v >= 0.5)
    kMix,              // mix target = v * 0.01
    kSend,             // the processor's setParameter(index, v * scale + offset)
    kBrannockIn,       // input gain 10^(v / 20)
    kBrannockDepth,    // depth of every band, v / 100
    kBrannockTime,     // time scale from v / 100
    kBrannockDown,     // downward share of every band, v / 100
    kBrannockUp,       // upward share of every band, v / 100
    kBrannockBand,     // band index's gain 10^(v / 20), at most 4
    kBrannockOut,      // output gain 10^(v / 20)
    kEchoSync,         // sync switch (index 17), sent before the times
    kEchoTime,         // free time in ms of channel index
    kEchoDivision,     // synced division of channel index; closes the channel
    kKessanAlgorithm,  // algorithm (index 0); the three knobs are sent again
};

struct Row {
    std::uint32_t id;
    std::int8_t effect;
    Action action;
    std::int8_t index;
    double scale;
    double offset;
};

constexpr std::uint32_t bypassId(int effect) { return static_cast<std::uint32_t>(5000 + 32 * effect); }
constexpr std::uint32_t mixId(int effect) { return static_cast<std::uint32_t>(5001 + 32 * effect); }

constexpr Row shared(int effect, bool isMix) {
    return isMix ? Row{mixId(effect), static_cast<std::int8_t>(effect), Action::kMix, 0, 1.0, 0.0}
                 : Row{bypassId(effect), static_cast<std::int8_t>(effect), Action::kBypass, 0, 1.0, 0.0};
}

// Every binding in the order refresh visits it: the bypass and mix of each
// effect in id order, then each effect's own parameters, effect by effect.
constexpr std::array<Row, FxChain::kBindingCount> kRows{{
    shared(0, false),
    shared(0, true),  // compressor
    shared(1, false),
    shared(1, true),  // delay
    shared(2, false),
    shared(2, true),  // reverb
    shared(3, false),
    shared(3, true),  // modulation effect
    shared(4, false),
    shared(4, true),  // distortion
    shared(5, false),
    shared(5, true),  // phaser

    {id::kBrannockIn, 0, Action::kBrannockIn, 0, 1.0, 0.0},
    {id::kBrannockDepth, 0, Action::kBrannockDepth, 0, 1.0, 0.0},
    {id::kBrannockTime, 0, Action::kBrannockTime, 0, 1.0, 0.0},
    {id::kBrannockDown, 0, Action::kBrannockDown, 0, 1.0, 0.0},
    {id::kBrannockUp, 0, Action::kBrannockUp, 0, 1.0, 0.0},
    {id::kBrannockLow, 0, Action::kBrannockBand, kvsp_multiband_ott_stereo::kLow, 1.0, 0.0},
    {id::kBrannockMid, 0, Action::kBrannockBand, kvsp_multiband_ott_stereo::kMid, 1.0, 0.0},
    {id::kBrannockHigh, 0, Action::kBrannockBand, kvsp_multiband_ott_stereo::kHigh, 1.0, 0.0},
    {id::kBrannockOut, 0, Action::kBrannockOut, 0, 1.0, 0.0},

    {id::kEchSync, 1, Action::kEchoSync, kvsp_Echomire::kSync, 1.0, 0.0},
    {id::kEchTimeL, 1, Action::kEchoTime, 0, 1.0, 0.0},
    {id::kEchDivL, 1, Action::kEchoDivision, 0, 1.0, 0.0},
    {id::kEchTimeR, 1, Action::kEchoTime, 1, 1.0, 0.0},
    {id::kEchDivR, 1, Action::kEchoDivision, 1, 1.0, 0.0},
    {id::kEchRegen, 1, Action::kSend, kvsp_Echomire::kFeedbackDb, 1.0, 0.0},
    {id::kEchLoCut, 1, Action::kSend, kvsp_Echomire::kLowCutHz, 1.0, 0.0},
    {id::kEchHiCut, 1, Action::kSend, kvsp_Echomire::kHighCutHz, 1.0, 0.0},
    {id::kEchSaturation, 1, Action::kSend, kvsp_Echomire::kSaturation, 0.01, 0.0},
    {id::kEchRate, 1, Action::kSend, kvsp_Echomire::kLfoRateHz, 1.0, 0.0},
    {id::kEchDepth, 1, Action::kSend, kvsp_Echomire::kLfoDepth, 0.01, 0.0},
    {id::kEchWidth, 1, Action::kSend, kvsp_Echomire::kWidth, 0.01, 0.0},
    {id::kEchLoop, 1, Action::kSend, kvsp_Echomire::kLoop, 1.0, 0.0},

    {id::kHalAlgorithm, 2, Action::kSend, kvsp_Halcyra::kAlgorithm, 1.0, 0.0},
    {id::kHalPreDelay, 2, Action::kSend, kvsp_Halcyra::kPreDelay, 1.0, 0.0},
    {id::kHalTime, 2, Action::kSend, kvsp_Halcyra::kTime, 1.0, 0.0},
    {id::kHalSize, 2, Action::kSend, kvsp_Halcyra::kSize, 1.0, 0.0},
    {id::kHalDiffusion, 2, Action::kSend, kvsp_Halcyra::kDiffusion, 1.0, 0.0},
    {id::kHalRolloff, 2, Action::kSend, kvsp_Halcyra::kRolloff, 1.0, 0.0},
    {id::kHalContourLow, 2, Action::kSend, kvsp_Halcyra::kContourLow, 1.0, 0.0},
    {id::kHalContourHigh, 2, Action::kSend, kvsp_Halcyra::kContourHigh, 1.0, 0.0},

    {id::kLunMode, 3, Action::kSend, 0, 1.0, 0.0},
    {id::kLunFlangeDepth, 3, Action::kSend, 1, 0.01, 0.0},
    {id::kLunFlangeRate, 3, Action::kSend, 2, 1.0, 0.0},
    {id::kLunFlangeManual, 3, Action::kSend, 3, 1.0, 0.0},  // ms
    {id::kLunFlangeOffset, 3, Action::kSend, 4, 0.01, 0.0},
    {id::kLunFlangeFeedback, 3, Action::kSend, 5, 1.0, 0.0},  // dB
    {id::kLunFlangeInvert, 3, Action::kSend, 6, 1.0, 0.0},
    {id::kLunChorusDepth, 3, Action::kSend, 7, 0.01, 0.0},
    {id::kLunChorusRate, 3, Action::kSend, 8, 1.0, 0.0},
    {id::kLunChorusTime, 3, Action::kSend, 9, 1.0, 0.0},       // ms
    {id::kLunChorusFeedback, 3, Action::kSend, 10, 1.0, 0.0},  // dB
    {id::kLunChorusMode, 3, Action::kSend, 12, 1.0, 0.0},
    {id::kLunVaporDepth, 3, Action::kSend, 13, 0.01, 0.0},
    {id::kLunVaporRate, 3, Action::kSend, 14, 1.0, 0.0},
    {id::kLunVaporTime, 3, Action::kSend, 15, 0.01, 0.0},
    {id::kLunVaporDiffusion, 3, Action::kSend, 16, 0.01, 0.0},
    {id::kLunVaporLoCut, 3, Action::kSend, 18, 1.0, 0.0},
    {id::kLunShiftDepth, 3, Action::kSend, 19, 0.01, 0.0},
    {id::kLunShiftRate, 3, Action::kSend, 20, 1.0, 0.0},
    {id::kLunShiftAmount, 3, Action::kSend, 21, 0.005, 0.5},  // -100..100 % onto 0..1
    {id::kLunShiftFeedback, 3, Action::kSend, 22, 0.01, 0.0},
    {id::kLunShiftStereo, 3, Action::kSend, 24, 1.0, 0.0},

    {id::kKesAlgorithm, 4, Action::kKessanAlgorithm, kvsp_Kessan::kAlgorithm, 1.0, 0.0},
    {id::kKesKnob1, 4, Action::kSend, kvsp_Kessan::kKnob1, 0.01, 0.0},
    {id::kKesKnob2, 4, Action::kSend, kvsp_Kessan::kKnob2, 0.01, 0.0},
    {id::kKesKnob3, 4, Action::kSend, kvsp_Kessan::kKnob3, 0.01, 0.0},
    {id::kKesIn, 4, Action::kSend, kvsp_Kessan::kInputDb, 1.0, 0.0},
    {id::kKesOut, 4, Action::kSend, kvsp_Kessan::kOutputDb, 1.0, 0.0},

    {id::kCvGen1Rate, 5, Action::kSend, 0, 1.0, 0.0},
    {id::kCvGen1Shape, 5, Action::kSend, 2, 1.0, 0.0},
    {id::kCvGen2Rate, 5, Action::kSend, 3, 1.0, 0.0},
    {id::kCvGen2Shape, 5, Action::kSend, 4, 1.0, 0.0},
    {id::kCvAActive, 5, Action::kSend, 5, 1.0, 0.0},
    {id::kCvAStages, 5, Action::kSend, 6, 1.0, 0.0},
    {id::kCvADepth, 5, Action::kSend, 7, 1.0, 0.0},
    {id::kCvAFeedback, 5, Action::kSend, 8, 1.0, 0.0},
    {id::kCvBActive, 5, Action::kSend, 10, 1.0, 0.0},
    {id::kCvBStages, 5, Action::kSend, 11, 1.0, 0.0},
    {id::kCvBInput, 5, Action::kSend, 12, 1.0, 0.0},
    {id::kCvBDepth, 5, Action::kSend, 13, 1.0, 0.0},
    {id::kCvBFeedback, 5, Action::kSend, 14, 1.0, 0.0},
    {id::kCvBSweep, 5, Action::kSend, 15, 1.0, 0.0},
    {id::kCvBDirection, 5, Action::kSend, 16, 1.0, 0.0},
}};

constexpr int rowOf(std::uint32_t parameterId) {
    for (std::size_t k = 0; k < kRows.size(); ++k)
        if (kRows[k].id == parameterId) return static_cast<int>(k);
    return -1;
}

constexpr int kSyncRow = rowOf(id::kEchSync);
constexpr std::array<int, 2> kTimeRows{rowOf(id::kEchTimeL), rowOf(id::kEchTimeR)};
constexpr std::array<int, 2> kDivisionRows{rowOf(id::kEchDivL), rowOf(id::kEchDivR)};
constexpr int kFirstKnobRow = rowOf(id::kKesKnob1);
static_assert(kFirstKnobRow > rowOf(id::kKesAlgorithm) && rowOf(id::kKesKnob3) == kFirstKnobRow + 2,
              "the knobs follow the algorithm, so a new algorithm re-sends them in the same pass");
static_assert(kTimeRows[0] > kSyncRow && kTimeRows[1] > kSyncRow && kDivisionRows[0] == kTimeRows[0] + 1 &&
                  kDivisionRows[1] == kTimeRows[1] + 1,
              "each delay channel's time then division follow the sync switch");

// The value every last-sent slot holds after invalidate: no parameter has it.
constexpr double kUnsent = -1e30;

float decibelsToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The integer part of a division index as a length in beats; an index the
// table lacks gives 1 beat.
double divisionBeats(double index) {
    const std::int32_t i = index >= 0.0 && index < 64.0 ? static_cast<std::int32_t>(index) : -1;
    return lfoDivisionBeats(i);
}

// Of a left and right gain change, the one with the larger magnitude.
float largerChange(float left, float right) { return std::fabs(right) > std::fabs(left) ? right : left; }

void applyBrannock(kvsp_multiband_ott_stereo& compressor, const Row& row, double v) {
    switch (row.action) {
    case Action::kBrannockIn: compressor.setInputGain(decibelsToGain(v)); break;
    case Action::kBrannockDepth: compressor.setDepth(static_cast<float>(std::clamp(v / 100.0, 0.0, 1.0))); break;
    case Action::kBrannockTime: compressor.setTime(static_cast<float>(v / 100.0)); break;
    case Action::kBrannockDown: compressor.setDown(static_cast<float>(std::clamp(v / 100.0, 0.0, 1.0))); break;
    case Action::kBrannockUp: compressor.setUp(static_cast<float>(std::clamp(v / 100.0, 0.0, 1.0))); break;
    case Action::kBrannockBand:
        compressor.setBandGain(static_cast<kvsp_multiband_ott_stereo::BandIndex>(row.index),
                               std::min(decibelsToGain(v), 4.f));
        break;
    case Action::kBrannockOut: compressor.setOutputGain(decibelsToGain(v)); break;
    default: break;
    }
}

}  // namespace

FxChain::FxChain(ParameterRig& rigToRead) : rig(rigToRead) {
    effects = {&compressor, &delay, &reverb, &modulation, &distortion, &phaser};
    for (std::size_t k = 0; k < kRows.size(); ++k) bindings[k].parameter = rig.byId(kRows[k].id);
    invalidate();
}

void FxChain::prepare(double sampleRate, unsigned maxFrames) {
    for (dsp::Effect* e : effects) e->prepare(sampleRate, maxFrames);
    invalidate();
}

void FxChain::invalidate() {
    for (Binding& b : bindings) b.lastSent = kUnsent;
    lastLook.fill(std::numeric_limits<double>::quiet_NaN());
}

void FxChain::reset() {
    for (dsp::Effect* e : effects) e->resetState();
}

void FxChain::setTransport(bool hasTempo, double tempoBpm) {
    if (hasTempo && tempoBpm > 0.0 && std::isfinite(tempoBpm)) delay.processor().setBPM(tempoBpm);
}

bool FxChain::takeChange(int k, double& value) {
    Binding& b = bindings[static_cast<std::size_t>(k)];
    if (b.parameter == nullptr) return false;
    const double v = b.parameter->modulatedValue();
    // A value that is not a number never reaches a processor; the last one
    // sent stays in force.
    if (v == b.lastSent || !std::isfinite(v)) return false;
    b.lastSent = v;
    value = v;
    return true;
}

void FxChain::send(int effectId, int index, float value) {
    switch (effectId) {
    case 1: delay.processor().setParameter(index, value); break;
    case 2: reverb.processor().setParameter(index, value); break;
    case 3: modulation.processor().setParameter(index, value); break;
    case 4: distortion.setParameter(index, value); break;
    case 5: phaser.processor().setParameter(index, value); break;
    default: break;
    }
}

bool FxChain::anySettingMayHaveMoved() {
    bool moved = false;
    for (std::size_t k = 0; k < bindings.size(); ++k) {
        const Parameter* p = bindings[k].parameter;
        if (p == nullptr) continue;
        const double v = p->value.load(std::memory_order_relaxed);
        // What modulatedValue adds besides the stored value: while any of it
        // is present (and in the look after) the binding counts as moved.
        const bool modulated = p->hostModulation.load(std::memory_order_relaxed) != 0.0 ||
                               !std::isnan(p->normalizedOverride.load(std::memory_order_relaxed)) ||
                               (p->globalTarget && p->modulationOffset.load(std::memory_order_relaxed) != 0.0);
        // NaN never equals itself: a value that is not a number, a first look
        // and a look after modulation all count as moved.
        if (modulated || !(v == lastLook[k])) moved = true;
        lastLook[k] = modulated ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    return moved;
}

void FxChain::refresh() {
    // Unmoved values would all read as unchanged below: nothing to send.
    if (!anySettingMayHaveMoved()) return;
    bool syncChanged = false;
    std::array<bool, 2> timeChanged{};
    for (int k = 0; k < kBindingCount; ++k) {
        const Row& row = kRows[static_cast<std::size_t>(k)];
        // An effect asleep (bypassed and faded out) runs nothing, so its own
        // settings wait in the rig: they go out when its switch wakes it, which
        // happens earlier in this same pass (the switches come first).
        if (row.action != Action::kBypass && row.action != Action::kMix && effect(row.effect).isAsleep()) continue;
        double v = 0.0;
        const bool changed = takeChange(k, v);
        if (!changed && row.action != Action::kEchoDivision) continue;
        switch (row.action) {
        case Action::kBypass: effect(row.effect).setBypassed(v >= 0.5); break;
        case Action::kMix: effect(row.effect).setMixTarget(static_cast<float>(v * 0.01)); break;
        case Action::kSend: send(row.effect, row.index, static_cast<float>(v * row.scale + row.offset)); break;
        case Action::kEchoSync:
            syncChanged = true;
            send(row.effect, row.index, static_cast<float>(v));
            break;
        case Action::kEchoTime: timeChanged[static_cast<std::size_t>(row.index)] = true; break;
        case Action::kEchoDivision: {
            // Synced, the channel's time is its division in beats; free, its
            // time in ms. Either is sent when it changed, and both whenever the
            // sync switch changed.
            const auto c = static_cast<std::size_t>(row.index);
            const bool synced = bindings[kSyncRow].lastSent >= 0.5;
            if (synced ? (changed || syncChanged) : (timeChanged[c] || syncChanged)) {
                const double time = synced ? divisionBeats(bindings[static_cast<std::size_t>(k)].lastSent)
                                           : bindings[static_cast<std::size_t>(kTimeRows[c])].lastSent;
                send(row.effect, row.index, static_cast<float>(time));
            }
            break;
        }
        case Action::kKessanAlgorithm:
            send(row.effect, row.index, static_cast<float>(v));
            for (int knob = 0; knob < 3; ++knob)
                bindings[static_cast<std::size_t>(kFirstKnobRow + knob)].lastSent = kUnsent;
            break;
        default: applyBrannock(compressor.processor(), row, v); break;
        }
    }
}

void FxChain::process(float* left, float* right, int frames) {
    // With every effect asleep the signal passes untouched and the meters
    // read 0, which the first such pass wrote.
    if (std::all_of(effects.begin(), effects.end(), [](const dsp::Effect* e) { return e->isAsleep(); })) {
        if (!metersAtRest) writeMeters();
        metersAtRest = true;
        return;
    }
    metersAtRest = false;
    const FxOrder order = decodeFxOrder(rig.fxOrderWord());
    for (int id : order) effect(id).process(left, right, frames);
    writeMeters();
}

void FxChain::writeMeters() {
    if (meterSource == nullptr) return;
    float low = 0.f, mid = 0.f, high = 0.f;
    if (!compressor.isBypassed()) {
        // Upper lanes: high L, high R, mid L, mid R; low lanes: -, -, low L, low R.
        const auto& upper = compressor.processor().upperGainMeters();
        const auto& lower = compressor.processor().lowGainMeters();
        high = largerChange(upper[0], upper[1]);
        mid = largerChange(upper[2], upper[3]);
        low = largerChange(lower[2], lower[3]);
    }
    meterSource->bandLow.store(low, std::memory_order_relaxed);
    meterSource->bandMid.store(mid, std::memory_order_relaxed);
    meterSource->bandHigh.store(high, std::memory_order_relaxed);

    float a = 0.f, b = 0.f;
    if (!phaser.isBypassed()) {
        a = std::clamp((phaser.processor().getSweep(0) + 1.f) * 0.5f, 0.f, 1.f);
        b = std::clamp((phaser.processor().getSweep(1) + 1.f) * 0.5f, 0.f, 1.f);
    }
    meterSource->sweepA.store(a, std::memory_order_relaxed);
    meterSource->sweepB.store(b, std::memory_order_relaxed);
}

bool FxChain::anyActive() const {
    return std::any_of(effects.begin(), effects.end(), [](const dsp::Effect* e) { return !e->isBypassed(); });
}

}  // namespace tarnwick
