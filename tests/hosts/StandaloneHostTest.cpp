// The stand-alone program's host end to end: the built module in a top-level
// X11 window, the null audio device, a note played from the computer keyboard,
// a device request applied from the main loop, and the state and devices
// saved on quit and restored on the next start.

#include "hosts/standalone/StandaloneHost.h"
#include "tests/hosts/DeviceCalls.h"
#include "platform/FileIO.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/TestHost.h"
#include "hosts/claphost/PluginInstance.h"
#include "tests/support/TempHome.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kModule = TARNWICK_CLAP_PATH;
constexpr clap_id kBendRange = 1009;
constexpr unsigned long kAccentRgb = 0xffc44d;  // the selected page icon
constexpr int kTolerance = 24;

// Points of the page icons in the editor's design units (its 1080 x 750 grid, times the
// window's width / 1080 for its pixels) that show the accent only while their page is
// shown: the first point of the Synthesizer icon's sine, and the upper knob of the
// Settings icon's sliders.
constexpr std::pair<double, double> kSynthesizerSine{253.0 + 0.16 * 30.0, 28.0};
constexpr std::pair<double, double> kSettingsKnob{350.8, 21.1};

// What this process writes on stderr while the object lives, kept in a file.
class StderrCapture {
public:
    explicit StderrCapture(const std::filesystem::path& file) : file(file) {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    ~StderrCapture() { text(); }
    // Ends the capture and answers what was written.
    std::string text() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
        std::string out;
        platform::readRegularFile(file, 1 << 20, out);
        return out;
    }

private:
    std::filesystem::path file;
    int saved = -1;
};

class StandaloneHostTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        std::string why;
        ASSERT_TRUE(testhost::ensureXServer(&why)) << why;
        ::setenv("TARNWICK_AUDIO", "null", 1);
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override {
        if (d) XCloseDisplay(d);
        ::unsetenv("TARNWICK_AUDIO");
        TempHome::TearDown();
    }

    // Runs passes of the loop until `done`; the limit only ends a wait that would never end.
    static bool runUntil(standalone::StandaloneHost& host, const std::function<bool()>& done, int ms = 60000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            host.runOnce(4);
            if (done()) return true;
        }
        return false;
    }
    // Runs passes of the loop until `done`; bounded by passes, each ending
    // on an event or after a few milliseconds, never by a clock (the default about a
    // minute of passes that wait).
    static bool runPasses(standalone::StandaloneHost& host, const std::function<bool()>& done, int passes = 15000) {
        for (int pass = 0; pass < passes; ++pass) {
            host.runOnce(4);
            if (done()) return true;
        }
        return false;
    }
    static double parameter(const clap_plugin_t* plugin, clap_id id) {
        const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }
    // A state with the bend range at 7, made by an instance in an ordinary host.
    static std::string stateWithBendRange7() {
        std::string why;
        auto module = claphost::PluginModule::load(kModule, &why);
        EXPECT_TRUE(module) << why;
        testhost::TestHost other;
        claphost::PluginInstance instance(module->pluginFactory(), other, standalone::kPluginId);
        EXPECT_TRUE(instance.init());
        const auto* params = instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        claphost::InputEvents in;
        clap_event_param_value_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = kBendRange;
        e.note_id = e.port_index = e.channel = e.key = -1;
        e.value = 7.0;
        in.add(e.header);
        claphost::OutputEvents out;
        params->flush(instance.get(), in.list(), out.list());
        std::string bytes;
        const clap_ostream_t stream{&bytes, [](const clap_ostream_t* s, const void* b, uint64_t n) -> int64_t {
                                        static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(b), n);
                                        return static_cast<int64_t>(n);
                                    }};
        EXPECT_TRUE(instance.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->save(instance.get(), &stream));
        return bytes;
    }
    // The ways a session asks the program to quit: a signal (SIGTERM, or SIGHUP from the
    // terminal that started it closing), or 0 for the window manager's close button.
    static constexpr struct {
        int signal;
        const char* name;
    } kQuits[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {0, "the window's close"}};

    // Asks the running program to quit by `signal`, or as a window manager does for the
    // window's close button when it is 0; true when the loop heard it within the passes
    // that follow.
    bool askToQuit(standalone::StandaloneHost& host, int signal) {
        if (signal != 0) {
            if (::raise(signal) != 0) return false;  // blocked here, so it waits for the loop
            host.runOnce(0);
            return host.quitRequested();
        }
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = static_cast<::Window>(host.window());
        close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        XSendEvent(d, static_cast<::Window>(host.window()), False, NoEventMask, &close);
        XSync(d, False);
        return runPasses(
            host, [&] { return host.quitRequested(); }, 100);
    }
    ::Window editorChild(::Window top) {
        ::Window r, p, *list = nullptr;
        unsigned n = 0;
        XQueryTree(d, top, &r, &p, &list, &n);
        const ::Window child = n ? list[0] : 0;
        if (list) XFree(list);
        return child;
    }
    // Whether the window is viewable: it can take the focus, and input reaches it.
    bool viewable(::Window window) {
        XWindowAttributes at{};
        return window && XGetWindowAttributes(d, window, &at) && at.map_state == IsViewable;
    }
    ::Window inputFocus() {
        ::Window f = 0;
        int revert = 0;
        XGetInputFocus(d, &f, &revert);
        return f;
    }
    // The colour the server shows at a point of the editor's design grid in `window`, 0xRRGGBB.
    unsigned long designPixel(::Window window, std::pair<double, double> at) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, window, &attributes);
        const double scale = attributes.width / 1080.0;
        return testhost::XInput(d, window).pixel(static_cast<int>(at.first * scale),
                                                 static_cast<int>(at.second * scale));
    }
    // Runs the loop until `window` shows about `rgb` at a point of the design grid; a
    // failure names what it showed last.
    ::testing::AssertionResult waitForDesignPixel(standalone::StandaloneHost& host, ::Window window,
                                                  std::pair<double, double> at, unsigned long rgb) {
        unsigned long seen = 0;
        const auto near = [&] {
            seen = designPixel(window, at);
            return testhost::rgbNear(static_cast<std::uint32_t>(seen), static_cast<std::uint32_t>(rgb), kTolerance);
        };
        if (runUntil(host, near)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the design point " << at.first << "," << at.second << " still shows #"
                                             << std::hex << seen << ", not #" << rgb;
    }

    Display* d = nullptr;
};

