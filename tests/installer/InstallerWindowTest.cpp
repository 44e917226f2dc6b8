// The installer window on the offscreen backend: its layout in the window's
// unit, the rows the payload gives, the overlays and the folder chooser, and
// the install flow with a stand-in script runner on the injected clock.

#include "installer/InstallerWindow.h"

#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/ZipFixture.h"
#include "ui/offscreen/TestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kvinstaller;
namespace fs = std::filesystem;

namespace {

// Builds a file body holding a version marker ended by a NUL byte; the window reads installed
// versions from this marker, so "0.9.1" shows as "v0.9.1 needs update".
std::string marked(const std::string& version) { return "ELF..com.korvane.version=" + version + std::string(1, '\0'); }

// What the stand-in runner answers.
struct FakeScript {
    // 0 runs the install; any other value makes the window report "Install cancelled." and never
    // starts the page.
    int result = 0;  // platform::ScriptOutcome::result
    std::string output = "KV_INSTALL_STARTED\nKV_INSTALL_OK\n";
    // Atomic because the runner is called from the window's install worker while the test thread
    // reads the count.
    std::atomic<int> calls{0};
};

class InstallerWindowTest : public TempHome {
protected:
    // Every test starts from a payload of three archives and a changelog whose single version is
    // 1.0.0; the two packagings are marked executable.
    void SetUp() override {
        TempHome::SetUp();
        payload = home / "payload";
        testzip::write(payload / "clap.zip", {testzip::file("Tarnwick.clap", marked("1.0.0"), 0755)});
        testzip::write(payload / "standalone.zip", {testzip::file("Tarnwick-standalone", marked("1.0.0"), 0755)});
        testzip::write(payload / "presets.zip", {testzip::file("Factory/Init.kvpreset", "init")});
        put(payload / "CHANGELOG.md", "# Tarnwick\n\n## 1.0.0\n- First release\n");
    }

    // The services record instead of acting: links land in urls, quits are counted, and the folder
    // chooser only keeps its callback for the test to answer later.
    std::unique_ptr<InstallerWindow> makeWindow() {
        InstallerWindow::Services s;
        s.payloadDir = payload;
        s.openUrl = [this](const std::string& url) { urls.push_back(url); };
        s.chooseFolder = [this](const std::string& message, const fs::path&, std::function<void(fs::path)> done) {
            chooserMessage = message;
            chosen = std::move(done);
        };
        s.onQuit = [this] { ++quits; };
        // The started callback is called only on success, which is what lets the window show its
        // progress page; a failure gets exit status 126.
        s.install.runScript = [this](const std::string&, bool, const std::function<void()>& started) {
            ++script.calls;
            ::platform::ScriptOutcome o;
            o.result = script.result;
            o.exitStatus = script.result == 0 ? 0 : 126;
            o.output = script.output;
            if (script.result == 0) started();
            return o;
        };
        // Every destination counts as writable.
        s.install.userCanWrite = [](const fs::path&) { return true; };
        return std::make_unique<InstallerWindow>(std::move(s));
    }

    // Polls the window as its timer would, without moving the clock, until the
    // install is over or its page is up; then waits for the worker to end.
    static void settle(InstallerWindow& w) {
        // The clock stands still while polling, so the page's minimum time cannot run out here;
        // settle ends once the page is up or the install is over, then waits for the worker thread
        // to finish.
        EXPECT_TRUE(testhost::waitUntil([&] {
            w.timerCallback();
            return !w.isBusy() || w.page().isVisible();
        }));
        EXPECT_TRUE(testhost::waitUntil([&] { return w.installWorkerEnded(); }));
    }
    // Moves the clock by `ms`, then polls until the install is over.
    static void finishAfter(InstallerWindow& w, ui::offscreen::TestWindow& tw, int ms) {
        // Moving the clock first is what lets a page that is already up reach its minimum time.
        tw.clock().advance(ms);
        EXPECT_TRUE(testhost::waitUntil([&] {
            w.timerCallback();
            return !w.isBusy();
        }));
    }

