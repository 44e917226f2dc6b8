#include "plugin/TarnwickPlugin.h"

#include "plugin/Descriptor.h"
#include "params/ParamIds.h"
#include "params/TuningFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarnwick {
namespace {

constexpr const char* kStandaloneHostName = "CLAP-Wrapper-As-Standalone";

// Start-up defaults of device-like parameters, one settings key each. A
// stored integer of 0 or more sets the parameter (clamped to its range);
// anything else leaves the default.
struct SavedParameter {
    const char* key;
    std::uint32_t id;
};
constexpr SavedParameter kSavedParameters[] = {
    {"oversampling", param_id::kOversampling},                  // oversampling factor choice
    {"mpe", param_id::kMpeMode},                                // MPE on or off
    {"mtsEsp", param_id::kMtsEsp},                              // follow an MTS-ESP master
    {"tuningRetune", param_id::kTuningRetune},                  // retune held notes
    {"pitchbendOverride", param_id::kBendOverride},             // member-channel bend range override
    {"pitchbendOverrideAmount", param_id::kBendOverrideRange},  // its range in semitones
    {"atSmoothing", param_id::kAftertouchSmoothing},            // aftertouch smoothing on or off
    {"atAttack", param_id::kAftertouchAttack},                  // aftertouch attack, ms
    {"atDecay", param_id::kAftertouchDecay},                    // aftertouch decay, ms
    {"outputLimiter", param_id::kOutputLimiter},                // output limiter on or off
    {"cc1", param_id::ccNumber(0)},                             // assignable controller numbers 1..5
    {"cc2", param_id::ccNumber(1)},
    {"cc3", param_id::ccNumber(2)},
    {"cc4", param_id::ccNumber(3)},
    {"cc5", param_id::ccNumber(4)},
};

}  // namespace

TarnwickPlugin::TarnwickPlugin(const clap_host_t* host) : clap::Plugin(&kDescriptor, host) {
    mpeTimbre.fill(-1.f);
    mpeWheel.fill(-1.f);
    settings.open(kProductName);
    applySavedSettings();
    fx.setMeterSource(&meters);
    bridge.setMtsTuning(&mtsTuning);
    installCallbacks();
}

TarnwickPlugin::~TarnwickPlugin() {
    devices.reset();  // withdraws its device settings before anything else goes
}

void TarnwickPlugin::applySavedSettings() {
    const int channel = settings.getInt("midiChannel", 0);
    midiFilter.channel.store(channel >= 0 && channel <= 16 ? channel : 0, std::memory_order_relaxed);

    for (const auto& saved : kSavedParameters) {
        Parameter* p = rig.byId(saved.id);
        const int stored = settings.getInt(saved.key, -1);
        if (p && stored >= 0)
            p->value.store(p->descriptor->clamp(static_cast<double>(stored)), std::memory_order_relaxed);
    }

    const std::string tunFile = settings.getString("tunFile", "");
    if (!tunFile.empty()) {
        const TuningFileResult tuning = loadTuningFile(pathFromUtf8(tunFile));
        if (tuning.ok) {
            ParameterRig::TunTuning installed;
            installed.name = tuning.name;
            installed.path = tunFile;
            installed.semitones = tuning.semitones;
            installed.plays = tuning.plays;
            rig.setTunTuning(std::move(installed));
        }
    }
}

void TarnwickPlugin::installCallbacks() {
    rig.onNamesChanged = [this] {
        if (!initialising) host.paramsRescan(CLAP_PARAM_RESCAN_INFO);
    };
    rig.onDirty = [this] { host.stateMarkDirty(); };
    rig.onBeforeReplace = [this] { requestFadeOut(); };
    rig.onAfterReplace = [this] {
        requestReset();
        if (!initialising) host.paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    };
    uiNotes.wake = [this] { host.requestProcess(); };
    gestures.wake = [this] { host.requestProcess(); };
}

bool TarnwickPlugin::isStandalone() const {
    const clap_host_t* h = host.clapHost();
    return h && h->name && std::strcmp(h->name, kStandaloneHostName) == 0;
}

std::string TarnwickPlugin::hostDescription() const {
    std::string text = host.name();
    if (*host.version()) text += std::string(text.empty() ? "" : " ") + host.version();
    return text;
}

