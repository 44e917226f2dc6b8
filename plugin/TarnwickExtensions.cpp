// The host extensions of an instance, apart from the GUI and the audio
// callback: ports, latency, tail, voice info, parameters, state, preset load
// and remote controls. Main thread, except the parameter flush (audio thread
// while active and not processing) and the tail (either thread).

#include "plugin/TarnwickPlugin.h"
#include "params/ParamIds.h"
#include "params/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwick {
namespace {

// Cut on a character boundary: a host shows a name that ends inside a
// UTF-8 sequence as garbage, or refuses it.
template <size_t N>
void copyText(char (&to)[N], const std::string& from) {
    const std::string_view cut = clipUtf8(from, N - 1);
    std::copy(cut.begin(), cut.end(), to);
    to[cut.size()] = '\0';
}

// Latency of the decimation filters, in host samples: their delay at the
// oversampled rate divided by the factor, rounded up.
uint32_t latencyForFactor(int32_t factor) {
    switch (factor) {
    case 1: return 0;    // no decimation
    case 2: return 32;   // 63 samples at 2x
    case 8: return 39;   // 309 samples at 8x
    default: return 37;  // 147 samples at 4x
    }
}

// Eight remote-control pages of eight parameters; 0 marks an empty slot.
struct RemotePage {
    const char* section;
    const char* name;
    std::array<uint32_t, CLAP_REMOTE_CONTROLS_COUNT> ids;
};
namespace pid = param_id;
constexpr std::array<RemotePage, 8> kRemotePages{{
    // macros, filter, xmod, master
    {"Main",
     "Main",
     {pid::macro(0), pid::macro(1), pid::macro(2), pid::macro(3), pid::kFilterFreq, pid::kFilterQ, pid::kCrossMod,
      pid::kMasterLevel}},
    // ratio and level per operator
    {"Oscillators",
     "Freq & Level",
     {pid::oscRatio(0), pid::oscRatio(1), pid::oscRatio(2), pid::oscRatio(3), pid::oscLevel(0), pid::oscLevel(1),
      pid::oscLevel(2), pid::oscLevel(3)}},
    // warps, fold, regen, detune
    {"Oscillators",
     "Shape",
     {pid::oscWarp(0), pid::oscWarp(1), pid::oscWarp(2), pid::oscWarp(3), pid::kFoldAmount, pid::kRegen, pid::kDetune,
      pid::kFoldMode}},
    // sub, noise, drive, LPG
    {"Oscillators",
     "Sub, Noise, Output",
     {pid::kSubLevel, pid::kSubWarp, pid::kNoiseLevel, pid::kNoiseColor, pid::kNoiseWidth, pid::kFilterDrive,
      pid::kOutputResponse, pid::kOutputVelocity}},
    // envelope 1, glide, pre-FX
    {"Envelopes",
     "Amp Envelope",
     {pid::envAttack(0), pid::envDecay(0), pid::envSustain(0), pid::envRelease(0), pid::envAttackCurve(0),
      pid::envFallCurve(0), pid::kPortamento, pid::kPreFxLevel}},
    // envelope 2 and its level
    {"Envelopes",
     "Envelope 2",
     {pid::envAttack(1), pid::envDecay(1), pid::envSustain(1), pid::envRelease(1), pid::envAttackCurve(1),
      pid::envFallCurve(1), pid::envLevel(1), 0}},
    // both LFOs
    {"Modulation",
     "LFOs",
     {pid::lfoRate(0), pid::lfoShape(0), pid::lfoSkew(0), pid::lfoWarp(0), pid::lfoRate(1), pid::lfoShape(1),
      pid::lfoSkew(1), pid::lfoWarp(1)}},
    // six mixes, echo regen, verb time
    {"Effects",
     "FX Mix",
     {pid::fxMix(0), pid::fxMix(1), pid::fxMix(2), pid::fxMix(3), pid::fxMix(4), pid::fxMix(5), pid::kEchRegen,
      pid::kHalTime}},
}};

class StreamWriter final : public ParameterRig::StateWriter {
public:
    explicit StreamWriter(const clap_ostream_t* stream) : stream(stream) {}
    int64_t write(const void* data, uint64_t size) override { return stream->write(stream, data, size); }

private:
    const clap_ostream_t* stream;
};

class StreamReader final : public ParameterRig::StateReader {
public:
    explicit StreamReader(const clap_istream_t* stream) : stream(stream) {}
    int64_t read(void* data, uint64_t size) override { return stream->read(stream, data, size); }

private:
    const clap_istream_t* stream;
};

}  // namespace

