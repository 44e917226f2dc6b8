/*
 * Runs one CLAP plug-in instance as a stand-alone program, with an X11 window, RtMidi inputs and
 * an AudioOutput. The main thread owns the lifecycle, and runOnce polls X, the instance's file
 * descriptors, its timers and the quit signals. The audio thread only runs render, which reads
 * MIDI from lock-free rings and talks to the main thread through atomic flags. Device changes
 * asked for through the standalone-features extension are staged as pending, then applied between
 * loop passes by stopping and restarting audio and MIDI.
 */
#include "hosts/standalone/StandaloneHost.h"

#include "platform/FileIO.h"

#include <rtmidi/RtMidi.h>
// After the C++ headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace standalone {
namespace {
// The C callbacks in kFeatures reach the host through this pointer. Each one answers zero, false
// or nothing when no host exists.
StandaloneHost* active = nullptr;  // the one host of this process, main thread only

// Copies into a fixed char array, zero-filled and cut to N-1 bytes, so the result always ends in
// NUL.
template <size_t N>
void putText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Reads at most `cap` bytes, for strings that may not be terminated within their field. A null
// pointer gives an empty string.
std::string boundedText(const char* text, size_t cap) {
    return text ? std::string(text, strnlen(text, cap)) : std::string();
}

// Answers 0 for the feature slots this host leaves unsupported.
uint32_t zero(clap_sf_host) { return 0; }

// The slots are filled by position, so their order must follow the struct's field order.
const clap_wrapper_standalone_features_t kFeatures{
    zero,
    zero,
    [](clap_sf_host) { return active ? active->driverCount() : 0u; },
    [](clap_sf_host, uint32_t i, clap_wrapper_standalone_driver_t* d) {
        return active && d && active->driverDescription(i, *d);
    },
    [](clap_sf_host, uint32_t kind) {
        return active && (kind == CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT || kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT);
    },
    [](clap_sf_host, uint32_t kind) { return active ? active->endpointCount(kind) : 0u; },
    [](clap_sf_host, uint32_t kind, uint32_t i, clap_wrapper_standalone_endpoint_t* e) {
        return active && e && active->endpointDescription(kind, i, *e);
    },
    [](clap_sf_host, const char*, const char*) { return active ? active->sampleRateCount() : 0u; },
    [](clap_sf_host, uint32_t i) { return active ? active->sampleRateAt(i) : 0u; },
    [](clap_sf_host, const char*, const char*) { return active ? active->bufferSizeCount() : 0u; },
    [](clap_sf_host, uint32_t i) { return active ? active->bufferSizeAt(i) : 0u; },
    [](clap_sf_host, clap_wrapper_standalone_configuration_t* out) {
        return active && out && active->currentConfiguration(*out);
    },
    zero,
    zero,
    [](clap_sf_host, uint32_t kind) {
        return active && kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT && active->midiAvailable();
    },
    [](clap_sf_host, const clap_wrapper_standalone_request_t* r) {
        return active && r && active->requestConfiguration(*r);
    },
    [](clap_sf_host, uint32_t kind, const char* const* ids, uint32_t count, bool all) {
        if (active && kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT) active->chooseMidiInputs(ids, count, all);
    },
    zero,
    zero,
    [](clap_sf_host) { return true; },
};

// Input events of one block: a fixed array, nothing allocated.
struct BlockEvents {
    const clap_event_midi_t* events;
    uint32_t count;
};
// ctx points to the BlockEvents of the block now being processed.
uint32_t eventsSize(const clap_input_events_t* list) { return static_cast<const BlockEvents*>(list->ctx)->count; }
const clap_event_header_t* eventsGet(const clap_input_events_t* list, uint32_t i) {
    const auto* b = static_cast<const BlockEvents*>(list->ctx);
    // An out-of-range index yields null rather than reading past the array.
    return i < b->count ? &b->events[i].header : nullptr;
}
bool dropEvent(const clap_output_events_t*, const clap_event_header_t*) {
    return true;  // nothing downstream of the instance wants its events
}
}  // namespace

