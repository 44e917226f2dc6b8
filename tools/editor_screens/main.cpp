// Builds the editor over a fresh instance's objects in an offscreen window and writes
// one PNG per screen, at pixel scales 1 and 2 (a screen of a fixed size at DPI 1 and 2),
// so that a person can look at every page without a host:
//   tarnwick-editor-screens OUTDIR
// Each page adds its screens to kScreens below. Nothing is written outside OUTDIR: the
// editor gets no settings store, so it reads only defaults.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/TarnwickEditor.h"
#include "params/DeviceRecord.h"
#include "editor/TopBar.h"
#include "editor/modulation/MacroPanel.h"
#include "editor/modulation/ModPopup.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/ModStrip.h"
#include "editor/pages/synthesis/AlgorithmPopup.h"
#include "editor/pages/info/Backdrops.h"
#include "editor/pages/effects/EffectsPanel.h"
#include "editor/pages/genetics/GeneticsPanel.h"
#include "editor/pages/genetics/PerformSurface.h"
#include "editor/widgets/Knob.h"
#include "editor/browser/PresetBrowser.h"
#include "kvclap/PresetTree.h"
#include "kvclap/kv_Paths.h"
#include "params/GestureLoop.h"
#include "params/MeterSource.h"
#include "params/PresetText.h"
#include "params/ParamIds.h"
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
    // A stand-alone host's device record: the editor then runs as in the stand-alone program.
    const DeviceSettings* devices = nullptr;
    // Runs after the picture, while the editor and the instance still live.
    std::function<void()> tearDown = {};
    // A window of this logical size instead of the design size times the scale; the
    // scale is then the window's DPI.
    float width = 0.f;
    float height = 0.f;
};

// The device rows a stand-alone host with one sound card and two MIDI inputs shows.
const DeviceSettings kSampleDevices{
    [] {
        return std::vector<DeviceRow>{
            {"Driver", {"ALSA", "JACK"}, 0, "", false},
            {"Output", {"HDA Intel PCH: ALC3246 Analog (hw:0,0)"}, 0, "", true},
            {"Channels", {"1/2", "3/4"}, 0, "", false},
            {"Sample Rate", {"44100 Hz", "48000 Hz"}, 1, "", false},
            {"Buffer Size", {"128", "256", "512"}, 1, "", false},
            {"MIDI Input", {"All", "Keystep", "Launchkey"}, 0, "", false},
        };
    },
    [](int, int) {},
    [] { return std::string("48000 Hz / 256 samples"); },
};

ui::Point centreOf(const ui::Frame& f) {
    const ui::Point p = f.positionInWindow();
    return {p.x + f.width() / 2.f, p.y + f.height() / 2.f};
}

// The perform surface on the genetics page: three axes aimed, node 2 following a playing
// loop, node 1 held in a drag.
void showPerformSurface(TarnwickEditor& e, ui::offscreen::TestWindow& w) {
    GestureLoop& loop = *e.context().gestureLoop;
    e.geneticsPanel().setPerformOpen(true);
    PerformSurface& surface = e.geneticsPanel().surface;
    ParameterRig& rig = *e.context().rig;
    for (auto [id, v] : {std::pair{param_id::macro(0), 0.3}, {param_id::kFilterFreq, 0.55}})
        rig.setFromUi(id, rig.byId(id)->descriptor->normalizedToPlain(v));
    surface.routeAxis(0, param_id::macro(0));
    surface.routeAxis(1, param_id::kFilterFreq);
    surface.routeAxis(2, 2001);  // operator 1's level
    loop.requestBars(2);
    loop.requestArm();
    loop.touch(2, 0.62f);
    loop.touch(3, 0.35f);
    for (int i = 0; i < 400; ++i) loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    loop.release(2);
    loop.release(3);
    for (int i = 0; i < 60; ++i) loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    const float s = e.pixelScale();
    ui::MouseEvent press;
    press.position = surface.nodePosition(0);
    surface.mouseDown(press);
    press.position = {press.position.x + 60.f * s, press.position.y - 40.f * s};
    surface.mouseDrag(press);
    w.advance(150);
}

