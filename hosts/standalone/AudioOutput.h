#pragma once
// The program's audio output: RtAudio on a real device, or a null device
// that keeps time on a thread of its own when no device can be opened, so the
// instance keeps running (and the computer keyboard keeps playing) without a
// sound card. Open, close and every query run on the main thread; the render
// callback runs on the audio thread (RtAudio's, or the null device's).

#include "hosts/standalone/HostSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class RtAudio;

namespace standalone {

struct AudioEndpoint {
    std::string id, name;
    uint32_t channels = 0;
};

class AudioOutput {
public:
    // Fills `frames` stereo frames, non-interleaved, into left and right.
    using Render = std::function<void(float* left, float* right, uint32_t frames)>;

    AudioOutput();
    ~AudioOutput();

    // TARNWICK_AUDIO=null in the environment: the null device only, and no
    // audio or MIDI system is asked anything (no server, no card, no
    // sequencer), for machines without sound.
    static bool nullOnly();
    // The rates of the null device, which stands in when no device opens; a
    // real device offers the standard rates (isStandardRate) it lists.
    static const std::vector<uint32_t>& nullRates();

    // The audio APIs this RtAudio offers, as {id, display name}.
    std::vector<std::pair<std::string, std::string>> drivers() const;
    std::vector<AudioEndpoint> outputs(const std::string& driver) const;
    std::vector<uint32_t> sampleRates(const std::string& driver, const std::string& output) const;
    static std::vector<uint32_t> bufferSizes();

    // Opens the chosen device and starts rendering; on failure falls back to
    // the null device and reports why in `error`. Either way, rendering runs,
    // at the chosen rate when the device offers it and else at the device's
    // own (48,000 Hz on the null device). TARNWICK_AUDIO=null in the
    // environment forces the null device.
    void open(const DeviceChoice& choice, Render render, std::string& error);
    void close();

    bool onDevice() const { return device != nullptr; }  // false: the null device
    const std::string& driverId() const { return openDriver; }
    const std::string& outputId() const { return openOutput; }
    uint32_t sampleRate() const { return rate; }
    uint32_t bufferSize() const { return frames; }
    uint32_t firstOutputChannel() const { return firstChannel; }

private:
    static int callback(void* out, void* in, unsigned int frames, double time, unsigned int status, void* self);
    void renderInterleaved(float* out, uint32_t n);

    std::unique_ptr<RtAudio> device;
    std::thread nullThread;
    std::atomic<bool> nullRunning{false};
    Render render;
    std::vector<float> left, right;
    std::string openDriver, openOutput;
    uint32_t rate = 48000, frames = 256, firstChannel = 0;
};

}  // namespace standalone