// One producer (an RtMidi callback) and one consumer (the audio thread) per ring. head and tail
// are free-running counters whose difference is the number of messages held. A full ring drops the
// new message. Longer messages are cut to three bytes, and shorter ones are zero-padded.
bool MidiRing::push(const uint8_t* bytes, size_t n) {
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= kSize) return false;
    auto& slot = data[h % kSize];
    slot = {0, 0, 0};
    std::memcpy(slot.data(), bytes, std::min<size_t>(n, 3));
    // Released after the slot is written, so that pop's acquire of head sees the bytes.
    head.store(h + 1, std::memory_order_release);
    return true;
}

bool MidiRing::pop(std::array<uint8_t, 3>& out) {
    const uint32_t t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    out = data[t % kSize];
    // Released after the slot is copied out, so that push does not reuse the slot before it has
    // been read.
    tail.store(t + 1, std::memory_order_release);
    return true;
}

struct StandaloneHost::MidiPort {
    std::unique_ptr<RtMidiIn> in;
    MidiRing ring;
};

// Registers itself as the active host before any feature callback can arrive.
StandaloneHost::StandaloneHost() {
    active = this;
    host.offer(CLAP_EXT_STANDALONE_FEATURES, &kFeatures);
    // The extensions this host does not offer.
    host.withdraw(CLAP_EXT_TAIL);
    host.withdraw(CLAP_EXT_PRESET_LOAD);
}

// shutdown runs first, so the instance is gone before the signal mask is restored and the global
// is cleared.
StandaloneHost::~StandaloneHost() {
    shutdown();
    if (signalFd >= 0) ::close(signalFd);
    if (signalsBlocked) pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (active == this) active = nullptr;
}

// Blocks SIGINT, SIGTERM and SIGHUP on this thread and reads them through a non-blocking signalfd
// that runOnce polls. A signal therefore ends the loop through a normal shutdown. Threads created
// afterwards inherit the mask. If the signalfd cannot be made, the previous mask comes back.
bool StandaloneHost::quitOnSignals(std::string* why) {
    if (signalFd >= 0) return true;
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &quitSignals, &previousMask) != 0) {
        if (why) *why = "cannot block the quit signals";
        return false;
    }
    signalsBlocked = true;
    signalFd = ::signalfd(-1, &quitSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) {
        if (why) *why = std::string("cannot watch the quit signals: ") + std::strerror(errno);
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        signalsBlocked = false;
        return false;
    }
    return true;
}

bool StandaloneHost::start(const std::filesystem::path& modulePath, std::string* why) {
    auto loaded = claphost::PluginModule::load(modulePath, why);
    return loaded && start(std::move(loaded), why);
}

// The order matters. Create and init, look up the extensions, read the settings, open the window,
// and restore the state once the editor exists. Then open MIDI and start audio, so activation
// comes after the state is in.
bool StandaloneHost::start(std::unique_ptr<claphost::PluginModule> plugin, std::string* why) {
    module = std::move(plugin);
    const clap_plugin_factory_t* factory = module->pluginFactory();
    // Asks the factory for this program's plug-in id. A module with no factory, or without that
    // id, fails here.
    instance = factory ? factory->create_plugin(factory, host.clapHost(), kPluginId) : nullptr;
    if (!instance) {
        if (why) *why = "\"" + module->path().string() + "\" holds no Tarnwick plug-in";
        return false;
    }
    if (!instance->init(instance)) {
        // Destroyed at once: an instance that did not start has nothing for shutdown to save.
        instance->destroy(instance);
        instance = nullptr;
        if (why) *why = "the Tarnwick plug-in in \"" + module->path().string() + "\" did not start (its init failed)";
        return false;
    }
    initialised = true;
    gui = static_cast<const clap_plugin_gui_t*>(instance->get_extension(instance, CLAP_EXT_GUI));
    timers = static_cast<const clap_plugin_timer_support_t*>(instance->get_extension(instance, CLAP_EXT_TIMER_SUPPORT));
    fds = static_cast<const clap_plugin_posix_fd_support_t*>(
        instance->get_extension(instance, CLAP_EXT_POSIX_FD_SUPPORT));
    state = static_cast<const clap_plugin_state_t*>(instance->get_extension(instance, CLAP_EXT_STATE));

    std::string error;
    // A missing settings file goes unreported; one that exists but fails to read or parse is
    // reported. In both cases `chosen` keeps its defaults.
    if (!loadDeviceChoice(chosen, &error) && std::filesystem::exists(settingsPath()))
        std::fprintf(stderr, "tarnwick: device settings not read (%s); using defaults\n", error.c_str());

    if (AudioOutput::nullOnly())
        std::fprintf(stderr,
                     "tarnwick: TARNWICK_AUDIO=null: playing into the null device; no audio or MIDI device "
                     "is looked for\n");
    openWindow();
    // The editor exists now, so the instance takes the saved state.
    if (std::filesystem::exists(statePath()) && !loadState(&error))
        std::fprintf(stderr, "tarnwick: saved state not restored: %s\n", error.c_str());
    openMidi();
    startAudio();
    updateTitle();
    return true;
}