    fs::path payload;
    FakeScript script;
    std::vector<std::string> urls;
    std::string chooserMessage;
    // Empty until browseFolder asks for a folder; calling it answers the chooser.
    std::function<void(fs::path)> chosen;
    int quits = 0;
};

std::vector<std::string> rowNames(const InstallerWindow& w) {
    std::vector<std::string> names;
    // The rows in display order, by the names they show.
    for (const auto& e : w.entryList()) names.push_back(e.row->name());
    return names;
}

}  // namespace

TEST_F(InstallerWindowTest, LayoutFollowsTheWindowUnit) {
    struct Case {
        bool changelog;
        float width;
        std::size_t buttons;
        float g;  // header button width in units
    };
    // The buttons always fill 92 units: six of 14 with five gaps of 1.6 make 84 + 8, and five of
    // 17.12 with four gaps make 85.6 + 6.4.
    for (const Case c : {Case{true, 600.f, 6, 14.f}, Case{false, 600.f, 5, 17.12f}, Case{true, 800.f, 6, 14.f},
                         Case{false, 420.f, 5, 17.12f}}) {
        // The changelog is set or removed before each window is built, because its presence
        // decides the sixth button and the overlay.
        if (c.changelog)
            put(payload / "CHANGELOG.md", "# Tarnwick\n\n## 1.0.0\n- First release\n");
        else
            fs::remove(payload / "CHANGELOG.md");
        auto w = makeWindow();
        ui::offscreen::TestWindow tw(*w, c.width, c.width);
        tw.render();
        // At 600 pixels u = 6, so g = 84 and the margin m = 3; button 1 then starts at 24 + 93.6 -
        // 3 = 114.6 and is 90 wide.
        const float u = c.width / 100.f;
        ASSERT_EQ(w->headerButtonList().size(), c.buttons);
        EXPECT_EQ(w->changelogOverlay() != nullptr, c.changelog);
        EXPECT_NEAR(w->headerButtonWidth(), c.g * u, 1e-3f);
        const float g = c.g * u, m = 0.5f * u;
        for (std::size_t j = 0; j < c.buttons; ++j) {
            const auto& b = w->headerButtonList()[j]->bounds();
            // Bounds include the margin m on every side, hence the - m on each position and + 2m
            // on each width.
            EXPECT_NEAR(b.x, 4.f * u + static_cast<float>(j) * (g + 1.6f * u) - m, 1e-3f) << j;
            EXPECT_NEAR(b.y, 91.f * u - m, 1e-3f);
            EXPECT_NEAR(b.width, g + 2.f * m, 1e-3f);
        }
        ASSERT_EQ(w->entryList().size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& b = w->entryList()[k].row->bounds();
            EXPECT_NEAR(b.y, 38.f * u + 7.f * u * static_cast<float>(k) - m, 1e-3f);
            EXPECT_NEAR(b.width, 93.f * u, 1e-3f);
        }
        // Below the two rows: 38u + 14u + u = 53u, which is 318 at 600 pixels.
        const float yb = 38.f * u + 14.f * u + u;
        EXPECT_NEAR(w->selectAll().bounds().y, yb - m, 1e-3f);
        EXPECT_NEAR(w->install().bounds().x, 96.f * u - g - m, 1e-3f);
        const auto& msg = w->messageBlock().bounds();
        EXPECT_NEAR(msg.x, 4.f * u + g + 1.6f * u, 1e-3f);
        // The message sits between the first and the last button columns: at 600 pixels it starts
        // at 117.6 and is 364.8 wide.
        EXPECT_NEAR(msg.width, 92.f * u - 2.f * (g + 1.6f * u), 1e-3f);
        EXPECT_NEAR(w->headerBar().bounds().height, 36.f * u, 1e-3f);
        // Overlays are laid out to the whole window even while hidden.
        EXPECT_EQ(w->settingsOverlay().bounds(), (ui::Bounds{0.f, 0.f, c.width, c.width})) << "hidden ones too";
        EXPECT_NEAR(w->settingsOverlay().noteText().bounds().y, 14.f * u + 3.f * 7.f * u + 3.f * u, 1e-3f);
        EXPECT_EQ(tw.pixel(c.width / 2.f, 88.f * u), 0xff111111u) << "the window's background";
    }
}

