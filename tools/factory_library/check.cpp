// tarnwick-factory-check --plugin Tarnwick.clap --descriptions DIR --presets DIR
//                        [--jobs N] [--only FOLDER/NAME] [--wav DIR]
//
// Plays every factory preset through the plug-in's CLAP entry as a host
// does (the preset through the plug-in's preset-load, the output limiter
// off, oversampling 1x and 8x) and prints one line of figures per preset:
// one note and an eight-note chord at the preset's register at velocity 1,
// the level (loudest 400 ms RMS and loudness), the sample peaks of the note
// and the chord, DC, subnormal and non-finite samples, how long the
// release rings, how far the output steps where the notes of a short phrase
// start (the onset figure), what its folder promises, and how far each macro
// moves the sound. It fails when a preset clips (a peak above -1 dBFS), is
// silent (RMS under -40 dBFS), leaves its loudness window (the library's
// loudness +-4 dB), carries DC or bad samples, rings on, steps at a note-on,
// breaks its folder's promise or has a macro that changes nothing audible.
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "tools/factory_library/Analysis.h"
#include "tools/factory_library/Bounds.h"
#include "tools/factory_library/Description.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using factory::kPhrase;
using factory::kPhraseSeconds;
using factory::PhraseNote;
using factory::PresetDescription;
using factory::Stereo;

constexpr unsigned kBlock = 256;
constexpr double kHoldSeconds = 2.0;
constexpr double kMacroSeconds = 1.0;
constexpr double kMaxTailSeconds = 8.0;
constexpr double kQuietDb = -90.0;  // the release has ended below this
constexpr double kMacroAudibleDb = 1.0;
constexpr std::uint32_t kOversamplingId = 1001;
constexpr std::uint32_t kLimiterId = 1013;
constexpr std::uint32_t kMacroId = 6000;
// The chord: a major ninth voicing over two octaves from the register.
constexpr int kChord[8] = {0, 4, 7, 11, 12, 14, 16, 19};

struct Note {
    std::uint64_t on, off;  // frames
    int key;
    double velocity;
};

struct Take {
    std::vector<Note> notes;
    int oversampling = 0;        // choice 0 (1x) or 3 (8x)
    double hold = kHoldSeconds;  // the rendering's note-offs end by then
    bool release = true;         // play on until the release ends
    std::optional<int> macro;    // a macro turned to the far end from the preset's value
};

std::uint64_t framesOf(double seconds) { return static_cast<std::uint64_t>(seconds * factory::kSampleRate); }

// Keys struck together at full velocity and held for `hold` seconds.
Take heldTake(const std::vector<int>& keys, int oversampling, double hold = kHoldSeconds) {
    Take t;
    for (int key : keys) t.notes.push_back({0, framesOf(hold), key, 1.0});
    t.oversampling = oversampling;
    t.hold = hold;
    return t;
}

struct Rendered {
    Stereo audio;
    std::size_t noteOff = 0;
    bool quiet = true;  // the release ended within kMaxTailSeconds
};

clap_event_param_value_t paramEvent(std::uint32_t id, double value) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

bool flushParams(claphost::PluginInstance& instance, const std::vector<clap_event_param_value_t>& values) {
    const auto* params = instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params || !params->flush) return false;
    claphost::InputEvents in;
    claphost::OutputEvents out;
    for (const auto& v : values) in.add(v.header);
    params->flush(instance.get(), in.list(), out.list());
    return true;
}

double paramValue(claphost::PluginInstance& instance, std::uint32_t id) {
    const auto* params = instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double v = 0.0;
    return params && params->get_value && params->get_value(instance.get(), id, &v) ? v : 0.0;
}

