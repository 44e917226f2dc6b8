#pragma once
// One Tarnwick instance, as a host creates it through the plug-in factory.
//
// The base (clap::Plugin) checks every host call and dispatches it here.
// The instance owns all of its state for its whole life: today the settings
// store and the processing set-up; the patch model, engine and effects are
// added beside them. Main thread: construction, init, activate, deactivate,
// the extensions. Audio thread: start/stop processing, reset, process.

#include "clap/Plugin.h"
#include "editor/TarnwickEditor.h"
#include "kvclap/Globals.h"

#include <atomic>
#include <cstdint>
#include <memory>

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
    class HostLoop
    {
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

    std::unique_ptr<TarnwickEditor> editor;
    HostLoop hostLoop{host};
    std::atomic<bool> resizePending{false};
    std::atomic<uint32_t> pendingWidth{0}; // logical size waiting for the main-thread callback
    std::atomic<uint32_t> pendingHeight{0};
    bool inSetSize = false;
    double hostScale = 0.0; // from the host's set_scale; 0 until it calls
    // ==== end of gui ====
};

} // namespace tarnwick
