/*
 * Wraps RtAudio as a stereo float output, with a null device that runs the same render function on
 * a timed thread of its own. open picks a device, a rate and a buffer size, then starts either the
 * RtAudio stream or the null thread. Both paths end in renderInterleaved, which calls the Render
 * function into the fixed left and right buffers. open calls close first, so only one source
 * renders at a time. The device queries build a fresh RtAudio each time and swallow its
 * exceptions.
 */
#include "hosts/standalone/AudioOutput.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace standalone {
namespace {
// This is the size of the left and right buffers, and the cap on any block from the callback or
// the null thread.
constexpr uint32_t kMaxFrames = 8192;

bool offers(const std::vector<uint32_t>& rates, uint32_t rate) {
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

// Maps a saved API name back to RtAudio's enum. An unknown or empty name gives UNSPECIFIED, which
// lets RtAudio pick an API itself.
RtAudio::Api apiNamed(const std::string& name) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (RtAudio::Api api : apis)
        if (RtAudio::getApiName(api) == name) return api;
    return RtAudio::UNSPECIFIED;
}

// A device list that never throws: an API without a server (no PulseAudio,
// no JACK) answers with no devices.
template <typename Fn>
void eachOutput(const std::string& driver, Fn fn) {
    try {
        RtAudio audio(apiNamed(driver));
        const unsigned n = audio.getDeviceCount();
        for (unsigned i = 0; i < n; ++i) {
            const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
            // Only probed devices with at least one output channel reach `fn`. `i` is the device's
            // index within this RtAudio object.
            if (info.probed && info.outputChannels > 0) fn(i, info);
        }
    } catch (const std::exception&) {
    }
}
}  // namespace

// Only a value of exactly "null" forces the null device; any other value, or none, allows real
// devices.
bool AudioOutput::nullOnly() {
    const char* v = std::getenv("TARNWICK_AUDIO");
    return v && std::strcmp(v, "null") == 0;
}

// A static local, built once on first use.
const std::vector<uint32_t>& AudioOutput::nullRates() {
    static const std::vector<uint32_t> rates{44100, 48000, 88200, 96000};
    return rates;
}

AudioOutput::AudioOutput() : left(kMaxFrames), right(kMaxFrames) {}

AudioOutput::~AudioOutput() { close(); }

std::vector<std::pair<std::string, std::string>> AudioOutput::drivers() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (RtAudio::Api api : apis)
        if (api != RtAudio::RTAUDIO_DUMMY) out.emplace_back(RtAudio::getApiName(api), RtAudio::getApiDisplayName(api));
    return out;
}

std::vector<AudioEndpoint> AudioOutput::outputs(const std::string& driver) const {
    std::vector<AudioEndpoint> out;
    if (nullOnly()) return out;
    eachOutput(driver, [&](unsigned, const RtAudio::DeviceInfo& info) {
        out.push_back({info.name, info.name, info.outputChannels});
    });
    return out;
}

// Only the standard rates that the named device lists are kept. When nothing matches, or the null
// device is forced, the null device's rates stand in, so the list is never empty.
std::vector<uint32_t> AudioOutput::sampleRates(const std::string& driver, const std::string& output) const {
    std::vector<uint32_t> out;
    if (!nullOnly())
        eachOutput(driver, [&](unsigned, const RtAudio::DeviceInfo& info) {
            if (info.name == output)
                for (unsigned r : info.sampleRates)
                    if (isStandardRate(r)) out.push_back(r);
        });
    if (out.empty()) out = nullRates();
    return out;
}

std::vector<uint32_t> AudioOutput::bufferSizes() { return {32, 64, 128, 256, 512, 1024, 2048}; }