// One rendering through a fresh instance; the calling thread is the host's
// main thread, a second thread its audio thread.
bool render(const clap_plugin_factory_t* factory, const char* pluginId, const std::filesystem::path& preset,
            const Take& take, Rendered& out, std::string& error) {
    claphost::Host host("Tarnwick Factory Check", "1.0");
    claphost::PluginInstance instance(factory, host, pluginId);
    if (!instance || !instance.init()) {
        error = "the plug-in could not be created";
        return false;
    }
    auto* presetLoad = instance.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (!presetLoad ||
        !presetLoad->from_location(instance.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, preset.c_str(), nullptr)) {
        error = "the plug-in could not load " + preset.string();
        return false;
    }
    std::vector<clap_event_param_value_t> values{paramEvent(kLimiterId, 0.0),
                                                 paramEvent(kOversamplingId, take.oversampling)};
    if (take.macro) {
        const std::uint32_t id = kMacroId + static_cast<std::uint32_t>(*take.macro);
        values.push_back(paramEvent(id, paramValue(instance, id) < 50.0 ? 100.0 : 0.0));
    }
    if (!flushParams(instance, values) || !instance.activate(factory::kSampleRate, 1, kBlock)) {
        error = "the plug-in could not be set up and activated";
        return false;
    }

    const auto holdFrames = framesOf(take.hold);
    const auto maxFrames =
        holdFrames + (take.release ? static_cast<std::uint64_t>(kMaxTailSeconds * factory::kSampleRate) : 0);
    const auto quietRun = static_cast<std::uint64_t>(0.25 * factory::kSampleRate);
    const float quiet = static_cast<float>(std::pow(10.0, kQuietDb / 20.0));
    out = {};
    out.noteOff = holdFrames;
    std::atomic<bool> done{false};
    bool processed = false;
    std::thread audio([&] {
        host.becomeAudioThread();
        processed = instance.startProcessingHere();
        claphost::InputEvents events;
        claphost::OutputEvents outEvents;
        std::uint64_t quietFrames = 0;
        for (std::uint64_t at = 0; processed && at < maxFrames; at += kBlock) {
            const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, maxFrames - at));
            events.clear();
            outEvents.clear();
            // Note-offs before note-ons at one frame: a key struck again ends first.
            for (const bool on : {false, true})
                for (std::size_t k = 0; k < take.notes.size(); ++k) {
                    const Note& n = take.notes[k];
                    const std::uint64_t when = on ? n.on : n.off;
                    if (when < at || when >= at + frames) continue;
                    events.add(claphost::noteEvent(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                                                   static_cast<std::uint32_t>(when - at),
                                                   static_cast<std::int16_t>(n.key), on ? n.velocity : 0.0, int32_t(k))
                                   .header);
                }
            if (instance.processHere(frames, events, outEvents) == CLAP_PROCESS_ERROR) {
                processed = false;
                break;
            }
            for (std::uint32_t f = 0; f < frames; ++f) {
                const float l = instance.left()[f], r = instance.right()[f];
                out.audio.left.push_back(l);
                out.audio.right.push_back(r);
                quietFrames =
                    at + f >= holdFrames && std::fabs(l) < quiet && std::fabs(r) < quiet ? quietFrames + 1 : 0;
            }
            if (!take.release && at + frames >= holdFrames) break;
            if (quietFrames >= quietRun) break;
        }
        out.quiet = !take.release || quietFrames >= quietRun;
        instance.stopProcessingHere();
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        if (host.takeCallbackRequest()) instance.get()->on_main_thread(instance.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio.join();
    if (!processed) error = "the plug-in failed to process";
    return processed;
}

// Writes a rendering as a 32-bit float stereo WAV file, for a closer look.
void writeWav(const std::filesystem::path& path, const Stereo& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const auto frames = static_cast<std::uint32_t>(s.frames());
    const std::uint32_t data = frames * 8, rate = static_cast<std::uint32_t>(factory::kSampleRate);
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3);  // IEEE float
    u16(2);
    u32(rate);
    u32(rate * 8);
    u16(8);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(data);
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::fwrite(&s.left[i], 4, 1, f);
        std::fwrite(&s.right[i], 4, 1, f);
    }
    std::fclose(f);
}

struct Report {
    std::string line;
    bool ok = true;
};

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// What the preset's folder promises, as a figure and whether it holds.
std::string promise(const PresetDescription& d, const Stereo& note, bool& ok) {
    const double f0 = 440.0 * std::pow(2.0, (d.registerKey - 69) / 12.0);
    if (d.folder == "Bass") {
        const double share = factory::energyShareBelow(note, 500.0, 0.0, 1.0);
        ok = share >= 0.5;
        return fmt("below 500 Hz %.0f%% (>= 50)", 100.0 * share);
    }
    if (d.folder == "Bells and Mallets") {
        const double share = factory::inharmonicShare(note, f0, 0.02, 0.7);
        ok = share >= 0.1;
        return fmt("inharmonic %.0f%% (>= 10)", 100.0 * share);
    }
    if (d.folder == "Pads") {
        const double attack = factory::attackSeconds(note);
        ok = attack > 0.1;
        return fmt("attack %.2f s (> 0.10)", attack);
    }
    if (d.folder == "Organs") {
        const double share = factory::inharmonicShare(note, f0, 0.1, 0.7);
        ok = share < 0.05;
        return fmt("inharmonic %.1f%% (< 5)", 100.0 * share);
    }
    if (d.folder == "Percussion") {
        const double drop = factory::dropDb(note, 1.0);
        ok = drop >= 30.0;
        return fmt("down %.0f dB at 1 s (>= 30)", drop);
    }
    if (d.folder == "Plucks") {
        const double drop = factory::dropDb(note, 1.5);
        ok = drop >= 12.0;
        return fmt("down %.0f dB at 1.5 s (>= 12)", drop);
    }
    ok = true;
    return "-";
}