TEST_F(InstallerWindowTest, RowsShowWhatIsInstalled) {
    // Nothing installed: rows for the archives present, unselected; the presets get none.
    {
        auto w = makeWindow();
        EXPECT_EQ(rowNames(*w), (std::vector<std::string>{"CLAP", "Standalone"}));
        // The presets have an entry index but no row of their own.
        EXPECT_GE(w->presetsEntry(), 0);
        for (const auto& e : w->entryList()) {
            EXPECT_EQ(e.row->status(), "Not installed");
            EXPECT_FALSE(e.selected);
        }
    }
    // The current version, an older one and one without a marker.
    put(home / ".clap/Tarnwick.clap", marked("0.9.1"));
    put(home / ".local/bin/Tarnwick-standalone", "no marker");
    auto w = makeWindow();
    const auto& e = w->entryList();
    EXPECT_EQ(e[0].row->status(), "v0.9.1 needs update");
    EXPECT_TRUE(e[0].row->needsUpdate());
    EXPECT_EQ(e[1].row->status(), "installed");
    EXPECT_FALSE(e[1].row->needsUpdate());
    EXPECT_TRUE(e[0].selected && e[1].selected) << "installed packagings start selected";
    put(home / ".clap/Tarnwick.clap", marked("1.0.0"));
    // e refers to the window's list, so refresh must update the rows in place for this read to see
    // the new status.
    w->refresh();
    EXPECT_EQ(e[0].row->status(), "v1.0.0 installed");
}

TEST_F(InstallerWindowTest, ClicksKeysAndOverlays) {
    auto w = makeWindow();
    ui::offscreen::TestWindow tw(*w, 600.f, 600.f);
    tw.render();
    const float u = 6.f;
    auto centre = [](const ui::Frame& f) {
        const auto& b = f.bounds();
        return std::pair{b.x + b.width / 2.f, b.y + b.height / 2.f};
    };
    // A row toggles; Select All selects every row and never deselects.
    auto [rx, ry] = centre(*w->entryList()[0].row);
    tw.click(rx, ry);
    EXPECT_TRUE(w->entryList()[0].selected);
    tw.click(rx, ry);
    EXPECT_FALSE(w->entryList()[0].selected);
    tw.press(rx, ry);
    tw.release(rx, 300.f);
    EXPECT_FALSE(w->entryList()[0].selected) << "a press released outside is no click";
    auto [sx, sy] = centre(w->selectAll());
    tw.click(sx, sy);
    // Two clicks on Select All still leave every row selected.
    tw.click(sx, sy);
    for (const auto& e : w->entryList()) EXPECT_TRUE(e.selected && e.row->isSelected());
    tw.render();
    const auto dot = w->entryList()[0].row->bounds();
    // The dot's centre is 7u across and 3.5u down from the row's bounds (21 + 3 + 9 + 9 = 42 and
    // 225 + 21 = 246 at 600 pixels), the point the X server test also reads.
    EXPECT_TRUE(ui::offscreen::colorsClose(tw.pixel(dot.x + 0.5f * u + 0.25f * 6.f * u + 1.5f * u, dot.y + 3.5f * u),
                                           0xff86cf7a, 40))
        << "the selection dot is green";

    // Ctrl-Q quits.
    EXPECT_TRUE(tw.keyDown(ui::KeyCode::Q, ui::kModifierRegCtrl));
    EXPECT_EQ(quits, 1);
    // Q without Ctrl is not handled.
    EXPECT_FALSE(tw.keyDown(ui::KeyCode::Q));

    // Header buttons: EULA opens its overlay over the window, Settings replaces it,
    // the close button hides it; the links go out through the opener.
    auto clickButton = [&](std::size_t j) {
        auto [x, y] = centre(*w->headerButtonList()[j]);
        tw.click(x, y);
        // Rendering after each click lays out whatever overlay just opened.
        tw.render();
    };
    clickButton(0);
    EXPECT_TRUE(w->licenseOverlay().isVisible());
    EXPECT_EQ(w->licenseOverlay().bounds(), (ui::Bounds{0.f, 0.f, 600.f, 600.f}));
    // At 600 pixels 76u is 456, so the licence text is taller than that.
    EXPECT_GT(w->licenseOverlay().textBlock().height(), 76.f * u) << "the licence scrolls";
    clickButton(4);
    EXPECT_FALSE(w->licenseOverlay().isVisible());
    EXPECT_TRUE(w->settingsOverlay().isVisible());
    EXPECT_EQ(w->settingsOverlay().rows().size(), 3u);
    auto [cx, cy] = centre(w->settingsOverlay().closeButton());
    tw.click(cx, cy);
    EXPECT_FALSE(w->settingsOverlay().isVisible());
    clickButton(1);
    clickButton(2);
    // Buttons 1 and 2 open the manual and product links, in that order.
    EXPECT_EQ(urls, (std::vector<std::string>{InstallerWindow::kManualUrl, InstallerWindow::kProductUrl}));
    clickButton(5);
    ASSERT_NE(w->changelogOverlay(), nullptr);
    EXPECT_TRUE(w->changelogOverlay()->isVisible());
    // The first block is the "## 1.0.0" heading, not the "# Tarnwick" title.
    EXPECT_EQ(w->changelogOverlay()->changelog().blocks().front().text, U"1.0.0");
}