// Without a display or an editor the program still runs, with audio, MIDI and the loop working;
// only the window is skipped.
void StandaloneHost::openWindow() {
    Display* d = XOpenDisplay(nullptr);
    display = d;
    if (d) {
        // A lost connection must not end the process from inside Xlib: the
        // loop quits through shutdown, which saves the sound and the editor's
        // pending text. Xlib's own report of it is replaced by the loop's one
        // line, for this connection and the editor's alike.
        XSetIOErrorExitHandler(
            d, [](Display*, void* host) { static_cast<StandaloneHost*>(host)->displayBroken = true; }, this);
        // Xlib's handler is replaced by one that returns, and the old one is kept so shutdown can
        // restore it.
        previousIOErrorHandler = reinterpret_cast<void*>(XSetIOErrorHandler([](Display*) { return 0; }));
    }
    if (!d || !gui || !gui->create(instance, CLAP_WINDOW_API_X11, false)) {
        std::fprintf(stderr, "tarnwick: no X display or no editor; running without a window\n");
        return;
    }
    guiCreated = true;
    // This default size stands if get_size leaves the values as they are.
    uint32_t w = 864, h = 600;
    gui->get_size(instance, &w, &h);
    windowWidth = w;
    windowHeight = h;
    topWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, w, h, 0, 0, 0);
    XStoreName(d, topWindow, "Tarnwick");
    XClassHint klass{const_cast<char*>("tarnwick"), const_cast<char*>("Tarnwick")};
    XSetClassHint(d, topWindow, &klass);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    deleteAtom = del;
    XSetWMProtocols(d, topWindow, &del, 1);
    XSelectInput(d, topWindow, StructureNotifyMask | FocusChangeMask);

    // Size hints from the editor's own rules.
    XSizeHints* hints = XAllocSizeHints();
    clap_gui_resize_hints_t rh{};
    const bool resizable = gui->can_resize(instance);
    // adjust_size moves each extreme to the nearest size the editor accepts: asking for 1x1 yields
    // its minimum, and 100000x100000 its maximum.
    uint32_t minW = 1, minH = 1, maxW = 100000, maxH = 100000;
    if (resizable) {
        gui->adjust_size(instance, &minW, &minH);
        gui->adjust_size(instance, &maxW, &maxH);
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = static_cast<int>(minW);
        hints->min_height = static_cast<int>(minH);
        hints->max_width = static_cast<int>(maxW);
        hints->max_height = static_cast<int>(maxH);
        if (gui->get_resize_hints(instance, &rh) && rh.preserve_aspect_ratio && rh.aspect_ratio_width &&
            rh.aspect_ratio_height) {
            hints->flags |= PAspect;
            hints->min_aspect.x = hints->max_aspect.x = static_cast<int>(rh.aspect_ratio_width);
            hints->min_aspect.y = hints->max_aspect.y = static_cast<int>(rh.aspect_ratio_height);
        }
    } else {
        // A fixed-size editor pins the minimum and maximum to its own size.
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(w);
        hints->min_height = hints->max_height = static_cast<int>(h);
    }
    XSetWMNormalHints(d, topWindow, hints);
    XFree(hints);

    // The editor becomes a child of the top window before either one is shown.
    const clap_window_t parent{CLAP_WINDOW_API_X11, {.x11 = topWindow}};
    gui->set_parent(instance, &parent);
    XMapWindow(d, topWindow);
    gui->show(instance);
    XFlush(d);
}