Report check(const clap_plugin_factory_t* factory, const char* pluginId, const PresetDescription& d,
             const std::filesystem::path& preset, double loudness, const std::filesystem::path& wavs) {
    Report report;
    std::vector<int> chord;
    for (int step : kChord) chord.push_back(std::min(127, d.registerKey + step));
    Rendered takes[4];
    const Take plan[4] = {heldTake({d.registerKey}, 0), heldTake(chord, 0), heldTake({d.registerKey}, 3),
                          heldTake(chord, 3)};
    std::string error, failures;
    auto fail = [&](const std::string& why) {
        report.ok = false;
        failures += (failures.empty() ? "" : ", ") + why;
    };
    for (int t = 0; t < 4; ++t)
        if (!render(factory, pluginId, preset, plan[t], takes[t], error)) {
            report.ok = false;
            report.line = d.folder + "/" + d.name + ": " + error;
            return report;
        }
    if (!wavs.empty()) {
        const char* names[4] = {"note-1x", "chord-1x", "note-8x", "chord-8x"};
        for (int t = 0; t < 4; ++t)
            writeWav(wavs / (d.folder + " - " + d.name + " - " + names[t] + ".wav"), takes[t].audio);
    }
    const Stereo& note = takes[0].audio;
    const double rms = factory::maxWindowRmsDb(note);
    const double lufs = factory::maxMomentaryLoudness(note);
    factory::Figures figures;
    figures.rmsDb = rms;
    figures.loudness = lufs;
    double tail = 0.0;
    for (int t = 0; t < 4; ++t) {
        figures.peakDb[static_cast<std::size_t>(t)] = factory::peakDb(takes[t].audio);
        figures.dcDb = std::max(figures.dcDb, factory::dcDb(takes[t].audio));
        figures.subnormal += factory::countSubnormal(takes[t].audio);
        figures.nonFinite += factory::countNonFinite(takes[t].audio);
        const double ring = factory::tailSeconds(takes[t].audio, takes[t].noteOff, kQuietDb);
        if (!takes[t].quiet || ring < 0.0) figures.releaseEnds = false;
        tail = std::max(tail, ring);
    }
    // The phrase: no step where a note starts, above all where one is struck
    // while the last still rings out.
    Take phrase;
    phrase.hold = kPhraseSeconds;
    phrase.release = false;
    std::vector<std::size_t> onsets;
    for (const PhraseNote& n : kPhrase) {
        phrase.notes.push_back(
            {framesOf(n.start), framesOf(n.start + n.length), std::clamp(d.registerKey + n.step, 0, 127), n.velocity});
        if (n.start > 0.0) onsets.push_back(static_cast<std::size_t>(framesOf(n.start)));
    }
    Rendered played;
    if (!render(factory, pluginId, preset, phrase, played, error)) {
        fail(error);
    } else {
        figures.onset = factory::onsetJump(played.audio, onsets);
        if (!wavs.empty()) writeWav(wavs / (d.folder + " - " + d.name + " - phrase.wav"), played.audio);
    }
    for (const std::string& why : factory::brokenBounds(figures, loudness)) fail(why);
    bool kept = true;
    const std::string promised = promise(d, note, kept);
    if (!kept) fail("folder promise");

    // Each macro turned to its far end against the preset as saved, over
    // the first second of the note.
    Stereo reference;
    const auto macroFrames = static_cast<std::size_t>(kMacroSeconds * factory::kSampleRate);
    reference.left.assign(note.left.begin(), note.left.begin() + std::min(macroFrames, note.frames()));
    reference.right.assign(note.right.begin(), note.right.begin() + std::min(macroFrames, note.frames()));
    std::string macros;
    for (int m = 0; m < factory::kNumMacros; ++m) {
        Take turned = heldTake({d.registerKey}, 0, kMacroSeconds);
        turned.release = false;
        turned.macro = m;
        Rendered moved;
        double distance = 0.0;
        if (!render(factory, pluginId, preset, turned, moved, error))
            fail(error);
        else
            distance = factory::spectralDistanceDb(reference, moved.audio);
        macros += fmt(" %.1f", distance);
        if (distance < kMacroAudibleDb) fail("macro " + std::to_string(m + 1) + " (" + d.macroNames[m] + ") inaudible");
    }

    char line[1024];
    std::snprintf(line, sizeof line,
                  "%-4s %-38s key %3d  rms %6.1f  loud %6.1f  peak note %5.1f/%5.1f chord %5.1f/%5.1f  dc %6.1f  "
                  "sub %zu  nan %zu  tail %4.1f s  onset %4.1f  %s  macros%s dB%s%s",
                  report.ok ? "ok" : "FAIL", (d.folder + "/" + d.name).c_str(), d.registerKey, rms, lufs,
                  figures.peakDb[0], figures.peakDb[2], figures.peakDb[1], figures.peakDb[3], figures.dcDb,
                  figures.subnormal, figures.nonFinite, tail, figures.onset, promised.c_str(), macros.c_str(),
                  failures.empty() ? "" : "  -- ", failures.c_str());
    report.line = line;
    return report;
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path plugin, descriptions, presets, wavs;
    std::string only;
    int jobs = usableCores();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--plugin")
            plugin = argv[i + 1];
        else if (arg == "--descriptions")
            descriptions = argv[i + 1];
        else if (arg == "--presets")
            presets = argv[i + 1];
        else if (arg == "--wav")
            wavs = std::filesystem::absolute(argv[i + 1]);
        else if (arg == "--only")
            only = argv[i + 1];
        else if (arg == "--jobs")
            jobs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (plugin.empty() || descriptions.empty() || presets.empty() || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: tarnwick-factory-check --plugin Tarnwick.clap --descriptions DIR --presets DIR "
                     "[--jobs N] [--only FOLDER/NAME] [--wav DIR]\n");
        return 2;
    }
    // The plug-in keeps per-machine settings under HOME: give it a folder of
    // its own so that the check neither reads nor writes the user's.
    char home[] = "/tmp/tarnwick-factory-check.XXXXXX";
    if (!mkdtemp(home)) {
        std::fprintf(stderr, "tarnwick-factory-check: cannot make a temporary folder\n");
        return 1;
    }
    setenv("HOME", home, 1);

    factory::LibrarySettings settings;
    std::vector<PresetDescription> library;
    std::string error;
    if (!factory::readLibrary(descriptions, settings, library, error)) {
        std::fprintf(stderr, "tarnwick-factory-check: %s\n", error.c_str());
        return 1;
    }
    if (!only.empty())
        std::erase_if(library, [&](const PresetDescription& d) { return d.folder + "/" + d.name != only; });
    auto module = claphost::PluginModule::load(std::filesystem::absolute(plugin), &error);
    if (!module) {
        std::fprintf(stderr, "tarnwick-factory-check: %s\n", error.c_str());
        return 1;
    }
    const auto* factory = module->pluginFactory();
    const auto* descriptor = factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    if (!descriptor || library.empty()) {
        std::fprintf(stderr, "tarnwick-factory-check: no plug-in in the module, or no preset to check\n");
        return 1;
    }

    std::printf("checking %zu presets at loudness %.1f +-%.0f dB, %d at a time\n", library.size(), settings.loudness,
                factory::kLoudnessWindowDb, jobs);
    std::vector<Report> reports(library.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < std::min<int>(jobs, static_cast<int>(library.size())); ++j)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < library.size();)
                reports[i] = check(factory, descriptor->id, library[i], factory::presetPath(presets, library[i]),
                                   settings.loudness, wavs);
        });
    for (auto& w : workers) w.join();
    std::filesystem::remove_all(home);

    int failed = 0;
    for (const Report& r : reports) {
        std::printf("%s\n", r.line.c_str());
        failed += r.ok ? 0 : 1;
    }
    std::printf("factory check: %zu of %zu presets pass\n", reports.size() - failed, reports.size());
    return failed == 0 ? 0 : 1;
}
