/*
 * Connects a ui::Window to an X server. State opens the display and creates a top-level or
 * embedded window. It also serves as the WindowBackend that copies composited pixels to the
 * server, through shared memory when the server accepts it and through the connection otherwise.
 * X11Window::processEvents drains the queue into State::handle, which turns X events into the
 * Window's pointer, key, focus and size calls; X11Window::displayFrame then runs the Window's
 * frame. Calls into Xlib run under an ErrorTrap, so this display's errors are recorded rather than
 * sent to the process-wide handler. A lost connection marks the state broken, after which most
 * calls return at once.
 */
#include "ui/x11/X11Window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "ui/ApplicationWindow.h"
#include "ui/Utf.h"
#include "ui/Window.h"

namespace ui::x11 {

namespace {

// Device sizes from creation, own resizes, dpi changes and ConfigureNotify are all clamped to
// 1..16384 on each side.
constexpr int kMaxDeviceSide = 16384;
// Selects the masked events handle reacts to. MappingNotify, ClientMessage and the selection
// events reach a client without being selected.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | PropertyChangeMask;
// The longest a clipboard owner may take to answer, and the most text taken from it.
constexpr int kClipboardWaitMs = 500;
// Given in bytes; XGetWindowProperty takes its length in 32-bit units, hence the division by 4
// where it is read.
constexpr long kClipboardMaxBytes = 1 << 20;

// Process-wide switch that create reads. setSharedMemoryAllowed changes it for windows created
// after the call.
bool sharedMemoryAllowed = true;

// ---- errors ----

// Catches the X errors of one display while it lives; errors of other displays go to
// whichever handler was installed before (the host's, in a plug-in). Traps nest.
class ErrorTrap {
public:
    // Only the outermost trap installs the static handler and remembers the one before it. Inner
    // traps just link to the enclosing trap.
    explicit ErrorTrap(Display* d) : display(d), outer(innermost) {
        if (!outer) previousHandler = XSetErrorHandler(&ErrorTrap::handle);
        innermost = this;
    }
    // Unlinks in reverse. The outermost trap's end restores the previous handler, so traps must
    // end in the reverse order of their creation, as scoped objects do.
    ~ErrorTrap() {
        innermost = outer;
        if (!outer) XSetErrorHandler(previousHandler);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request made inside the trap failed; waits for the server to answer them all.
    bool failedAfterSync() {
        // XSync makes the server answer every request made so far, so their errors have been
        // handled before errorCode is read. errorCode is never reset, so after one failure every
        // later check in the same trap answers true.
        XSync(display, False);
        return errorCode != 0;
    }

private:
    // Walks from the innermost trap outward, so the nearest trap for the erring display records
    // the error. Errors of other displays go to the handler that was there before, or are dropped
    // when there was none.
    static int handle(Display* d, XErrorEvent* e) {
        for (ErrorTrap* t = innermost; t; t = t->outer) {
            if (t->display == d) {
                t->errorCode = e->error_code;
                return 0;
            }
        }
        return previousHandler ? previousHandler(d, e) : 0;
    }

    Display* display;
    ErrorTrap* outer;
    int errorCode = 0;
    // Shared by all traps of all displays in the process; this is why traps of different displays
    // must still nest.
    static inline ErrorTrap* innermost = nullptr;
    static inline XErrorHandler previousHandler = nullptr;
};

// ---- keys ----

struct NamedKey {
    // Server key names can fill all four characters without a terminating null, so buildKeyTable
    // measures them with strnlen.
    const char* name;  // XKB key name: the position on the keyboard
    KeyCode code;
};

// Keys are matched by position, so a letter key yields the same KeyCode whatever layout is active.
// Two names map to Return.
constexpr NamedKey kNamedKeys[] = {
    {"AC01", KeyCode::A},         {"AB05", KeyCode::B},       {"AB03", KeyCode::C},       {"AC03", KeyCode::D},
    {"AD03", KeyCode::E},         {"AC04", KeyCode::F},       {"AC05", KeyCode::G},       {"AC06", KeyCode::H},
    {"AD08", KeyCode::I},         {"AC07", KeyCode::J},       {"AC08", KeyCode::K},       {"AC09", KeyCode::L},
    {"AB07", KeyCode::M},         {"AB06", KeyCode::N},       {"AD09", KeyCode::O},       {"AD10", KeyCode::P},
    {"AD01", KeyCode::Q},         {"AD04", KeyCode::R},       {"AC02", KeyCode::S},       {"AD05", KeyCode::T},
    {"AD07", KeyCode::U},         {"AB04", KeyCode::V},       {"AD02", KeyCode::W},       {"AB02", KeyCode::X},
    {"AD06", KeyCode::Y},         {"AB01", KeyCode::Z},       {"AE10", KeyCode::Number0}, {"AE01", KeyCode::Number1},
    {"AE02", KeyCode::Number2},   {"AE03", KeyCode::Number3}, {"AE04", KeyCode::Number4}, {"AE05", KeyCode::Number5},
    {"AE06", KeyCode::Number6},   {"AE07", KeyCode::Number7}, {"AE08", KeyCode::Number8}, {"AE09", KeyCode::Number9},
    {"AC10", KeyCode::Semicolon}, {"RTRN", KeyCode::Return},  {"KPEN", KeyCode::Return},  {"ESC", KeyCode::Escape},
    {"BKSP", KeyCode::Backspace}, {"DELE", KeyCode::Delete},  {"TAB", KeyCode::Tab},      {"SPCE", KeyCode::Space},
    {"LEFT", KeyCode::Left},      {"RGHT", KeyCode::Right},   {"UP", KeyCode::Up},        {"DOWN", KeyCode::Down},
    {"HOME", KeyCode::Home},      {"END", KeyCode::End},      {"PGUP", KeyCode::PageUp},  {"PGDN", KeyCode::PageDown},
};

// The same keys by their unshifted symbol, for servers without XKB key names.
KeyCode keyFromSymbol(KeySym sym) {
    // Relies on letters and digits running consecutively both as KeySyms and as KeyCodes from A
    // and from Number0: XK_c gives A + 2.
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(sym - XK_a));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Number0) + static_cast<int>(sym - XK_0));
    switch (sym) {
    case XK_semicolon: return KeyCode::Semicolon;
    case XK_Return:
    case XK_KP_Enter: return KeyCode::Return;
    case XK_Escape: return KeyCode::Escape;
    case XK_BackSpace: return KeyCode::Backspace;
    case XK_Delete: return KeyCode::Delete;
    case XK_Tab: return KeyCode::Tab;
    case XK_space: return KeyCode::Space;
    case XK_Left: return KeyCode::Left;
    case XK_Right: return KeyCode::Right;
    case XK_Up: return KeyCode::Up;
    case XK_Down: return KeyCode::Down;
    case XK_Home: return KeyCode::Home;
    case XK_End: return KeyCode::End;
    case XK_Prior: return KeyCode::PageUp;
    case XK_Next: return KeyCode::PageDown;
    default: return KeyCode::Unknown;
    }
}

