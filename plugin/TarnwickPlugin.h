#pragma once
// One Tarnwick instance, as a host creates it through the plug-in factory.
//
// The base (clap::Plugin) checks every host call and dispatches it here.
// The instance owns all of its state for its whole life: today the settings
// store and the processing set-up; the patch model, engine and effects are
// added beside them. Main thread: construction, init, activate, deactivate,
// the extensions. Audio thread: start/stop processing, reset, process.

#include "clap/Plugin.h"
#include "kvclap/Globals.h"

namespace tarnwick
{

class TarnwickPlugin final : public clap::Plugin
{
public:
    explicit TarnwickPlugin(const clap_host_t* host);
    ~TarnwickPlugin() override;

protected:
    // ---- lifecycle ----
    bool init() override;
    bool activate(double rate, uint32_t minFrames, uint32_t maxFrames) override;
    void deactivate() override;
    bool startProcessing() override;
    void stopProcessing() override;
    void reset() override;

    // ---- audio callback ----
    clap_process_status process(const clap_process_t* process) override;

    // ---- ports: one stereo output, one note input ----
    bool implementsAudioPorts() const override { return true; }
    uint32_t audioPortsCount(bool isInput) const override;
    bool audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const override;
    bool implementsNotePorts() const override { return true; }
    uint32_t notePortsCount(bool isInput) const override;
    bool notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t* info) const override;

private:
    // Writes silence into every output channel of the block.
    static void clearOutputs(const clap_process_t& process);

    double sampleRate = 0.0; // as given to the last activate, even when not positive
    uint32_t maxFrames = 0;
    kvclap::Globals settings;
};

} // namespace tarnwick
