/*
 * Connects the C record a host calls to the Plugin class. Trampolines supplies the static
 * functions for clap_plugin and for each extension table. Each recovers the instance from
 * plugin_data, checks thread, stage and arguments, reports broken rules through the HostProxy,
 * then runs the virtual member under a guard that turns an exception into the call's failure
 * value. init, activate and start_processing advance the stage only when the member succeeds;
 * deactivate and stop_processing step it back whatever the member does. The virtual defaults give
 * the answers of an extension that is not offered.
 */
#include "clap/Plugin.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <type_traits>

namespace clap {

// Reports but does not refuse; the trampoline carries on unless report ended the process under
// Terminate. The slip is put on the host, since the host chose the calling thread.
void Plugin::checkMainThread(const char* what) const {
    if (!host.isMainThread()) host.hostMisbehaving(what);
}

void Plugin::checkAudioThread(const char* what) const {
    if (!host.isAudioThread()) host.hostMisbehaving(what);
}

// ---- defaults of the virtual members: "not offered" answers ----

bool Plugin::activate(double, uint32_t, uint32_t) { return true; }

// CLAP_PROCESS_SLEEP tells the host this instance has nothing to process, rather than reporting an
// error.
clap_process_status Plugin::process(const clap_process_t*) { return CLAP_PROCESS_SLEEP; }

// A count of 0 and a get that fails together describe an instance with no ports.
uint32_t Plugin::audioPortsCount(bool) const { return 0; }
bool Plugin::audioPortsInfo(uint32_t, bool, clap_audio_port_info_t*) const { return false; }
uint32_t Plugin::notePortsCount(bool) const { return 0; }
bool Plugin::notePortsInfo(uint32_t, bool, clap_note_port_info_t*) const { return false; }
bool Plugin::voiceInfoGet(clap_voice_info_t*) { return false; }
bool Plugin::paramsInfo(uint32_t, clap_param_info_t*) const { return false; }
bool Plugin::paramsValue(clap_id, double*) { return false; }
bool Plugin::paramsValueToText(clap_id, double, char*, uint32_t) { return false; }
bool Plugin::paramsTextToValue(clap_id, const char*, double*) { return false; }
void Plugin::paramsFlush(const clap_input_events_t*, const clap_output_events_t*) {}
bool Plugin::stateSave(const clap_ostream_t*) { return false; }
bool Plugin::stateLoad(const clap_istream_t*) { return false; }
bool Plugin::presetLoadFromLocation(uint32_t, const char*, const char*) { return false; }
bool Plugin::remoteControlsPageGet(uint32_t, clap_remote_controls_page_t*) { return false; }
bool Plugin::guiIsApiSupported(const char*, bool) { return false; }
bool Plugin::guiGetPreferredApi(const char**, bool*) { return false; }
bool Plugin::guiCreate(const char*, bool) { return false; }
bool Plugin::guiSetScale(double) { return false; }
bool Plugin::guiGetSize(uint32_t*, uint32_t*) { return false; }
bool Plugin::guiGetResizeHints(clap_gui_resize_hints_t*) { return false; }
bool Plugin::guiAdjustSize(uint32_t*, uint32_t*) { return false; }
bool Plugin::guiSetSize(uint32_t, uint32_t) { return false; }
bool Plugin::guiSetParent(const clap_window_t*) { return false; }
bool Plugin::guiSetTransient(const clap_window_t*) { return false; }
void Plugin::guiSuggestTitle(const char*) {}
void Plugin::onTimer(clap_id) {}
void Plugin::onPosixFd(int, clap_posix_fd_flags_t) {}

// ---- the C side ----

struct Trampolines {
    // A null record gives null, and each trampoline then returns its failure value without
    // touching any instance.
    static Plugin* self(const clap_plugin_t* p) { return p ? static_cast<Plugin*>(p->plugin_data) : nullptr; }