// The whole file, up to kMaxStateBytes, goes to the instance through an in-memory stream. Each
// read returns what is left, and 0 at the end.
bool StandaloneHost::loadState(std::string* why) {
    std::string bytes;
    if (!platform::readRegularFile(statePath(), kMaxStateBytes, bytes, why)) return false;
    struct Reader {
        const std::string* bytes;
        size_t at = 0;
    } reader{&bytes};
    const clap_istream_t in{&reader, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                                auto* r = static_cast<Reader*>(s->ctx);
                                const size_t n = std::min<uint64_t>(size, r->bytes->size() - r->at);
                                std::memcpy(buffer, r->bytes->data() + r->at, n);
                                r->at += n;
                                return static_cast<int64_t>(n);
                            }};
    // An instance without a state extension fails here as well.
    if (!state || !state->load(instance, &in)) {
        if (why) *why = "the instance refused the saved state";
        return false;
    }
    return true;
}

// The state is collected in memory first, so a refused save never touches the file.
bool StandaloneHost::saveState(std::string* why) const {
    std::string bytes;
    const clap_ostream_t out{&bytes, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                                 static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(buffer), size);
                                 return static_cast<int64_t>(size);
                             }};
    if (!state || !state->save(instance, &out)) {
        if (why) *why = "the instance gave no state";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(productFolder(), ec);
    return platform::writeFileAtomic(statePath(), bytes, why);
}

// ---- audio ----