TEST_F(StandaloneHostTest, PlaysAppliesARequestAndRestoresOnTheNextStart) {
    std::filesystem::create_directories(standalone::productFolder());
    ASSERT_TRUE(platform::writeFileAtomic(standalone::statePath(), stateWithBendRange7()));

    {
        standalone::StandaloneHost host;
        std::string why;
        ASSERT_TRUE(host.start(kModule, &why)) << why;
        ASSERT_NE(host.window(), 0u);
        EXPECT_FALSE(host.audioOnDevice());
        EXPECT_EQ(host.statusText(), "No audio device");
        // The saved state wins over the start-up preset: the editor was open first.
        EXPECT_EQ(parameter(host.plugin(), kBendRange), 7.0);
        ASSERT_TRUE(runUntil(host, [&] { return host.blocksRendered() > 4; })) << host.blocksRendered() << " blocks";

        // The editor is mapped in the top-level window and draws.
        const ::Window child = editorChild(static_cast<::Window>(host.window()));
        ASSERT_NE(child, 0u);
        ASSERT_TRUE(runUntil(host, [&] { return viewable(child); })) << "the editor's window is not viewable";
        ASSERT_TRUE(waitForDesignPixel(host, child, kSynthesizerSine, kAccentRgb))
            << "the editor's first frame, Synthesizer page selected";
        EXPECT_TRUE(testhost::writeWindowPng(d, host.window(),
                                             std::string(TARNWICK_SCREENSHOT_DIR) + "/standalone-window.png"));

        // A note from the computer keyboard sounds.
        host.takePeak();
        XSetInputFocus(d, child, RevertToParent, CurrentTime);
        XSync(d, False);
        ASSERT_TRUE(runUntil(host, [&] { return inputFocus() == child; }))
            << "the focus is on window " << inputFocus() << ", not on the editor's " << child;
        const KeyCode a = XKeysymToKeycode(d, XK_a);
        XTestFakeKeyEvent(d, a, True, 0);
        XSync(d, False);
        float loudest = 0.f;
        EXPECT_TRUE(runUntil(host,
                             [&] {
                                 loudest = std::max(loudest, host.takePeak());
                                 return loudest > 0.001f;
                             }))
            << "the loudest sample was " << loudest;
        XTestFakeKeyEvent(d, a, False, 0);
        XSync(d, False);

        // The settings page shows the host's device rows and its status.
        XWindowAttributes top{};
        XGetWindowAttributes(d, static_cast<::Window>(host.window()), &top);
        const double scale = top.width / 1080.0;
        XTestFakeMotionEvent(d, -1, 0, 0, CurrentTime);  // off the window first, so the move is seen
        XWarpPointer(d, 0, static_cast<::Window>(host.window()), 0, 0, 0, 0, static_cast<int>(343 * scale),
                     static_cast<int>(28 * scale));
        // The server hands the movement and the click to the editor's window in this order.
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
        EXPECT_TRUE(waitForDesignPixel(host, child, kSettingsKnob, kAccentRgb)) << "the Settings page selected";
        EXPECT_TRUE(testhost::writeWindowPng(d, host.window(),
                                             std::string(TARNWICK_SCREENSHOT_DIR) + "/standalone-settings.png"));

        // A device request is answered at once and applied by the main loop.
        const clap_wrapper_standalone_request_t request{"", nullptr, "", 0, 512, 0, 0};
        ASSERT_TRUE(host.requestConfiguration(request));
        EXPECT_EQ(host.statusText(), "Opening...");
        clap_wrapper_standalone_configuration_t config{};
        ASSERT_TRUE(host.currentConfiguration(config));
        EXPECT_EQ(config.state, CLAP_STANDALONE_STATE_OPENING);
        host.runOnce(0);
        EXPECT_EQ(host.bufferSize(), 512u);
        EXPECT_EQ(host.statusText(), "No audio device");
        const uint64_t before = host.blocksRendered();
        EXPECT_TRUE(runUntil(host, [&] { return host.blocksRendered() > before + 2; }));

        // An unknown driver is refused and changes nothing.
        const clap_wrapper_standalone_request_t bogus{"no-such-api", nullptr, "", 0, 64, 0, 0};
        EXPECT_FALSE(host.requestConfiguration(bogus));
        host.runOnce(0);
        EXPECT_EQ(host.bufferSize(), 512u);

        host.requestQuit();
        host.shutdown();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(standalone::statePath()));
    EXPECT_TRUE(std::filesystem::is_regular_file(standalone::settingsPath()));

    // The next start restores both.
    standalone::StandaloneHost again;
    std::string why;
    ASSERT_TRUE(again.start(kModule, &why)) << why;
    EXPECT_EQ(again.choice().bufferSize, 512u);
    EXPECT_EQ(again.bufferSize(), 512u);
    EXPECT_EQ(parameter(again.plugin(), kBendRange), 7.0);
    again.shutdown();
}