bool TarnwickPlugin::init() {
    initialising = true;
    const std::filesystem::path path = defaultPresetPath();
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error) && loadPresetFile(rig, path, &gestures)) {
        currentPreset.name = "Default";
        currentPreset.path = path;
    } else {
        currentPreset.name = "Init";
        currentPreset.path.clear();
    }
    currentPreset.patch = presetPatchXml(rig, &gestures);
    initialising = false;

    skipFirstStateLoad = isStandalone();
    devices = std::make_unique<StandaloneFeatureDevices>(host);
    if (!devices->foundFeatures()) devices.reset();
    return true;
}

bool TarnwickPlugin::activate(double rate, uint32_t, uint32_t maxFrames) {
    // The delay lines and reverb tanks grow with the rate: a rate far above
    // any audio interface's would cost gigabytes and minutes before the
    // first block. Such a rate, and one too low to hold a note, is refused
    // before anything is touched; a rate that is not a positive number means
    // the host gave none.
    if (rate > 0.0 && !(rate >= kMinSampleRate && rate <= kMaxSampleRate)) {
        char line[160];
        std::snprintf(line, sizeof line, "activate() refused: a sample rate of %.10g Hz is outside %.0f to %.0f Hz",
                      rate, kMinSampleRate, kMaxSampleRate);
        host.log(CLAP_LOG_ERROR, line);
        return false;
    }
    sampleRate = rate;
    // Every rate-derived coefficient uses a usable rate; the tail keeps the
    // rate exactly as the host gave it.
    const double r = rate > 0.0 && std::isfinite(rate) ? rate : 48000.0;

    const int32_t previousOversampling = oversampling;
    oversampling = bridge.oversamplingFactor();

    meters.sampleRate.store(r, std::memory_order_relaxed);
    meters.clearLevels();

    scratchLeft.assign(maxFrames, 0.f);
    scratchRight.assign(maxFrames, 0.f);

    engine.prepare(r, maxFrames, oversampling);
    bridge.prepare(r * 0.0625);
    fx.prepare(r, dsp::Engine::kMaxSubBlockFrames);

    fade.prepare(r);
    seenFadeRequests = fadeRequests.load(std::memory_order_acquire);
    seenResetRequests = resetRequests.load(std::memory_order_acquire);
    silentAck.store(false, std::memory_order_relaxed);

    limiter.prepare(r);
    limiterSwitch = rig.byId(param_id::kOutputLimiter);

    settleSignalPath();
    tailUsesGate = engine.config().outputStage != 0;

    if (oversampling != previousOversampling) host.latencyChanged();
    return true;
}

void TarnwickPlugin::deactivate() {
    processing.store(false, std::memory_order_relaxed);
    silentAck.store(true, std::memory_order_relaxed);
}

bool TarnwickPlugin::startProcessing() {
    asleep.store(false, std::memory_order_relaxed);
    processing.store(true, std::memory_order_relaxed);
    return true;
}

void TarnwickPlugin::stopProcessing() {
    processing.store(false, std::memory_order_relaxed);
    silentAck.store(true, std::memory_order_relaxed);
}

void TarnwickPlugin::reset() {
    engine.reset();
    engine.clearNoteEnds();
    meters.clearLevels();
    activity.clearHeld();
    settleSignalPath();
    fade.cancel();
    seenFadeRequests = fadeRequests.load(std::memory_order_acquire);
    seenResetRequests = resetRequests.load(std::memory_order_acquire);
    silentAck.store(false, std::memory_order_relaxed);
}

void TarnwickPlugin::settleSignalPath() {
    bridge.invalidate();
    bridge.refresh(0, true);
    fx.invalidate();
    fx.refresh();
    // Preparing, or the patch before a swap, leaves every effect in the state
    // of its last bypass switch: settle each at the switch the patch has now,
    // or the first blocks would sound a fading wet signal.
    fx.reset();
}

void TarnwickPlugin::requestFadeOut() {
    const bool audioRuns = processing.load(std::memory_order_relaxed) && !asleep.load(std::memory_order_acquire);
    if (!audioRuns) {
        fadeRequests.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    silentAck.store(false, std::memory_order_relaxed);
    fadeRequests.fetch_add(1, std::memory_order_acq_rel);
    silenceWait.wait(silentAck, asleep);
}

void TarnwickPlugin::requestReset() { resetRequests.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace tarnwick
