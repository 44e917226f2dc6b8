#pragma once
// One Tarnwick instance, as a host creates it through the plug-in factory.
//
// The base (clap::Plugin) checks every host call and dispatches it here. The
// instance owns all of its state for its whole life: the parameter rig, the
// voice engine and its bridge, the effect chain, the gesture loop, the
// tuning client, the settings store, the current-preset record, and the
// meters, activity counters and rings it shares with the editor.
//
// Threads. Main: construction, init, activate, deactivate, every extension
// (params flush also on the audio thread while active), the patch-swap
// requests. Audio: start/stop processing, reset, process and the note input
// it calls. The two meet only through atomics and fixed rings.
//
// The code is split by stage: TarnwickPlugin.cpp (lifecycle, settings,
// patch-swap handshake), TarnwickProcess.cpp (the audio callback),
// TarnwickNotes.cpp (note, MIDI and editor-note input), TarnwickExtensions.cpp
// (ports, latency, tail, voice info, params, state, preset load, remote
// controls).

#include "clap/Plugin.h"
#include "effects/FxChain.h"
#include "engine/Engine.h"
#include "kvclap/Globals.h"
#include "plugin/DeviceSettings.h"
#include "params/MidiActivity.h"
#include "plugin/OutputStages.h"
#include "plugin/SilenceWait.h"
#include "params/UiNoteQueue.h"
#include "plugin/bridge/EngineBridge.h"
#include "params/GestureLoop.h"
#include "params/MeterSource.h"
#include "params/MtsTuning.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetSession.h"
#include "params/PresetText.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwick {

class TarnwickEditor;

class TarnwickPlugin final : public clap::Plugin {
public:
    explicit TarnwickPlugin(const clap_host_t* host);
    ~TarnwickPlugin() override;

    // The sample rates activate accepts. Low rates cost nothing (hosts and
    // validators try odd ones such as 1,234.5678 Hz); past the top the delay
    // and the reverbs would take gigabytes.
    static constexpr double kMinSampleRate = 1000.0;
    static constexpr double kMaxSampleRate = 768000.0;

    // True exactly when the host calls itself the stand-alone wrapper; that
    // host has no keyboard focus of its own, so the editor takes the computer
    // keyboard. Any thread.
    bool isStandalone() const;
    bool ownsComputerKeyboard() const { return isStandalone(); }

    // The host's name and version as one line, for the editor's info page.
    std::string hostDescription() const;

    // ---- patch-swap handshake, main thread ----
    // Asks the audio thread to fade to silence and waits for it, at most
    // 200 ms; returns at once when the audio thread is not running.
    void requestFadeOut();
    // Tells the audio thread that the patch was replaced: it silences the
    // voices, re-reads every parameter, clears the effects and fades in.
    void requestReset();

    // What the editor is built over (Part of its construction): references
    // to objects that outlive it.
    ParameterRig& parameterRig() { return rig; }
    PresetSession& presetSession() { return currentPreset; }
    MeterSource& meterSource() { return meters; }
    MidiActivity& midiActivity() { return activity; }
    UiNoteQueue& uiNoteQueue() { return uiNotes; }
    MidiFilter& midiChannelFilter() { return midiFilter; }
    GestureLoop& gestureLoop() { return gestures; }
    kvclap::Globals& settingsStore() { return settings; }
    MtsTuning& mtsEspTuning() { return mtsTuning; }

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

    // ---- latency (the decimators' delay) and tail (release plus gate) ----
    bool implementsLatency() const override { return true; }
    uint32_t latencyGet() const override;
    bool implementsTail() const override { return true; }
    uint32_t tailGet() const override;

    // ---- voice info ----
    bool implementsVoiceInfo() const override { return true; }
    bool voiceInfoGet(clap_voice_info_t* info) override;

    // ---- parameters ----
    bool implementsParams() const override { return true; }
    uint32_t paramsCount() const override;
    bool paramsInfo(uint32_t index, clap_param_info_t* info) const override;
    bool paramsValue(clap_id id, double* value) override;
    bool paramsValueToText(clap_id id, double value, char* display, uint32_t size) override;
    bool paramsTextToValue(clap_id id, const char* display, double* value) override;
    void paramsFlush(const clap_input_events_t* in, const clap_output_events_t* out) override;

    // ---- state ----
    bool implementsState() const override { return true; }
    bool stateSave(const clap_ostream_t* stream) override;
    bool stateLoad(const clap_istream_t* stream) override;

    // ---- preset load ----
    bool implementsPresetLoad() const override { return true; }
    bool presetLoadFromLocation(uint32_t kind, const char* location, const char* loadKey) override;

    // ---- remote controls ----
    bool implementsRemoteControls() const override { return true; }
    uint32_t remoteControlsPageCount() override;
    bool remoteControlsPageGet(uint32_t index, clap_remote_controls_page_t* page) override;

private:
    // ---- construction (TarnwickPlugin.cpp) ----
    void applySavedSettings();
    void installCallbacks();

    // ---- audio thread: note, MIDI and editor input (TarnwickNotes.cpp) ----
    void handleEvent(const clap_event_header_t* event);
    void handleMidi(const clap_event_midi_t& event);
    bool isMemberChannel(int16_t channel) const;
    void startMpeNote(int32_t noteId, int16_t port, int16_t channel, int16_t key);
    void drainUiNotes();
    void noteOn(int32_t noteId, int16_t port, int16_t channel, int16_t key, double velocity);
    void clearHeldKeys(int16_t channel, int16_t key);
    void forgetMpeMemory(int channel);