// A rate the settings file asks for but the null device cannot offer: the
// device runs at 48,000 Hz and the instance is activated at that rate.
TEST_F(StandaloneHostTest, TheNullDeviceRunsOnlyAtARateItOffers) {
    const std::pair<uint32_t, uint32_t> cases[] = {{96000, 96000}, {192000, 48000}, {0, 48000}};
    for (const auto& [asked, runs] : cases) {
        standalone::DeviceChoice choice;
        choice.sampleRate = asked;
        ASSERT_TRUE(standalone::saveDeviceChoice(choice));
        standalone::StandaloneHost host;
        std::string why;
        ASSERT_TRUE(host.start(kModule, &why)) << why;
        EXPECT_EQ(host.sampleRate(), runs) << asked;
        EXPECT_EQ(host.statusText(), "No audio device") << "the instance started at " << runs;
        ASSERT_TRUE(runPasses(host, [&] { return host.blocksRendered() > 2; })) << asked;
        host.shutdown();
    }
}

// TARNWICK_AUDIO=null (set for every test here): listing, opening and
// reopening devices asks no sound system anything, MIDI included.
TEST_F(StandaloneHostTest, TheNullDeviceAsksNoSoundSystemAnything) {
    const int before = devicecalls::count();
    {
        standalone::StandaloneHost host;
        std::string why;
        ASSERT_TRUE(host.start(kModule, &why)) << why;
        // Every list the settings page shows.
        host.driverCount();
        EXPECT_EQ(host.endpointCount(CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT), 0u);
        EXPECT_EQ(host.endpointCount(CLAP_STANDALONE_ENDPOINT_MIDI_INPUT), 0u);
        EXPECT_FALSE(host.midiAvailable());
        ASSERT_EQ(host.sampleRateCount(), standalone::AudioOutput::nullRates().size());
        const clap_wrapper_standalone_request_t request{"", nullptr, "", 96000, 128, 0, 0};
        ASSERT_TRUE(host.requestConfiguration(request));
        host.runOnce(0);
        EXPECT_EQ(host.sampleRate(), 96000u);
        host.chooseMidiInputs(nullptr, 0, true);
        host.runOnce(0);
        host.shutdown();
    }
    EXPECT_EQ(devicecalls::count(), before);

    // The count sees real questions: without the variable, a device list asks.
    ::unsetenv("TARNWICK_AUDIO");
    standalone::AudioOutput().outputs("");
    ::setenv("TARNWICK_AUDIO", "null", 1);
    EXPECT_GT(devicecalls::count(), before);
}