// The character a key symbol types: Latin-1 symbols are their own code, and symbols
// with the Unicode flag carry theirs. 0 for everything else.
char32_t characterOf(KeySym sym) {
    // Printable ASCII and the upper Latin-1 half are their own code point: XK_a is 0x61, 'a'. DEL
    // and the 0x80–0x9f range are excluded.
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) return static_cast<char32_t>(sym);
    // A Unicode keysym is 0x01000000 plus its code point, so 0x010020AC gives U+20AC. Surrogates
    // and values past U+10FFFF give 0.
    if ((sym & 0xff000000UL) == 0x01000000UL) {
        const auto c = static_cast<char32_t>(sym & 0x00ffffffUL);
        return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff) ? c : 0;
    }
    return 0;
}

// Mod1 is taken as Alt and Mod4 as Meta. Lock and the other modifier bits are dropped.
int modifiersOf(unsigned int state) {
    int m = kModifierNone;
    if (state & ShiftMask) m |= kModifierShift;
    if (state & ControlMask) m |= kModifierRegCtrl;
    if (state & Mod1Mask) m |= kModifierAlt;
    if (state & Mod4Mask) m |= kModifierMeta;
    return m;
}

// Only 8-bit red, green and blue masks in this order match Cairo's ARGB32 words, which putRects
// sends without conversion.
bool isRgbVisual(const Visual* v, int depth) {
    return v && v->c_class == TrueColor && (depth == 24 || depth == 32) && v->red_mask == 0xff0000 &&
           v->green_mask == 0x00ff00 && v->blue_mask == 0x0000ff;
}

// Answers the bits per pixel the server stores for a depth, or 0 when no listed format has that
// depth. The last matching format wins.
int bitsPerPixel(Display* d, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats) XFree(formats);
    return bits;
}

// Xlib's byte-order constant for this machine. Images in this order carry Cairo's native-endian
// words without swapping.
constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Arrow and any style the switch does not list get the left pointer.
unsigned int cursorShape(CursorStyle style) {
    switch (style) {
    case CursorStyle::IBeam: return XC_xterm;
    case CursorStyle::PointingHand: return XC_hand2;
    case CursorStyle::OpenHand: return XC_hand1;
    case CursorStyle::ClosedHand: return XC_fleur;
    case CursorStyle::HorizontalResize: return XC_sb_h_double_arrow;
    case CursorStyle::VerticalResize: return XC_sb_v_double_arrow;
    case CursorStyle::Resize: return XC_bottom_right_corner;
    case CursorStyle::Arrow: break;
    }
    return XC_left_ptr;
}

// cursors is indexed by the enum value, so its size assumes Resize is the highest style.
constexpr std::size_t kCursorStyles = static_cast<std::size_t>(CursorStyle::Resize) + 1;

}  // namespace

// Scans line by line for the first line that starts exactly with "Xft.dpi:" and answers its value
// over 96: "Xft.dpi:\t144" gives 1.5. Answers 0 when no such line exists, or when that first line
// has no number or a value outside 24 to 960. Later lines are not consulted.
float dpiScaleFromResources(std::string_view resources) {
    constexpr std::string_view kKey = "Xft.dpi:";
    std::size_t at = 0;
    while (at < resources.size()) {
        // When no newline remains, npos is cut to the text's end. Then at passes the size and the
        // loop ends.
        const std::size_t end = std::min(resources.find('\n', at), resources.size());
        std::string_view line = resources.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        const std::string value(line.substr(kKey.size()));
        char* stop = nullptr;
        const double dpi = std::strtod(value.c_str(), &stop);
        if (stop == value.c_str() || !std::isfinite(dpi) || dpi < 24.0 || dpi > 960.0) return 0.f;
        return static_cast<float>(dpi / 96.0);
    }
    return 0.f;
}

namespace {
// Answers 0 when the server publishes no resource string; callers then fall back to 1.
float resourceScaleOf(Display* d) {
    const char* resources = XResourceManagerString(d);
    return resources ? dpiScaleFromResources(resources) : 0.f;
}
}  // namespace

// Opens a separate connection only to read the scale and closes it again. Answers 0 when no
// display opens.
float resourceDpiScale() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0.f;
    const float scale = resourceScaleOf(d);
    XCloseDisplay(d);
    return scale;
}

// Answers the default screen's size in logical pixels, divided by the resource scale or by 1: a
// 2880-wide screen at Xft.dpi 192 is 1440 wide. Answers an empty Bounds when no display opens.
Bounds screenSize() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    const int screen = DefaultScreen(d);
    float dpi = resourceScaleOf(d);
    if (dpi <= 0.f) dpi = 1.f;
    const Bounds size{0.f, 0.f, static_cast<float>(DisplayWidth(d, screen)) / dpi,
                      static_cast<float>(DisplayHeight(d, screen)) / dpi};
    XCloseDisplay(d);
    return size;
}

// ---- the window ----

struct X11Window::State final : public WindowBackend {
    // The Window built in open takes it as its root frame. create reads its size, title and
    // minimum size, and ConfigureNotify asks it to constrain sizes.
    ApplicationWindow& root;
    Display* display = nullptr;
    // True when created or reparented into another window. Embedded windows get no title or size
    // hints, and after ConfigureNotify they never ask for a corrected size.
    bool embedded = false;
    // Set by markBroken when Xlib reports the connection lost. usable() is then false, and the
    // destructor skips every server call.
    bool broken = false;
    ::Window xid = 0;
    // Once true, no request names xid again: most backend calls, setVisible, reparent and the
    // destructor check it.
    bool xidGone = false;  // the server destroyed it with its parent
    Visual* visual = nullptr;
    int depth = 24;
    Colormap colormap = 0;
    GC gc = nullptr;
    // The device size last asked for or reported; create computes it before the window exists.
    int deviceW = 1;
    int deviceH = 1;
    // Holds 0 between open and create when no valid scale was given. create then takes the
    // resource scale or 1.
    float dpi = 1.f;
    // Follows MapNotify and UnmapNotify. present and Expose copy pixels only while it is set.
    bool mapped = false;
    // What setVisible last asked for. It is kept apart from mapped, which tracks the server;
    // reparent maps again only when it is set.
    bool wantVisible = true;
    // The request number of this window's latest resize of itself. A ConfigureNotify the
    // server sent before it processed that request reports a size already replaced.
    unsigned long ownResizeSerial = 0;
    // Set by a WM_DELETE_WINDOW message; takeCloseRequest reads and clears it.
    bool closeRequest = false;
    // Created by open once create succeeds. ~X11Window resets it first, so the frames let go while
    // the connection is still open.
    std::unique_ptr<Window> win;

