/*
 * A clap::Plugin for tests. Each lifecycle and processing override records its name in `calls`,
 * and throws when `throwIn` names it, so a test sees which members the base forwarded and how the
 * base handles a throw. Every implements query answers from the `offered` set, so the probe
 * reports only the extensions a test has put there. `outside` holds counts that a test reads after
 * the host has deleted the probe.
 */
#pragma once
// A plug-in on the bare base that counts which members the base let
// through and offers exactly the extensions a test names.

#include "clap/Plugin.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>

class ProbePlugin : public clap::Plugin {
public:
    // All probes share the one static descriptor below, so every instance reports the id
    // "test.probe".
    ProbePlugin(const clap_host_t* host, clap::MisbehaviourPolicy policy) : clap::Plugin(&descriptor(), host, policy) {}

    // Creates one on the heap; the host frees it through destroy().
    static const clap_plugin_t* create(const clap_host_t* host, clap::MisbehaviourPolicy policy,
                                       ProbePlugin** out = nullptr) {
        auto* p = new ProbePlugin(host, policy);
        // `out` hands the test a typed pointer for reading `calls` or setting `throwIn`, while the
        // host holds only the clap_plugin_t.
        if (out) *out = p;
        return p->clapPlugin();
    }

    static const clap_plugin_descriptor_t& descriptor() {
        // The list holds only its null terminator, so the probe declares no features.
        static const char* const features[] = {nullptr};
        static const clap_plugin_descriptor_t d = {
            CLAP_VERSION_1_2_10, "test.probe", "Probe", "", "", "", "", "0", "", features};
        return d;
    }

    const clap::HostProxy& proxy() const { return host; }

    std::set<std::string> offered;  // extension ids, the primary spelling
    std::map<std::string, int> calls;
    std::string throwIn;  // name of a member that throws
    // Counts that outlive the probe.
    struct Outside {
        int deactivated = 0;
        int destroyed = 0;
    };
    // Not owned, and null by default, in which case nothing is counted. When set, it must stay
    // valid until the destructor has run.
    Outside* outside = nullptr;

    ~ProbePlugin() override {
        if (outside) ++outside->destroyed;
    }

protected:
    void enter(const char* name) {
        // The count rises before the throw check, so a member that throws still counts as entered.
        ++calls[name];
        if (throwIn == name) throw std::runtime_error(name);
    }
    // The id must match an entry's spelling exactly, so an alternative spelling of an extension id
    // is not offered.
    bool offers(const char* id) const { return offered.count(id) > 0; }

    // The comma operator runs enter() first, then returns true, so a throw replaces the return.
    bool init() override { return enter("init"), true; }
    bool activate(double, uint32_t, uint32_t) override { return enter("activate"), true; }
    void deactivate() override {
        enter("deactivate");
        // This is reached only if enter() did not throw, so a throwing deactivate adds to `calls`
        // but not to `outside`.
        if (outside) ++outside->deactivated;
    }
    bool startProcessing() override { return enter("startProcessing"), true; }
    void stopProcessing() override { enter("stopProcessing"); }
    void reset() override { enter("reset"); }
    clap_process_status process(const clap_process_t*) override { return enter("process"), CLAP_PROCESS_CONTINUE; }
    void onMainThread() override { enter("onMainThread"); }
    void paramsFlush(const clap_input_events_t*, const clap_output_events_t*) override { enter("paramsFlush"); }

    bool implementsAudioPorts() const override { return offers(CLAP_EXT_AUDIO_PORTS); }
    bool implementsNotePorts() const override { return offers(CLAP_EXT_NOTE_PORTS); }
    bool implementsLatency() const override { return offers(CLAP_EXT_LATENCY); }
    bool implementsTail() const override { return offers(CLAP_EXT_TAIL); }
    bool implementsVoiceInfo() const override { return offers(CLAP_EXT_VOICE_INFO); }
    bool implementsParams() const override { return offers(CLAP_EXT_PARAMS); }
    bool implementsState() const override { return offers(CLAP_EXT_STATE); }
    bool implementsPresetLoad() const override { return offers(CLAP_EXT_PRESET_LOAD); }
    bool implementsRemoteControls() const override { return offers(CLAP_EXT_REMOTE_CONTROLS); }
    bool implementsGui() const override { return offers(CLAP_EXT_GUI); }
    bool implementsTimerSupport() const override { return offers(CLAP_EXT_TIMER_SUPPORT); }
    bool implementsPosixFdSupport() const override { return offers(CLAP_EXT_POSIX_FD_SUPPORT); }
};
