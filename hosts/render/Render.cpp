#include "hosts/render/Render.h"

#include "hosts/render/Phrase.h"
#include "tests/support/PluginInstance.h"
#include "tests/support/PluginModule.h"

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace render
{
namespace
{

bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Adds the phrase's note events that fall in [first, first + frames).
void addPhraseEvents(testhost::InputEvents& events, int64_t first, uint32_t frames, double framesPerBeat)
{
    for (size_t i = 0; i < kPhrase.size(); ++i)
    {
        const auto& n = kPhrase[i];
        const auto on = static_cast<int64_t>(std::llround(n.startBeat * framesPerBeat));
        const auto off = static_cast<int64_t>(std::llround((n.startBeat + n.lengthBeats) * framesPerBeat));
        const auto noteId = static_cast<int32_t>(i);
        if (on >= first && on < first + frames)
        {
            auto e = testhost::noteEvent(CLAP_EVENT_NOTE_ON, uint32_t(on - first), n.key, n.velocity, noteId);
            events.add(e.header);
        }
        if (off >= first && off < first + frames)
        {
            auto e = testhost::noteEvent(CLAP_EVENT_NOTE_OFF, uint32_t(off - first), n.key, 0.0, noteId);
            events.add(e.header);
        }
    }
}

clap_event_transport_t transportAt(int64_t frame, double framesPerBeat, double sampleRate)
{
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    const double beats = double(frame) / framesPerBeat;
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * double(CLAP_BEATTIME_FACTOR)));
    t.song_pos_seconds =
        static_cast<clap_sectime>(std::llround(double(frame) / sampleRate * double(CLAP_SECTIME_FACTOR)));
    t.tempo = kPhraseTempo;
    const double bar = std::floor(beats / 4.0);
    t.bar_start = static_cast<clap_beattime>(bar * 4.0 * double(CLAP_BEATTIME_FACTOR));
    t.bar_number = static_cast<int32_t>(bar);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

} // namespace

std::string usage()
{
    return "usage: tarnwick-render --plugin PATH --out FILE [--seconds S] [--rate HZ] [--block FRAMES]\n"
           "Plays a short built-in phrase through the plug-in's CLAP entry and writes a stereo WAV file.\n";
}

bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            error = "help";
            return false;
        }
        if (i + 1 >= argc)
        {
            error = "missing value after " + arg;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        if (arg == "--plugin")
            options.plugin = value;
        else if (arg == "--out")
            options.out = value;
        else if (arg == "--seconds" && parseNumber(value, number) && number > 0 && number <= 600)
            options.seconds = number;
        else if (arg == "--rate" && parseNumber(value, number) && number >= 8000 && number <= 384000)
            options.sampleRate = static_cast<int>(number);
        else if (arg == "--block" && parseNumber(value, number) && number >= 1 && number <= 8192)
            options.blockFrames = static_cast<unsigned>(number);
        else
        {
            error = "bad option or value: " + arg + " " + value;
            return false;
        }
    }
    if (options.plugin.empty() || options.out.empty())
    {
        error = "--plugin and --out are required";
        return false;
    }
    return true;
}

bool renderPhrase(const Options& options, Result& result, std::string& error)
{
    auto module = testhost::PluginModule::load(options.plugin, &error);
    if (!module)
        return false;
    const auto* factory = module->pluginFactory();
    if (!factory || factory->get_plugin_count(factory) < 1)
    {
        error = "the module offers no plug-in";
        return false;
    }
    const auto* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (!descriptor || !descriptor->id)
    {
        error = "the module's first plug-in has no descriptor";
        return false;
    }

    testhost::TestHost host("Tarnwick Render", "1.0");
    const auto total = static_cast<uint64_t>(std::llround(options.seconds * options.sampleRate));
    result.interleaved.assign(total * 2, 0.f);
    {
        testhost::PluginInstance instance(factory, host, descriptor->id);
        if (!instance || !instance.init())
        {
            error = "the plug-in could not be created or initialised";
            return false;
        }
        if (const auto* ports = instance.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS))
        {
            clap_audio_port_info_t info{};
            if (ports->count(instance.get(), false) < 1 || !ports->get(instance.get(), 0, false, &info) ||
                info.channel_count != 2)
            {
                error = "the plug-in has no stereo output port";
                return false;
            }
        }
        if (!instance.activate(options.sampleRate, 1, options.blockFrames))
        {
            error = "the plug-in refused to activate";
            return false;
        }

        // The audio thread renders everything; the main thread meanwhile
        // answers the plug-in's requests for a main-thread callback.
        std::atomic<bool> done{false};
        bool started = false;
        std::thread audio([&] {
            host.becomeAudioThread();
            started = instance.startProcessingHere();
            const double framesPerBeat = options.sampleRate * 60.0 / kPhraseTempo;
            testhost::InputEvents events;
            testhost::OutputEvents outEvents;
            for (uint64_t at = 0; started && at < total; at += options.blockFrames)
            {
                const auto frames = static_cast<uint32_t>(std::min<uint64_t>(options.blockFrames, total - at));
                events.clear();
                outEvents.clear();
                addPhraseEvents(events, static_cast<int64_t>(at), frames, framesPerBeat);
                const auto transport = transportAt(static_cast<int64_t>(at), framesPerBeat, options.sampleRate);
                if (instance.processHere(frames, events, outEvents, &transport) == CLAP_PROCESS_ERROR)
                {
                    started = false;
                    break;
                }
                for (uint32_t f = 0; f < frames; ++f)
                {
                    result.interleaved[2 * (at + f)] = instance.left()[f];
                    result.interleaved[2 * (at + f) + 1] = instance.right()[f];
                }
            }
            instance.stopProcessingHere();
            done.store(true, std::memory_order_release);
        });
        while (!done.load(std::memory_order_acquire))
        {
            if (host.takeCallbackRequest())
                instance.get()->on_main_thread(instance.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        audio.join();
        if (!started)
        {
            error = "the plug-in failed to process";
            return false;
        }
    }
    measure(result);
    return true;
}

void measure(Result& result)
{
    double peak = 0.0, sum = 0.0;
    size_t nonFinite = 0;
    for (float s : result.interleaved)
    {
        if (!std::isfinite(s))
        {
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

bool writeWav(const std::filesystem::path& path, const Result& result, int sampleRate, std::string& error)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        error = std::string("cannot write ") + path.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(result.interleaved.size() / 2);
    const bool ok = sf_writef_float(file, result.interleaved.data(), frames) == frames;
    if (!ok)
        error = std::string("short write to ") + path.string() + ": " + sf_strerror(file);
    if (sf_close(file) != 0 && ok)
    {
        error = "cannot finish " + path.string();
        return false;
    }
    return ok;
}

} // namespace render
