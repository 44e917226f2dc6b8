#pragma once
// Shared pieces of the fuzz targets: a checked condition that stops the run
// with a message, a private home folder (so no target reads or writes the
// user's settings and presets), and a plug-in instance driven as a host
// drives it, with its state saved and loaded through CLAP streams.

#include "clap/Clap.h"
#include "plugin/Descriptor.h"
#include "plugin/Factory.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/Host.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A property the input broke: the fuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace fuzz {

// Points HOME (and the XDG folders) at a fresh temporary folder, once.
inline void useTemporaryHome() {
    static const bool done = [] {
        char folder[] = "/tmp/tarnwick-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        ::setenv("HOME", folder, 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        return true;
    }();
    (void)done;
}

inline bool allFinite(std::span<const float> samples) {
    for (const float s : samples)
        if (!std::isfinite(s)) return false;
    return true;
}

// One instance, created, initialised and activated on the caller's (main)
// thread; process() runs each block on the host's audio thread. Between
// inputs it stays active and only stops processing: activating again would
// allocate every delay line and reverb tank again (most of what an input
// cost), and a state loaded while it processes waits for a fade-out that
// only further blocks would bring.
class Instance {
public:
    explicit Instance(claphost::Host& host) : host(host), plugin(&tarnwick::kFactory, host, tarnwick::kPluginId) {
        FUZZ_CHECK(plugin);
        FUZZ_CHECK(plugin.init());
        FUZZ_CHECK(plugin.activate(48000.0, 1, 256));
    }
    // Clears voices, effects and meters, processes `blocks` blocks and stops
    // processing again, all in one visit to the audio thread.
    void resetAndPlay(int blocks) {
        host.runOnAudioThread([&] {
            resetAndStartHere();
            playAndCheckHere(blocks);
            plugin.stopProcessingHere();
        });
    }
    // The reset and start alone, on the host's audio thread.
    void resetAndStartHere() {
        plugin.get()->reset(plugin.get());
        FUZZ_CHECK(plugin.startProcessingHere());
    }

    std::vector<uint8_t> save() const {
        claphost::StateStream s;
        const auto* state = plugin.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
        FUZZ_CHECK(state && state->save(plugin.get(), &s.out));
        return s.bytes;
    }
    bool load(std::span<const uint8_t> bytes) const {
        claphost::StateStream s;
        s.bytes.assign(bytes.begin(), bytes.end());
        return plugin.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->load(plugin.get(), &s.in);
    }

    // Plays `blocks` blocks of 256 frames with a chord held and checks that
    // every output sample is finite; on the host's audio thread, processing.
    // The same on the calling thread, which must be the host's audio thread.
    void playAndCheckHere(int blocks) {
        for (int b = 0; b < blocks; ++b) {
            claphost::InputEvents in;
            if (b == 0)
                for (const int16_t key : {48, 60, 67})
                    in.add(claphost::noteEvent(CLAP_EVENT_NOTE_ON, 0, key, 0.9).header);
            claphost::OutputEvents out;
            FUZZ_CHECK(plugin.processHere(256, in, out) != CLAP_PROCESS_ERROR);
            FUZZ_CHECK(allFinite(plugin.left()) && allFinite(plugin.right()));
        }
    }

    claphost::Host& host;
    claphost::PluginInstance plugin;
};

// The host of every instance: its main thread is the fuzzer's thread.
inline claphost::Host& host() {
    static claphost::Host h("Tarnwick Fuzz", "1.0");
    return h;
}

}  // namespace fuzz
