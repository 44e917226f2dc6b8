// Pasting a preset through the editor: a real editor in an offscreen window
// with its preset browser open on a preset takes the input as clipboard
// text and Ctrl+V, as a user pastes. Either nothing is written and the
// status line says why, or one new file lands in the highlighted folder: the
// reader takes it (its size within the cap), with the clipboard's patch and
// its file's name as its stored name.
#include "fuzz/FuzzSupport.h"
#include "editor/browser/PresetBrowser.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "tests/support/EditorInstance.h"
#include "ui/offscreen/TestWindow.h"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().filename().string());
    return out;
}

struct Scene {
    Scene() {
        fuzz::useTemporaryHome();
        root = kvclap::presetRoot("Tarnwick");
        folder = root / "User";
        fs::create_directories(folder);
        FUZZ_CHECK(tarnwick::writePresetFile(instance.rig, folder / "Seed.kvpreset", "Seed", &instance.loop));
        editor = tarnwick::createEditor(instance.context());
        window = std::make_unique<ui::offscreen::TestWindow>(*editor, 1080.f, 750.f);
        window->render();
        editor->showPresetBrowser();
        window->render();
    }

    EditorInstance instance;
    fs::path root, folder;
    std::unique_ptr<tarnwick::TarnwickEditor> editor;
    std::unique_ptr<ui::offscreen::TestWindow> window;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene scene;
    if (size == 0 || size > kvclap::kMaxPresetTextBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    kvclap::PresetBrowser& browser = scene.editor->presetBrowser();
    browser.showPreset(scene.folder / "Seed.kvpreset");
    const auto before = listing(scene.folder);
    const auto rootBefore = listing(scene.root);

    scene.window->backend().clipboard = text;
    scene.window->keyDown(ui::KeyCode::V, ui::kModifierRegCtrl);

    const auto after = listing(scene.folder);
    FUZZ_CHECK(listing(scene.root) == rootBefore);
    std::vector<std::string> added;
    for (const auto& name : after)
        if (!before.count(name)) added.push_back(name);
    for (const auto& name : before) FUZZ_CHECK(after.count(name));
    if (added.empty()) {
        FUZZ_CHECK(!browser.status().empty());
        return 0;
    }
    FUZZ_CHECK(added.size() == 1);
    const fs::path file = scene.folder / added.front();
    FUZZ_CHECK(file.extension() == ".kvpreset" && added.front().front() != '.');
    std::string written;
    FUZZ_CHECK(platform::readRegularFile(file, kvclap::kMaxPresetTextBytes * 2, written));
    FUZZ_CHECK(tarnwick::readPresetText(file) == written);
    FUZZ_CHECK(tarnwick::parsePresetPatch(written).has_value());
    FUZZ_CHECK(tarnwick::samePresetPatch(written, text));
    FUZZ_CHECK(tarnwick::readPresetMeta(file).name == file.stem().string());

    fs::remove(file);
    browser.rescanKeepingPlace({}, {});
    return 0;
}