// A name of at most `bytes` bytes of UTF-8 made of a phrase with accented letters and
// wide (CJK) characters, cut on a character boundary: the longest name a user or a file
// can give. Names of files stop at 246 bytes so that ".kvpreset" still fits in 255.
std::string longName(std::size_t bytes, const std::string& phrase = "Évolution Wäffle Größe 長い名前の音色 ") {
    std::string out;
    while (out.size() < bytes + 4) out += phrase;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A folder and a preset with the longest names, an author and tags as long, beside the
// sample tree; removed again after the picture so that the other screens keep their tree.
std::filesystem::path writeLongNamedPreset(EditorInstance& instance) {
    const std::filesystem::path folder = kvclap::presetRoot("Tarnwick") / longName(255);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (longName(246, "Évolution Wäffle Größe ") + ".kvpreset");
    writePresetFile(instance.rig, file, file.stem().string(), &instance.loop);
    kvclap::PresetMeta meta = readPresetMeta(file);
    meta.author = longName(255, "Mara Quill-Øvergård 長谷川 ");
    meta.notes = "A name as long as a file may have.";
    meta.tags = {"Keys", longName(60, "Überlängé 長い "), "Warm"};
    writePresetMeta(file, meta);
    return file;
}

void removeLongNamedPreset() {
    std::error_code ignored;
    std::filesystem::remove_all(kvclap::presetRoot("Tarnwick") / longName(255), ignored);
}

// A library of 300 presets under 200 tags, three presets each, beside the sample tree;
// removed again after the picture. Gives the preset that carries the last two tags.
std::filesystem::path writeManyTagged() {
    static const char* const kMoods[] = {"Airy",   "Bright", "Cold",       "Dark",     "Dusty",  "Glassy", "Gritty",
                                         "Hollow", "Icy",    "Lush",       "Metallic", "Mellow", "Noisy",  "Plucky",
                                         "Round",  "Sharp",  "Shimmering", "Soft",     "Warm",   "Wide"};
    static const char* const kKinds[] = {"Bass", "Bell", "Brass", "Drone", "Keys",
                                         "Lead", "Pad",  "Pluck", "Sweep", "Texture"};
    const auto tag = [](int k) { return std::string(kMoods[k % 200 / 10]) + " " + kKinds[k % 10]; };
    const std::filesystem::path folder = kvclap::presetRoot("Tarnwick") / "Many Tags";
    std::filesystem::create_directories(folder);
    const std::string text = readPresetText(kvclap::presetRoot("Tarnwick") / "Bass/Subway.kvpreset");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "Sketch " + std::to_string(i + 1);
        std::ofstream(folder / (name + ".kvpreset"), std::ios::binary)
            << withPresetMeta(text, {name, "", "", {tag(2 * i), tag(2 * i + 1)}});
    }
    return folder / "Sketch 100.kvpreset";
}

void removeManyTagged() {
    std::error_code ignored;
    std::filesystem::remove_all(kvclap::presetRoot("Tarnwick") / "Many Tags", ignored);
}

// The tag picker of a preset of that library, at its top or wheeled to its end.
Screen manyTagsPicker(const char* name, bool toEnd) {
    return {name, kPanelSynthesizer,
            [toEnd](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
                const std::filesystem::path file = writeManyTagged();
                e.showPresetBrowser();
                kvclap::PresetBrowser& b = e.presetBrowser();
                b.showPreset(file);
                b.setTagPickerOpen(true);
                if (toEnd) {
                    const ui::Point p = centreOf(b.tagPage());
                    w.wheel(p.x, p.y, -100.f);
                }
                w.advance(100);
            },
            nullptr, removeManyTagged};
}

EditorInstance* longNameInstance = nullptr;  // the instance of the screen being written

// The preset folder as a new user has it after the installer: the shipped layout with
// the factory library in its Factory folder, under a HOME of its own.
std::filesystem::path factoryHome;
std::string savedHome;

void useFactoryHome() {
    savedHome = std::getenv("HOME");
    setenv("HOME", factoryHome.c_str(), 1);
}

