/*
 * Drives one plug-in through its lifecycle, keeping the initialised, active and processing flags
 * in step with what the plug-in answered. activate sizes two float buffers to maxFrames and points
 * the single stereo output at them. process and the start and stop calls hand their work to the
 * host's audio thread and wait for it, while the Here variants run on the caller's thread.
 * processHere fills a clap_process_t for each block and advances the steady time.
 */
#include "hosts/claphost/PluginInstance.h"

namespace claphost {

PluginInstance::PluginInstance(const clap_plugin_factory_t* factory, Host& host, const char* pluginId) : host(host) {
    // Without a factory, plugin stays null, the object tests false and the destructor does
    // nothing.
    if (factory) plugin = factory->create_plugin(factory, host.clapHost(), pluginId);
}

PluginInstance::~PluginInstance() {
    if (!plugin) return;
    // Teardown reverses setup, stopping and deactivating only what the flags say is still running.
    if (processing) stopProcessing();
    if (active) deactivate();
    plugin->destroy(plugin);
}

bool PluginInstance::init() {
    initialised = plugin->init(plugin);
    return initialised;
}

bool PluginInstance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    active = plugin->activate(plugin, sampleRate, minFrames, maxFrames);
    if (active) {
        // assign zero-fills both buffers at maxFrames; channels is pointed at them again because
        // reallocation can move their data.
        leftChannel.assign(maxFrames, 0.f);
        rightChannel.assign(maxFrames, 0.f);
        channels[0] = leftChannel.data();
        channels[1] = rightChannel.data();
        output = {};
        output.data32 = channels;
        output.channel_count = 2;
    }
    return active;
}

void PluginInstance::deactivate() {
    plugin->deactivate(plugin);
    active = false;
}

bool PluginInstance::startProcessing() {
    // The lambda sets processing on the audio thread, and the join inside runOnAudioThread makes
    // the value visible here before it is returned.
    host.runOnAudioThread([&] { startProcessingHere(); });
    return processing;
}

void PluginInstance::stopProcessing() {
    host.runOnAudioThread([&] { stopProcessingHere(); });
}

bool PluginInstance::startProcessingHere() {
    processing = plugin->start_processing(plugin);
    return processing;
}

void PluginInstance::stopProcessingHere() {
    plugin->stop_processing(plugin);
    processing = false;
}

clap_process_status PluginInstance::process(uint32_t frames, const InputEvents& in, OutputEvents& out,
                                            const clap_event_transport_t* transport) {
    // A caller may send more frames than it activated for (a misbehaving host);
    // the buffers grow here, off the audio thread, so that only the plug-in is
    // on trial.
    if (frames > leftChannel.size()) {
        leftChannel.resize(frames);
        rightChannel.resize(frames);
        channels[0] = leftChannel.data();
        channels[1] = rightChannel.data();
    }
    clap_process_status status = CLAP_PROCESS_ERROR;
    host.runOnAudioThread([&] { status = processHere(frames, in, out, transport); });
    return status;
}

clap_process_status PluginInstance::processHere(uint32_t frames, const InputEvents& in, OutputEvents& out,
                                                const clap_event_transport_t* transport) {
    // Poison the output so a plug-in that leaves it alone shows up.
    std::fill(leftChannel.begin(), leftChannel.end(), 1e9f);
    std::fill(rightChannel.begin(), rightChannel.end(), 1e9f);
    // Cleared each block so a mask the plug-in set in the previous block is not read as this
    // block's.
    output.constant_mask = 0;

    clap_process_t p{};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = in.list();
    p.out_events = out.list();
    const auto status = plugin->process(plugin, &p);
    // Counts every frame handed over, whatever the status: blocks of 512 then 256 start at steady
    // times 0 and 512 and leave it at 768.
    steadyTime += frames;
    return status;
}

}  // namespace claphost