// ---- ports ----

uint32_t TarnwickPlugin::audioPortsCount(bool isInput) const { return isInput ? 0 : 1; }

bool TarnwickPlugin::audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const {
    if (isInput || index != 0) return false;
    info->id = 0;
    copyText(info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t TarnwickPlugin::notePortsCount(bool isInput) const { return isInput ? 1 : 0; }

bool TarnwickPlugin::notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t* info) const {
    if (!isInput || index != 0) return false;
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyText(info->name, "Note Input");
    return true;
}

// ---- latency, tail, voices ----

uint32_t TarnwickPlugin::latencyGet() const { return latencyForFactor(oversampling); }

uint32_t TarnwickPlugin::tailGet() const {
    // Read from the parameters rather than the engine's configuration, which
    // the audio thread rewrites while the host may ask from another thread.
    const Parameter* release = rig.byId(param_id::envRelease(0));
    const Parameter* stage = rig.byId(param_id::kOutputStage);
    const double releaseSeconds = (release ? release->modulatedValue() : 200.0) / 1000.0;
    const long stageChoice = stage ? std::lround(stage->modulatedValue()) : 0;
    const double gateSeconds = stageChoice == 1 || stageChoice == 2 ? 0.5 : 0.0;
    const double frames = std::trunc((releaseSeconds + gateSeconds) * sampleRate);
    // A rate that is not positive (or absurd) gives no tail of its own.
    const double bounded = std::isfinite(frames) ? std::clamp(frames, 0.0, 1e9) : 0.0;
    return static_cast<uint32_t>(bounded) + latencyGet();
}

bool TarnwickPlugin::voiceInfoGet(clap_voice_info_t* info) {
    if (!info) return false;
    info->voice_count = dsp::kNumVoices;
    info->voice_capacity = dsp::kNumVoices;
    info->flags = CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES;
    return true;
}

// ---- parameters ----

uint32_t TarnwickPlugin::paramsCount() const { return static_cast<uint32_t>(rig.size()); }

bool TarnwickPlugin::paramsInfo(uint32_t index, clap_param_info_t* info) const {
    Parameter* p = rig.byIndex(index);
    if (!p || !info) return false;
    const ParamDesc& d = *p->descriptor;
    std::memset(info, 0, sizeof *info);
    info->id = d.id;
    info->flags = d.clapFlags();
    info->cookie = p;
    copyText(info->name, rig.displayName(d.id));
    copyText(info->module, d.group);
    info->min_value = d.plainToHost(d.minValue);
    info->max_value = d.plainToHost(d.maxValue);
    info->default_value = d.plainToHost(d.defaultValue);
    return true;
}

bool TarnwickPlugin::paramsValue(clap_id id, double* value) {
    const Parameter* p = rig.byId(id);
    if (!p || !value) return false;
    *value = p->descriptor->plainToHost(p->plain());
    return true;
}

bool TarnwickPlugin::paramsValueToText(clap_id id, double value, char* display, uint32_t size) {
    const Parameter* p = rig.byId(id);
    if (!p || !display || size == 0) return false;
    const std::string text = p->descriptor->toText(p->descriptor->hostToPlain(value));
    const std::string_view cut = clipUtf8(text, size - 1);
    std::copy(cut.begin(), cut.end(), display);
    display[cut.size()] = '\0';
    return true;
}

bool TarnwickPlugin::paramsTextToValue(clap_id id, const char* display, double* value) {
    const Parameter* p = rig.byId(id);
    double plain = 0.0;
    if (!p || !value || !p->descriptor->fromText(display, &plain)) return false;
    *value = p->descriptor->plainToHost(plain);
    return true;
}

void TarnwickPlugin::paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) {
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* event = in->get(in, i);
        if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        if (event->type == CLAP_EVENT_PARAM_VALUE) {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(event);
            rig.applyHostValue(e.cookie, e.param_id, e.value);
        } else if (event->type == CLAP_EVENT_PARAM_MOD) {
            const auto& e = *reinterpret_cast<const clap_event_param_mod_t*>(event);
            rig.applyHostModulation(e.cookie, e.param_id, e.amount);
        }
    }
    flushParameterEvents(out);
}

