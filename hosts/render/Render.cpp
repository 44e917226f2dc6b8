/*
 * Implements the command-line render. parseArguments fills Options, and readInputs checks and
 * reads every input file into Inputs before any plug-in code runs. render then loads the CLAP
 * module, creates its first plug-in, sets it up from a preset or a saved state, and processes the
 * score block by block on its own audio thread while the main thread answers callback requests.
 * After that it optionally saves the state and measures the stereo samples in Result, which
 * writeWav stores as a float WAV file.
 */
#include "hosts/render/Render.h"

#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "platform/FileIO.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/stat.h>

namespace render {
namespace {

// The plug-in's state as it saves it: far more than any real state, little
// enough to hold in memory.
constexpr std::size_t kMaxSavedStateBytes = std::size_t{64} << 20;

// strtod must consume the whole text, so an empty string, "44100x", inf and nan are all refused.
bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Rates and block sizes are counts of frames: a fraction would be cut off
// without a word.
bool parseWhole(const char* text, double low, double high, double& out) {
    // "44100.5" is refused for --rate, as is any value outside [low, high].
    return parseNumber(text, out) && out == std::floor(out) && out >= low && out <= high;
}

// What a path names, following links; false when nothing is there.
bool statusOf(const std::filesystem::path& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The platform reader's reason is wrapped with what the file is, as in "cannot read the preset
// PATH: reason".
bool readFile(const std::filesystem::path& path, std::size_t maxBytes, const char* what, std::string& bytes,
              std::string& error) {
    std::string reason;
    if (platform::readRegularFile(path, maxBytes, bytes, &reason)) return true;
    error = std::string("cannot read the ") + what + " " + path.string() + ": " + reason;
    return false;
}

// The state bytes handed to the plug-in as a CLAP input stream.
class ReadStream {
public:
    // ctx points back at this object, so it must stay where it is while the plug-in holds the
    // stream. read returns up to `size` bytes, 0 once everything has been read, and -1 when given
    // no buffer.
    explicit ReadStream(std::string_view bytes) : bytes(bytes) {
        stream.ctx = this;
        stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ReadStream*>(s->ctx);
            if (!buffer && size > 0) return -1;
            // With 10 bytes left, a request for 4096 gets 10, and the next request gets 0.
            const auto n = static_cast<size_t>(std::min<uint64_t>(size, self->bytes.size() - self->at));
            if (n > 0) std::memcpy(buffer, self->bytes.data() + self->at, n);
            self->at += n;
            return static_cast<int64_t>(n);
        };
    }
    const clap_istream_t* get() const { return &stream; }

private:
    std::string_view bytes;
    size_t at = 0;
    clap_istream_t stream{};
};

// Collects what the plug-in saves, up to kMaxSavedStateBytes.
class WriteStream {
public:
    // As with ReadStream, ctx ties the callback to this object. A write that would push the total
    // past kMaxSavedStateBytes gets -1 and appends nothing.
    WriteStream() {
        stream.ctx = this;
        stream.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<WriteStream*>(s->ctx);
            // The cap is checked by subtracting from it, so a huge `size` cannot overflow the sum.
            if ((!buffer && size > 0) || size > kMaxSavedStateBytes - self->bytes.size()) return -1;
            self->bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
            return static_cast<int64_t>(size);
        };
    }
    const clap_ostream_t* get() const { return &stream; }
    std::string bytes;

private:
    clap_ostream_t stream{};
};

// The host the plug-in sees: prints its warnings and errors on stderr and
// keeps the message of a preset it could not load. Main thread only, but
// for the log.
class RenderHost final : public claphost::Host {
public:
    RenderHost() : Host("Tarnwick Render", "1.0") {}
    // Returns the last reported message and clears it, so each report is taken only once.
    std::optional<std::string> takePresetError() { return std::exchange(presetError, std::nullopt); }

protected:
    // Only warnings and more severe messages are printed.
    void log(clap_log_severity severity, std::string_view message) override {
        if (severity >= CLAP_LOG_WARNING) claphost::printLogLine("tarnwick-render", severity, message);
    }
    void presetLoadReported(const claphost::PresetLoadReport& report) override {
        if (report.isError) presetError = report.message;
    }

private:
    std::optional<std::string> presetError;
};

// Accepts the extension under either ID. Old reports are cleared before the call, so only one made
// during this load counts. A report outranks the return value because it carries the plug-in's own
// reason.
bool loadPreset(const claphost::PluginInstance& instance, RenderHost& host, const std::filesystem::path& path,
                std::string& error) {
    auto* presetLoad = instance.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (!presetLoad) presetLoad = instance.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
    if (!presetLoad || !presetLoad->from_location) {
        error = "the plug-in cannot load preset files (it offers no clap.preset-load)";
        return false;
    }
    host.takePresetError();
    const bool loaded =
        presetLoad->from_location(instance.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(), nullptr);
    if (const auto report = host.takePresetError()) {
        error = "the plug-in could not load the preset " + path.string() + ": " + *report;
        return false;
    }
    if (!loaded) {
        error = "the plug-in could not load the preset " + path.string();
        return false;
    }
    return true;
}

// Both load and save must be present even when only one is needed, so one message covers both
// uses.
const clap_plugin_state_t* stateExtension(const claphost::PluginInstance& instance, std::string& error) {
    const auto* state = instance.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (!state || !state->load || !state->save) {
        error = "the plug-in has no state to load or save (it offers no clap.state)";
        return nullptr;
    }
    return state;
}

// `path` is used only in the message; the bytes were read earlier by readInputs.
bool loadState(const claphost::PluginInstance& instance, std::string_view bytes, const std::filesystem::path& path,
               std::string& error) {
    const auto* state = stateExtension(instance, error);
    if (!state) return false;
    ReadStream stream(bytes);
    if (!state->load(instance.get(), stream.get())) {
        error = "the plug-in refused the state in " + path.string();
        return false;
    }
    return true;
}

bool saveState(const claphost::PluginInstance& instance, std::string& bytes, std::string& error) {
    const auto* state = stateExtension(instance, error);
    if (!state) return false;
    WriteStream stream;
    if (!state->save(instance.get(), stream.get())) {
        error = "the plug-in could not save its state";
        return false;
    }
    bytes = std::move(stream.bytes);
    return true;
}

// How long a MIDI file plays on after its end: the plug-in's tail within
// the release bounds.
double releaseSeconds(const claphost::PluginInstance& instance, double sampleRate) {
    // A tail of 96000 frames at 48000 Hz gives 2 s, which is then clamped between
    // kMinReleaseSeconds and kMaxReleaseSeconds.
    double seconds = kMinReleaseSeconds;
    if (const auto* tail = instance.extension<clap_plugin_tail_t>(CLAP_EXT_TAIL); tail && tail->get)
        seconds = std::max(seconds, double(tail->get(instance.get())) / sampleRate);
    return std::min(seconds, kMaxReleaseSeconds);
}

}  // namespace