// Every line the plug-in logs reaches stderr at once, one line each with its
// severity, in the form of the program's own lines.
TEST_F(StandaloneHostTest, ThePlugInsLogLinesArePrintedOnStderr) {
    standalone::ProgramHost host;
    const clap_host_t* clap = host.clapHost();
    const auto* log = static_cast<const clap_host_log_t*>(clap->get_extension(clap, CLAP_EXT_LOG));
    ASSERT_TRUE(log && log->log);

    StderrCapture captured(home / "stderr.txt");
    log->log(clap, CLAP_LOG_DEBUG, "opened the editor");
    log->log(clap, CLAP_LOG_WARNING, "Cannot store the details of \"Probe Note.kvpreset\":\nno such file");
    log->log(clap, CLAP_LOG_HOST_MISBEHAVING, "process() called with more frames than activate() allowed");
    EXPECT_EQ(captured.text(),
              "tarnwick: debug: opened the editor\n"
              "tarnwick: warning: Cannot store the details of \"Probe Note.kvpreset\": no such file\n"
              "tarnwick: host misbehaving: process() called with more frames than activate() allowed\n");
}

// A quit signal and the window's close each end the loop's wait in the pass
// they arrive in (no timer has to run out first), and the files are saved.
TEST_F(StandaloneHostTest, ASignalOrTheWindowsCloseQuitsInTheNextPass) {
    for (const auto& quit : kQuits) {
        standalone::StandaloneHost host;
        std::string why;
        ASSERT_TRUE(host.quitOnSignals(&why)) << why;
        ASSERT_TRUE(host.start(kModule, &why)) << why;
        host.runOnce(0);
        ASSERT_FALSE(host.quitRequested());
        EXPECT_TRUE(askToQuit(host, quit.signal)) << quit.name;
        std::filesystem::remove(standalone::statePath());
        std::filesystem::remove(standalone::settingsPath());
        host.shutdown();
        EXPECT_TRUE(std::filesystem::is_regular_file(standalone::statePath())) << quit.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(standalone::settingsPath())) << quit.name;
    }
}

