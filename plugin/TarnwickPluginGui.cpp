// The clap.gui extension of TarnwickPlugin: creating and destroying the editor, sizing
// it with the host, and running its window on the host's main loop.
//
// On Linux the editor is an X11 child of the host's window. Nothing runs unless the
// host calls: its timer drives the display frames (timers, draws, presenting pixels)
// and its fd callback reads the X connection as soon as events arrive. A size change
// the editor wants for itself is asked of the host first and made only when the host
// agrees, since the host owns the window around it.

#include "plugin/TarnwickPlugin.h"

#include "editor/TarnwickEditor.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string>

namespace tarnwick {
namespace {

constexpr uint32_t kMinWidth = 500;
constexpr uint32_t kMaxWidth = 2000;
constexpr float kAspect = 1.44f;
constexpr uint32_t kAspectWidth = 1080;
constexpr uint32_t kAspectHeight = 750;
// One display frame: the editor's timers and animations see the frame clock at this rate.
constexpr uint32_t kFrameMs = 16;
// Scales outside this range are refused rather than turned into absurd windows.
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 8.0;

// A size the host gives in device pixels, in logical units (and back), at the window's scale.
uint32_t toDevice(double logical, double scale) {
    const double device = logical * scale + 1e-3;  // 1e-3: 1000.0 * 1.5 must not truncate to 1499
    return device <= 0.0 ? 0u : device >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(device);
}

uint32_t toLogical(uint32_t device, double scale) { return toDevice(static_cast<double>(device) / scale, 1.0); }

}  // namespace

// ---- size rules ----

void TarnwickPlugin::fitPluginDimensions(uint32_t& width, uint32_t& height) {
    // The product is taken in single precision, as the rule says; a height so large that
    // it leaves the unsigned range is simply wider than the widest window.
    const float fromHeight = static_cast<float>(height) * kAspect;
    const uint32_t widthFromHeight = fromHeight >= 4294967296.f ? UINT32_MAX : static_cast<uint32_t>(fromHeight);
    uint32_t w = std::max(width, widthFromHeight);
    w = std::clamp(w, kMinWidth, kMaxWidth);
    width = w;
    height = static_cast<uint32_t>(std::lround(static_cast<float>(w) / kAspect));
}

double TarnwickPlugin::guiScale() const {
    if (editor && editor->isOpen()) return editor->nativeWindow()->dpiScale();
    if (editor && editor->preferredDpiScale() > 0.f) return editor->preferredDpiScale();
    return hostScale > 0.0 ? hostScale : 1.0;
}

uint32_t TarnwickPlugin::pluginWidth() const { return editor ? toDevice(editor->width(), guiScale()) : 0; }

uint32_t TarnwickPlugin::pluginHeight() const { return editor ? toDevice(editor->height(), guiScale()) : 0; }

void TarnwickPlugin::storeUiSize(int width, int height) { settings.setUiSize(width, height); }

void TarnwickPlugin::setPluginDimensions(int width, int height) {
    if (!editor) return;
    if (editor->isOpen()) {
        const double s = editor->nativeWindow()->dpiScale();
        editor->setNativeSize(static_cast<int>(std::lround(width * s)), static_cast<int>(std::lround(height * s)));
    } else {
        editor->setWindowDimensions(static_cast<float>(width), static_cast<float>(height));
    }
}

void TarnwickPlugin::requestResizeAndStore() {
    host.guiRequestResize(pluginWidth(), pluginHeight());
    if (editor)
        storeUiSize(static_cast<int>(editor->width()), static_cast<int>(editor->height()));
    else
        storeUiSize(0, 0);
}

// ---- the editor's own size changes ----

void TarnwickPlugin::editorContentsResized() {
    // The host's own set_size, echoed back by the window: nothing to tell it.
    if (inSetSize || !editor) return;
    if (host.canUseThreadCheck() && host.isMainThread())
        requestResizeAndStore();
    else
        postponeResize(editor->width(), editor->height());
}

void TarnwickPlugin::postponeResize(float width, float height) {
    // Off the main thread, or the host cannot tell: finish in the main-thread callback.
    auto whole = [](float v) { return v > 0.f ? static_cast<uint32_t>(std::min(v, 1e6f)) : 0u; };  // NaN too
    pendingWidth.store(whole(width), std::memory_order_relaxed);
    pendingHeight.store(whole(height), std::memory_order_relaxed);
    resizePending.store(true, std::memory_order_release);
    host.requestCallback();
}

void TarnwickPlugin::editorAsksForSize(float width, float height) {
    if (host.canUseThreadCheck() && host.isMainThread())
        askHostToResize(width, height);
    else
        postponeResize(width, height);
}

void TarnwickPlugin::askHostToResize(float width, float height) {
    if (!editor || !host.canUseGui() || !(width > 0.f) || !(height > 0.f)) return;
    uint32_t w = width >= 4294967295.f ? UINT32_MAX : static_cast<uint32_t>(width);
    uint32_t h = height >= 4294967295.f ? UINT32_MAX : static_cast<uint32_t>(height);
    fitPluginDimensions(w, h);
    const double s = guiScale();
    if (!host.guiRequestResize(toDevice(w, s), toDevice(h, s)))
        return;  // the host keeps the window as it is, and so does the editor
    inSetSize = true;
    setPluginDimensions(static_cast<int>(w), static_cast<int>(h));
    inSetSize = false;
    storeUiSize(static_cast<int>(w), static_cast<int>(h));
}

void TarnwickPlugin::onMainThread() {
    if (!resizePending.exchange(false, std::memory_order_acq_rel) || !editor) return;
    askHostToResize(static_cast<float>(pendingWidth.load(std::memory_order_relaxed)),
                    static_cast<float>(pendingHeight.load(std::memory_order_relaxed)));
}

// ---- the host's main loop ----

bool TarnwickPlugin::HostLoop::attach(int descriptor) {
    if (isAttached()) return true;
    if (descriptor < 0 || !host.posixFdSupportRegister(descriptor, CLAP_POSIX_FD_READ)) return false;
    fd = descriptor;
    if (!host.timerSupportRegister(kFrameMs, &timerId)) {
        timerId = CLAP_INVALID_ID;
        release();
        return false;
    }
    return true;
}

void TarnwickPlugin::HostLoop::release() {
    if (timerId != CLAP_INVALID_ID) host.timerSupportUnregister(timerId);
    if (fd >= 0) host.posixFdSupportUnregister(fd);
    timerId = CLAP_INVALID_ID;
    fd = -1;
}

void TarnwickPlugin::onTimer(clap_id timerId) {
    if (!editor || !editor->isOpen() || timerId != hostLoop.timer()) return;
    ui::NativeWindow& window = *editor->nativeWindow();
    window.processEvents();  // Xlib may hold events it read while answering a request
    window.displayFrame();
}

void TarnwickPlugin::onPosixFd(int fd, clap_posix_fd_flags_t) {
    if (!editor || !editor->isOpen() || fd != hostLoop.descriptor()) return;
    editor->nativeWindow()->processEvents();
}

// ---- clap.gui ----

bool TarnwickPlugin::guiIsApiSupported(const char* api, bool isFloating) {
    return !isFloating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool TarnwickPlugin::guiCreate(const char* api, bool isFloating) {
    if (!guiIsApiSupported(api, isFloating)) return false;
    if (!host.canUseTimerSupport() || !host.canUsePosixFdSupport()) {
        host.log(CLAP_LOG_WARNING, "no editor: the host offers no timer or fd support to run it on its main thread");
        return false;
    }
    if (editor) return true;

    EditorContext context;
    context.rig = &rig;
    context.presetSession = &currentPreset;
    context.meters = &meters;
    context.activity = &activity;
    context.noteQueue = &uiNotes;
    context.channelFilter = &midiFilter;
    context.gestureLoop = &gestures;
    context.standalone = isStandalone();
    context.settings = &settings;
    context.tuning = &mtsTuning;
    context.devices = devices ? devices->settings() : nullptr;
    context.hostDescription = hostDescription();
    // The editor opens at the stored "uiWidth" x "uiHeight" when there is one, else at a
    // share of the display, clamped to the size rules either way.
    editor.reset(createEditor(std::move(context)).release());
    editor->setPreferredDpiScale(
        static_cast<float>(hostScale > 0.0 ? hostScale : ui::ApplicationWindow::platformDpiScale()));

    editor->onContentsResized += [this] { editorContentsResized(); };
    editor->onResizeRequest = [this](float width, float height) { editorAsksForSize(width, height); };
    // Details typed into the browser that cannot be written as the window goes away or out
    // of sight: the host's log is the one place left to say so.
    editor->onDetailsNotStored = [this](const std::string& line) { host.log(CLAP_LOG_WARNING, line.c_str()); };
    return true;
}

void TarnwickPlugin::EditorDeleter::operator()(TarnwickEditor* e) const { delete e; }

void TarnwickPlugin::guiDestroy() {
    if (!editor) return;
    hostLoop.release();
    editor->close();
    editor.reset();
}

bool TarnwickPlugin::guiSetParent(const clap_window_t* window) {
    if (!editor) return false;
    if (!window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0) return false;
    if (!editor->show(static_cast<std::uintptr_t>(window->x11))) return false;
    if (!hostLoop.attach(editor->nativeWindow()->fileDescriptor())) {
        editor->close();
        return false;
    }
    return true;
}

bool TarnwickPlugin::guiSetScale(double scale) {
    if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale) return false;
    hostScale = scale;
    if (!editor) return true;
    if (!editor->isOpen()) {
        editor->setPreferredDpiScale(static_cast<float>(scale));
        return true;
    }
    // The logical size stays; the window takes more or fewer device pixels, which the host must hear of.
    editor->nativeWindow()->setDpiScale(static_cast<float>(scale));
    requestResizeAndStore();
    return true;
}

bool TarnwickPlugin::guiGetSize(uint32_t* width, uint32_t* height) {
    if (!editor) return false;
    *width = pluginWidth();
    *height = pluginHeight();
    return true;
}

bool TarnwickPlugin::guiAdjustSize(uint32_t* width, uint32_t* height) {
    if (!editor) return false;
    const double s = guiScale();
    uint32_t w = toLogical(*width, s), h = toLogical(*height, s);
    fitPluginDimensions(w, h);
    *width = toDevice(w, s);
    *height = toDevice(h, s);
    return true;
}

bool TarnwickPlugin::guiSetSize(uint32_t width, uint32_t height) {
    if (!editor) return false;
    const double s = guiScale();
    inSetSize = true;
    if (editor->isOpen())
        editor->setNativeSize(static_cast<int>(std::min<uint32_t>(width, INT32_MAX)),
                              static_cast<int>(std::min<uint32_t>(height, INT32_MAX)));
    else
        editor->setWindowDimensions(static_cast<float>(width / s), static_cast<float>(height / s));
    inSetSize = false;
    storeUiSize(static_cast<int>(toLogical(width, s)), static_cast<int>(toLogical(height, s)));
    return true;
}

bool TarnwickPlugin::guiGetResizeHints(clap_gui_resize_hints_t* hints) {
    if (!editor) return false;
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = editor->aspectRatio() != 0.f;
    if (hints->preserve_aspect_ratio) {
        hints->aspect_ratio_width = kAspectWidth;
        hints->aspect_ratio_height = kAspectHeight;
    }
    return true;
}

bool TarnwickPlugin::guiShow() {
    if (!editor || !editor->isOpen()) return false;
    editor->nativeWindow()->setVisible(true);
    return true;
}

bool TarnwickPlugin::guiHide() {
    if (!editor || !editor->isOpen()) return false;
    // A host may hide the window for good and destroy it much later, or never.
    editor->storeBrowserDetails();
    editor->nativeWindow()->setVisible(false);
    return true;
}

}  // namespace tarnwick