// ---- state ----

bool TarnwickPlugin::stateSave(const clap_ostream_t* stream) {
    StreamWriter writer(stream);
    return rig.save(&writer);
}

bool TarnwickPlugin::stateLoad(const clap_istream_t* stream) {
    // The stand-alone host replays its last state right after start-up; the
    // start-up preset wins unless the user already opened the editor.
    if (skipFirstStateLoad) {
        skipFirstStateLoad = false;
        if (!editor) return true;
    }

    // Read and check the whole stream before anything is touched: a stream
    // that is not ours changes nothing, not even a fade.
    ParameterRig::StagedState staged;
    StreamReader reader(stream);
    if (!rig.parseState(&reader, staged)) return false;

    requestFadeOut();
    rig.applyState(staged);
    requestReset();
    host.paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    return true;
}

// ---- preset load ----

bool TarnwickPlugin::presetLoadFromLocation(uint32_t kind, const char* location, const char* loadKey) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location) {
        host.presetLoadOnError(kind, location, loadKey, 0, "Tarnwick presets are files");
        return false;
    }

    const std::filesystem::path path = location;
    if (rig.onBeforeReplace) rig.onBeforeReplace();
    const bool loaded = loadPresetFile(rig, path, &gestures);
    for (size_t i = 0; i < rig.size(); ++i) rig.byIndex(i)->bumpChangeCount();
    if (rig.onAfterReplace) rig.onAfterReplace();

    if (!loaded) {
        host.presetLoadOnError(CLAP_PRESET_DISCOVERY_LOCATION_FILE, location, loadKey, 0, "Not a Tarnwick preset");
        return false;
    }

    const kvclap::PresetMeta meta = readPresetMeta(path);
    currentPreset.name = meta.name.empty() ? path.stem().string() : meta.name;
    currentPreset.path = path;
    currentPreset.patch = presetPatchXml(rig, &gestures);
    ++currentPreset.changes;
    host.presetLoadLoaded(CLAP_PRESET_DISCOVERY_LOCATION_FILE, location, loadKey);
    return true;
}

// ---- remote controls ----

uint32_t TarnwickPlugin::remoteControlsPageCount() { return static_cast<uint32_t>(kRemotePages.size()); }

bool TarnwickPlugin::remoteControlsPageGet(uint32_t index, clap_remote_controls_page_t* page) {
    if (!page || index >= kRemotePages.size()) return false;
    const RemotePage& source = kRemotePages[index];
    std::memset(page, 0, sizeof *page);
    copyText(page->section_name, source.section);
    copyText(page->page_name, source.name);
    page->page_id = index;
    page->is_for_preset = false;
    for (size_t slot = 0; slot < source.ids.size(); ++slot)
        page->param_ids[slot] =
            source.ids[slot] != 0 && rig.byId(source.ids[slot]) ? source.ids[slot] : CLAP_INVALID_ID;
    return true;
}

}  // namespace tarnwick