TEST_F(InstallerWindowTest, BrowseSavesTheFolderAndReprobes) {
    auto w = makeWindow();
    const fs::path file = SetupwrightSettings::defaultFile();
    // Building a window is enough to write the default settings file.
    ASSERT_TRUE(fs::exists(file)) << "a first run writes the defaults";
    w->browseFolder(7);
    // With no row at index 7 the chooser is never asked for.
    EXPECT_FALSE(chosen) << "a row that does not exist";
    w->browseFolder(1);  // the second row with a destination: CLAP
    EXPECT_EQ(chooserMessage, "Choose the CLAP install folder");
    ASSERT_TRUE(chosen);
    const std::string before = slurp(file);
    // An empty path stands for a cancelled chooser: the settings file must stay byte for byte the
    // same.
    chosen({});
    EXPECT_EQ(slurp(file), before) << "a cancelled chooser changes nothing";

    const fs::path folder = home / "My Plugins";
    // The chosen folder already holds a current marked plugin, so the reprobe after choosing finds
    // it there.
    put(folder / "Tarnwick.clap", marked("1.0.0"));
    w->browseFolder(1);
    chosen(folder);
    EXPECT_NE(slurp(file).find(folder.string()), std::string::npos);
    EXPECT_EQ(w->settingsOverlay().rows()[1].pathLabel->text(), folder.string());
    // Indexes -1 and 3 both fall outside the three settings rows and are ignored.
    for (const int outside : {-1, 3}) w->settingsOverlay().setFolder(outside, "/elsewhere");
    for (const auto& row : w->settingsOverlay().rows()) EXPECT_NE(row.pathLabel->text(), "/elsewhere");
    EXPECT_EQ(w->entryList()[0].row->status(), "v1.0.0 installed");
    // The destination follows the new folder as well as the status.
    EXPECT_EQ(w->destination(w->entryList()[0].formatIndex), folder / "Tarnwick.clap");
}