void StandaloneHost::render(float* left, float* right, uint32_t frames) {
    // Checked in order: a stop request ends processing on this thread and reports back through
    // `stopped`. Before activation the callback outputs silence. Otherwise processing starts on
    // the first call, and each call runs one process step. Every path fills both channels.
    if (stopRequested.load(std::memory_order_acquire)) {
        if (processing) {
            instance->stop_processing(instance);
            processing = false;
        }
        std::fill(left, left + frames, 0.f);
        std::fill(right, right + frames, 0.f);
        stopped.store(true, std::memory_order_release);
        return;
    }
    if (!activeForRender.load(std::memory_order_acquire)) {
        // The device runs before the instance is activated at its rate: silence until then.
        std::fill(left, left + frames, 0.f);
        std::fill(right, right + frames, 0.f);
        return;
    }
    // start_processing runs on the audio thread after becomeAudioThread. If it fails, processing
    // stays false and the next block tries again.
    if (!processing) {
        host.becomeAudioThread();
        processing = instance->start_processing(instance);
        if (!processing) {
            std::fill(left, left + frames, 0.f);
            std::fill(right, right + frames, 0.f);
            return;
        }
    }
    // MIDI from every port is drained into the preallocated midiEvents, each port oldest first,
    // until the array is full. Whatever does not fit stays in its ring for the next block. Every
    // event sits at offset 0.
    uint32_t n = 0;
    for (auto& port : midiPorts) {
        std::array<uint8_t, 3> bytes;
        while (n < midiEvents.size() && port->ring.pop(bytes)) {
            if (bytes[0] < 0x80 || bytes[0] >= 0xf0) continue;  // system messages are not for the instance
            clap_event_midi_t& e = midiEvents[n++];
            e.header = {sizeof(clap_event_midi_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            e.port_index = 0;
            std::memcpy(e.data, bytes.data(), 3);
        }
    }
    BlockEvents block{midiEvents.data(), n};
    const clap_input_events_t in{&block, eventsSize, eventsGet};
    const clap_output_events_t out{nullptr, dropEvent};
    float* channels[2] = {left, right};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    // One stereo output and no audio input. steadyTime advances by each block's frame count.
    const clap_process_t process{steadyTime, frames, nullptr, nullptr, &output, 0, 1, &in, &out};
    instance->process(instance, &process);
    steadyTime += frames;
    float p = 0.f;
    // The stored peak only ever rises, to the largest absolute sample seen.
    for (uint32_t i = 0; i < frames; ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
    if (p > peak.load(std::memory_order_relaxed)) peak.store(p, std::memory_order_relaxed);
    blocks.fetch_add(1, std::memory_order_acq_rel);
}

// Audio opens before activation, because the sample rate comes from the device that opens. Until
// activeForRender is set, the callback outputs silence. If activation fails, the device closes and
// errorText says why.
void StandaloneHost::startAudio() {
    stopRequested.store(false, std::memory_order_release);
    stopped.store(false, std::memory_order_release);
    activeForRender.store(false, std::memory_order_release);
    audio.open(
        chosen, [this](float* l, float* r, uint32_t n) { render(l, r, n); }, errorText);
    // A forced null device leaves the error empty, so it gets the same text as no device found;
    // currentConfiguration hides that text.
    if (!audio.onDevice() && errorText.empty()) errorText = "No audio device";
    // A maximum of 8192 frames per block matches AudioOutput's cap.
    if (!instance->activate(instance, audio.sampleRate(), 1, 8192)) {
        errorText = "The instance did not start";
        audio.close();
        return;
    }
    activated = true;
    activeForRender.store(true, std::memory_order_release);
}

// Asks the audio thread to stop processing itself, then waits up to 500 ms. If the thread never
// answers, the device is closed anyway, and processing ends here, because no callback runs after
// close.
void StandaloneHost::stopAudio() {
    if (!activated) return;
    stopRequested.store(true, std::memory_order_release);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!stopped.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audio.close();
    if (processing) {
        // The device stopped calling back: end processing here, no other thread renders now.
        host.becomeAudioThread();
        instance->stop_processing(instance);
        processing = false;
    }
    activeForRender.store(false, std::memory_order_release);
    instance->deactivate(instance);
    activated = false;
}

// Activation and the device lists: the render callback starts processing on its first call.
void StandaloneHost::applyPending() {
    // Runs from the main loop, outside the instance's call that asked for the change. It
    // deactivates the instance, swaps in the pending choice, then reopens MIDI and activates again
    // at the new device's rate.
    if (!hasPending) return;
    hasPending = false;
    stopAudio();
    closeMidi();
    chosen = pending;
    openMidi();
    startAudio();
}

// ---- MIDI ----

void StandaloneHost::openMidi() {
    // A probe lists every port. Then one RtMidiIn opens per port matching the chosen name, or
    // every port when no name is chosen. A port that fails to open is skipped. Each callback
    // writes only to its own port's ring.
    midiList.clear();
    if (AudioOutput::nullOnly()) {
        midiWorks = false;  // no sequencer is asked for on a machine without sound
        return;
    }
    try {
        RtMidiIn probe;
        midiWorks = true;
        const unsigned n = probe.getPortCount();
        for (unsigned i = 0; i < n; ++i) midiList.push_back(probe.getPortName(i));
    } catch (const std::exception&) {
        midiWorks = false;
        return;
    }
    for (unsigned i = 0; i < midiList.size(); ++i) {
        if (!chosen.midiInput.empty() && midiList[i] != chosen.midiInput) continue;
        try {
            auto port = std::make_unique<MidiPort>();
            port->in = std::make_unique<RtMidiIn>();
            // SysEx, timing and active-sensing messages are dropped before they reach the
            // callback.
            port->in->ignoreTypes(true, true, true);
            port->in->setCallback(
                [](double, std::vector<unsigned char>* message, void* ring) {
                    if (message && !message->empty())
                        static_cast<MidiRing*>(ring)->push(message->data(), message->size());
                },
                &port->ring);
            port->in->openPort(i, "Tarnwick");
            midiPorts.push_back(std::move(port));
        } catch (const std::exception&) {
        }
    }
}

// Errors from closing a port are ignored. Clearing the list frees the inputs and their rings.
void StandaloneHost::closeMidi() {
    for (auto& port : midiPorts) {
        try {
            port->in->closePort();
        } catch (const std::exception&) {
        }
    }
    midiPorts.clear();
}

// ---- the features extension ----

uint32_t StandaloneHost::driverCount() const {
    // Each count call refreshes the cached list that the matching description calls index into, so
    // the count must come before the descriptions.
    driverList = audio.drivers();
    return static_cast<uint32_t>(driverList.size());
}

bool StandaloneHost::driverDescription(uint32_t index, clap_wrapper_standalone_driver_t& out) const {
    if (index >= driverList.size()) return false;
    putText(out.id, driverList[index].first);
    putText(out.name, driverList[index].second);
    return true;
}

uint32_t StandaloneHost::endpointCount(uint32_t kind) const {
    if (kind == CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT) {
        // Lists outputs for the open device's driver, or for the chosen driver while on the null
        // device.
        outputList = audio.outputs(audio.onDevice() ? audio.driverId() : chosen.driver);
        return static_cast<uint32_t>(outputList.size());
    }
    return kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT ? static_cast<uint32_t>(midiList.size()) : 0;
}

bool StandaloneHost::endpointDescription(uint32_t kind, uint32_t index, clap_wrapper_standalone_endpoint_t& out) const {
    if (kind == CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT && index < outputList.size()) {
        putText(out.id, outputList[index].id);
        putText(out.name, outputList[index].name);
        out.channel_count = outputList[index].channels;
        // Only the output that is actually playing is marked in use; on the null device, none is.
        out.flags = audio.onDevice() && outputList[index].id == audio.outputId() ? CLAP_STANDALONE_ENDPOINT_IN_USE : 0;
        return true;
    }
    if (kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT && index < midiList.size()) {
        putText(out.id, midiList[index]);
        putText(out.name, midiList[index]);
        out.channel_count = 0;
        // With no input chosen every port is open, so every one is marked in use.
        out.flags =
            chosen.midiInput.empty() || chosen.midiInput == midiList[index] ? CLAP_STANDALONE_ENDPOINT_IN_USE : 0;
        return true;
    }
    return false;
}

uint32_t StandaloneHost::sampleRateCount() const {
    // Lists the rates of the open output; when nothing matches, the null device's rates come back.
    rateList = audio.sampleRates(audio.driverId(), audio.outputId());
    return static_cast<uint32_t>(rateList.size());
}

uint32_t StandaloneHost::sampleRateAt(uint32_t index) const { return index < rateList.size() ? rateList[index] : 0; }

uint32_t StandaloneHost::bufferSizeCount() const { return static_cast<uint32_t>(AudioOutput::bufferSizes().size()); }

uint32_t StandaloneHost::bufferSizeAt(uint32_t index) const {
    const auto sizes = AudioOutput::bufferSizes();
    return index < sizes.size() ? sizes[index] : 0;
}

// state shows a pending change. running and sample_rate are 0 on the null device. The plain "No
// audio device" text is held back there, while other errors are shown.
bool StandaloneHost::currentConfiguration(clap_wrapper_standalone_configuration_t& out) const {
    std::memset(&out, 0, sizeof out);
    out.state = hasPending ? CLAP_STANDALONE_STATE_OPENING : 0;
    out.running = audio.onDevice() && activated ? 1 : 0;
    putText(out.driver_id, audio.driverId());
    out.sample_rate = audio.onDevice() ? audio.sampleRate() : 0;
    out.buffer_size = audio.bufferSize();
    out.output_channel_count = 2;
    out.first_output_channel = audio.firstOutputChannel();
    if (audio.onDevice() || errorText != "No audio device") putText(out.error, errorText);
    return true;
}

// Only stages the request. The driver must be one RtAudio offers, or empty. The rate is normalised
// as in the settings file (44100 stays, 45000 becomes 48000, 0 stays 0). A buffer size of 0 keeps
// the current one, and the first channel is capped at 1022. An unknown driver returns false with
// nothing staged.
bool StandaloneHost::requestConfiguration(const clap_wrapper_standalone_request_t& r) {
    DeviceChoice next = hasPending ? pending : chosen;
    next.driver = boundedText(r.driver_id, sizeof(clap_wrapper_standalone_driver_t::id));
    next.output = boundedText(r.output_id, sizeof(clap_wrapper_standalone_endpoint_t::id));
    next.sampleRate = r.sample_rate == 0 || isStandardRate(r.sample_rate) ? r.sample_rate : kFallbackRate;
    next.bufferSize = r.buffer_size ? std::min<uint32_t>(r.buffer_size, 8192) : chosen.bufferSize;
    next.firstOutputChannel = std::min<uint32_t>(r.first_output_channel, 1022);
    if (!next.driver.empty()) {
        bool known = false;
        for (const auto& d : audio.drivers()) known = known || d.first == next.driver;
        if (!known) return false;
    }
    pending = next;
    hasPending = true;  // applied by the main loop, outside the instance's call
    return true;
}

void StandaloneHost::chooseMidiInputs(const char* const* ids, uint32_t count, bool all) {
    DeviceChoice next = hasPending ? pending : chosen;
    // Only the first id is kept. Asking for all, for none, or giving a null list clears the
    // choice, which opens every input.
    next.midiInput = all || count == 0 || !ids || !ids[0] ? std::string() : boundedText(ids[0], 1024);
    pending = next;
    hasPending = true;
}

// Shown in the title: the pending change first, then any error, else something like "48000 Hz /
// 256 samples".
std::string StandaloneHost::statusText() const {
    if (hasPending) return "Opening...";
    if (!errorText.empty()) return errorText;
    return std::to_string(audio.sampleRate()) + " Hz / " + std::to_string(audio.bufferSize()) + " samples";
}

// ---- the main loop ----

void StandaloneHost::handleXEvents() {
    // Drains the queued events without blocking, and stops as soon as the connection breaks.
    auto* d = static_cast<Display*>(display);
    if (!d) return;
    while (!displayBroken && XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        // The window manager's close request ends the loop through quitting.
        if (e.type == ClientMessage && static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom)
            quitting = true;
        else if (e.type == ConfigureNotify && e.xconfigure.window == static_cast<::Window>(topWindow)) {
            // A resize by the user goes to the editor, which may adjust the size. The stored size
            // changes only when the editor accepts it, so a refused size is tried again on the
            // next ConfigureNotify.
            uint32_t w = static_cast<uint32_t>(e.xconfigure.width), h = static_cast<uint32_t>(e.xconfigure.height);
            if ((w != windowWidth || h != windowHeight) && gui && gui->can_resize(instance)) {
                gui->adjust_size(instance, &w, &h);
                if (gui->set_size(instance, w, h)) {
                    windowWidth = w;
                    windowHeight = h;
                }
            }
        } else if (e.type == FocusIn && e.xfocus.window == static_cast<::Window>(topWindow) &&
                   e.xfocus.mode != NotifyGrab &&
                   (e.xfocus.detail == NotifyAncestor || e.xfocus.detail == NotifyNonlinear ||
                    e.xfocus.detail == NotifyInferior)) {
            // This window itself took the focus (from the window manager, or back from the
            // editor's window): the editor's window takes it on, so that the keys reach it
            // wherever the pointer is and it hears when a grab or a focus change takes them
            // away (keys held then would otherwise sound on).
            // A hidden editor window cannot take it (the focus comes back here when it is
            // hidden), and it may go between the look and the request: the error that
            // answers such a request must not end the program.
            ::Window root, parent, *children = nullptr;
            unsigned count = 0;
            const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            XWindowAttributes child{};
            if (XQueryTree(d, static_cast<::Window>(topWindow), &root, &parent, &children, &count) && count > 0 &&
                XGetWindowAttributes(d, children[0], &child) && child.map_state == IsViewable)
                XSetInputFocus(d, children[0], RevertToParent, CurrentTime);
            // XSync brings back any error from the request while the ignoring handler is still in
            // place.
            XSync(d, False);
            XSetErrorHandler(previous);
            if (children) XFree(children);
        }
    }
}

// The editor asked for a new size through the host: the window follows, and the editor is then
// told the size.
void StandaloneHost::applyResizeRequests() {
    const auto request = host.takeResizeRequest();
    if (!request || !display || displayBroken || !topWindow) return;
    auto [w, h] = *request;
    XResizeWindow(static_cast<Display*>(display), topWindow, w, h);
    windowWidth = w;
    windowHeight = h;
    gui->set_size(instance, w, h);
}

void StandaloneHost::updateTitle() {
    if (!display || displayBroken || !topWindow) return;
    const std::string status = statusText();
    const std::string title = status.empty() ? "Tarnwick" : "Tarnwick - " + status;
    // XStoreName is called only when the title changes, since this runs on every pass.
    if (title != shownTitle) {
        XStoreName(static_cast<Display*>(display), topWindow, title.c_str());
        shownTitle = title;
    }
}

// One loop pass: poll the fds, X and signals, with a timeout set by the nearest timer. Handle what
// arrived, fire the due timers, then apply resize and device requests and refresh the title.
void StandaloneHost::runOnce(int waitMs) {
    if (!instance) return;
    std::vector<pollfd> polled;
    for (const auto& [fd, flags] : host.fds()) polled.push_back({fd, POLLIN, 0});
    if (display) polled.push_back({ConnectionNumber(static_cast<Display*>(display)), POLLIN, 0});
    if (signalFd >= 0) polled.push_back({signalFd, POLLIN, 0});
    const auto now = std::chrono::steady_clock::now();
    const auto periods = host.timers();
    // Unregistered timers leave no due time behind: the map holds only what runs.
    std::erase_if(timerDue, [&](const auto& due) { return !periods.count(due.first); });
    int wait = waitMs;
    for (const auto& [id, period] : periods) {
        auto& due = timerDue[id];
        // A zero time point marks a timer not yet scheduled; it first fires one period from now.
        if (due.time_since_epoch().count() == 0) due = now + std::chrono::milliseconds(period);
        // The wait shrinks to the nearest due time, never below 0. With waitMs at 100 and a timer
        // due in 16 ms, poll waits 16 ms.
        wait = std::min<int>(wait, static_cast<int>(std::max<int64_t>(
                                       0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count())));
    }
    // A requested on_main_thread call runs now, and the poll then only checks without waiting.
    if (host.takeCallbackRequest()) {
        instance->on_main_thread(instance);
        wait = 0;
    }
    poll(polled.data(), polled.size(), std::max(0, wait));
    const int xFd = display ? ConnectionNumber(static_cast<Display*>(display)) : -1;
    for (const pollfd& p : polled) {
        // The X connection is skipped here; handleXEvents drains it whatever poll reported.
        if (!(p.revents & POLLIN) || p.fd == xFd) continue;
        // Reads every pending signal; any one of them sets quitting.
        if (p.fd == signalFd) {
            signalfd_siginfo info;
            while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) quitting = true;
        } else if (fds) {
            fds->on_fd(instance, p.fd, CLAP_POSIX_FD_READ);
        }
    }
    // Once quitting, the rest of the pass is skipped.
    if (quitting) return;
    handleXEvents();
    if (displayBroken) {
        std::fprintf(stderr, "tarnwick: the X connection was lost; saving and quitting\n");
        quitting = true;
        return;
    }
    const auto after = std::chrono::steady_clock::now();
    for (const auto& [id, period] : periods) {
        auto& due = timerDue[id];
        if (after >= due && timers) {
            timers->on_timer(instance, id);
            // The next due time steps by one period but never falls before now. A 16 ms timer that
            // fires 50 ms late becomes due again at once, rather than 34 ms in the past.
            due = std::max(due + std::chrono::milliseconds(period), after);
        }
    }
    applyResizeRequests();
    // Device changes wait until here, after the instance's callbacks of this pass have returned.
    applyPending();
    updateTitle();
}

// Saves the state and settings while the instance is still whole. Then it stops audio, closes
// MIDI, destroys the editor and the instance, and closes the display before the module goes. A
// second call does nothing, because instance is null by then.
void StandaloneHost::shutdown() {
    if (!instance) return;
    std::string why;
    if (!saveState(&why)) std::fprintf(stderr, "tarnwick: state not saved: %s\n", why.c_str());
    // A change still pending is saved as the choice, so it applies at the next start.
    DeviceChoice save = hasPending ? pending : chosen;
    if (!saveDeviceChoice(save, &why)) std::fprintf(stderr, "tarnwick: device settings not saved: %s\n", why.c_str());
    stopAudio();
    closeMidi();
    if (guiCreated) gui->destroy(instance);
    guiCreated = false;
    if (initialised) instance->destroy(instance);
    instance = nullptr;
    if (display) {
        auto* d = static_cast<Display*>(display);
        // A lost connection is left as it is: Xlib can do nothing more with it.
        if (!displayBroken) {
            if (topWindow) XDestroyWindow(d, topWindow);
            XCloseDisplay(d);
        }
        // Restores the I/O error handler replaced in openWindow, even after the connection was
        // lost.
        XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(previousIOErrorHandler));
        display = nullptr;
        topWindow = 0;
    }
    // The module is released last, after everything that came from it is gone.
    module.reset();
}

}  // namespace standalone