    // Runs a member; an exception is logged and turned into `failed`.
    template <typename F, typename R = std::invoke_result_t<F>>
    static R guarded(Plugin& p, std::type_identity_t<R> failed, F&& f) noexcept {
        // R comes from the callable alone. std::type_identity_t keeps `failed` out of deduction,
        // so 0u or false is converted to R instead of clashing with it; in process(), for example,
        // R is clap_process_status. noexcept and catch (...) keep any exception from crossing into
        // the host's C code.
        try {
            return f();
        } catch (...) {
            // One fixed text serves every exception, so only the first reaches the host's log and
            // later ones are counted. It goes through logOnce, not report, so it is not counted as
            // a broken rule.
            p.host.logOnce(CLAP_LOG_ERROR, "plug-in call failed with an exception");
            return failed;
        }
    }
    // A separate form for void members, which have no failure value to return.
    template <typename F>
    static void guardedVoid(Plugin& p, F&& f) noexcept {
        try {
            f();
        } catch (...) {
            p.host.logOnce(CLAP_LOG_ERROR, "plug-in call failed with an exception");
        }
    }

    // Extension calls are only valid once the host has initialised us.
    static Plugin* initialisedOnMain(const clap_plugin_t* plugin, const char* offThread) {
        // Both checks only report: p is returned either way, so under LogAndIgnore the member runs
        // even before init.
        Plugin* p = self(plugin);
        if (!p) return nullptr;
        if (p->stage() == Plugin::Stage::Created) p->host.hostMisbehaving("extension called before init()");
        p->checkMainThread(offThread);
        return p;
    }

    // ---- clap_plugin ----

    static bool init(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return false;
        if (p->stage() != Plugin::Stage::Created) {
            p->host.hostMisbehaving("init() called twice");
            return true;  // the first init succeeded, or the stage could not have moved
        }
        // host.init must come first: until it runs there is no thread check and no log, so
        // checkMainThread would always pass and a report could reach no one.
        p->host.init();
        p->checkMainThread("init() called off the main thread");
        // The stage moves only on success; a failed init leaves Created, so a later init is not
        // taken for a second one.
        const bool ok = guarded(*p, false, [&] { return p->init(); });
        if (ok) p->setStage(Plugin::Stage::Initialised);
        return ok;
    }

    static void destroy(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        p->checkMainThread("destroy() called off the main thread");
        // Processing is only reported; the member's stopProcessing is not run before deletion.
        if (p->isProcessing()) p->host.hostMisbehaving("destroy() called while processing");
        if (p->isActive()) {
            p->host.hostMisbehaving("destroy() called while active");
            // The member's deactivate still runs before deletion, as it would have had the host
            // called deactivate first.
            guardedVoid(*p, [&] { p->deactivate(); });
        }
        // logRepeats needs the host and the slot table, which are deleted with the object, so it
        // runs before delete.
        p->host.logRepeats();
        delete p;  // destructors do not throw
    }

    static bool activate(const clap_plugin_t* plugin, double sampleRate, uint32_t minFrames,
                         uint32_t maxFrames) noexcept {
        Plugin* p = self(plugin);
        if (!p) return false;
        p->checkMainThread("activate() called off the main thread");
        // Every stage is listed and there is no default, so switch warnings flag a new stage left
        // unhandled here.
        switch (p->stage()) {
        case Plugin::Stage::Created: p->host.hostMisbehaving("activate() called before init()"); return false;
        case Plugin::Stage::Active:
        case Plugin::Stage::Processing: p->host.hostMisbehaving("activate() called while already active"); return false;
        case Plugin::Stage::Initialised: break;
        }
        // !(x > 0) rather than x <= 0 also catches NaN, whose comparisons are all false, and
        // isfinite adds infinity. A bad rate is reported but not refused: activation goes on with
        // it.
        if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
            p->host.hostMisbehaving("activate() with a sample rate that is not a positive number");
        // Refused outright, e.g. maxFrames 0, or minFrames 512 with maxFrames 256.
        if (maxFrames == 0 || minFrames > maxFrames) {
            p->host.hostMisbehaving("activate() with a frame range that is empty or reversed");
            return false;
        }
        const bool ok = guarded(*p, false, [&] { return p->activate(sampleRate, minFrames, maxFrames); });
        if (ok) {
            // Stored only on success, so process() compares against the range of the latest
            // successful activation.
            p->activeMaxFrames.store(maxFrames, std::memory_order_relaxed);
            p->setStage(Plugin::Stage::Active);
        }
        return ok;
    }