// Quitting by a signal or by the window's close while the preset browser is open, with a
// user preset's notes and author typed and not stored (no Return, no other preset
// chosen): both are written before the program ends, and so is its state. When the
// preset has gone meanwhile, the plug-in's one line saying so reaches stderr.
TEST_F(StandaloneHostTest, QuittingWithTheBrowserOpenStoresTheTypedDetailsOrSaysWhyNot) {
    namespace probe = testhost::probe;
    const std::filesystem::path file = probe::presetFile(home);
    struct Row {
        int signal;
        const char* quit;
        bool presetRemoved;
    };
    std::vector<Row> rows;
    for (const auto& way : kQuits) rows.push_back({way.signal, way.name, false});
    rows.push_back({SIGHUP, "SIGHUP with the preset removed", true});
    for (const auto& row : rows) {
        const char* quit = row.quit;
        std::filesystem::remove(standalone::statePath());
        put(file, probe::kPresetText);
        standalone::StandaloneHost host;
        std::string why;
        ASSERT_TRUE(host.quitOnSignals(&why)) << why;
        ASSERT_TRUE(host.start(kModule, &why)) << why;
        const auto* presets = static_cast<const clap_plugin_preset_load_t*>(
            host.plugin()->get_extension(host.plugin(), CLAP_EXT_PRESET_LOAD));
        ASSERT_TRUE(presets->from_location(host.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), nullptr));
        const auto top = static_cast<::Window>(host.window());
        XWindowAttributes at{};
        ASSERT_TRUE(runPasses(host,
                              [&] {
                                  const ::Window child = editorChild(top);
                                  return child && XGetWindowAttributes(d, child, &at) && at.map_state == IsViewable;
                              }))
            << quit << ": the editor's window is not viewable";
        testhost::XInput input(d, editorChild(top));
        std::string failed;
        ASSERT_TRUE(probe::typeIntoDetails(
            input, at.width / 1080.0, [&](const std::function<bool()>& done) { return runPasses(host, done); },
            &failed))
            << quit << ": " << failed;
        ASSERT_EQ(slurp(file), probe::kPresetText) << quit << ": nothing is written before";
        if (row.presetRemoved) std::filesystem::remove(file);

        StderrCapture captured(home / "stderr.txt");
        ASSERT_TRUE(askToQuit(host, row.signal)) << quit;
        host.shutdown();
        const std::string said = captured.text();
        EXPECT_TRUE(std::filesystem::is_regular_file(standalone::statePath())) << quit;
        const std::string told = "tarnwick: warning: The details typed for the preset \"" + file.string() +
                                 "\" were not stored: no such file or directory";
        if (row.presetRemoved) {
            EXPECT_FALSE(std::filesystem::exists(file)) << quit;
            // One warning, on a line of its own, and it is this one.
            const size_t at = said.find(told);
            ASSERT_NE(at, std::string::npos) << quit << ":\n" << said;
            EXPECT_EQ(at, said.find("tarnwick: warning:")) << quit << ":\n" << said;
            EXPECT_EQ(at, said.rfind("tarnwick: warning:")) << quit << ":\n" << said;
            EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << quit << ":\n" << said;
            continue;
        }
        EXPECT_EQ(said.find("not stored"), std::string::npos) << quit << ":\n" << said;
        const std::string text = slurp(file);
        EXPECT_NE(text.find("Author=\"Mara Alpha\""), std::string::npos) << quit << ":\n" << text;
        EXPECT_NE(text.find("<Notes>Own note Alpha</Notes>"), std::string::npos) << quit << ":\n" << text;
    }
}