void writeFactoryHome(const std::filesystem::path& folder) {
    factoryHome = folder / "home-factory";
    std::error_code error;
    std::filesystem::remove_all(factoryHome, error);
    useFactoryHome();
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    const auto copy = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    std::filesystem::create_directories(root / "Factory", error);
    std::filesystem::copy(TARNWICK_SHIPPED_PRESETS, root, copy, error);
    std::filesystem::copy(TARNWICK_FACTORY_DIR, root / "Factory", copy, error);
    setenv("HOME", savedHome.c_str(), 1);
}

// The browser on the installed factory library: on its folders page, on its tag page (the
// whole orbit, or with the tag `centre` in its centre), or saving a factory preset (which
// goes into the User folder).
enum class FactoryView { folders, tags, save };

Screen factoryBrowser(const char* name, FactoryView view, const char* centre = nullptr) {
    return {name, kPanelSynthesizer,
            [view, centre](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
                useFactoryHome();
                e.showPresetBrowser();
                kvclap::PresetBrowser& b = e.presetBrowser();
                const std::filesystem::path factory = kvclap::presetRoot("Tarnwick") / "Factory";
                switch (view) {
                case FactoryView::tags:
                    b.setPage(kvclap::PresetBrowser::kTags);
                    if (centre) b.tagPage().toggleCentre({centre, false});
                    w.advance(1500);
                    break;
                case FactoryView::folders:
                    b.showPreset(factory / "Keys/Tine Piano.kvpreset");
                    w.advance(400);
                    break;
                case FactoryView::save:
                    b.showPreset(factory / "Pads/Dark Strings.kvpreset");
                    w.advance(400);
                    b.pressFileButton(kvclap::PresetBrowser::kSave);
                    w.advance(100);
                    break;
                }
            },
            nullptr, [] { setenv("HOME", savedHome.c_str(), 1); }};
}

// A factory preset's note in the browser in a window of a size the stand-alone takes,
// where the notes' font steps to a pixel size that wraps a long note onto a fourth line.
Screen factoryNote(const char* name, const char* preset, float width, float height) {
    return {name,
            kPanelSynthesizer,
            [preset](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
                useFactoryHome();
                e.showPresetBrowser();
                e.presetBrowser().showPreset(kvclap::presetRoot("Tarnwick") / "Factory" /
                                             (std::string(preset) + ".kvpreset"));
                w.advance(400);
            },
            nullptr,
            [] { setenv("HOME", savedHome.c_str(), 1); },
            width,
            height};
}

// A note of 1,500 characters typed into the notes field, the caret at its end.
void typeLongNote(TarnwickEditor& e, ui::offscreen::TestWindow& w) {
    useFactoryHome();
    e.showPresetBrowser();
    kvclap::PresetBrowser& b = e.presetBrowser();
    b.showPreset(kvclap::presetRoot("Tarnwick") / "Factory/Keys/Felt Upright.kvpreset");
    w.advance(100);
    ui::TextEditor& notes = b.detailColumn().notesField();
    const ui::Point field = centreOf(notes);
    w.click(field.x, field.y);
    w.keyDown(ui::KeyCode::End, ui::kModifierRegCtrl);
    const char* words[] = {" Hold",   " low",     " chords", " and",  " let",   " the", " felt",     " ring;",
                           " Hammer", " hardens", " it,",    " Room", " opens", " the", " ambience."};
    while (notes.text32().size() < 1500)
        for (const char* word : words) w.type(word);
    w.advance(100);
}

