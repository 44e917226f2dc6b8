#pragma once
// The host of the stand-alone program `tarnwick` (app/): runs Tarnwick
// through clap_entry as any host does, the program's own linked plug-in or
// a module it loads, names itself "CLAP-Wrapper-As-Standalone" with an empty
// version, shows the editor in a top-level X11 window, plays through RtAudio
// (or the null device) and takes MIDI from RtMidi. It offers the stand-alone
// features extension, through which the settings page lists and picks the
// devices; picks are applied from the main loop, never inside the plug-in's
// call. The chosen devices and the instance's state are saved on quit and
// restored on start, in the product's folder.
//
// One host per process: the features table reaches it through a process-wide
// pointer, set while the host lives. Main thread only, except the render
// callback and the MIDI callbacks.

#include "clap/ClapStandaloneFeatures.h"
#include "hosts/standalone/AudioOutput.h"
#include "hosts/standalone/HostSettings.h"
#include "hosts/claphost/Host.h"
#include "hosts/claphost/PluginModule.h"

#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;

namespace standalone {

constexpr const char* kHostName = "CLAP-Wrapper-As-Standalone";
constexpr const char* kPluginId = "com.korvane.tarnwick";

// Raw MIDI messages from one input to the audio thread: one producer (the
// input's callback), one consumer (the render callback), no locks.
struct MidiRing {
    static constexpr uint32_t kSize = 1024;
    std::array<std::array<uint8_t, 3>, kSize> data{};
    std::atomic<uint32_t> head{0}, tail{0};
    bool push(const uint8_t* bytes, size_t n);
    bool pop(std::array<uint8_t, 3>& out);
};

// The host the plug-in sees: prints each of its log lines on stderr and
// keeps nothing of them.
class ProgramHost final : public claphost::Host {
public:
    ProgramHost() : Host(kHostName, "") {}

protected:
    void log(clap_log_severity severity, std::string_view message) override {
        claphost::printLogLine("tarnwick", severity, message);
    }
};

class StandaloneHost {
public:
    StandaloneHost();
    ~StandaloneHost();
    StandaloneHost(const StandaloneHost&) = delete;
    StandaloneHost& operator=(const StandaloneHost&) = delete;

    // Loads the module, makes the instance, opens the editor window, restores
    // the saved state and devices and starts the audio. False (with the
    // reason) when the module or the instance cannot be had; a missing audio
    // or MIDI device is no failure.
    bool start(const std::filesystem::path& module, std::string* why);
    // The same with a module already loaded, or a plug-in linked into the program.
    bool start(std::unique_ptr<claphost::PluginModule> module, std::string* why);
    // Quits on SIGINT, SIGTERM and SIGHUP (the terminal that started it
    // closing): all are blocked in the calling thread, and so in every
    // thread started after it, and arrive through a descriptor the main loop
    // waits on, so a signal ends the wait at once. Call before start; the
    // signal mask is restored when the host goes.
    bool quitOnSignals(std::string* why = nullptr);
    // One pass of the main loop, waiting at most `waitMs` for something to
    // do; a signal (see quitOnSignals), the window's close or the loss of
    // the X connection (the server gone, the desktop session ended) ends the
    // wait and asks to quit.
    void runOnce(int waitMs);
    bool quitRequested() const { return quitting; }
    void requestQuit() { quitting = true; }
    bool displayLost() const { return displayBroken; }
    // Saves the state and devices, stops the audio and closes everything;
    // with the X connection lost it touches the connection no more.
    void shutdown();

    // ---- what tests and the window title look at ----
    unsigned long window() const { return topWindow; }
    const clap_plugin_t* plugin() const { return instance; }
    std::string statusText() const;
    const DeviceChoice& choice() const { return chosen; }
    bool audioOnDevice() const { return audio.onDevice(); }
    uint32_t sampleRate() const { return audio.sampleRate(); }
    uint32_t bufferSize() const { return audio.bufferSize(); }
    // The loudest output sample since the last call.
    float takePeak() { return peak.exchange(0.f, std::memory_order_acq_rel); }
    uint64_t blocksRendered() const { return blocks.load(std::memory_order_acquire); }

    // ---- the features extension (also called by the table) ----
    uint32_t driverCount() const;
    bool driverDescription(uint32_t index, clap_wrapper_standalone_driver_t& out) const;
    uint32_t endpointCount(uint32_t kind) const;
    bool endpointDescription(uint32_t kind, uint32_t index, clap_wrapper_standalone_endpoint_t& out) const;
    uint32_t sampleRateCount() const;
    uint32_t sampleRateAt(uint32_t index) const;
    uint32_t bufferSizeCount() const;
    uint32_t bufferSizeAt(uint32_t index) const;
    bool currentConfiguration(clap_wrapper_standalone_configuration_t& out) const;
    bool midiAvailable() const { return midiWorks; }
    bool requestConfiguration(const clap_wrapper_standalone_request_t& request);
    void chooseMidiInputs(const char* const* ids, uint32_t count, bool all);

private:
    struct MidiPort;
    void openWindow();
    void applyPending();
    void stopAudio();
    void startAudio();
    void openMidi();
    void closeMidi();
    void render(float* left, float* right, uint32_t frames);
    void handleXEvents();
    void applyResizeRequests();
    void updateTitle();
    bool saveState(std::string* why) const;
    bool loadState(std::string* why);
    void refreshLists();

    ProgramHost host;
    std::unique_ptr<claphost::PluginModule> module;
    const clap_plugin_t* instance = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timers = nullptr;
    const clap_plugin_posix_fd_support_t* fds = nullptr;
    const clap_plugin_state_t* state = nullptr;
    bool initialised = false, activated = false, guiCreated = false;
    bool quitting = false;
    int signalFd = -1;
    bool signalsBlocked = false;
    sigset_t previousMask{};

    void* display = nullptr;  // Display*
    // Set by Xlib's exit handler for this connection in place of ending the
    // process, so that the loop can quit through shutdown.
    bool displayBroken = false;
    void* previousIOErrorHandler = nullptr;  // XIOErrorHandler, put back at shutdown
    unsigned long topWindow = 0, deleteAtom = 0;
    uint32_t windowWidth = 0, windowHeight = 0;
    std::map<clap_id, std::chrono::steady_clock::time_point> timerDue;
    std::string shownTitle;

    AudioOutput audio;
    DeviceChoice chosen, pending;
    bool hasPending = false;
    std::string errorText;
    // Device lists as the settings page last saw them (refreshed on each listing).
    mutable std::vector<std::pair<std::string, std::string>> driverList;
    mutable std::vector<AudioEndpoint> outputList;
    mutable std::vector<uint32_t> rateList;
    mutable std::vector<std::string> midiList;

    bool midiWorks = false;
    std::vector<std::unique_ptr<MidiPort>> midiPorts;

    // Shared with the render callback.
    std::atomic<bool> stopRequested{false}, stopped{false}, activeForRender{false};
    std::atomic<float> peak{0.f};
    std::atomic<uint64_t> blocks{0};
    std::atomic<bool> processing{false};  // the render callback's, read by the main thread once audio stopped
    int64_t steadyTime = 0;               // audio thread only
    std::array<clap_event_midi_t, 512> midiEvents{};
    uint32_t midiEventCount = 0;  // audio thread only
};

}  // namespace standalone