    // ---- audio thread: the block (TarnwickProcess.cpp) ----
    // Renders [from, to) of the block into left/right (indexed by absolute
    // frame), delivering the events that fall inside at their frames.
    void renderFrames(const clap_process_t& process, uint32_t from, uint32_t to, uint32_t& nextEvent, float* left,
                      float* right, bool silent, bool& firstSubBlock);
    void pushNoteEnds(const clap_output_events_t* out, uint32_t time);
    void resetAudioState();
    // Engine bridge and effects to the patch as it is now, with nothing
    // ramping from the values sent before (activate, reset, patch swap).
    void settleSignalPath();
    void flushParameterEvents(const clap_output_events_t* out);

    double sampleRate = 0.0;  // as given to the last activate, even when not positive
    int32_t oversampling = 1;
    bool tailUsesGate = false;
    std::array<float, 16> mpeTimbre{};
    std::array<float, 16> mpeWheel{};

    ParameterRig rig;
    dsp::Engine engine;
    MeterSource meters;
    MidiActivity activity;
    UiNoteQueue uiNotes;
    MidiFilter midiFilter;
    MtsTuning mtsTuning;
    EngineBridge bridge{rig, engine};
    FxChain fx{rig};
    GestureLoop gestures{&rig};

    // Patch-swap fade: audio thread only, apart from the atomics below.
    PatchFade fade;
    uint64_t seenFadeRequests = 0;
    uint64_t seenResetRequests = 0;
    std::atomic<uint64_t> fadeRequests{0};
    std::atomic<uint64_t> resetRequests{0};
    std::atomic<bool> silentAck{false};
    std::atomic<bool> processing{false};
    // Set by a block that told the host it may sleep; the host then calls no
    // more blocks until an event arrives, so nobody would answer a fade
    // request. The output is silent meanwhile, so a swap needs no fade.
    std::atomic<bool> asleep{false};
    SilenceWait silenceWait;  // requestFadeOut's wait for the fade

    OutputLimiter limiter;
    const Parameter* limiterSwitch = nullptr;
    // Render buffers for 64-bit hosts and for outputs that are not two
    // separate 32-bit channels; sized to the maximum block at activate.
    std::vector<float> scratchLeft, scratchRight;

    kvclap::Globals settings;
    PresetSession currentPreset;
    bool skipFirstStateLoad = false;
    bool initialising = false;
    std::unique_ptr<StandaloneFeatureDevices> devices;

    // ==== gui: the editor in the host's window (TarnwickPluginGui.cpp) ====
    // One embedded window type, an X11 child of the host's window. Its events and
    // frames run on the host's main thread through the host's fd and timer support;
    // a host without both gets no editor, since the plug-in starts no thread of its own.
    // Sizes the host sees are device pixels; the editor and the settings store work in
    // logical ones (device = logical x the window's DPI scale). Keep these members last:
    // the editor references the instance's other objects and must go first.
public:
    // The size rules: width 500..2000, height = width / 1.44; a too-tall request widens.
    static void fitPluginDimensions(uint32_t& width, uint32_t& height);

protected:
    bool implementsGui() const override { return true; }
    bool guiIsApiSupported(const char* api, bool isFloating) override;
    bool guiCreate(const char* api, bool isFloating) override;
    void guiDestroy() override;
    bool guiSetScale(double scale) override;
    bool guiGetSize(uint32_t* width, uint32_t* height) override;
    bool guiCanResize() const override { return true; }
    bool guiGetResizeHints(clap_gui_resize_hints_t* hints) override;
    bool guiAdjustSize(uint32_t* width, uint32_t* height) override;
    bool guiSetSize(uint32_t width, uint32_t height) override;
    bool guiSetParent(const clap_window_t* window) override;
    bool guiShow() override;
    bool guiHide() override;
    bool implementsTimerSupport() const override { return true; }
    void onTimer(clap_id timerId) override;
    bool implementsPosixFdSupport() const override { return true; }
    void onPosixFd(int fd, clap_posix_fd_flags_t flags) override;
    void onMainThread() override;

private:
    // The editor's timer and X connection in the host's main loop; unregistered when
    // released or destroyed, before the editor closes its connection.
    class HostLoop {
    public:
        explicit HostLoop(const clap::HostProxy& host) : host(host) {}
        ~HostLoop() { release(); }
        HostLoop(const HostLoop&) = delete;
        HostLoop& operator=(const HostLoop&) = delete;
        bool attach(int fd);
        void release();
        bool isAttached() const { return fd >= 0; }
        clap_id timer() const { return timerId; }
        int descriptor() const { return fd; }

    private:
        const clap::HostProxy& host;
        clap_id timerId = CLAP_INVALID_ID;
        int fd = -1;
    };

    double guiScale() const;
    void setPluginDimensions(int width, int height);
    void requestResizeAndStore();
    uint32_t pluginWidth() const;
    uint32_t pluginHeight() const;
    void storeUiSize(int width, int height);
    void editorContentsResized();
    void editorAsksForSize(float width, float height);
    void postponeResize(float width, float height);
    void askHostToResize(float width, float height);

    // The editor's type stays out of this header, so that the processing core
    // compiles without the GUI; it is built and destroyed in TarnwickPluginGui.cpp.
    struct EditorDeleter {
        void operator()(TarnwickEditor* e) const;
    };
    std::unique_ptr<TarnwickEditor, EditorDeleter> editor;
    HostLoop hostLoop{host};
    std::atomic<bool> resizePending{false};
    std::atomic<uint32_t> pendingWidth{0};  // logical size waiting for the main-thread callback
    std::atomic<uint32_t> pendingHeight{0};
    bool inSetSize = false;
    double hostScale = 0.0;  // from the host's set_scale; 0 until it calls
    // ==== end of gui ====
};

}  // namespace tarnwick