TEST_F(StandaloneHostTest, TheWindowsFocusPassesToTheEditorsWindow) {
    // The editor's window must hold the focus itself: it hears of a grab or of the focus
    // leaving only then, and keys held meanwhile would otherwise sound on.
    standalone::StandaloneHost host;
    std::string why;
    ASSERT_TRUE(host.start(kModule, &why)) << why;
    const auto top = static_cast<::Window>(host.window());
    // Viewable, or it could take no focus (and setting it would be an X error here).
    ASSERT_TRUE(runPasses(host, [&] { return viewable(editorChild(top)); })) << "the editor's window is not viewable";
    const ::Window editor = editorChild(top);
    for (const ::Window from : {DefaultRootWindow(d), editor}) {  // from elsewhere, and back from the editor's
        XSetInputFocus(d, from, RevertToParent, CurrentTime);
        XSync(d, False);
        XSetInputFocus(d, top, RevertToParent, CurrentTime);  // as a window manager does
        XSync(d, False);
        EXPECT_TRUE(runPasses(host, [&] { return inputFocus() == editor; }))
            << (from == editor ? "back" : "in") << ": the focus is on window " << inputFocus();
    }
    // The editor's window hidden while it holds the focus: the focus falls back to the
    // program's window, which must not hand it to a window that cannot take it (an X error
    // there would end the program).
    XUnmapWindow(d, editor);
    XSync(d, False);
    EXPECT_TRUE(runPasses(host, [&] { return inputFocus() == top; })) << "the focus is on window " << inputFocus();
    XMapWindow(d, editor);
    XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
    XSetInputFocus(d, top, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(runPasses(host, [&] { return inputFocus() == editor; }))
        << "shown again: the focus is on window " << inputFocus();
    host.shutdown();
}

TEST_F(StandaloneHostTest, BadSettingsFilesAreRefusedWhole) {
    standalone::DeviceChoice c;
    c.driver = "alsa";
    c.bufferSize = 128;
    c.midiInput = "Keys";
    standalone::DeviceChoice back;
    ASSERT_TRUE(standalone::parseDeviceChoice(standalone::formatDeviceChoice(c), back));
    EXPECT_EQ(back, c);

    const char* bad[] = {"buffer=0\n",       "buffer=99999\n", "rate=12x\n",
                         "no equals sign\n", "channel=5000\n", "rate=99999999999\n"};
    for (const char* text : bad) {
        standalone::DeviceChoice out = c;
        std::string why;
        EXPECT_FALSE(standalone::parseDeviceChoice(text, out, &why)) << text;
        EXPECT_EQ(out, c) << "a refused file changes nothing";
        EXPECT_FALSE(why.empty());
    }
    standalone::DeviceChoice out;
    EXPECT_TRUE(standalone::parseDeviceChoice("future=1\nbuffer=64\n", out)) << "unknown keys are skipped";
    EXPECT_EQ(out.bufferSize, 64u);

    // Only rates the program can offer are taken; any other reads as 48,000 Hz.
    const std::pair<const char*, uint32_t> rates[] = {
        {"rate=0\n", 0},          {"rate=44100\n", 44100},     {"rate=768000\n", 768000}, {"rate=7999\n", 48000},
        {"rate=768001\n", 48000}, {"rate=999999999\n", 48000}, {"rate=1\n", 48000},       {"rate=000096000\n", 96000},
    };
    for (const auto& [text, rate] : rates) {
        ASSERT_TRUE(standalone::parseDeviceChoice(text, out)) << text;
        EXPECT_EQ(out.sampleRate, rate) << text;
    }

    // A folder in place of the file, and an oversized file: refused, no crash.
    std::filesystem::create_directories(standalone::settingsPath());
    EXPECT_FALSE(standalone::loadDeviceChoice(out));
    std::filesystem::remove(standalone::settingsPath());
    put(standalone::settingsPath(), std::string(standalone::kMaxSettingsBytes + 1, 'x'));
    EXPECT_FALSE(standalone::loadDeviceChoice(out));
}

// The settings file at the edges of what it allows: the smallest and largest buffer
// and the highest output channel load from disk as written; one step beyond refuses
// the file and keeps what the caller had.
TEST_F(StandaloneHostTest, SettingsFileTakesItsLimitsAndRefusesOneBeyond) {
    struct Case {
        const char* line;
        bool accepted;
        uint32_t standalone::DeviceChoice::*field;
        uint32_t value;
    };
    using standalone::DeviceChoice;
    const Case cases[] = {
        {"buffer=1", true, &DeviceChoice::bufferSize, 1},
        {"buffer=0", false, &DeviceChoice::bufferSize, 0},
        {"buffer=8192", true, &DeviceChoice::bufferSize, 8192},
        {"buffer=8193", false, &DeviceChoice::bufferSize, 8193},
        {"channel=1023", true, &DeviceChoice::firstOutputChannel, 1023},
        {"channel=1024", false, &DeviceChoice::firstOutputChannel, 1024},
    };
    DeviceChoice before;
    before.driver = "alsa";
    before.bufferSize = 512;
    before.firstOutputChannel = 2;
    for (const Case& c : cases) {
        put(standalone::settingsPath(), "driver=alsa\n" + std::string(c.line) + "\n");
        DeviceChoice loaded = before;
        std::string why;
        ASSERT_EQ(standalone::loadDeviceChoice(loaded, &why), c.accepted) << c.line << ": " << why;
        if (c.accepted) {
            EXPECT_EQ(loaded.*c.field, c.value) << c.line;
            // What the program writes back reads the same.
            ASSERT_TRUE(standalone::saveDeviceChoice(loaded));
            DeviceChoice again;
            ASSERT_TRUE(standalone::loadDeviceChoice(again));
            EXPECT_EQ(again, loaded) << c.line;
        } else {
            EXPECT_EQ(loaded, before) << c.line;
            EXPECT_FALSE(why.empty()) << c.line;
        }
    }
}

}  // namespace