    static void deactivate(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        p->checkMainThread("deactivate() called off the main thread");
        if (!p->isActive()) {
            p->host.hostMisbehaving("deactivate() called while not active");
            return;
        }
        // A processing instance is deactivated anyway, and the stage drops straight to Initialised
        // without stop_processing.
        if (p->isProcessing()) p->host.hostMisbehaving("deactivate() called while processing");
        guardedVoid(*p, [&] { p->deactivate(); });
        // Set even if the member threw, because guardedVoid swallows the exception.
        p->setStage(Plugin::Stage::Initialised);
    }

    static bool startProcessing(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return false;
        p->checkAudioThread("start_processing() called off the audio thread");
        // Already processing answers true without calling the member again, since the instance is
        // already in the state asked for.
        if (p->isProcessing()) {
            p->host.hostMisbehaving("start_processing() called while already processing");
            return true;
        }
        if (!p->isActive()) {
            p->host.hostMisbehaving("start_processing() called while not active");
            return false;
        }
        const bool ok = guarded(*p, false, [&] { return p->startProcessing(); });
        if (ok) p->setStage(Plugin::Stage::Processing);
        return ok;
    }

    static void stopProcessing(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        p->checkAudioThread("stop_processing() called off the audio thread");
        if (!p->isProcessing()) {
            p->host.hostMisbehaving("stop_processing() called while not processing");
            return;
        }
        guardedVoid(*p, [&] { p->stopProcessing(); });
        // Back to Active even when the member threw.
        p->setStage(Plugin::Stage::Active);
    }

    static void reset(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        p->checkAudioThread("reset() called off the audio thread");
        if (!p->isActive()) {
            p->host.hostMisbehaving("reset() called while not active");
            return;
        }
        // reset leaves the stage as it was.
        guardedVoid(*p, [&] { p->reset(); });
    }

    static clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process) noexcept {
        Plugin* p = self(plugin);
        if (!p) return CLAP_PROCESS_ERROR;
        p->checkAudioThread("process() called off the audio thread");
        // The stage is checked before the record, so a null record on a stopped instance is
        // reported once, as not processing.
        if (!p->isProcessing()) {
            p->host.hostMisbehaving("process() called while not processing");
            return CLAP_PROCESS_ERROR;
        }
        if (!process) {
            p->host.hostMisbehaving("process() called without a process record");
            return CLAP_PROCESS_ERROR;
        }
        // A block longer than activate() allowed breaks the host's promise,
        // but refusing it would drop audio: the instance processes it in
        // pieces of the activated size, so it is only noted in the log.
        if (process->frames_count > p->activeMaxFrames.load(std::memory_order_relaxed))
            p->host.logOnce(CLAP_LOG_HOST_MISBEHAVING, "process() called with more frames than activate() allowed");
        // Audio arrays are required only when their count is above zero, so audio_outputs_count 0
        // with a null audio_outputs passes. Both event lists are always required.
        if ((process->audio_outputs_count > 0 && !process->audio_outputs) ||
            (process->audio_inputs_count > 0 && !process->audio_inputs) || !process->in_events ||
            !process->out_events) {
            p->host.hostMisbehaving("process() called with missing buffers or event lists");
            return CLAP_PROCESS_ERROR;
        }
        // Only the checks above end the call. The frame-count note before them goes through
        // logOnce, so it neither raises misbehaviourCount nor stops the process under Terminate.
        return guarded(*p, CLAP_PROCESS_ERROR, [&] { return p->process(process); });
    }

