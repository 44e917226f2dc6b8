// tarnwick-installer-screens OUTDIR: the installer window and each of its
// overlays and progress states as PNG files at scales 1 and 2, for a person
// to look at. It runs on a made-up payload in a private HOME, so nothing of
// the user's is read or written.
#include "installer/InstallerWindow.h"
#include "tests/support/ZipFixture.h"
#include "ui/offscreen/TestWindow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using kvinstaller::InstallerWindow;

namespace {

std::string marked(const std::string& version) { return "ELF..com.korvane.version=" + version + std::string(1, '\0'); }

void put(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnwick-installer-screens OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    char folder[] = "/tmp/tarnwick-installer-screens-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const fs::path home = folder;
    ::setenv("HOME", folder, 1);
    ::setenv("TMPDIR", folder, 1);
    const fs::path payload = home / "payload";
    testzip::write(payload / "clap.zip", {testzip::file("Tarnwick.clap", marked("1.0.0"), 0755)});
    testzip::write(payload / "vst3.zip", {testzip::folder("Tarnwick.vst3/")});
    testzip::write(payload / "standalone.zip", {testzip::file("Tarnwick-standalone", marked("1.0.0"), 0755)});
    testzip::write(payload / "presets.zip", {testzip::file("Factory/Init.kvpreset", "init")});
    std::ifstream changelog(TARNWICK_CHANGELOG, std::ios::binary);
    put(payload / "CHANGELOG.md", {std::istreambuf_iterator<char>(changelog), {}});
    // One row current, one older, one not installed.
    put(home / ".clap/Tarnwick.clap", marked("1.0.0"));
    put(home / ".vst3/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so", marked("0.9.2"));

    int written = 0;
    for (const float scale : {1.f, 2.f}) {
        const std::string suffix = scale == 1.f ? "@1x.png" : "@2x.png";
        InstallerWindow::Services s;
        s.payloadDir = payload;
        s.openUrl = [](const std::string&) {};
        s.install.userCanWrite = [](const fs::path&) { return true; };
        s.install.runScript = [](const std::string&, bool, const std::function<void()>& started) {
            started();
            return ::platform::ScriptOutcome{0, 0, "KV_INSTALL_STARTED\nKV_INSTALL_OK\n"};
        };
        InstallerWindow w(std::move(s));
        ui::offscreen::TestWindow tw(w, 600.f, 600.f, scale);
        auto shot = [&](const std::string& name) {
            tw.render();
            if (tw.writePng((out / (name + suffix)).string())) ++written;
        };
        const std::int64_t started = tw.clock().nowMs();
        // The header renders on its own thread: wait for its first picture.
        for (int i = 0; i < 200 && !w.headerBar().hasBackground(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            tw.advance(kvinstaller::HeaderBar::kFrameMs);
        }
        tw.move(300.f, 38.f * 6.f + 10.f);  // hover on the first row
        tw.advance(200);
        shot("window");
        w.showOverlay(&w.licenseOverlay());
        shot("overlay-license");
        w.showOverlay(&w.supportOverlay());
        shot("overlay-support");
        w.showOverlay(&w.settingsOverlay());
        shot("overlay-settings");
        w.showOverlay(w.changelogOverlay());
        shot("overlay-changelog");
        w.changelogOverlay()->setVisible(false);

        w.page().setBounds(0.f, 0.f, 600.f, 600.f);
        w.page().begin();
        tw.advance(1200);
        shot("page-running");
        w.page().fail("Could not install to /usr/lib/clap/Tarnwick.clap");
        tw.advance(350);
        shot("page-failing");
        tw.advance(1200);
        shot("page-failed");
        w.page().begin();
        tw.advance(1000);
        w.page().succeed("Tarnwick is now installed and ready to use.");
        tw.advance(400);
        shot("page-collapsing");
        tw.advance(1200);
        shot("page-succeeded");
        // The header's lights after minutes of the clock: they must look as in the first seconds.
        w.page().setVisible(false);
        for (const int minutes : {1, 2, 10}) {
            tw.advance(static_cast<int>(started + minutes * 60'000 - tw.clock().nowMs()), 60'000);
            // A picture is asked for every kFrameMs; let the one for this time arrive.
            for (int i = 0; i < 40; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                tw.advance(kvinstaller::HeaderBar::kFrameMs / 4);
            }
            shot("header-" + std::to_string(minutes) + "min");
        }
    }
    fs::remove_all(home);
    std::printf("%d screens in %s\n", written, out.c_str());
    return written == 26 ? 0 : 1;
}