std::string usage() {
    return "usage: tarnwick-render --plugin PATH --out FILE [--seconds S] [--rate HZ] [--block FRAMES]\n"
           "                      [--preset FILE.kvpreset | --state FILE] [--save-state FILE] [--midi FILE.mid]\n"
           "Plays a short built-in phrase (or a standard MIDI file) through the plug-in's CLAP entry and\n"
           "writes a stereo WAV file. --preset and --state set the sound up first; --save-state writes the\n"
           "instance's state after rendering. Without --seconds a MIDI file plays to its end plus a release.\n";
}

// Every option other than help takes the next argument as its value. Help is signalled as the
// error "help". An empty path, or a number out of range, falls through to the bad-option message.
// A repeated option overwrites the earlier value.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            error = "help";
            return false;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + arg;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        const bool isPath = *value != '\0';
        if (arg == "--plugin" && isPath)
            options.plugin = value;
        else if (arg == "--out" && isPath)
            options.out = value;
        else if (arg == "--preset" && isPath)
            options.preset = value;
        else if (arg == "--state" && isPath)
            options.state = value;
        else if (arg == "--save-state" && isPath)
            options.saveState = value;
        else if (arg == "--midi" && isPath)
            options.midi = value;
        else if (arg == "--seconds" && parseNumber(value, number) && number > 0 && number <= kMaxSeconds)
            options.seconds = number;
        else if (arg == "--rate" && parseWhole(value, 8000, 384000, number))
            options.sampleRate = static_cast<int>(number);
        else if (arg == "--block" && parseWhole(value, 1, 8192, number))
            options.blockFrames = static_cast<unsigned>(number);
        else {
            error = "bad option or value: " + arg + " " + value;
            return false;
        }
    }
    if (options.plugin.empty() || options.out.empty()) {
        error = "--plugin and --out are required";
        return false;
    }
    if (!options.preset.empty() && !options.state.empty()) {
        error = "--preset and --state both set the whole sound; give one of them";
        return false;
    }
    // --seconds 0.00001 at 8000 Hz is 0.08 frames, which rounds to 0 and is refused.
    if (options.seconds && std::llround(*options.seconds * options.sampleRate) < 1) {
        char text[64];
        std::snprintf(text, sizeof text, "--seconds %g is shorter than one frame at %d Hz", *options.seconds,
                      options.sampleRate);
        error = text;
        return false;
    }
    return true;
}