    static void onMainThread(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        p->checkMainThread("on_main_thread() called off the main thread");
        // Refused before init, unlike the extension calls, which only report it.
        if (p->stage() == Plugin::Stage::Created) {
            p->host.hostMisbehaving("on_main_thread() called before init()");
            return;
        }
        guardedVoid(*p, [&] { p->onMainThread(); });
    }

    static const void* getExtension(const clap_plugin_t* plugin, const char* id) noexcept;

    // ---- audio ports ----
    static uint32_t audioPortsCount(const clap_plugin_t* plugin, bool isInput) noexcept {
        Plugin* p = initialisedOnMain(plugin, "audio_ports.count() called off the main thread");
        return p ? guarded(*p, 0u, [&] { return p->audioPortsCount(isInput); }) : 0;
    }
    static bool audioPortsGet(const clap_plugin_t* plugin, uint32_t index, bool isInput,
                              clap_audio_port_info_t* info) noexcept {
        Plugin* p = initialisedOnMain(plugin, "audio_ports.get() called off the main thread");
        if (!p) return false;
        if (!info) {
            p->host.hostMisbehaving("audio_ports.get() called without an info record");
            return false;
        }
        return guarded(*p, false, [&] { return p->audioPortsInfo(index, isInput, info); });
    }
    // A static constexpr table has one fixed address for the program's life, so getExtension hands
    // the same pointer to every instance. The instance is found through the plugin argument, not
    // the table.
    static constexpr clap_plugin_audio_ports_t audioPorts{audioPortsCount, audioPortsGet};

    // ---- note ports ----
    static uint32_t notePortsCount(const clap_plugin_t* plugin, bool isInput) noexcept {
        Plugin* p = initialisedOnMain(plugin, "note_ports.count() called off the main thread");
        return p ? guarded(*p, 0u, [&] { return p->notePortsCount(isInput); }) : 0;
    }
    static bool notePortsGet(const clap_plugin_t* plugin, uint32_t index, bool isInput,
                             clap_note_port_info_t* info) noexcept {
        Plugin* p = initialisedOnMain(plugin, "note_ports.get() called off the main thread");
        if (!p) return false;
        if (!info) {
            p->host.hostMisbehaving("note_ports.get() called without an info record");
            return false;
        }
        return guarded(*p, false, [&] { return p->notePortsInfo(index, isInput, info); });
    }
    static constexpr clap_plugin_note_ports_t notePorts{notePortsCount, notePortsGet};

    // ---- latency, tail, voice info ----
    static uint32_t latencyGet(const clap_plugin_t* plugin) noexcept {
        Plugin* p = initialisedOnMain(plugin, "latency.get() called off the main thread");
        return p ? guarded(*p, 0u, [&] { return p->latencyGet(); }) : 0;
    }
    static constexpr clap_plugin_latency_t latency{latencyGet};

    // No stage or thread check is made here.
    static uint32_t tailGet(const clap_plugin_t* plugin) noexcept {
        // The host may ask from either thread.
        Plugin* p = self(plugin);
        return p ? guarded(*p, 0u, [&] { return p->tailGet(); }) : 0;
    }
    static constexpr clap_plugin_tail_t tail{tailGet};

