#pragma once
// The base of a CLAP plug-in instance.
//
// It embeds the clap_plugin record the host holds, whose functions are
// trampolines into the virtual members below. Every call from the host is
// checked once, here, for lifecycle order, thread and arguments; a broken
// rule goes to HostProxy::hostMisbehaving (stop in tests and debug builds,
// log and refuse the unsafe call in release builds). No exception crosses
// into the host: a throwing member is logged and answered with failure.
//
// An extension is offered to the host exactly when its implementsX() member
// answers true. The subclass owns everything else; the host frees the
// instance through the record's destroy. Neither copyable nor movable, since
// the host keeps the record's address.
//
// Threads follow CLAP: lifecycle, extensions and on_main_thread on the main
// thread; start/stop processing, reset and process on the audio thread;
// params flush on the audio thread while active, else the main thread.

#include "clap/Clap.h"
#include "clap/HostProxy.h"

#include <atomic>
#include <cstdint>

namespace clap {

class Plugin {
public:
    Plugin(const clap_plugin_descriptor_t* descriptor, const clap_host_t* host,
           MisbehaviourPolicy policy = defaultMisbehaviourPolicy());
    virtual ~Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The record handed to the host.
    const clap_plugin_t* clapPlugin() const { return &record; }

    // The lifecycle as the host has driven it so far; readable from any thread.
    enum class Stage : uint8_t {
        Created,
        Initialised,
        Active,
        Processing,
    };
    Stage stage() const { return lifecycle.load(std::memory_order_acquire); }
    bool isActive() const { return stage() >= Stage::Active; }
    bool isProcessing() const { return stage() == Stage::Processing; }

protected:
    // ---- lifecycle: override what the plug-in needs ----
    virtual bool init() { return true; }
    virtual bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    virtual void deactivate() {}
    virtual bool startProcessing() { return true; }
    virtual void stopProcessing() {}
    virtual void reset() {}
    virtual clap_process_status process(const clap_process_t* process);
    virtual void onMainThread() {}

    // ---- audio ports ----
    virtual bool implementsAudioPorts() const { return false; }
    virtual uint32_t audioPortsCount(bool isInput) const;
    virtual bool audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const;

    // ---- note ports ----
    virtual bool implementsNotePorts() const { return false; }
    virtual uint32_t notePortsCount(bool isInput) const;
    virtual bool notePortsInfo(uint32_t index, bool isInput, clap_note_port_info_t* info) const;

    // ---- latency and tail ----
    virtual bool implementsLatency() const { return false; }
    virtual uint32_t latencyGet() const { return 0; }
    virtual bool implementsTail() const { return false; }
    virtual uint32_t tailGet() const { return 0; }

    // ---- voice info ----
    virtual bool implementsVoiceInfo() const { return false; }
    virtual bool voiceInfoGet(clap_voice_info_t* info);

    // ---- parameters ----
    virtual bool implementsParams() const { return false; }
    virtual uint32_t paramsCount() const { return 0; }
    virtual bool paramsInfo(uint32_t index, clap_param_info_t* info) const;
    virtual bool paramsValue(clap_id id, double* value);
    virtual bool paramsValueToText(clap_id id, double value, char* display, uint32_t size);
    virtual bool paramsTextToValue(clap_id id, const char* display, double* value);
    virtual void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out);

    // ---- state ----
    virtual bool implementsState() const { return false; }
    virtual bool stateSave(const clap_ostream_t* stream);
    virtual bool stateLoad(const clap_istream_t* stream);

    // ---- preset load ----
    virtual bool implementsPresetLoad() const { return false; }
    virtual bool presetLoadFromLocation(uint32_t kind, const char* location, const char* loadKey);

    // ---- remote controls ----
    virtual bool implementsRemoteControls() const { return false; }
    virtual uint32_t remoteControlsPageCount() { return 0; }
    virtual bool remoteControlsPageGet(uint32_t index, clap_remote_controls_page_t* page);

    // ---- GUI ----
    virtual bool implementsGui() const { return false; }
    virtual bool guiIsApiSupported(const char* api, bool isFloating);
    virtual bool guiGetPreferredApi(const char** api, bool* isFloating);
    virtual bool guiCreate(const char* api, bool isFloating);
    virtual void guiDestroy() {}
    virtual bool guiSetScale(double scale);
    virtual bool guiGetSize(uint32_t* width, uint32_t* height);
    virtual bool guiCanResize() const { return false; }
    virtual bool guiGetResizeHints(clap_gui_resize_hints_t* hints);
    virtual bool guiAdjustSize(uint32_t* width, uint32_t* height);
    virtual bool guiSetSize(uint32_t width, uint32_t height);
    virtual bool guiSetParent(const clap_window_t* window);
    virtual bool guiSetTransient(const clap_window_t* window);
    virtual void guiSuggestTitle(const char* title);
    virtual bool guiShow() { return false; }
    virtual bool guiHide() { return false; }

    // ---- timers and file descriptors of the host's main loop ----
    virtual bool implementsTimerSupport() const { return false; }
    virtual void onTimer(clap_id timerId);
    virtual bool implementsPosixFdSupport() const { return false; }
    virtual void onPosixFd(int fd, clap_posix_fd_flags_t flags);

    HostProxy host;

private:
    friend struct Trampolines;

    // Thread and stage checks shared by the trampolines; each answers
    // whether the call may go ahead.
    void checkMainThread(const char* what) const;
    void checkAudioThread(const char* what) const;
    void setStage(Stage s) { lifecycle.store(s, std::memory_order_release); }

    clap_plugin_t record;
    std::atomic<Stage> lifecycle{Stage::Created};
    std::atomic<uint32_t> activeMaxFrames{0};
};

}  // namespace clap