const std::vector<Screen> kScreens = {
    {"genetics", kPanelGenetics, {}},
    // The breeding tree grown from the starting sound, one variation auditioned, the pointer on another.
    {"genetics-tree", kPanelGenetics,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         GeneticsPanel& page = e.geneticsPanel();
         page.setGeneticsOpen(true);
         w.advance(1000);
         page.overlay.apply(2);
         const ui::Point at = page.overlay.positionInWindow();
         const ui::Point node = page.overlay.nodeCentre(5);
         w.move(at.x + node.x, at.y + node.y);
     }},
    {"perform", kPanelGenetics, showPerformSurface},
    {"synthesizer", kPanelSynthesizer, {}},
    {"effects", kPanelEffects, {}},
    {"effects-collapsed", kPanelEffects,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.effectsPanel().rack().applyOpenMask(0x3fu & ~(1u << 1) & ~(1u << 4));
         w.advance(300);
     }},
    {"settings", kPanelSettings, {}},
    {"settings-standalone", kPanelSettings, {}, &kSampleDevices},
    {"info", kPanelInfo, {}},
    // The storm 10 s and 20 s on, minutes on and hours on: soft particles every time.
    {"info-storm-10s", kPanelInfo, [](TarnwickEditor&, ui::offscreen::TestWindow& w) { w.advance(10000, 100); }},
    {"info-storm", kPanelInfo, [](TarnwickEditor&, ui::offscreen::TestWindow& w) { w.advance(20000, 100); }},
    {"info-storm-4min", kPanelInfo,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.stormView().fastForward(240.0);
         w.advance(240000, 240000);
     }},
    {"genetics-storm-2h", kPanelGenetics,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.stormView().fastForward(7200.0);
         w.advance(7200000, 7200000);
     }},
    {"popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         const float s = e.pixelScale();
         e.showModulationPopup(param_id::kFilterFreq, {760.f * s, 100.f * s}, 0);
         e.showChoiceMenu(param_id::kFilterType, {420.f * s, 300.f * s});
     }},
    // The strip slid along to the MIDI input and envelopes, ENV 2 collapsed, a macro token
    // being dragged onto the filter frequency.
    {"strip", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ModStrip& strip = e.modStrip();
         strip.applyOpenMask(~(1u << 2));
         w.advance(300);
         strip.setOffset(strip.moduleLeft(strip.moduleFor(6)));
         e.context().rig->addModAssignment(6, param_id::kFilterQ);
         e.context().rig->addModAssignment(9, param_id::kFilterQ);
         w.advance(100);
         const ui::Point from = e.macroPanel().dotCentreInWindow(2);
         w.press(from.x, from.y);
         w.move(from.x + 200.f * e.pixelScale(), from.y - 300.f * e.pixelScale());
         w.move(840.f * e.pixelScale(), 212.f * e.pixelScale());
     }},
    // The strip slid along to the two LFOs, LFO 2 on Sync.
    {"strip-lfo", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ModStrip& strip = e.modStrip();
         e.context().rig->setFromUi(7017, 1.0);
         e.context().rig->setFromUi(7019, 0.0);
         strip.setOffset(strip.moduleLeft(strip.moduleFor(23)));
         w.advance(100);
     }},
    // The keyboard at the front of the strip: a latched chord, a key held on the computer keyboard and a
    // held key bent upward by the pointer.
    {"strip-keyboard", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         KeyboardModule& k = *e.keyboardModule();
         k.setLatched(true);
         w.advance(100);
         const ui::Bounds a = k.keyAreaBounds();
         const ui::Point o = k.positionInWindow();
         const float kw = k.keyWidth() * k.pixelScale();
         auto keyX = [&](int key) { return o.x + a.x + (static_cast<float>(key) + 0.5f) * kw - k.scroll(); };
         for (int key : {48, 52, 55}) {
             w.press(keyX(key), o.y + a.y + a.height * 0.3f);
             w.release(keyX(key), o.y + a.y + a.height * 0.3f);
         }
         k.setComputerKeyHeld(64, true);
         w.press(keyX(60), o.y + a.y + a.height * 0.5f);
         w.move(keyX(61) + 20.f * k.pixelScale(), o.y + a.y + a.height * 0.45f);
         w.advance(100);
     }},
    // The strip slid along to the function generators: the first cycling with a slow start,
    // the second with In routed (Cycle dimmed), Both and Trig routed and Both modulated.
    {"strip-fg", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.setFromUi(param_id::funcCycle(0), 1.0);
         rig.setFromUi(param_id::funcResponse(0), 70.0);
         rig.setFromUi(param_id::funcResponse(1), -60.0);
         rig.setFromUi(param_id::funcRise(1), 0.05);
         rig.setFromUi(param_id::funcFall(1), 1.5);
         rig.addModAssignment(3, param_id::funcIn(1));
         rig.addModAssignment(5, param_id::funcBoth(1));
         rig.addModAssignment(28, param_id::funcTrig(1));
         rig.byId(param_id::funcBoth(1))->hostModulation.store(-0.5);
         rig.byId(param_id::funcIn(1))->hostModulation.store(0.6);
         ModStrip& strip = e.modStrip();
         strip.setOffset(strip.moduleLeft(strip.moduleFor(23)));
         w.advance(100);
     }},
    // The strip slid along to the sequencer: a painted shape over twelve steps, some gates off,
    // the engine on step 3, Sync on with the Clock routed (the note dimmed), pendulum direction.
    {"strip-seq", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         for (int s = 0; s < 16; ++s) {
             rig.setFromUi(param_id::kSeqStepValueBase + static_cast<std::uint32_t>(s), 100.0 * std::sin(s * 0.55));
             rig.setFromUi(param_id::kSeqStepGateBase + static_cast<std::uint32_t>(s), s % 3 == 2 ? 0.0 : 1.0);
         }
         rig.setFromUi(param_id::kSeqLength, 12.0);
         rig.setFromUi(param_id::kSeqSync, 1.0);
         rig.setFromUi(param_id::kSeqDirection, 2.0);
         rig.addModAssignment(3, param_id::kSeqClock);
         const_cast<MeterSource*>(e.context().meters)->sequencerStep.store(3);
         ModStrip& strip = e.modStrip();
         strip.setOffset(strip.moduleLeft(strip.moduleFor(27)));
         w.advance(100);
     }},
    // A named macro's source popup with three rows, one half depth.
    {"macro-popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.rename(6001, "Wobble");
         for (std::uint32_t id : {param_id::kFilterFreq, param_id::kFilterQ, param_id::kTune})
             rig.addModAssignment(9, id);
         rig.setModDepth(9, param_id::kFilterQ, -0.5);
         w.advance(100);
         e.showSourcePopup(9, e.macroPanel().dotCentreInWindow(1));
     }},
    // A destination popup with more rows than fit, the value field showing the cutoff.
    {"mod-popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         for (dsp::ModSource source : {1, 3, 9, 23, 6, 27}) rig.addModAssignment(source, param_id::kFilterFreq);
         rig.setModDepth(3, param_id::kFilterFreq, 0.35);
         rig.setModDepth(23, param_id::kFilterFreq, -0.6);
         w.advance(100);
         const float s = e.pixelScale();
         e.showModulationPopup(param_id::kFilterFreq, {600.f * s, 150.f * s}, 0);
         const ui::Point at = e.modPopup().positionInWindow();
         w.move(at.x + 150.f * s, at.y + 94.f * s);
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
         for (auto [id, v] : {std::pair{param_id::kAlgorithm, 9.0},
                              {param_id::kFilterType, 1.0},
                              {param_id::kFilterFreq, 2000.0},
                              {param_id::kFilterQ, 80.0},
                              {param_id::kSubType, 2.0},
                              {param_id::kSubWarp, 50.0},
                              {param_id::oscFreqMode(1), 1.0},
                              {param_id::kNoiseType, 4.0}}) {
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
    {"browser-preset", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.showPresetBrowser();
         kvclap::PresetBrowser& b = e.presetBrowser();
         b.showPreset(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Felt.kvpreset");
         // A refused paste shows in the status line.
         w.backend().clipboard = "not a preset";
         w.keyDown(ui::KeyCode::V, ui::kModifierRegCtrl);
         const ui::Bounds row = b.column(2).rowBoundsInWindow(0);
         w.move(row.x + row.width / 2.f, row.y + row.height / 2.f);
     }},
    // A preset in a folder whose banner does not decode: its band stays, empty.
    {"browser-bad-banner", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         e.showPresetBrowser();
         e.presetBrowser().showPreset(kvclap::presetRoot("Tarnwick") / "Pads/Long Night.kvpreset");
     }},
    // A paste refused because storing its name would change its sound: the longest status line.
    {"browser-paste-refused", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.showPresetBrowser();
         e.presetBrowser().showPreset(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Felt.kvpreset");
         w.backend().clipboard =
             "<UnitSettings PresetName=\"P\"><Notes><Parameters</Notes><PARAM id=\"2128\" value=\"3\"/>";
         w.keyDown(ui::KeyCode::V, ui::kModifierRegCtrl);
     }},
    // A tag collection that spent its byte budget says so in the status line.
    {"browser-tags-capped", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         e.presetTree().tagReadCap = 0;
         e.showPresetBrowser();
     }},
    {"browser-picker", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         e.showPresetBrowser();
         e.presetBrowser().showPreset(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Felt.kvpreset");
         e.presetBrowser().setTagPickerOpen(true);
     }},
    manyTagsPicker("browser-picker-many", false),
    manyTagsPicker("browser-picker-many-end", true),
    {"browser-tagpage", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.showPresetBrowser();
         e.presetBrowser().setPage(kvclap::PresetBrowser::kTags);
         w.advance(1500);  // past the orbit's entrance
     }},
    // The Keys tag in the centre filtering the rings, its presets listed on the right.
    {"browser-tagpage-centre", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.showPresetBrowser();
         e.presetBrowser().setPage(kvclap::PresetBrowser::kTags);
         e.presetBrowser().tagPage().toggleCentre({"Keys", false});
         w.advance(1500);
     }},
    // A rename to a name the tree refuses: the dialog stays open and says why.
    {"browser-rename-refused", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         e.showPresetBrowser();
         kvclap::PresetBrowser& b = e.presetBrowser();
         b.showPreset(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Felt.kvpreset");
         b.pressFileButton(kvclap::PresetBrowser::kRename);
         b.dialog().field().setText(".Felt");
         b.dialog().confirm();
     }},
    // Typed details that cannot be stored, the preset gone from its deep folder meanwhile:
    // the status line says why before it names the file.
    {"browser-details-refused", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         const std::filesystem::path file =
             kvclap::presetRoot("Tarnwick") / "Keys/Soft/Evening/Drafts/Late Felt Sketch.kvpreset";
         std::filesystem::create_directories(file.parent_path());
         writePresetFile(*e.context().rig, file, file.stem().string(), e.context().gestureLoop);
         e.showPresetBrowser();
         kvclap::PresetBrowser& b = e.presetBrowser();
         b.showPreset(file);
         b.detailColumn().authorField().setText("Mara Quill");
         std::filesystem::remove(file);
         b.detailColumn().commit();
         w.advance(1000);  // the columns scrolled to the preset
     },
     nullptr,
     [] {
         std::error_code ignored;
         std::filesystem::remove_all(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Evening", ignored);
     }},
    {"browser-save", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow&) {
         e.showPresetBrowser();
         e.presetBrowser().showPreset(kvclap::presetRoot("Tarnwick") / "Keys/Soft/Felt.kvpreset");
         e.presetBrowser().pressFileButton(kvclap::PresetBrowser::kSave);
     }},
    // The factory library as installed: the instrument folders, a keyboard preset with its
    // tags and note, the whole tag page, the tag page centred on the Keys tag, and the save
    // dialog for a factory preset.
    factoryBrowser("browser-factory", FactoryView::folders),
    factoryBrowser("browser-factory-orbit", FactoryView::tags),
    factoryBrowser("browser-factory-tags", FactoryView::tags, "Keys"),
    factoryBrowser("browser-factory-save", FactoryView::save),
    factoryNote("browser-note-wire-slap-1296x900", "Bass/Wire Slap", 1296.f, 900.f),
    factoryNote("browser-note-wire-slap-1037x720", "Bass/Wire Slap", 1037.f, 720.f),
    factoryNote("browser-note-harp-gate-1296x900", "Plucks/Harp Gate", 1296.f, 900.f),
    factoryNote("browser-note-harp-gate-1037x720", "Plucks/Harp Gate", 1037.f, 720.f),
    {"browser-long-note", kPanelSynthesizer, typeLongNote, nullptr, [] { setenv("HOME", savedHome.c_str(), 1); }},
    // A Factory preset with its note, and Init Sweep dragged over the Keys folder.
    {"browser-drag", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.showPresetBrowser();
         kvclap::PresetBrowser& b = e.presetBrowser();
         b.showPreset(kvclap::presetRoot("Tarnwick") / "Factory/Pads/Air Glass.kvpreset");
         w.advance(400);
         const ui::Bounds from = b.column(0).rowBoundsInWindow(5);
         const ui::Bounds to = b.column(0).rowBoundsInWindow(3);
         w.press(from.x + 30.f, from.y + from.height / 2.f);
         w.move(from.x + 40.f, from.y + from.height / 2.f - 10.f);
         w.move(to.x + 60.f, to.y + to.height / 2.f);
     }},
    // Long names everywhere a user or a file gives one: each is cut with an ellipsis in its box.
    {"long-names", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         e.context().presetSession->name = longName(255);
         rig.rename(6000, longName(255, "Evil Brannock Mix "));
         rig.rename(6001, longName(255));
         rig.rename(param_id::kSubLevel, longName(255, "Sub Wobble "));
         w.advance(100);
     }},
    {"long-names-readout", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.context().rig->rename(param_id::kFilterFreq, longName(255, "Brannock Cutoff Sweep "));
         e.beginParameterReadout(param_id::kFilterFreq);
         w.advance(200);
     }},
    {"long-names-popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.rename(param_id::kFilterFreq, longName(255, "Brannock Cutoff Sweep "));
         rig.rename(6000, "Evil Brannock Mix");
         rig.rename(6001, longName(255));
         for (dsp::ModSource source : {8, 9, 3}) rig.addModAssignment(source, param_id::kFilterFreq);
         rig.setModDepth(9, param_id::kFilterFreq, 1.0);
         w.advance(100);
         const float s = e.pixelScale();
         e.showModulationPopup(param_id::kFilterFreq, {600.f * s, 150.f * s}, 0);
     }},
    {"long-names-macro-popup", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.rename(6001, longName(255, "Evil Brannock Mix "));
         rig.rename(param_id::kFilterQ, longName(255, "Resonance Wäffle "));
         for (std::uint32_t id : {param_id::kFilterFreq, param_id::kFilterQ}) rig.addModAssignment(9, id);
         w.advance(100);
         e.showSourcePopup(9, e.macroPanel().dotCentreInWindow(1));
     }},
    {"long-names-browser", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         const std::filesystem::path file = writeLongNamedPreset(*longNameInstance);
         e.showPresetBrowser();
         e.presetBrowser().showPreset(file);
         w.advance(400);
     },
     nullptr, removeLongNamedPreset},
    {"long-names-save", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         const std::filesystem::path file = writeLongNamedPreset(*longNameInstance);
         e.showPresetBrowser();
         e.presetBrowser().showPreset(file);
         e.presetBrowser().pressFileButton(kvclap::PresetBrowser::kSave);
         w.advance(100);
     },
     nullptr, removeLongNamedPreset},
    {"long-names-tagpage", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         writeLongNamedPreset(*longNameInstance);
         e.showPresetBrowser();
         e.presetBrowser().setPage(kvclap::PresetBrowser::kTags);
         e.presetBrowser().tagPage().toggleCentre({"Keys", false});
         w.advance(1500);
     },
     nullptr, removeLongNamedPreset},
    {"long-names-picker", kPanelSynthesizer,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         const std::filesystem::path file = writeLongNamedPreset(*longNameInstance);
         e.showPresetBrowser();
         e.presetBrowser().showPreset(file);
         e.presetBrowser().setTagPickerOpen(true);
         w.advance(100);
     },
     nullptr, removeLongNamedPreset},
    {"long-names-perform", kPanelGenetics,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig& rig = *e.context().rig;
         rig.rename(param_id::macro(0), longName(255, "Evil Brannock Mix "));
         rig.rename(param_id::kFilterFreq, longName(255, "Brannock Cutoff Sweep "));
         showPerformSurface(e, w);
     }},
    {"long-names-tree", kPanelGenetics,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         e.context().presetSession->name = longName(255);
         GeneticsPanel& page = e.geneticsPanel();
         page.setGeneticsOpen(true);
         w.advance(1000);
         page.overlay.apply(2);
     }},
    {"long-names-settings", kPanelSettings,
     [](TarnwickEditor& e, ui::offscreen::TestWindow& w) {
         ParameterRig::TunTuning tuning;
         tuning.name = longName(256);
         tuning.path = "/home/user/" + longName(200) + ".tun";
         for (std::size_t k = 0; k < tuning.semitones.size(); ++k) {
             tuning.semitones[k] = static_cast<double>(k) - 69.0;
             tuning.plays[k] = 1;
         }
         e.context().rig->setTunTuning(std::move(tuning));
         w.advance(100);
     },
     &kSampleDevices},
};

