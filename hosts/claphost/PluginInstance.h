#pragma once
// One plug-in instance driven as a host drives it: created through a
// factory, initialised, activated, processed block by block on the host's
// audio thread with a stereo output, and cleaned up in the right order
// (stop, deactivate, destroy) whatever stage a test left it in.

#include "hosts/claphost/Events.h"
#include "hosts/claphost/Host.h"

#include <algorithm>
#include <vector>

namespace claphost {

class PluginInstance {
public:
    PluginInstance(const clap_plugin_factory_t* factory, Host& host, const char* pluginId);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    explicit operator bool() const { return plugin != nullptr; }
    const clap_plugin_t* get() const { return plugin; }
    template <typename Table>
    const Table* extension(const char* id) const {
        return static_cast<const Table*>(plugin->get_extension(plugin, id));
    }

    bool init();
    bool activate(double sampleRate = 48000.0, uint32_t minFrames = 1, uint32_t maxFrames = 512);
    void deactivate();
    bool startProcessing();  // on the audio thread
    void stopProcessing();   // on the audio thread
    // The same two, on the calling thread (which must be the host's audio thread).
    bool startProcessingHere();
    void stopProcessingHere();
    // One block of `frames` on the audio thread into the stereo output.
    clap_process_status process(uint32_t frames, const InputEvents& in, OutputEvents& out,
                                const clap_event_transport_t* transport = nullptr);
    // The same, on the calling thread (which must be the host's audio thread).
    clap_process_status processHere(uint32_t frames, const InputEvents& in, OutputEvents& out,
                                    const clap_event_transport_t* transport = nullptr);

    const std::vector<float>& left() const { return leftChannel; }
    const std::vector<float>& right() const { return rightChannel; }
    uint64_t constantMask() const { return output.constant_mask; }

private:
    Host& host;
    const clap_plugin_t* plugin = nullptr;
    bool initialised = false, active = false, processing = false;
    int64_t steadyTime = 0;
    std::vector<float> leftChannel, rightChannel;
    float* channels[2] = {};
    clap_audio_buffer_t output{};
};

}  // namespace claphost
