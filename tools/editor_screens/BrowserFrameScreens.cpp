// The preset browser's dialog and tag page on their own, over the browser's panel at the
// place the browser gives them in the 1080 x 750 editor, with the editor's browser style.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/TarnwickEditor.h"
#include "kvclap/BrowserDialog.h"
#include "kvclap/TagPage.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Palette.h"
#include "ui/offscreen/TestWindow.h"

namespace {

// The dimmed editor with the browser's empty panel on it.
struct PanelBackdrop : ui::Frame {
    // Keeps a reference to the style, so the style must outlive the frame; here it is declared
    // before the frame in the same block.
    PanelBackdrop(const kvclap::BrowserStyle& s, float scale) : ui::Frame("backdrop"), style(s), px(scale) {}
    // The panel's place in 1080 x 750 design units times the pixel scale; at scale 2 it starts at
    // (108, 426) and is 1944 x 648.
    ui::Bounds panel() const { return {54.f * px, 213.f * px, 972.f * px, 324.f * px}; }
    void draw(ui::Canvas& c) override {
        // The opaque base is painted first, so a translucent backdrop colour is blended over a
        // fixed dark ground instead of whatever the canvas held.
        c.setColor(0xff0d0d07u);
        c.fill(0.f, 0.f, width(), height());
        c.setColor(style.backdropColor);
        c.fill(0.f, 0.f, width(), height());
        const ui::Bounds p = panel();
        c.setColor(style.panelColor);
        c.roundedRectangle(p.x, p.y, p.width, p.height, style.panelRadius * px);
    }
    const kvclap::BrowserStyle& style;
    float px;
};

// The tags and authors of a small library, most used first.
kvclap::PresetTree sampleTagTree() {
    kvclap::PresetTree tree;
    const char* tags[] = {"Bass",     "Pad",      "Lead",     "Dark",       "Bright",  "Warm",   "Pluck", "Keys",
                          "Evolving", "Metallic", "Soft",     "Aggressive", "Ambient", "Bell",   "Brass", "Strings",
                          "Noise",    "Arp",      "Sequence", "Vintage",    "Digital", "Glassy", "Wide",  "Mono"};
    // n ranks each tag: its count is 30 - n, so Bass has 30 and Mono, the 24th, has 7.
    int n = 0;
    for (const char* tag : tags) {
        tree.tags.push_back({tag, 30 - n});
        std::vector<kvclap::PresetEntry> presets;
        // Each tag gets (30 - n) / 5 + 1 presets: Bass gets 7 (j from 0 to 6), Mono gets 2. Names
        // repeat across tags because they are numbered j + n.
        for (int j = 0; j <= (30 - n) / 5; ++j) {
            const std::string name = "Preset " + std::to_string(j + n);
            presets.push_back({name, "/presets/" + name + ".kvpreset"});
        }
        tree.tagPresets.push_back({tag, presets});
        ++n;
    }
    const char* authors[] = {"Mira Voss", "Tom K", "Factory"};
    for (int a = 0; a < 3; ++a) {
        // Author counts fall 12, 9, 6, and each author lists the same single preset.
        tree.authors.push_back({authors[a], 12 - 3 * a});
        tree.authorPresets.push_back({authors[a], {{"Preset 1", "/presets/Preset 1.kvpreset"}}});
    }
    return tree;
}

bool write(ui::offscreen::TestWindow& window, const std::filesystem::path& folder, const std::string& name,
           float scale) {
    // The scale is written as a whole number, so scale 2 gives e.g. "browser-tags-s2.png".
    const std::string file = name + "-s" + std::to_string(static_cast<int>(scale)) + ".png";
    const bool ok = window.writePng((folder / file).string());
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", (folder / file).c_str());
    return ok;
}

}  // namespace

// Writes three pictures at each of scales 1 and 2, and returns false if any write failed, without
// stopping at the first failure.
bool writeBrowserFrameScreens(const std::filesystem::path& folder) {
    bool ok = true;
    for (float s : {1.f, 2.f}) {
        // A manual clock is installed globally, so animations move only when the window is
        // advanced.
        ui::ManualClock clock(1000);
        ui::setClock(&clock);
        {
            const kvclap::BrowserStyle style = tarnwick::browserStyle();
            ui::Palette palette;
            palette.setColor(ui::Palette::kTextEditorBackground, ui::Color(0x00000000u));
            palette.setColor(ui::Palette::kTextEditorText, ui::Color(style.editorTextColor));
            palette.setColor(ui::Palette::kTextEditorDefaultText, ui::Color(style.labelColor));
            palette.setValue(ui::Palette::kTextEditorMarginX, 0.f);
            palette.setValue(ui::Palette::kTextEditorMarginY, 0.f);
            PanelBackdrop root(style, s);
            ui::offscreen::TestWindow window(root, 1080.f * s, 750.f * s);
            // The palette is set after the window is made; it lets text fields draw on the panel
            // with no background and no margins.
            root.setPalette(&palette);
            const ui::Bounds panel = root.panel();

            kvclap::TagCloudPage tags(style);
            const kvclap::PresetTree tree = sampleTagTree();
            root.addChild(&tags);
            tags.setPixelScale(s);
            tags.setBounds(panel.x + 14.f * s, panel.y + 50.f * s, 944.f * s, 260.f * s);
            // The page keeps a pointer to the tree, which is why the tree lives in the same block
            // as the page.
            tags.setTree(&tree);
            tags.toggleCentre({"Dark", false});
            window.advance(1500);
            // The write comes before && so it still runs after an earlier failure.
            ok = write(window, folder, "browser-tags", s) && ok;

            tags.setMode(kvclap::TagCloudPage::kPicker);
            tags.setBounds(panel.x + 14.f * s, panel.y + 50.f * s, 707.5f * s, 238.f * s);
            // "Custom" is not among the sample tree's tags.
            tags.setSelectedTags({"Bass", "Warm", "Custom"});
            window.advance(100);
            ok = write(window, folder, "browser-tag-picker", s) && ok;
            // Hidden so that only the dialog shows over the panel.
            tags.setVisible(false);

            kvclap::BrowserDialog dialog(style);
            root.addChild(&dialog);
            dialog.setBounds(panel);
            dialog.setPixelScale(s);
            dialog.applyStyle();
            kvclap::BrowserDialog::Spec spec;
            spec.title = "SAVE PRESET";
            spec.message = "Into User/Bass";
            spec.hasField = true;
            spec.text = "Glass Harbour";
            spec.placeholder = "Preset name";
            spec.confirmLabel = "Save";
            spec.suggest = [] { return std::string("Velvet Engine"); };
            spec.suffix = ".kvpreset";
            dialog.open(spec);
            window.advance(100);
            ok = write(window, folder, "browser-dialog", s) && ok;
            // Children are detached while they still live, because the dialog and the tag page are
            // destroyed before root when the block ends.
            root.removeChild(&dialog);
            root.removeChild(&tags);
        }
        // Cleared only after the block, so no frame outlives its access to the clock.
        ui::setClock(nullptr);
    }
    return ok;
}