    // Atoms.
    Atom wmProtocols = 0, wmDelete = 0, clipboard = 0, utf8String = 0, targets = 0, text = 0, incr = 0,
         transferProperty = 0, xembedInfo = 0, netWmName = 0;

    // Keys.
    std::array<KeyCode, 256> keys{};
    // Per keycode, whether a press was seen without its release. handleKey reports a press while
    // the key is held as a repeat.
    std::array<bool, 256> held{};
    // True when the server agreed to send no releases for auto-repeated keys, so handleKey needs
    // no look-ahead.
    bool detectableRepeat = false;

    // Cursor.
    std::array<Cursor, kCursorStyles> cursors{};
    // Made on first hiding and kept until the state ends.
    Cursor blankCursor = 0;
    CursorStyle cursorStyleNow = CursorStyle::Arrow;
    bool cursorShown = true;

    // Clipboard.
    std::string clipboardText;
    // Whether this window owned CLIPBOARD when last checked. It is rechecked on reads and on
    // SelectionClear because ownership can move without notice in the queue.
    bool ownsClipboard = false;

    // Shared memory.
    bool shmAvailable = false;
    // The shared image is sized to the whole surface and recreated when that size changes.
    XImage* shmImage = nullptr;
    XShmSegmentInfo shmInfo{};
    // Set after an XShmPutImage. The next present syncs before writing into memory the server may
    // still be reading.
    bool shmBusy = false;

    // Expose rectangles waiting for the last of their series.
    std::vector<DeviceRect> exposed;

    explicit State(ApplicationWindow& r) : root(r) {}
    ~State() override;

    // WindowBackend
    void present(cairo_surface_t* pixels, const std::vector<DeviceRect>& rects) override;
    void setCursorStyle(CursorStyle style) override;
    void setCursorVisible(bool visible) override;
    void warpPointer(Point p) override;
    std::string readClipboardText() override;
    void setClipboardText(const std::string& text) override;
    DeviceRect screenBounds() override;

    bool create(std::uintptr_t parent, std::string* error);
    void setSizeHints();
    void resizeSelf(int width, int height);
    void buildKeyTable();
    void handle(XEvent& e);
    void handleKey(XKeyEvent& e, bool press);
    void keyboardLost();
    void endPressesReleasedElsewhere(const XEvent& e, unsigned int state, Point p, int mods);
    void answerSelectionRequest(const XSelectionRequestEvent& r);
    void putRects(cairo_surface_t* pixels, const std::vector<DeviceRect>& rects);
    bool ensureSharedImage(int width, int height);
    void releaseSharedImage();
    void applyCursor();
    // Device to logical: at scale 2, device 300 is logical 150.
    Point logical(int x, int y) const { return {static_cast<float>(x) / dpi, static_cast<float>(y) / dpi}; }
    bool usable() const { return display && !broken; }
    bool waitForEvent(int type, XEvent& out, int timeoutMs);
};

namespace {
// Xlib calls this when the connection fails. It only marks the state, which usable(), the event
// loop and waitForEvent check.
void markBroken(Display*, void* state) { static_cast<X11Window::State*>(state)->broken = true; }
}  // namespace

// Frees the server resources under one trap and syncs, so their errors are handled before the
// display closes. On a broken connection it makes no server call at all.
X11Window::State::~State() {
    if (!display) return;
    if (broken) return;  // the connection is gone; Xlib can do nothing more with it
    {
        ErrorTrap trap(display);
        releaseSharedImage();
        for (Cursor c : cursors) {
            if (c) XFreeCursor(display, c);
        }
        if (blankCursor) XFreeCursor(display, blankCursor);
        if (gc) XFreeGC(display, gc);
        // A window the server already destroyed with its parent is not destroyed again.
        if (xid && !xidGone) XDestroyWindow(display, xid);
        if (colormap) XFreeColormap(display, colormap);
        trap.failedAfterSync();
    }
    XCloseDisplay(display);
}

