// The stand-alone program's settings file, then what the program does with
// it: the null device opened with the choice read (TARNWICK_AUDIO=null, so no
// sound system is asked) and the instance activated at the device's rate and
// buffer size. A refused file changes nothing; an accepted one writes and
// reads back the same; only a rate the program offers is taken; the device
// runs at one it offers; activation succeeds and the first block is finite.
#include "fuzz/FuzzSupport.h"
#include "hosts/standalone/AudioOutput.h"
#include "hosts/standalone/HostSettings.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    ::setenv("TARNWICK_AUDIO", "null", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::create_directories(standalone::productFolder());
    {
        std::ofstream out(standalone::settingsPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const standalone::DeviceChoice defaults;
    standalone::DeviceChoice choice;
    std::string error;
    if (!standalone::loadDeviceChoice(choice, &error)) {
        FUZZ_CHECK(choice == defaults);
        FUZZ_CHECK(!error.empty());
    } else {
        standalone::DeviceChoice again;
        FUZZ_CHECK(standalone::parseDeviceChoice(standalone::formatDeviceChoice(choice), again));
        FUZZ_CHECK(again == choice);
        FUZZ_CHECK(choice.sampleRate == 0 || standalone::isStandardRate(choice.sampleRate));
    }

    standalone::AudioOutput audio;
    std::atomic<int> blocks{0};
    audio.open(
        choice, [&](float*, float*, uint32_t) { blocks.fetch_add(1, std::memory_order_relaxed); }, error);
    FUZZ_CHECK(!audio.onDevice());
    const auto& offered = standalone::AudioOutput::nullRates();
    FUZZ_CHECK(std::find(offered.begin(), offered.end(), audio.sampleRate()) != offered.end());
    FUZZ_CHECK(audio.bufferSize() >= 16 && audio.bufferSize() <= 8192);
    const uint32_t rate = audio.sampleRate(), frames = audio.bufferSize();
    audio.close();

    claphost::PluginInstance plugin(&tarnwick::kFactory, fuzz::host(), tarnwick::kPluginId);
    FUZZ_CHECK(plugin && plugin.init());
    FUZZ_CHECK(plugin.activate(rate, 1, frames));
    FUZZ_CHECK(plugin.startProcessing());
    claphost::InputEvents in;
    in.add(claphost::noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 0.9).header);
    claphost::OutputEvents out;
    FUZZ_CHECK(plugin.process(frames, in, out) != CLAP_PROCESS_ERROR);
    FUZZ_CHECK(fuzz::allFinite(plugin.left()) && fuzz::allFinite(plugin.right()));
    return 0;
}