    static bool voiceInfoGet(const clap_plugin_t* plugin, clap_voice_info_t* info) noexcept {
        Plugin* p = initialisedOnMain(plugin, "voice_info.get() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->voiceInfoGet(info); }) : false;
    }
    static constexpr clap_plugin_voice_info_t voiceInfo{voiceInfoGet};

    // ---- parameters ----
    static uint32_t paramsCount(const clap_plugin_t* plugin) noexcept {
        Plugin* p = initialisedOnMain(plugin, "params.count() called off the main thread");
        return p ? guarded(*p, 0u, [&] { return p->paramsCount(); }) : 0;
    }
    static bool paramsGetInfo(const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info) noexcept {
        Plugin* p = initialisedOnMain(plugin, "params.get_info() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->paramsInfo(index, info); }) : false;
    }
    static bool paramsGetValue(const clap_plugin_t* plugin, clap_id id, double* value) noexcept {
        Plugin* p = initialisedOnMain(plugin, "params.get_value() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->paramsValue(id, value); }) : false;
    }
    static bool paramsValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* display,
                                  uint32_t size) noexcept {
        Plugin* p = initialisedOnMain(plugin, "params.value_to_text() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->paramsValueToText(id, value, display, size); }) : false;
    }
    static bool paramsTextToValue(const clap_plugin_t* plugin, clap_id id, const char* display,
                                  double* value) noexcept {
        Plugin* p = initialisedOnMain(plugin, "params.text_to_value() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->paramsTextToValue(id, display, value); }) : false;
    }
    static void paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        if (p->isProcessing()) {
            // The events belong in process(); taking them here would race with it.
            p->host.hostMisbehaving("params.flush() called while processing");
            return;
        }
        // The expected thread follows the stage: the audio thread while active, the main thread
        // otherwise. Both checks only report. There is no before-init check on this path.
        if (p->isActive())
            p->checkAudioThread("params.flush() called off the audio thread while active");
        else
            p->checkMainThread("params.flush() called off the main thread while inactive");
        // Both lists are required even when the member would ignore one.
        if (!in || !out) {
            p->host.hostMisbehaving("params.flush() called without event lists");
            return;
        }
        guardedVoid(*p, [&] { p->paramsFlush(in, out); });
    }
    // Positional initialisation, so the order must match the fields of clap_plugin_params_t.
    static constexpr clap_plugin_params_t params{paramsCount,       paramsGetInfo,     paramsGetValue,
                                                 paramsValueToText, paramsTextToValue, paramsFlush};

    // ---- state ----
    static bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) noexcept {
        Plugin* p = initialisedOnMain(plugin, "state.save() called off the main thread");
        if (!p) return false;
        // A stream without its write function counts as missing, as does one without read in load
        // below.
        if (!stream || !stream->write) {
            p->host.hostMisbehaving("state.save() called without a stream");
            return false;
        }
        return guarded(*p, false, [&] { return p->stateSave(stream); });
    }
    static bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) noexcept {
        Plugin* p = initialisedOnMain(plugin, "state.load() called off the main thread");
        if (!p) return false;
        if (!stream || !stream->read) {
            p->host.hostMisbehaving("state.load() called without a stream");
            return false;
        }
        return guarded(*p, false, [&] { return p->stateLoad(stream); });
    }
    static constexpr clap_plugin_state_t state{stateSave, stateLoad};

    // ---- preset load ----
    static bool presetFromLocation(const clap_plugin_t* plugin, uint32_t kind, const char* location,
                                   const char* loadKey) noexcept {
        Plugin* p = initialisedOnMain(plugin, "preset_load.from_location() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->presetLoadFromLocation(kind, location, loadKey); }) : false;
    }
    static constexpr clap_plugin_preset_load_t presetLoad{presetFromLocation};

    // ---- remote controls ----
    static uint32_t remoteCount(const clap_plugin_t* plugin) noexcept {
        Plugin* p = initialisedOnMain(plugin, "remote_controls.count() called off the main thread");
        return p ? guarded(*p, 0u, [&] { return p->remoteControlsPageCount(); }) : 0;
    }
    static bool remoteGet(const clap_plugin_t* plugin, uint32_t index, clap_remote_controls_page_t* page) noexcept {
        Plugin* p = initialisedOnMain(plugin, "remote_controls.get() called off the main thread");
        return p ? guarded(*p, false, [&] { return p->remoteControlsPageGet(index, page); }) : false;
    }
    static constexpr clap_plugin_remote_controls_t remoteControls{remoteCount, remoteGet};

    // ---- GUI ----
    template <typename R, typename F>
    static R gui(const clap_plugin_t* plugin, const char* offThread, R failed, F&& f) noexcept {
        Plugin* p = initialisedOnMain(plugin, offThread);
        return p ? guarded(*p, failed, [&] { return f(*p); }) : failed;
    }
    // Captureless lambdas convert to plain function pointers, so each lambda fills the field at
    // its position in clap_plugin_gui_t; the order here must follow that struct.
    static constexpr clap_plugin_gui_t guiTable{
        [](const clap_plugin_t* pl, const char* api, bool floating) noexcept {
            // A null api answers false through short-circuit && without reaching the member.
            return gui(pl, "gui.is_api_supported() called off the main thread", false,
                       [&](Plugin& p) { return api && p.guiIsApiSupported(api, floating); });
        },
        [](const clap_plugin_t* pl, const char** api, bool* floating) noexcept {
            return gui(pl, "gui.get_preferred_api() called off the main thread", false,
                       [&](Plugin& p) { return api && floating && p.guiGetPreferredApi(api, floating); });
        },
        [](const clap_plugin_t* pl, const char* api, bool floating) noexcept {
            return gui(pl, "gui.create() called off the main thread", false,
                       [&](Plugin& p) { return api && p.guiCreate(api, floating); });
        },
        [](const clap_plugin_t* pl) noexcept {
            // destroy returns nothing, but guarded needs a value type, so the lambda returns a
            // dummy 0 that is dropped.
            gui(pl, "gui.destroy() called off the main thread", 0, [&](Plugin& p) {
                p.guiDestroy();
                return 0;
            });
        },
        [](const clap_plugin_t* pl, double scale) noexcept {
            return gui(pl, "gui.set_scale() called off the main thread", false,
                       [&](Plugin& p) { return p.guiSetScale(scale); });
        },
        [](const clap_plugin_t* pl, uint32_t* w, uint32_t* h) noexcept {
            // Both out pointers must be non-null before the member is asked.
            return gui(pl, "gui.get_size() called off the main thread", false,
                       [&](Plugin& p) { return w && h && p.guiGetSize(w, h); });
        },
        [](const clap_plugin_t* pl) noexcept {
            return gui(pl, "gui.can_resize() called off the main thread", false,
                       [&](Plugin& p) { return p.guiCanResize(); });
        },
        [](const clap_plugin_t* pl, clap_gui_resize_hints_t* hints) noexcept {
            return gui(pl, "gui.get_resize_hints() called off the main thread", false,
                       [&](Plugin& p) { return hints && p.guiGetResizeHints(hints); });
        },
        [](const clap_plugin_t* pl, uint32_t* w, uint32_t* h) noexcept {
            return gui(pl, "gui.adjust_size() called off the main thread", false,
                       [&](Plugin& p) { return w && h && p.guiAdjustSize(w, h); });
        },
        [](const clap_plugin_t* pl, uint32_t w, uint32_t h) noexcept {
            return gui(pl, "gui.set_size() called off the main thread", false,
                       [&](Plugin& p) { return p.guiSetSize(w, h); });
        },
        [](const clap_plugin_t* pl, const clap_window_t* window) noexcept {
            return gui(pl, "gui.set_parent() called off the main thread", false,
                       [&](Plugin& p) { return window && p.guiSetParent(window); });
        },
        [](const clap_plugin_t* pl, const clap_window_t* window) noexcept {
            return gui(pl, "gui.set_transient() called off the main thread", false,
                       [&](Plugin& p) { return window && p.guiSetTransient(window); });
        },
        [](const clap_plugin_t* pl, const char* title) noexcept {
            // A null title is dropped without a report.
            gui(pl, "gui.suggest_title() called off the main thread", 0, [&](Plugin& p) {
                if (title) p.guiSuggestTitle(title);
                return 0;
            });
        },
        [](const clap_plugin_t* pl) noexcept {
            return gui(pl, "gui.show() called off the main thread", false, [&](Plugin& p) { return p.guiShow(); });
        },
        [](const clap_plugin_t* pl) noexcept {
            return gui(pl, "gui.hide() called off the main thread", false, [&](Plugin& p) { return p.guiHide(); });
        },
    };

    // ---- timers and file descriptors ----
    static void onTimer(const clap_plugin_t* plugin, clap_id timerId) noexcept {
        Plugin* p = initialisedOnMain(plugin, "timer_support.on_timer() called off the main thread");
        // The timer id is passed on unchecked; only stage and thread are reported.
        if (p) guardedVoid(*p, [&] { p->onTimer(timerId); });
    }
    static constexpr clap_plugin_timer_support_t timerSupport{onTimer};

    static void onFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags) noexcept {
        Plugin* p = initialisedOnMain(plugin, "posix_fd_support.on_fd() called off the main thread");
        if (p) guardedVoid(*p, [&] { p->onPosixFd(fd, flags); });
    }
    static constexpr clap_plugin_posix_fd_support_t posixFdSupport{onFd};

    // Sets the ten core functions; desc and plugin_data come from the constructor.
    static void fill(clap_plugin_t& r) {
        r.init = init;
        r.destroy = destroy;
        r.activate = activate;
        r.deactivate = deactivate;
        r.start_processing = startProcessing;
        r.stop_processing = stopProcessing;
        r.reset = reset;
        r.process = process;
        r.get_extension = getExtension;
        r.on_main_thread = onMainThread;
    }
};

Plugin::Plugin(const clap_plugin_descriptor_t* descriptor, const clap_host_t* clapHost, MisbehaviourPolicy policy)
    : host(clapHost, policy) {
    // Zeroing first leaves every field that fill does not set as null or zero.
    record = {};
    record.desc = descriptor;
    // self() reads this back, so each trampoline finds this instance from the record the host
    // holds.
    record.plugin_data = this;
    Trampolines::fill(record);
}

const void* Trampolines::getExtension(const clap_plugin_t* plugin, const char* id) noexcept {
    Plugin* p = self(plugin);
    if (!p) return nullptr;
    // Reported, but the lookup continues.
    if (p->stage() == Plugin::Stage::Created) p->host.hostMisbehaving("get_extension() called before init()");
    if (!id) return nullptr;

    // Pairs an id with a pointer to the member that says whether it is implemented and the table
    // to hand out.
    struct Offer {
        const char* id;
        bool (Plugin::*implements)() const;
        const void* table;
    };
    // Built on the stack per call. Each compat id uses the same implementsX member and table as
    // its final id, so a host gets the same answer under either name.
    const Offer offers[] = {
        {CLAP_EXT_AUDIO_PORTS, &Plugin::implementsAudioPorts, &audioPorts},
        {CLAP_EXT_NOTE_PORTS, &Plugin::implementsNotePorts, &notePorts},
        {CLAP_EXT_LATENCY, &Plugin::implementsLatency, &latency},
        {CLAP_EXT_TAIL, &Plugin::implementsTail, &tail},
        {CLAP_EXT_VOICE_INFO, &Plugin::implementsVoiceInfo, &voiceInfo},
        {CLAP_EXT_PARAMS, &Plugin::implementsParams, &params},
        {CLAP_EXT_STATE, &Plugin::implementsState, &state},
        {CLAP_EXT_PRESET_LOAD, &Plugin::implementsPresetLoad, &presetLoad},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &Plugin::implementsPresetLoad, &presetLoad},
        {CLAP_EXT_REMOTE_CONTROLS, &Plugin::implementsRemoteControls, &remoteControls},
        {CLAP_EXT_REMOTE_CONTROLS_COMPAT, &Plugin::implementsRemoteControls, &remoteControls},
        {CLAP_EXT_GUI, &Plugin::implementsGui, &guiTable},
        {CLAP_EXT_TIMER_SUPPORT, &Plugin::implementsTimerSupport, &timerSupport},
        {CLAP_EXT_POSIX_FD_SUPPORT, &Plugin::implementsPosixFdSupport, &posixFdSupport},
    };
    // Ids are compared by strcmp, so the host's string need not be the same object, and the first
    // match wins. implementsX runs guarded, so a throw answers null.
    for (const auto& offer : offers)
        if (std::strcmp(offer.id, id) == 0)
            return guarded(*p, false, [&] { return (p->*offer.implements)(); }) ? offer.table : nullptr;
    return nullptr;
}

}  // namespace clap