// Opens the display, picks a visual, creates the window and sets its properties. It answers false
// with a reason on the first failure. Whatever was made is freed by the destructor, since open
// drops the state.
bool X11Window::State::create(std::uintptr_t parent, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    display = XOpenDisplay(nullptr);
    if (!display) return fail("cannot open the X display");
    // Registered first, so a connection loss at any later step also only marks the state.
    XSetIOErrorExitHandler(display, &markBroken, this);
    ErrorTrap trap(display);

    const int screen = DefaultScreen(display);
    const ::Window rootWindow = RootWindow(display, screen);
    // Cairo's pixels need a TrueColor visual with 8-bit channels in ARGB order. When the default
    // visual differs, a 24-bit one is found, and a colormap is made for it because a window of a
    // non-default visual cannot use the default colormap.
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    if (!isRgbVisual(visual, depth)) {
        XVisualInfo info{};
        if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) || !isRgbVisual(info.visual, 24))
            return fail("the X server offers no 24-bit true-colour visual");
        visual = info.visual;
        depth = 24;
        colormap = XCreateColormap(display, rootWindow, visual, AllocNone);
    }
    // Each pixel is copied as one 32-bit word, so the chosen depth must be stored in 32 bits per
    // pixel.
    if (bitsPerPixel(display, depth) != 32) return fail("the X server does not store 32 bits per pixel");

    embedded = parent != 0;
    if (embedded) {
        XWindowAttributes parentAttributes{};
        // Asking for a missing window's attributes raises an error through the trap, and the sync
        // makes sure it has arrived before the check.
        if (!XGetWindowAttributes(display, static_cast<::Window>(parent), &parentAttributes) || trap.failedAfterSync())
            return fail("the parent window does not exist");
    }

    // Only a scale given to open is kept; otherwise the server's Xft.dpi or 1 is used.
    if (dpi <= 0.f) {
        dpi = resourceScaleOf(display);
        if (dpi <= 0.f) dpi = 1.f;
    }
    // A root with no size yet counts as 1 logical pixel. At scale 1.5, a 301-wide root rounds to
    // 452 device pixels.
    const float width = root.width() > 0.f ? root.width() : 1.f;
    const float height = root.height() > 0.f ? root.height() : 1.f;
    deviceW = std::clamp(static_cast<int>(std::lround(width * dpi)), 1, kMaxDeviceSide);
    deviceH = std::clamp(static_cast<int>(std::lround(height * dpi)), 1, kMaxDeviceSide);

    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.border_pixel = 0;
    attributes.colormap = colormap ? colormap : DefaultColormap(display, screen);
    attributes.background_pixmap = None;  // no server-side clearing: every pixel comes from the frames
    // An embedded window starts at 0, 0 in its parent; a top-level one is placed at 0, 0 under the
    // root, where the window manager may move it.
    xid = XCreateWindow(display, embedded ? static_cast<::Window>(parent) : rootWindow, 0, 0,
                        static_cast<unsigned>(deviceW), static_cast<unsigned>(deviceH), 0, depth, InputOutput, visual,
                        CWEventMask | CWBorderPixel | CWColormap | CWBackPixmap, &attributes);
    if (!xid || trap.failedAfterSync()) return fail("cannot create the X window");

    // TW_SELECTION names this window's own property, which clipboard owners write their answer
    // into.
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    wmProtocols = atom("WM_PROTOCOLS");
    wmDelete = atom("WM_DELETE_WINDOW");
    clipboard = atom("CLIPBOARD");
    utf8String = atom("UTF8_STRING");
    targets = atom("TARGETS");
    text = atom("TEXT");
    incr = atom("INCR");
    transferProperty = atom("TW_SELECTION");
    xembedInfo = atom("_XEMBED_INFO");
    netWmName = atom("_NET_WM_NAME");

    // One default GC serves every image put.
    gc = XCreateGC(display, xid, 0, nullptr);
    Bool repeatSupported = False;
    // Asks the server to send no release for auto-repeated keys. Only when it agrees does
    // handleKey skip its release and press pairing check.
    detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &repeatSupported) && repeatSupported;
    buildKeyTable();

    int shmMajor = 0, shmMinor = 0;
    Bool sharedPixmaps = False;
    // Shared memory is used only when allowed, offered by the server, and when the server's image
    // byte order is this machine's, since Cairo's words are copied unchanged.
    shmAvailable = sharedMemoryAllowed && XShmQueryVersion(display, &shmMajor, &shmMinor, &sharedPixmaps) &&
                   ImageByteOrder(display) == kNativeByteOrder;

    if (embedded) {
        // XEmbed: protocol version 0, mapped.
        const long info[2] = {0, 1};
        XChangeProperty(display, xid, xembedInfo, xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
    } else {
        // The root frame's name is used when it has no title. It is set both as the legacy name
        // and as UTF-8 _NET_WM_NAME.
        const std::string& title = root.title().empty() ? root.name() : root.title();
        XStoreName(display, xid, title.c_str());
        XChangeProperty(display, xid, netWmName, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        // With WM_DELETE_WINDOW registered, the window manager sends a ClientMessage to ask for
        // closing; handle turns it into closeRequest.
        XSetWMProtocols(display, xid, &wmDelete, 1);
        setSizeHints();
    }
    XMapWindow(display, xid);
    XFlush(display);
    // The last sync catches errors of any request since the window was created, including atoms,
    // the GC and properties.
    return !trap.failedAfterSync() || fail("the X server refused the window");
}

// Minimum sizes are the root's logical minimum in device pixels, at least 1. A fixed aspect ratio
// is sent as equal minimum and maximum aspects.
void X11Window::State::setSizeHints() {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PMinSize;
    hints->min_width = std::max(1, static_cast<int>(std::lround(root.minimumWidth() * dpi)));
    hints->min_height = std::max(1, static_cast<int>(std::lround(root.minimumHeight() * dpi)));
    if (root.isFixedAspectRatio()) {
        // The ratio as a reduced fraction with four decimals, so 1.44 is 36 : 25.
        const long x = std::lround(static_cast<double>(root.aspectRatio()) * 10000.0);
        const long g = std::gcd(x, 10000L);
        hints->flags |= PAspect;
        hints->min_aspect.x = hints->max_aspect.x = static_cast<int>(x / g);
        hints->min_aspect.y = hints->max_aspect.y = static_cast<int>(10000L / g);
    }
    XSetWMNormalHints(display, xid, hints);
    XFree(hints);
}

// NextRequest is read before the resize is queued, so the serial is exactly the resize request's.
// Older ConfigureNotify events are then skipped.
void X11Window::State::resizeSelf(int width, int height) {
    ownResizeSerial = NextRequest(display);
    XResizeWindow(display, xid, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// Prefers XKB key names, which give each physical key its KeyCode whatever the layout. Only when
// no keycode got a code that way does it fall back to each keycode's first keysym. Keycodes of 256
// and above stay out, as do those matching no entry.
void X11Window::State::buildKeyTable() {
    keys.fill(KeyCode::Unknown);
    if (XkbDescPtr desc = XkbGetMap(display, 0, XkbUseCoreKbd)) {
        if (XkbGetNames(display, XkbKeyNamesMask, desc) == Success && desc->names && desc->names->keys) {
            for (int kc = desc->min_key_code; kc <= desc->max_key_code && kc < 256; ++kc) {
                const char* name = desc->names->keys[kc].name;
                const std::string_view keyName(name, strnlen(name, XkbKeyNameLength));
                for (const NamedKey& k : kNamedKeys) {
                    if (keyName == k.name) keys[static_cast<std::size_t>(kc)] = k.code;
                }
            }
        }
        XkbFreeKeyboard(desc, 0, True);
    }
    // Any code found through names means XKB worked, so the keysym fallback runs only when none
    // was found.
    if (std::any_of(keys.begin(), keys.end(), [](KeyCode k) { return k != KeyCode::Unknown; })) return;
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(display, static_cast<::KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return;
    for (int kc = minCode; kc <= maxCode && kc < 256; ++kc)
        keys[static_cast<std::size_t>(kc)] = keyFromSymbol(map[(kc - minCode) * perCode]);
    XFree(map);
}

// ---- pixels ----

bool X11Window::State::ensureSharedImage(int width, int height) {
    if (shmImage && shmImage->width == width && shmImage->height == height) return true;
    releaseSharedImage();
    shmImage = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shmInfo,
                               static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!shmImage) return false;
    // Rows are filled with memcpy of 4-byte pixels, so any other pixel size is refused.
    if (shmImage->bits_per_pixel != 32) {
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return false;
    }
    shmInfo.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(shmImage->bytes_per_line) * static_cast<std::size_t>(height),
               IPC_CREAT | 0600);
    if (shmInfo.shmid < 0) {
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return false;
    }
    void* address = shmat(shmInfo.shmid, nullptr, 0);
    // The segment goes away once both sides have detached, even if this process dies.
    shmctl(shmInfo.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return false;
    }
    shmInfo.shmaddr = shmImage->data = static_cast<char*>(address);
    shmInfo.readOnly = False;
    ErrorTrap trap(display);
    XShmAttach(display, &shmInfo);
    if (trap.failedAfterSync()) {
        // A remote server, or one that may not see our memory: draw through the connection.
        shmdt(shmInfo.shmaddr);
        // data is cleared before XDestroyImage so Xlib does not free the shared mapping as heap
        // memory.
        shmImage->data = nullptr;
        XDestroyImage(shmImage);
        shmImage = nullptr;
        return false;
    }
    return true;
}

// Detaches on the server and syncs before detaching here, so the server no longer uses the memory
// once this process lets it go.
void X11Window::State::releaseSharedImage() {
    if (!shmImage) return;
    XShmDetach(display, &shmInfo);
    XSync(display, False);
    shmdt(shmInfo.shmaddr);
    shmImage->data = nullptr;
    XDestroyImage(shmImage);
    shmImage = nullptr;
    // A new segment has nothing in flight.
    shmBusy = false;
}

void X11Window::State::present(cairo_surface_t* pixels, const std::vector<DeviceRect>& rects) {
    if (!usable() || !mapped || xidGone) return;  // an Expose repaints once the window shows
    putRects(pixels, rects);
}

// Copies rectangles of the Cairo surface to the window, clipped to the surface. Both present and
// Expose repaints use it, so Expose needs no new display frame.
void X11Window::State::putRects(cairo_surface_t* pixels, const std::vector<DeviceRect>& rects) {
    if (!pixels || rects.empty()) return;
    // Cairo's pending drawing must reach the memory before it is copied.
    cairo_surface_flush(pixels);
    const int width = cairo_image_surface_get_width(pixels);
    const int height = cairo_image_surface_get_height(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    unsigned char* data = cairo_image_surface_get_data(pixels);
    if (!data || width <= 0 || height <= 0) return;

    ErrorTrap trap(display);
    // When the shared image cannot be made, this present and every later one go through XPutImage
    // instead.
    if (shmAvailable && !ensureSharedImage(width, height)) shmAvailable = false;
    if (shmAvailable && shmBusy) XSync(display, False);  // the server has read the previous frame
    XImage* plain = nullptr;
    if (!shmAvailable) {
        // Wraps the surface's memory without copying, as 32-bit units with Cairo's stride, in this
        // machine's byte order.
        plain = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, reinterpret_cast<char*>(data),
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
        if (!plain) return;
        plain->byte_order = kNativeByteOrder;
    }
    for (const DeviceRect& r : rects) {
        // A rect at x = -10 with width 30 on a 100-wide surface copies columns 0 to 20; rects
        // wholly outside are skipped.
        const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
        const int x1 = std::min(width, r.x + r.width), y1 = std::min(height, r.y + r.height);
        if (x1 <= x0 || y1 <= y0) continue;
        if (plain) {
            XPutImage(display, xid, gc, plain, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                      static_cast<unsigned>(y1 - y0));
            continue;
        }
        // The segment and the surface may differ in row pitch, so each row is copied at its own
        // offset in each. Only the rect's columns change.
        for (int y = y0; y < y1; ++y) {
            std::memcpy(shmImage->data + static_cast<std::ptrdiff_t>(y) * shmImage->bytes_per_line + x0 * 4,
                        data + static_cast<std::ptrdiff_t>(y) * stride + x0 * 4, static_cast<std::size_t>(x1 - x0) * 4);
        }
        // No completion event is asked for (the last argument), so the sync before the next
        // present is what tells that the server has read.
        XShmPutImage(display, xid, gc, shmImage, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                     static_cast<unsigned>(y1 - y0), False);
        shmBusy = true;
    }
    if (plain) {
        plain->data = nullptr;  // the pixels belong to the Cairo surface
        XDestroyImage(plain);
    }
    // Sends the puts now rather than at the next read from the connection.
    XFlush(display);
}

// ---- pointer and cursor ----

void X11Window::State::applyCursor() {
    if (!usable() || xidGone) return;
    Cursor c = 0;
    if (!cursorShown) {
        if (!blankCursor) {
            static const char empty[1] = {0};
            const Pixmap bitmap = XCreateBitmapFromData(display, xid, empty, 1, 1);
            XColor black{};
            // The one-pixel bitmap serves as both source and mask.
            blankCursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
            XFreePixmap(display, bitmap);
        }
        c = blankCursor;
    } else {
        Cursor& slot = cursors[static_cast<std::size_t>(cursorStyleNow)];
        if (!slot) slot = XCreateFontCursor(display, cursorShape(cursorStyleNow));
        c = slot;
    }
    XDefineCursor(display, xid, c);
    XFlush(display);
}

// The style is stored even when applyCursor cannot run, and it takes effect at the next cursor
// call.
void X11Window::State::setCursorStyle(CursorStyle style) {
    cursorStyleNow = style;
    ErrorTrap trap(display);
    applyCursor();
}

void X11Window::State::setCursorVisible(bool visible) {
    cursorShown = visible;
    ErrorTrap trap(display);
    applyCursor();
}

void X11Window::State::warpPointer(Point p) {
    if (!usable() || xidGone) return;
    ErrorTrap trap(display);
    // Logical to device with rounding: at scale 1.5, logical 10.3 lands on device 15.
    XWarpPointer(display, None, xid, 0, 0, 0, 0, static_cast<int>(std::lround(p.x * dpi)),
                 static_cast<int>(std::lround(p.y * dpi)));
    XFlush(display);
}

// ---- screen ----

DeviceRect X11Window::State::screenBounds() {
    if (!usable() || xidGone) return {};
    ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, xid, RootWindow(display, screen), 0, 0, &x, &y, &child) ||
        trap.failedAfterSync())
        return {};
    return {-x, -y, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// ---- clipboard ----

void X11Window::State::setClipboardText(const std::string& t) {
    if (!usable() || xidGone) return;
    ErrorTrap trap(display);
    clipboardText = t;
    XSetSelectionOwner(display, clipboard, xid, CurrentTime);
    ownsClipboard = XGetSelectionOwner(display, clipboard) == xid;
}

// Waits up to timeoutMs for one event type on this window and takes only that event out, leaving
// others in order. It answers false on timeout or when the connection breaks.
bool X11Window::State::waitForEvent(int type, XEvent& out, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (XCheckTypedWindowEvent(display, xid, type, &out)) return true;
        if (broken) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
        // Reads whatever the socket holds into Xlib's queue, so the next check can see it.
        XEventsQueued(display, QueuedAfterReading);
    }
}

// Answers from the stored text when this window owns the clipboard. Otherwise it asks the owner
// for UTF-8, then for Latin-1 STRING, and waits for each SelectionNotify. A timeout ends the read
// with empty text instead of trying the next form.
std::string X11Window::State::readClipboardText() {
    if (!usable() || xidGone) return {};
    ErrorTrap trap(display);
    // A SelectionClear may still wait in the queue: the server knows who owns it now.
    ownsClipboard = ownsClipboard && XGetSelectionOwner(display, clipboard) == xid;
    if (ownsClipboard) return clipboardText;
    for (Atom target : {utf8String, static_cast<Atom>(XA_STRING)}) {
        // Removes any property left by an earlier transfer, so old text cannot be read as the
        // answer.
        XDeleteProperty(display, xid, transferProperty);
        XConvertSelection(display, clipboard, target, transferProperty, xid, CurrentTime);
        XFlush(display);
        XEvent e{};
        if (!waitForEvent(SelectionNotify, e, kClipboardWaitMs)) return {};
        if (e.xselection.property == None) continue;  // the owner cannot give this form; try the next
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* bytes = nullptr;
        // Reads at most kClipboardMaxBytes and deletes the property. Longer text leaves remaining
        // above 0, and the read answers empty.
        const int status = XGetWindowProperty(display, xid, transferProperty, 0, kClipboardMaxBytes / 4, True,
                                              AnyPropertyType, &type, &format, &count, &remaining, &bytes);
        std::string result;
        // Incremental transfers come only for very large texts, which are refused like any over the cap.
        if (status == Success && bytes && format == 8 && type != incr && remaining == 0) {
            const std::string raw(reinterpret_cast<const char*>(bytes), count);
            if (target == utf8String) {
                result = raw;
            } else {
                // Latin-1 bytes equal their code points, so each becomes one char32_t before
                // encoding: byte 0xE9 becomes two UTF-8 bytes.
                std::u32string latin1;
                for (unsigned char c : raw) latin1.push_back(c);
                result = toUtf8(latin1);
            }
        }
        if (bytes) XFree(bytes);
        // Returns after the first form the owner gave, even when that text turned out empty or
        // unreadable.
        return result;
    }
    return {};
}

// Serves other clients' pastes. TARGETS lists the offered forms, and UTF8_STRING, TEXT and STRING
// receive the stored text. Any other target, or any request once this window no longer owns the
// clipboard, gets property None, which tells the requestor the conversion failed. A reply is sent
// in every case.
void X11Window::State::answerSelectionRequest(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    const Atom property = r.property != None ? r.property : r.target;  // obsolete clients name no property
    if (r.selection == clipboard && ownsClipboard) {
        if (r.target == targets) {
            const Atom offered[] = {targets, utf8String, XA_STRING, text};
            XChangeProperty(display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
            reply.property = property;
        } else if (r.target == utf8String || r.target == text || r.target == XA_STRING) {
            // TEXT requests are answered with type UTF8_STRING.
            XChangeProperty(display, r.requestor, property, r.target == XA_STRING ? XA_STRING : utf8String, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(clipboardText.data()),
                            static_cast<int>(clipboardText.size()));
            reply.property = property;
        }
    }
    XEvent out{};
    out.xselection = reply;
    XSendEvent(display, r.requestor, False, NoEventMask, &out);
    XFlush(display);
}

// ---- events ----

void X11Window::State::handleKey(XKeyEvent& e, bool press) {
    const unsigned int code = e.keycode;
    // Keycodes beyond the 256-entry tables are ignored.
    if (code >= 256) return;
    const KeyCode key = keys[code];
    const int mods = modifiersOf(e.state);
    if (!press) {
        // Without detectable auto-repeat a held key sends release and press pairs with one timestamp.
        if (!detectableRepeat && XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent next{};
            XPeekEvent(display, &next);
            // The release is dropped; the press that follows finds held still true and is reported
            // as a repeat.
            if (next.type == KeyPress && next.xkey.keycode == code && next.xkey.time == e.time) return;
        }
        held[code] = false;
        if (key != KeyCode::Unknown) win->keyUp(key, mods);
        return;
    }
    // Covers both server auto-repeat and a second press without a release in between.
    const bool repeat = held[code];
    held[code] = true;
    // The key event goes first, then any text it types; unknown keys still type text.
    if (key != KeyCode::Unknown) win->keyDown(key, mods, repeat);
    char buffer[32];
    KeySym sym = NoSymbol;
    // XLookupString applies the modifiers, so Shift+a yields A.
    XLookupString(&e, buffer, sizeof buffer, &sym, nullptr);
    const char32_t c = characterOf(sym);
    // Control characters, DEL and chords with Ctrl, Alt or Meta type nothing; Shift alone still
    // does.
    if (c >= 0x20 && c != 0x7f && !(mods & (kModifierRegCtrl | kModifierAlt | kModifierMeta)))
        win->textInput(toUtf8(std::u32string(1, c)));
}

void X11Window::State::keyboardLost() {
    held.fill(false);  // the next press of a key held now is a new press, not a repeat
    win->keyboardLost();
}

void X11Window::State::endPressesReleasedElsewhere(const XEvent& e, unsigned int state, Point p, int mods) {
    // The server reports with each pointer event the buttons held before it. A button the
    // window still counts as down but the server does not was released where the window
    // could not hear it (the window was unmapped, or its grab broken, meanwhile): without
    // this the pressed frame would keep every later click and movement. Events another
    // client sent may carry any state.
    if (e.xany.send_event) return;
    constexpr std::pair<unsigned int, MouseButton> kButtons[] = {{Button1Mask, kMouseButtonLeft},
                                                                 {Button2Mask, kMouseButtonMiddle},
                                                                 {Button3Mask, kMouseButtonRight}};
    for (const auto& [mask, button] : kButtons) {
        // Each such button gets a mouseUp at the event's position before the event itself is
        // handled.
        if ((win->pressedButtons() & button) != 0 && (state & mask) == 0) win->mouseUp(button, p, mods);
    }
}

void X11Window::State::handle(XEvent& e) {
    switch (e.type) {
    case Expose:
        if (e.xexpose.window != xid) break;
        // Rectangles gather until the last of a series (count 0), and then all are copied from the
        // retained surface at once.
        exposed.push_back({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
        if (e.xexpose.count == 0) {
            // While unmapped, the gathered rectangles are dropped.
            if (mapped) putRects(win->surface(), exposed);
            exposed.clear();
        }
        break;
    case ConfigureNotify: {
        if (e.xconfigure.window != xid) break;
        // Sizes this window asked for reach the server in order, and each answer arrives in
        // turn: an answer to an earlier request is not the size now, and taking it would
        // shrink the frames back (a host would even be asked for that old size again).
        if (static_cast<long>(e.xconfigure.serial - ownResizeSerial) < 0) break;
        const int w = std::clamp(e.xconfigure.width, 1, kMaxDeviceSide);
        const int h = std::clamp(e.xconfigure.height, 1, kMaxDeviceSide);
        // Moves and unchanged sizes stop here.
        if (w == deviceW && h == deviceH) break;
        const bool widthChanged = w != deviceW, heightChanged = h != deviceH;
        deviceW = w;
        deviceH = h;
        // The logical size is the device size over the scale: 900 device pixels at 1.5 is 600.
        win->setSize(static_cast<float>(w) / dpi, static_cast<float>(h) / dpi);
        if (!embedded) {
            // A window manager that ignores the hints: ask once more for a size that keeps them.
            const Bounds wanted = root.constrainSize(static_cast<float>(w) / dpi, static_cast<float>(h) / dpi,
                                                     widthChanged, heightChanged);
            const int ww = static_cast<int>(std::lround(wanted.width * dpi));
            const int wh = static_cast<int>(std::lround(wanted.height * dpi));
            // A difference of one device pixel is tolerated, absorbing rounding, so the window
            // does not keep asking for a size it already has.
            if (std::abs(ww - w) > 1 || std::abs(wh - h) > 1) resizeSelf(ww, wh);
        }
        break;
    }
    case MapNotify:
        if (e.xmap.window == xid) mapped = true;
        break;
    case UnmapNotify:
        if (e.xunmap.window != xid) break;
        mapped = false;
        keyboardLost();  // keys over a hidden window go to whatever lies under it
        break;
    case DestroyNotify:
        // Only this window's own destruction counts; from then on no request names it.
        if (e.xdestroywindow.window == xid) {
            xidGone = true;
            mapped = false;
        }
        break;
    case ButtonPress: {
        const Point p = logical(e.xbutton.x, e.xbutton.y);
        const int mods = modifiersOf(e.xbutton.state);
        endPressesReleasedElsewhere(e, e.xbutton.state, p, mods);
        switch (e.xbutton.button) {
        case Button1:
        case Button2:
        case Button3: {
            const MouseButton b = e.xbutton.button == Button1   ? kMouseButtonLeft
                                  : e.xbutton.button == Button2 ? kMouseButtonMiddle
                                                                : kMouseButtonRight;
            win->mouseDown(b, p, mods);
            // Keys go to the plug-in only while one of its frames wants them, so a click
            // elsewhere in the editor leaves the host's shortcuts working.
            if (win->focusedFrame() && mapped) XSetInputFocus(display, xid, RevertToParent, e.xbutton.time);
            break;
        }
        // Buttons 4 to 7 are the wheel, one notch per press: 4 and 5 are vertical, 6 and 7
        // horizontal. Their releases are ignored.
        case Button4: win->mouseWheel(p, 0.f, 1.f, 0.f, 1.f, false, mods); break;
        case Button5: win->mouseWheel(p, 0.f, -1.f, 0.f, -1.f, false, mods); break;
        case 6: win->mouseWheel(p, -1.f, 0.f, -1.f, 0.f, false, mods); break;
        case 7: win->mouseWheel(p, 1.f, 0.f, 1.f, 0.f, false, mods); break;
        default: break;
        }
        break;
    }
    case ButtonRelease: {
        const Point p = logical(e.xbutton.x, e.xbutton.y);
        const int mods = modifiersOf(e.xbutton.state);
        if (e.xbutton.button == Button1)
            win->mouseUp(kMouseButtonLeft, p, mods);
        else if (e.xbutton.button == Button2)
            win->mouseUp(kMouseButtonMiddle, p, mods);
        else if (e.xbutton.button == Button3)
            win->mouseUp(kMouseButtonRight, p, mods);
        break;
    }
    case MotionNotify: {
        // Only the latest of a run of movements matters; a press or release after it must
        // keep its place, so the run stops at the first other event.
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent next{};
            XPeekEvent(display, &next);
            if (next.type != MotionNotify || next.xmotion.window != xid) break;
            // e is overwritten, so the rest of the case uses the latest motion.
            XNextEvent(display, &e);
        }
        const Point p = logical(e.xmotion.x, e.xmotion.y);
        const int mods = modifiersOf(e.xmotion.state);
        endPressesReleasedElsewhere(e, e.xmotion.state, p, mods);
        win->mouseMove(p, mods);
        break;
    }
    // While another client grabs the pointer (a window manager's menu or keyboard resize),
    // the window hears of no movement: that is a leave, and the grab's end an entry, or a
    // frame would stay hovered (its tooltip showing) wherever the pointer was last seen.
    case EnterNotify:
        // Normal entries and the ends of grabs count as movement, and a grab's own entry is
        // skipped.
        if (e.xcrossing.mode == NotifyNormal || e.xcrossing.mode == NotifyUngrab) {
            const Point p = logical(e.xcrossing.x, e.xcrossing.y);
            const int mods = modifiersOf(e.xcrossing.state);
            endPressesReleasedElsewhere(e, e.xcrossing.state, p, mods);
            win->mouseMove(p, mods);
        }
        break;
    case LeaveNotify:
        // A leave into an inferior window keeps the pointer over this one, so it is not a leave
        // here.
        if ((e.xcrossing.mode == NotifyNormal || e.xcrossing.mode == NotifyGrab) &&
            e.xcrossing.detail != NotifyInferior)
            win->mouseLeave();
        break;
    case FocusIn:
        // Grab transitions and pointer-detail notifications do not give the frames the keyboard.
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyPointer) break;
        win->focusGained();
        break;
    case FocusOut:
        if (e.xfocus.mode == NotifyUngrab || e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior)
            break;
        if (e.xfocus.mode == NotifyGrab) {
            // Another client (a window manager's menu) takes the keyboard for a while: the
            // releases of keys held now go to it, and the focus comes back when it lets go.
            keyboardLost();
            break;
        }
        // A real focus loss forgets held keys, as keyboardLost does, before the Window's
        // focusLost.
        held.fill(false);
        win->focusLost();
        break;
    case KeyPress: handleKey(e.xkey, true); break;
    case KeyRelease: handleKey(e.xkey, false); break;
    case MappingNotify:
        if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier) {
            // Xlib's keysym cache is refreshed before the table is rebuilt, since the fallback
            // path reads keysyms.
            XRefreshKeyboardMapping(&e.xmapping);
            buildKeyTable();
        }
        break;
    case ClientMessage:
        // Only WM_DELETE_WINDOW among the window-manager protocols is acted on.
        if (e.xclient.message_type == wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == wmDelete)
            closeRequest = true;
        break;
    case SelectionRequest: answerSelectionRequest(e.xselectionrequest); break;
    case SelectionClear:
        // An old clear may arrive after this window took the selection back.
        if (e.xselectionclear.selection == clipboard) ownsClipboard = XGetSelectionOwner(display, clipboard) == xid;
        break;
    default: break;
    }
}

// ---- X11Window ----

void X11Window::setSharedMemoryAllowed(bool allowed) { sharedMemoryAllowed = allowed; }

// Builds the state, which opens the connection and the window, then the Window at the device size
// over the scale. Any failure answers null with the reason in error. The state is then destroyed,
// freeing what it opened.
std::unique_ptr<X11Window> X11Window::open(ApplicationWindow& root, std::uintptr_t parent, float dpiScale,
                                           std::string* error) {
    auto state = std::make_unique<State>(root);
    // 0 lets create pick the scale from Xft.dpi or 1.
    state->dpi = std::isfinite(dpiScale) && dpiScale > 0.f ? dpiScale : 0.f;
    if (!state->create(parent, error)) return nullptr;
    State& s = *state;
    // The logical size comes from the rounded device size: a 301-wide root at 1.5 becomes 452 /
    // 1.5 ≈ 301.33.
    s.win = std::make_unique<Window>(root, s, static_cast<float>(s.deviceW) / s.dpi,
                                     static_cast<float>(s.deviceH) / s.dpi, s.dpi);
    return std::unique_ptr<X11Window>(new X11Window(std::move(state)));
}

X11Window::X11Window(std::unique_ptr<State> state) : s(std::move(state)) {}

X11Window::~X11Window() {
    // The frames let go of the window before the connection closes.
    s->win.reset();
}

Window& X11Window::window() { return *s->win; }

// Answers -1 when the connection is absent or broken.
int X11Window::fileDescriptor() const { return s->usable() ? ConnectionNumber(s->display) : -1; }

// Handles every event Xlib holds or can read without blocking. It stops early when handling an
// event marked the connection broken.
void X11Window::processEvents() {
    if (!s->usable()) return;
    ErrorTrap trap(s->display);
    while (!s->broken && XPending(s->display) > 0) {
        XEvent e{};
        XNextEvent(s->display, &e);
        s->handle(e);
    }
}

void X11Window::displayFrame() {
    if (!s->usable()) return;
    // The trap also covers the present and the cursor calls the frame makes.
    ErrorTrap trap(s->display);
    s->win->displayFrame();
}

void X11Window::setVisible(bool visible) {
    // Stored first, so reparent honours the wish even when no request can be sent now.
    s->wantVisible = visible;
    if (!s->usable() || s->xidGone) return;
    ErrorTrap trap(s->display);
    if (visible)
        XMapWindow(s->display, s->xid);
    else
        XUnmapWindow(s->display, s->xid);
    XFlush(s->display);
}

// Reports the wish, not the server's mapped state.
bool X11Window::isVisible() const { return s->wantVisible && !s->xidGone; }

// The new size is stored before the server answers. Its ConfigureNotify then matches deviceW and
// deviceH and changes nothing, and older ones are skipped by serial.
void X11Window::setDeviceSize(int width, int height) {
    width = std::clamp(width, 1, kMaxDeviceSide);
    height = std::clamp(height, 1, kMaxDeviceSide);
    if (width == s->deviceW && height == s->deviceH) return;
    s->deviceW = width;
    s->deviceH = height;
    if (s->usable() && !s->xidGone) {
        ErrorTrap trap(s->display);
        s->resizeSelf(width, height);
        XFlush(s->display);
    }
    s->win->setSize(static_cast<float>(width) / s->dpi, static_cast<float>(height) / s->dpi);
}

int X11Window::deviceWidth() const { return s->deviceW; }
int X11Window::deviceHeight() const { return s->deviceH; }

// Keeps the logical size and rescales the device size: a 400-wide window going from scale 1 to 2
// asks for 800 device pixels. Size hints are recomputed, since they are in device pixels.
void X11Window::setDpiScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.f || scale == s->dpi) return;
    const float width = s->win->width(), height = s->win->height();
    s->dpi = scale;
    s->win->setDpiScale(scale);
    const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, kMaxDeviceSide);
    const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, kMaxDeviceSide);
    s->deviceW = w;
    s->deviceH = h;
    if (s->usable() && !s->xidGone) {
        ErrorTrap trap(s->display);
        if (!s->embedded) s->setSizeHints();
        s->resizeSelf(w, h);
        XFlush(s->display);
    }
}

float X11Window::dpiScale() const { return s->dpi; }
std::uintptr_t X11Window::handle() const { return s->xid; }
bool X11Window::isBroken() const { return s->broken; }
bool X11Window::usesSharedMemory() const { return s->shmAvailable; }

// Each close request is answered once.
bool X11Window::takeCloseRequest() {
    const bool requested = s->closeRequest;
    s->closeRequest = false;
    return requested;
}

// Parent 0 moves the window under the default root and marks it top-level again. It is mapped
// afterwards only when visibility is wanted.
void X11Window::reparent(std::uintptr_t parent) {
    if (!s->usable() || s->xidGone) return;
    ErrorTrap trap(s->display);
    const ::Window target = parent ? static_cast<::Window>(parent) : DefaultRootWindow(s->display);
    XReparentWindow(s->display, s->xid, target, 0, 0);
    if (s->wantVisible) XMapWindow(s->display, s->xid);
    XFlush(s->display);
    s->embedded = parent != 0;
}

}  // namespace ui::x11