void writeSamplePresets() {
    EditorInstance instance;
    const std::filesystem::path root = kvclap::presetRoot("Tarnwick");
    for (const char* rel : {"Bass/Rubber Floor", "Bass/Subway", "Keys/Glass Piano", "Keys/Soft/Felt", "Pads/Long Night",
                            "Init Sweep", "Factory/Pads/Air Glass"}) {
        const std::filesystem::path file = root / (std::string(rel) + ".kvpreset");
        std::filesystem::create_directories(file.parent_path());
        writePresetFile(instance.rig, file, file.stem().string(), &instance.loop);
    }
    kvclap::PresetMeta meta = readPresetMeta(root / "Keys/Soft/Felt.kvpreset");
    meta.author = "Mara Quill";
    meta.notes = "Soft hammers, slow release.\nModwheel opens the filter.";
    meta.tags = {"Keys", "Soft", "Warm", "Felt", "Intimate"};
    writePresetMeta(root / "Keys/Soft/Felt.kvpreset", meta);
    kvclap::PresetTree tree;
    tree.scan("Tarnwick", ".kvpreset");
    tree.toggleFavorite(root / "Keys/Glass Piano.kvpreset");
    // A banner for the Soft folder: a dark teal gradient.
    cairo_surface_t* banner = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 100);
    cairo_t* cr = cairo_create(banner);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 640, 100);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.10, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.05, 0.08, 0.12);
    cairo_set_source(cr, fill);
    cairo_paint(cr);
    cairo_pattern_destroy(fill);
    cairo_destroy(cr);
    cairo_surface_write_to_png(banner, (root / "Keys/Soft/banner.png").c_str());
    cairo_surface_destroy(banner);
    // A banner for the Pads folder that is not drawn: wider than the side cap.
    cairo_surface_t* wide = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2049, 8);
    cairo_surface_write_to_png(wide, (root / "Pads/banner.png").c_str());
    cairo_surface_destroy(wide);
}