TEST_F(InstallerWindowTest, SupportMailIsPercentEncoded) {
    auto w = makeWindow();
    w->mailSupport();
    ASSERT_EQ(urls.size(), 1u);
    const std::string& url = urls[0];
    // Spaces become %20, the colon %3A and each newline %0A.
    EXPECT_EQ(url.rfind("mailto:support@korvane.com?subject=Tarnwick%20help&body=Product%3A%20Tarnwick%201.0.0%0A", 0),
              0u)
        << url;
    EXPECT_EQ(url.find('\n'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    // Letters, digits and -._~ pass through; '/' becomes %2F and é goes out as its two UTF-8
    // bytes.
    EXPECT_EQ(InstallerWindow::urlEncode("a-b.c_d~e/f é"), "a-b.c_d~e%2Ff%20%C3%A9");
}

TEST_F(InstallerWindowTest, InstallFlow) {
    auto w = makeWindow();
    ui::offscreen::TestWindow tw(*w, 600.f, 600.f);
    tw.render();

    // Nothing selected: no worker, a message.
    w->startInstall();
    EXPECT_EQ(w->message(), "Nothing is selected.");
    EXPECT_FALSE(w->isBusy());
    EXPECT_EQ(script.calls, 0);

    // Cancelled at the rights prompt: the page never shows.
    w->selectAll().onClick();
    // A nonzero result with no output stands for a refused rights prompt: started is never called.
    script.result = 1;
    script.output = "";
    w->startInstall();
    EXPECT_TRUE(w->isBusy());
    EXPECT_EQ(w->install().label(), "Installing...");
    EXPECT_FALSE(w->install().isEnabled());
    // The page never showed, so no clock time is needed for the install to end.
    finishAfter(*w, tw, 0);
    EXPECT_EQ(w->message(), "Install cancelled.");
    EXPECT_FALSE(w->page().isVisible());
    EXPECT_EQ(w->install().label(), "Install");

    // A failing script: the page shows the failure, the rows stay and can be used again.
    script.result = 0;
    // The script starts, then reports a failure; the window turns it into "Could not install to".
    script.output = "KV_INSTALL_STARTED\nKV_INSTALL_FAILED: /nowhere/Tarnwick.clap\n";
    w->startInstall();
    settle(*w);
    ASSERT_TRUE(w->page().isVisible());
    EXPECT_TRUE(w->isBusy()) << "the page stays up at least 2.5 s";
    finishAfter(*w, tw, 2500);
    EXPECT_FALSE(w->isBusy());
    EXPECT_EQ(w->page().state(), InstallPage::kFailed);
    EXPECT_NE(w->message().find("Could not install to"), std::string::npos) << w->message();
    for (const auto& e : w->entryList()) EXPECT_TRUE(e.row->isVisible() && e.row->isEnabled());
    EXPECT_FALSE(w->hasSucceeded());
    // Once the page is finished, 1.5 s later a click anywhere puts it away.
    tw.advance(1500);
    tw.click(300.f, 300.f);
    EXPECT_FALSE(w->page().isVisible()) << "a click puts a finished page away";

    // Success after the 2.5 s minimum; the rows and buttons go, "Success!" stays.
    script.output = "KV_INSTALL_STARTED\nKV_INSTALL_OK\n";
    w->startInstall();
    settle(*w);
    ASSERT_TRUE(w->page().isVisible());
    // 2.4 s is short of the 2.5 s minimum; the next 100 ms reaches it exactly.
    tw.clock().advance(2400);
    w->timerCallback();
    EXPECT_TRUE(w->isBusy()) << "2.4 s is too soon";
    finishAfter(*w, tw, 100);
    EXPECT_FALSE(w->isBusy());
    EXPECT_TRUE(w->hasSucceeded());
    EXPECT_EQ(w->page().state(), InstallPage::kSucceeded);
    EXPECT_EQ(w->message(), "");
    for (const auto& e : w->entryList()) EXPECT_FALSE(e.row->isVisible());
    EXPECT_FALSE(w->selectAll().isVisible() || w->install().isVisible());
    EXPECT_TRUE(fs::is_regular_file(home / "Music/Korvane/Tarnwick/Presets/Factory/Init.kvpreset"));
    // One call each for the cancelled, failed and successful installs; the empty one never reached
    // the runner.
    EXPECT_EQ(script.calls, 3);
}

TEST_F(InstallerWindowTest, AnEmptyPayloadSaysSo) {
    fs::remove_all(payload);
    auto w = makeWindow();
    // With no archives there are no rows and no changelog overlay.
    EXPECT_TRUE(w->entryList().empty());
    EXPECT_EQ(w->message(), "This installer has no payload.");
    EXPECT_EQ(w->changelogOverlay(), nullptr);
    w->startInstall();
    // Starting anyway replaces the payload message with the nothing-selected one.
    EXPECT_EQ(w->message(), "Nothing is selected.");
}