// Results are staged locally and moved into `inputs` only when every check passes.
bool readInputs(const Options& options, Inputs& inputs, std::string& error) {
    Inputs staging;
    // dlopen waits forever on a FIFO and searches the library path for a
    // name without a slash: the module must be a regular file, named by a
    // path (a bare name is taken from the current folder).
    struct stat st {};
    if (!statusOf(options.plugin, st)) {
        error = "cannot load the plug-in " + options.plugin.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot load the plug-in " + options.plugin.string() + ": not a regular file";
        return false;
    }
    // Making the path absolute gives dlopen a name with a slash, so a bare name means the current
    // folder.
    staging.plugin = std::filesystem::absolute(options.plugin);
    // libsndfile would wait forever for a reader of a FIFO (after the whole
    // render), and a device is no WAV file; likewise the state is only ever
    // written to a regular file.
    for (const auto& [path, what] : {std::pair{&options.out, "output"}, std::pair{&options.saveState, "state file"}})
        if (!path->empty() && statusOf(*path, st) && !S_ISREG(st.st_mode)) {
            error = "cannot write the " + std::string(what) + " " + path->string() + ": not a regular file";
            return false;
        }
    if (!options.preset.empty()) {
        // The plug-in reads the file itself; reading it here first turns a
        // missing, foreign or oversized file into a clear message.
        std::string bytes;
        // The bytes are read only to check the file and are then dropped; the plug-in is given the
        // absolute path.
        if (!readFile(options.preset, kMaxPresetFileBytes, "preset", bytes, error)) return false;
        staging.preset = std::filesystem::absolute(options.preset);
    }
    if (!options.state.empty()) {
        std::string bytes;
        if (!readFile(options.state, kMaxStateFileBytes, "state", bytes, error)) return false;
        staging.state = std::move(bytes);
    }
    if (options.midi.empty())
        staging.score = phraseScore();
    else {
        std::string bytes;
        MidiFile file;
        if (!readFile(options.midi, kMaxMidiFileBytes, "MIDI file", bytes, error)) return false;
        if (!readMidiFile(bytes, file, error)) {
            error = "cannot play the MIDI file " + options.midi.string() + ": " + error;
            return false;
        }
        staging.score = midiScore(file);
        // Written as !(x <= max), the check also refuses a length that is NaN.
        if (!options.seconds && !(staging.score.lengthSeconds <= kMaxSeconds)) {
            error = "the MIDI file " + options.midi.string() + " lasts " + std::to_string(staging.score.lengthSeconds) +
                    " s, longer than a render may (" + std::to_string(int(kMaxSeconds)) +
                    " s); give --seconds to render its start";
            return false;
        }
    }
    inputs = std::move(staging);
    return true;
}

