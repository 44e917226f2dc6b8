#include "plugin/TarnwickPlugin.h"

#include "plugin/Descriptor.h"

#include <cstring>

namespace tarnwick
{
namespace
{

void copyName(char (&to)[CLAP_NAME_SIZE], const char* from)
{
    std::strncpy(to, from, CLAP_NAME_SIZE - 1);
    to[CLAP_NAME_SIZE - 1] = '\0';
}

} // namespace

TarnwickPlugin::TarnwickPlugin(const clap_host_t* host) : clap::Plugin(&kDescriptor, host)
{
    settings.open(kProductName);
}

TarnwickPlugin::~TarnwickPlugin() = default;

bool TarnwickPlugin::init()
{
    return true;
}

bool TarnwickPlugin::activate(double rate, uint32_t, uint32_t maxFramesCount)
{
    sampleRate = rate;
    maxFrames = maxFramesCount;
    return true;
}

void TarnwickPlugin::deactivate() {}

bool TarnwickPlugin::startProcessing()
{
    return true;
}

void TarnwickPlugin::stopProcessing() {}

void TarnwickPlugin::reset() {}

clap_process_status TarnwickPlugin::process(const clap_process_t* process)
{
    clearOutputs(*process);
    return CLAP_PROCESS_SLEEP;
}

void TarnwickPlugin::clearOutputs(const clap_process_t& process)
{
    const uint32_t frames = process.frames_count;
    for (uint32_t b = 0; b < process.audio_outputs_count; ++b)
    {
        clap_audio_buffer_t& out = process.audio_outputs[b];
        for (uint32_t c = 0; c < out.channel_count; ++c)
        {
            if (out.data32 && out.data32[c])
                std::memset(out.data32[c], 0, frames * sizeof(float));
            else if (out.data64 && out.data64[c])
                std::memset(out.data64[c], 0, frames * sizeof(double));
        }
        out.constant_mask = out.channel_count >= 64 ? ~uint64_t{0} : (uint64_t{1} << out.channel_count) - 1;
    }
}

uint32_t TarnwickPlugin::audioPortsCount(bool isInput) const
{
    return isInput ? 0 : 1;
}

bool TarnwickPlugin::audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (isInput || index != 0)
        return false;
    info->id = 0;
    copyName(info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t TarnwickPlugin::notePortsCount(bool isInput) const
{
    return isInput ? 1 : 0;
}

bool TarnwickPlugin::notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t* info) const
{
    if (!isInput || index != 0)
        return false;
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyName(info->name, "Note Input");
    return true;
}

} // namespace tarnwick