// The Render function always writes into the fixed buffers, with n capped at 8192, so a larger
// request is only partly filled. A null `out` comes from the null device, and the sound is then
// dropped.
void AudioOutput::renderInterleaved(float* out, uint32_t n) {
    n = std::min(n, kMaxFrames);
    render(left.data(), right.data(), n);
    if (!out) return;
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

// RtAudio's callback; `self` is the AudioOutput passed to openStream. Returning 0 keeps the stream
// running, and the input, time and status arguments go unused.
int AudioOutput::callback(void* out, void*, unsigned int n, double, unsigned int, void* self) {
    static_cast<AudioOutput*>(self)->renderInterleaved(static_cast<float*>(out), n);
    return 0;
}

// Always leaves something rendering: the real device when one opens, otherwise the null device,
// with `error` saying why. The error stays empty when the null device is forced.
void AudioOutput::open(const DeviceChoice& choice, Render renderFn, std::string& error) {
    close();
    error.clear();
    render = std::move(renderFn);
    // A requested buffer size of 0 means 256, and any size is clamped to 16..8192, so 10 becomes
    // 16.
    frames = std::clamp<uint32_t>(choice.bufferSize ? choice.bufferSize : 256, 16, kMaxFrames);
    firstChannel = choice.firstOutputChannel;
    openDriver.clear();
    openOutput.clear();

    if (!nullOnly()) {
        try {
            auto audio = std::make_unique<RtAudio>(apiNamed(choice.driver));
            audio->showWarnings(false);
            // `index` is the device named in the choice. `fallback` is the last device marked as
            // default output or, failing that, the first stereo-capable device.
            int index = -1, fallback = -1;
            const unsigned n = audio->getDeviceCount();
            for (unsigned i = 0; i < n; ++i) {
                const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
                if (!info.probed || info.outputChannels < 2) continue;
                if (info.name == choice.output) index = static_cast<int>(i);
                if (fallback < 0 || info.isDefaultOutput) fallback = static_cast<int>(i);
            }
            if (index < 0) index = fallback;
            if (index < 0)
                error = "No audio device";
            else {
                const RtAudio::DeviceInfo info = audio->getDeviceInfo(static_cast<unsigned>(index));
                std::vector<uint32_t> rates;
                for (unsigned r : info.sampleRates)
                    if (isStandardRate(r)) rates.push_back(r);
                // When the chosen rate is not offered, the device's preferred rate is used if it
                // is standard. Next comes 48000, if offered or if the device lists no standard
                // rate at all. Last comes the first standard rate the device lists. With a choice
                // of 0 and a preferred rate of 44100, the stream runs at 44100.
                const uint32_t preferred = offers(rates, info.preferredSampleRate)         ? info.preferredSampleRate
                                           : offers(rates, kFallbackRate) || rates.empty() ? kFallbackRate
                                                                                           : rates.front();
                rate = offers(rates, choice.sampleRate) ? choice.sampleRate : preferred;
                // A first channel that cannot fit a stereo pair resets to 0. Channel 3 on a
                // 4-channel device needs channels 3 and 4, so the pair starts at 0 instead.
                if (firstChannel + 2 > info.outputChannels) firstChannel = 0;
                RtAudio::StreamParameters params;
                params.deviceId = static_cast<unsigned>(index);
                params.nChannels = 2;
                params.firstChannel = firstChannel;
                unsigned bufferFrames = frames;
                // RtAudio may change bufferFrames to what the device accepts. The value is read
                // back and clamped, so renderInterleaved's cap still holds.
                audio->openStream(&params, nullptr, RTAUDIO_FLOAT32, rate, &bufferFrames, &AudioOutput::callback, this);
                frames = std::clamp<unsigned>(bufferFrames, 16, kMaxFrames);
                audio->startStream();
                openDriver = RtAudio::getApiName(audio->getCurrentApi());
                openOutput = info.name;
                // The device is kept only after its stream has started. An exception before this
                // point destroys `audio`, and the null device takes over.
                device = std::move(audio);
                return;
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
    }

    // The null device: renders in real time and throws the sound away.
    firstChannel = 0;
    // The null device runs only at its own rates; any other rate, including 0, becomes 48000.
    rate = offers(nullRates(), choice.sampleRate) ? choice.sampleRate : kFallbackRate;
    nullRunning.store(true, std::memory_order_release);
    nullThread = std::thread([this] {
        // At least a microsecond, so that the thread never spins.
        const auto period = std::chrono::microseconds(std::max<uint64_t>(1, 1000000ull * frames / rate));
        // sleep_until against a running deadline keeps the average pace even when one render runs
        // long. At 256 frames and 48000 Hz, the period is 5333 µs.
        auto next = std::chrono::steady_clock::now();
        while (nullRunning.load(std::memory_order_acquire)) {
            renderInterleaved(nullptr, frames);
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
}

// After close, no callback and no null-thread render is still running. A second call does nothing,
// because the device is null and the thread is not joinable.
void AudioOutput::close() {
    if (device) {
        try {
            // RtAudio errors on stop or close are swallowed, so that close always goes on to reset
            // the device and join the null thread.
            if (device->isStreamRunning()) device->stopStream();
            if (device->isStreamOpen()) device->closeStream();
        } catch (const std::exception&) {
        }
        device.reset();
    }
    if (nullThread.joinable()) {
        nullRunning.store(false, std::memory_order_release);
        nullThread.join();
    }
}

}  // namespace standalone