// The module is declared before the instance, which lives in the inner block, so the instance is
// destroyed first. A preset or a state is applied before activation, and the state is saved after
// processing.
bool render(const Options& options, const Inputs& inputs, Result& result, std::string& error) {
    auto module = claphost::PluginModule::load(inputs.plugin, &error);
    if (!module) return false;
    const auto* factory = module->pluginFactory();
    if (!factory || factory->get_plugin_count(factory) < 1) {
        error = "the module offers no plug-in";
        return false;
    }
    const auto* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (!descriptor || !descriptor->id) {
        error = "the module's first plug-in has no descriptor";
        return false;
    }

    RenderHost host;
    {
        claphost::PluginInstance instance(factory, host, descriptor->id);
        if (!instance || !instance.init()) {
            error = "the plug-in could not be created or initialised";
            return false;
        }
        // The stereo check applies only when the plug-in offers audio ports; without the extension
        // it goes unchecked.
        if (const auto* ports = instance.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS)) {
            clap_audio_port_info_t info{};
            if (ports->count(instance.get(), false) < 1 || !ports->get(instance.get(), 0, false, &info) ||
                info.channel_count != 2) {
                error = "the plug-in has no stereo output port";
                return false;
            }
        }
        if (!inputs.preset.empty() && !loadPreset(instance, host, inputs.preset, error)) return false;
        if (inputs.state && !loadState(instance, *inputs.state, options.state, error)) return false;
        // The instance is activated with blocks of 1 to blockFrames frames, matching the shorter
        // last block below.
        if (!instance.activate(options.sampleRate, 1, options.blockFrames)) {
            error = "the plug-in refused to activate";
            return false;
        }

        const double rate = options.sampleRate;
        if (options.seconds)
            result.seconds = *options.seconds;
        else if (!options.midi.empty())
            result.seconds = inputs.score.lengthSeconds + releaseSeconds(instance, rate);
        else
            result.seconds = kPhraseSeconds;
        // 2.5 s at 48000 Hz gives 120000 frames, or 240000 interleaved floats, all set to 0 so any
        // frames left unrendered stay silent.
        const auto total = static_cast<uint64_t>(std::llround(result.seconds * rate));
        result.interleaved.assign(total * 2, 0.f);

        // The audio thread renders everything; the main thread meanwhile
        // answers the plug-in's requests for a main-thread callback.
        std::atomic<bool> done{false};
        bool processed = false;
        // The audio thread writes `processed` and the samples; the main thread reads them only
        // after join.
        std::thread audio([&] {
            host.becomeAudioThread();
            processed = instance.startProcessingHere();
            claphost::InputEvents events;
            claphost::OutputEvents outEvents;
            size_t next = 0;
            // The loop does not start if processing could not begin on this thread.
            for (uint64_t at = 0; processed && at < total; at += options.blockFrames) {
                // With 1000 frames in blocks of 512, the blocks are 512 and 488 frames.
                const auto frames = static_cast<uint32_t>(std::min<uint64_t>(options.blockFrames, total - at));
                events.clear();
                outEvents.clear();
                addBlockEvents(inputs.score, rate, next, static_cast<int64_t>(at), frames, events);
                const auto transport = transportAt(inputs.score, static_cast<int64_t>(at), rate);
                if (instance.processHere(frames, events, outEvents, &transport) == CLAP_PROCESS_ERROR) {
                    processed = false;
                    break;
                }
                // The instance's left and right buffers are copied into L, R pairs at frame at +
                // f.
                for (uint32_t f = 0; f < frames; ++f) {
                    result.interleaved[2 * (at + f)] = instance.left()[f];
                    result.interleaved[2 * (at + f) + 1] = instance.right()[f];
                }
            }
            // Processing is stopped on the audio thread even after a failed block.
            instance.stopProcessingHere();
            done.store(true, std::memory_order_release);
        });
        // Polls once a millisecond, running on_main_thread on this thread whenever the host has a
        // pending request, until the audio thread reports that it is done.
        while (!done.load(std::memory_order_acquire)) {
            if (host.takeCallbackRequest()) instance.get()->on_main_thread(instance.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        audio.join();
        if (!processed) {
            error = "the plug-in failed to process";
            return false;
        }
        // The state is saved after rendering, so it reflects the instance as processing left it.
        if (!options.saveState.empty()) {
            std::string bytes;
            if (!saveState(instance, bytes, error)) return false;
            result.savedState = std::move(bytes);
        }
    }
    measure(result);
    return true;
}

// Non-finite samples are counted and left out of the peak and the sum, but they still count in the
// RMS denominator. For samples 0.5 and -0.5, both peak and RMS are 0.5.
void measure(Result& result) {
    double peak = 0.0, sum = 0.0;
    size_t nonFinite = 0;
    for (float s : result.interleaved) {
        if (!std::isfinite(s)) {
            ++nonFinite;
            continue;
        }
        peak = std::max(peak, double(std::fabs(s)));
        sum += double(s) * double(s);
    }
    result.peak = peak;
    result.rms = result.interleaved.empty() ? 0.0 : std::sqrt(sum / double(result.interleaved.size()));
    result.nonFinite = nonFinite;
}

bool writeWav(const std::filesystem::path& path, const Result& result, int sampleRate, std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // On failure with no handle, sf_strerror(nullptr) gives libsndfile's last open error.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = std::string("cannot write ") + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(result.interleaved.size() / 2);
    // Writes all frames as 32-bit float; a short count is an error.
    const bool ok = sf_writef_float(file, result.interleaved.data(), frames) == frames;
    if (!ok) error = std::string("short write to ") + path.string() + ": " + sf_strerror(file);
    // A failed close is reported only when the write succeeded, so the first error is the one
    // kept.
    if (sf_close(file) != 0 && ok) {
        error = "cannot finish " + path.string();
        return false;
    }
    return ok;
}

}  // namespace render