bool writeScreen(const Screen& screen, float scale, const std::filesystem::path& folder) {
    EditorInstance instance;
    longNameInstance = &instance;
    instance.rig.panel = screen.page;
    ui::ManualClock clock(1000);
    ui::setClock(&clock);
    bool ok = false;
    {
        EditorContext context = instance.context(nullptr, screen.devices != nullptr, "tarnwick-editor-screens");
        context.devices = screen.devices;
        auto editor = createEditor(std::move(context));
        // The storm renders in the draw itself from a fixed seed, so each shot depends only on the clock.
        editor->stormView().setSynchronous(true);
        editor->stormView().setSeed(7);
        const bool sized = screen.width > 0.f;
        ui::offscreen::TestWindow window(*editor, sized ? screen.width : 1080.f * scale,
                                         sized ? screen.height : 750.f * scale, sized ? scale : 1.f);
        editor->startTimer(TarnwickEditor::kRefreshMs);
        window.advance(100);
        if (screen.setUp) screen.setUp(*editor, window);
        window.advance(100);
        const std::string file = std::string(screen.name) + "-s" + std::to_string(static_cast<int>(scale)) + ".png";
        ok = window.writePng((folder / file).string());
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", (folder / file).c_str());
        if (screen.tearDown) screen.tearDown();
    }
    ui::setClock(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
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
    writeFactoryHome(folder);
    bool ok = true;
    for (const Screen& screen : kScreens)
        for (float scale : {1.f, 2.f}) ok = writeScreen(screen, scale, folder) && ok;
    return ok ? 0 : 1;
}
