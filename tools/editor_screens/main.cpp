// Builds the editor over a fresh instance's objects in an offscreen window and writes
// one PNG per screen, at pixel scales 1 and 2, so that a person can look at every page
// without a host:
//   tarnwick-editor-screens OUTDIR
// Each page adds its screens to kScreens below. Nothing is written outside OUTDIR: the
// editor gets no settings store, so it reads only defaults.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/TarnwickEditor.h"
#include "editor/TopBar.h"
#include "editor/pages/AlgorithmPopup.h"
#include "editor/pages/EffectsPanel.h"
#include "editor/widgets/Knob.h"
#include "kvclap/kv_Paths.h"
#include "plugin/params/ParamIds.h"
#include "tests/support/EditorInstance.h"
#include "ui/Clock.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

struct Screen {
    const char* name;
    PanelId page;
    // Runs once the editor is shown; may open popups, move the pointer, start drags.
    std::function<void(TarnwickEditor&, ui::offscreen::TestWindow&)> setUp;
};

ui::Point centreOf(const ui::Frame& f)
{
    const ui::Point p = f.positionInWindow();
    return {p.x + f.width() / 2.f, p.y + f.height() / 2.f};
}

const std::vector<Screen> kScreens = {
    {"genetics", kPanelGenetics, {}},
    {"synthesizer", kPanelSynthesizer, {}},
    {"effects", kPanelEffects, {}},
    {"effects-collapsed", kPanelEffects,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.effectsPanel().rack().applyOpenMask(0x3fu & ~(1u << 1) & ~(1u << 4));
         w.advance(300);
     }},
    {"settings", kPanelSettings, {}},
    {"info", kPanelInfo, {}},
    {"popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         const float s = e.pixelScale();
         e.showModulationPopup(param_id::kFilterFreq, {760.f * s, 100.f * s}, 0);
         e.showChoiceMenu(param_id::kFilterType, {420.f * s, 300.f * s});
     }},
    {"tooltip", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         const ui::Point p = centreOf(e.topBar().icon(kPanelGenetics));
         w.move(p.x, p.y);
         w.advance(800);
     }},
    {"readout", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.beginParameterReadout(param_id::kFilterFreq);
         w.advance(200);
     }},
    {"algorithm", kPanelSynthesizer, [](TarnwickEditor& e, ui::offscreen::TestWindow&) { e.showAlgorithmPopup({}); }},
    // A routed patch: the chain algorithm, a resonant low-pass, the pulse sub half warped,
    // operator 2 in Free; the pointer on operator 1's frequency knob lights its buses.
    {"synthesizer-routed", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         for (auto [id, v] : {std::pair{param_id::kAlgorithm, 9.0}, {param_id::kFilterType, 1.0},
                              {param_id::kFilterFreq, 2000.0}, {param_id::kFilterQ, 80.0}, {param_id::kSubType, 2.0},
                              {param_id::kSubWarp, 50.0}, {param_id::oscFreqMode(1), 1.0}, {param_id::kNoiseType, 4.0}})
         {
             rig.setFromUi(id, v);
             rig.byId(id)->bumpChangeCount();
         }
         const float s = e.pixelScale();
         w.move(90.f * s, (56.f + 155.f) * s);
     }},
    {"algorithm-custom", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.setFromUi(param_id::kAlgorithm, 3.0);
         e.showAlgorithmPopup({});
         const ui::Point p = e.algorithmPopup().positionInWindow();
         const float s = e.pixelScale();
         w.click(p.x + 146.f * s, p.y + 75.f * s);  // the switch 2>3
         w.move(p.x + 200.f * s, p.y + 53.f * s);   // over operator 1's OUT switch
     }},
    {"browser", kPanelSynthesizer, [](TarnwickEditor& e, ui::offscreen::TestWindow&) { e.showPresetBrowser(); }},
};

void writeSamplePresets()
{
    EditorInstance instance;
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    for (const char* rel : {"Bass/Rubber Floor", "Bass/Subway", "Keys/Glass Piano", "Keys/Soft/Felt", "Pads/Long Night",
                            "Init Sweep"})
    {
        const std::filesystem::path file = root / (std::string(rel) + ".kvpreset");
        std::filesystem::create_directories(file.parent_path());
        writePresetFile(instance.rig, file, file.stem().string(), &instance.loop);
    }
}

bool writeScreen(const Screen& screen, float scale, const std::filesystem::path& folder)
{
    EditorInstance instance;
    instance.rig.panel = screen.page;
    ui::ManualClock clock(1000);
    ui::setClock(&clock);
    bool ok = false;
    {
        auto editor = createEditor(instance.context(nullptr, false, "tarnwick-editor-screens"));
        ui::offscreen::TestWindow window(*editor, 1080.f * scale, 750.f * scale);
        editor->startTimer(TarnwickEditor::kRefreshMs);
        window.advance(100);
        if (screen.setUp)
            screen.setUp(*editor, window);
        window.advance(100);
        const std::string file = std::string(screen.name) + "-s" + std::to_string(static_cast<int>(scale)) + ".png";
        ok = window.writePng((folder / file).string());
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", (folder / file).c_str());
    }
    ui::setClock(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: tarnwick-editor-screens OUTDIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The preset browser scans the preset folder under HOME: give it a small tree of its
    // own inside OUTDIR, so the tool reads and writes nothing of the user's.
    const std::filesystem::path home = folder / "home";
    setenv("HOME", home.c_str(), 1);
    writeSamplePresets();
    bool ok = true;
    for (const Screen& screen : kScreens)
        for (float scale : {1.f, 2.f})
            ok = writeScreen(screen, scale, folder) && ok;
    return ok ? 0 : 1;
}
