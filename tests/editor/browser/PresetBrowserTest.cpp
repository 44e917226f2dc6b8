// The browser frame over a real preset tree in a private HOME, with a fake editor (its
// callbacks recorded, saves written from a real rig) and the offscreen clipboard: layout,
// keyboard and highlight, scrolling, favourites, and the file operations with their
// dialogs, rescans and status line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "editor/browser/PresetBrowser.h"
#include "kvclap/kv_Paths.h"
#include "params/ParamIds.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "tests/support/EditorInstance.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "ui/offscreen/TestWindow.h"

namespace {

namespace fs = std::filesystem;
using kvclap::FolderColumn;
using kvclap::PresetBrowser;
using kvclap::PresetMeta;
using tarnwick::kMaxPresetBytes;
using ui::KeyCode;
using ui::offscreen::colorsClose;

class PresetBrowserTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        kvclap::setProductRootOverride({});
        root = kvclap::presetRoot("Tarnwick");
        // User (Bass (Sub (s1), Deep, Wide), Lead (Saw)), Factory (Pads (Air)), Init.
        for (const char* rel :
             {"User/Bass/Sub/s1", "User/Bass/Deep", "User/Bass/Wide", "User/Lead/Saw", "Factory/Pads/Air", "Init"})
            writePreset(root / (std::string(rel) + ".kvpreset"));
        setMeta("User/Bass/Deep", {"Deep", "Ann", "low and round", {"Dark", "Sub"}});
        tree.scan("Tarnwick", ".kvpreset");

        browser = std::make_unique<PresetBrowser>();
        window = std::make_unique<ui::offscreen::TestWindow>(*browser, 1080.f, 750.f);
        browser->setStyle(kvclap::test::styleWithFonts());
        browser->setMetaHooks([](const fs::path& p) { return tarnwick::readPresetMeta(p); },
                              [this](const fs::path& p, const PresetMeta& m, std::string* why) {
                                  ++metaWrites;
                                  return tarnwick::writePresetMeta(p, m, why);
                              },
                              tarnwick::readPresetMetaWithin);
        browser->attach(&tree);
        browser->onSelect = [this](const kvclap::PresetEntry& e) { calls.push_back("select " + e.name); };
        browser->onCommit = [this](const kvclap::PresetEntry& e) { calls.push_back("commit " + e.name); };
        browser->onCancel = [this] { calls.push_back("cancel"); };
        browser->onClose = [this] { calls.push_back("close"); };
        browser->onMoved = [this](const fs::path& from, const fs::path& to) {
            calls.push_back("moved " + from.stem().string() + " " + to.stem().string());
        };
        browser->onSaveToPath = [this](const fs::path& file, const std::string& name, const fs::path& detailsFrom,
                                       std::string* why) {
            return tarnwick::writePresetFile(instance.rig, file, name, &instance.loop, why, detailsFrom);
        };
        browser->onSuggestName = [] { return std::string("Lucky Name"); };
        browser->onCheckPaste = tarnwick::checkPastedPreset;
        browser->requestKeyboardFocus();
        window->render();
    }
    void TearDown() override {
        window.reset();
        browser.reset();
        TempHome::TearDown();
    }

    void writePreset(const fs::path& file) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(tarnwick::writePresetFile(instance.rig, file, file.stem().string(), &instance.loop));
    }
    void setMeta(const std::string& rel, const PresetMeta& meta) {
        ASSERT_TRUE(tarnwick::writePresetMeta(root / (rel + ".kvpreset"), meta));
    }
    PresetMeta meta(const std::string& rel) { return tarnwick::readPresetMeta(root / (rel + ".kvpreset")); }
    fs::path preset(const std::string& rel) const { return root / (rel + ".kvpreset"); }
    std::ptrdiff_t countFiles() const {
        return std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator());
    }
    // Puts a preset file in place and shows it in the detail column.
    void showNewPreset(const std::string& rel, const std::string& text) {
        std::ofstream(preset(rel), std::ios::binary) << text;
        browser->rescanKeepingPlace({}, {});
        browser->showPreset(preset(rel));
        ASSERT_EQ(browser->detailColumn().shownPath(), preset(rel));
    }
    // The names of the folders in the columns, after the root.
    std::vector<std::string> chainNames() const {
        std::vector<std::string> out;
        for (const kvclap::FolderNode* f : browser->folderChainShown()) out.push_back(f->name);
        return out;
    }
    bool key(KeyCode k, int modifiers = 0) { return window->keyDown(k, modifiers); }
    // Clicks the detail column's "+" beside its tags; true when the picker opened.
    bool clickTagButton() {
        const ui::Point detail = browser->detailColumn().positionInWindow();
        const ui::Bounds plus = browser->detailColumn().tagButtonBounds();
        window->click(detail.x + plus.x + plus.width / 2.f, detail.y + plus.y + plus.height / 2.f);
        window->render();
        return browser->tagPickerOpen();
    }
    void typeInDialog(const std::string& text) {
        browser->dialog().field().setText(text);
        browser->dialog().confirm();
    }

    EditorInstance instance;
    kvclap::PresetTree tree;
    fs::path root;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::vector<std::string> calls;
    int metaWrites = 0;
};

TEST_F(PresetBrowserTest, LayoutOnTheEditorsGrid) {
    EXPECT_EQ(browser->panelBounds(), (ui::Bounds{54.f, 213.f, 972.f, 324.f}));
    EXPECT_FLOAT_EQ(browser->columnWidth(), (972.f - 70.f) / 4.f);
    EXPECT_EQ(browser->tabBounds(PresetBrowser::kTags), (ui::Bounds{54.f + 14.f + 70.f, 227.f, 64.f, 22.f}));
    EXPECT_FLOAT_EQ(browser->cancelButtonBounds().x, 54.f + 972.f - 14.f - 64.f);
    EXPECT_FLOAT_EQ(browser->closeButtonBounds().x, browser->cancelButtonBounds().x - 70.f);
    EXPECT_FLOAT_EQ(browser->fileButtonBounds(PresetBrowser::kRename).x, browser->closeButtonBounds().x - 14.f - 22.f);
    EXPECT_EQ(browser->scrollDurationMs(), 350);
    EXPECT_EQ(browser->hScrollTrack().width, 0.f) << "no scroll bar with three columns or fewer";
}

TEST_F(PresetBrowserTest, ShowPresetOpensTheChainAndTheDetail) {
    browser->showPreset(preset("User/Bass/Deep"));
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User", "Bass"}));
    EXPECT_EQ(browser->activeColumnIndex(), 2);
    EXPECT_EQ(browser->column(0).selectedRow(), 1) << "Factory, User";
    EXPECT_EQ(browser->column(1).selectedRow(), 0);
    EXPECT_EQ(browser->column(2).selectedRow(), 1) << "after the Sub folder";
    EXPECT_EQ(browser->detailColumn().shownName(), "Deep");
    EXPECT_EQ(browser->detailColumn().authorField().text(), "Ann");
    EXPECT_TRUE(calls.empty()) << "revealing auditions nothing";

    // A path outside the tree changes nothing.
    browser->revealPreset(root / "Nowhere.kvpreset");
    EXPECT_EQ(chainNames().size(), 3u);
}

TEST_F(PresetBrowserTest, KeyboardWalksTheColumns) {
    // Down with no selection takes the first row; Return on a folder opens it without moving.
    EXPECT_TRUE(key(KeyCode::Down));
    EXPECT_EQ(browser->column(0).selectedRow(), 0);
    EXPECT_EQ(chainNames().back(), "Factory");
    EXPECT_TRUE(key(KeyCode::Down));  // User
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User"}));
    EXPECT_TRUE(key(KeyCode::Return));
    EXPECT_EQ(browser->activeColumnIndex(), 0);
    // Right moves in and chooses the first row (Bass, a folder: no audition).
    EXPECT_TRUE(key(KeyCode::Right));
    EXPECT_EQ(browser->activeColumnIndex(), 1);
    EXPECT_EQ(browser->column(1).selectedRow(), 0);
    EXPECT_EQ(chainNames().back(), "Bass");
    EXPECT_TRUE(calls.empty());
    // Into Bass: its first row is the Sub folder; Down auditions Deep.
    EXPECT_TRUE(key(KeyCode::Right));
    EXPECT_TRUE(key(KeyCode::Down));
    EXPECT_EQ(calls, std::vector<std::string>{"select Deep"});
    // Up with no selection takes the last row; at either end the selection stays.
    EXPECT_TRUE(key(KeyCode::Down));
    EXPECT_TRUE(key(KeyCode::Down));
    EXPECT_EQ(browser->column(2).selectedRow(), 2);
    EXPECT_EQ(calls.back(), "select Wide");
    EXPECT_TRUE(key(KeyCode::Left));
    EXPECT_EQ(browser->activeColumnIndex(), 1);
    EXPECT_TRUE(key(KeyCode::Left));
    EXPECT_TRUE(key(KeyCode::Left));
    EXPECT_EQ(browser->activeColumnIndex(), 0);
    EXPECT_TRUE(key(KeyCode::Up));
    EXPECT_TRUE(key(KeyCode::Up));
    EXPECT_TRUE(key(KeyCode::Up));
    EXPECT_EQ(browser->column(0).selectedRow(), 0) << "clamped at the top";
    EXPECT_FALSE(key(KeyCode::A)) << "other keys go on";

    // Return on a preset commits it and closes.
    calls.clear();
    browser->showPreset(preset("Init"));
    EXPECT_TRUE(key(KeyCode::Return));
    EXPECT_EQ(calls, (std::vector<std::string>{"commit Init", "close"}));

    // Escape cancels; without onCancel it closes.
    calls.clear();
    EXPECT_TRUE(key(KeyCode::Escape));
    browser->onCancel = nullptr;
    EXPECT_TRUE(key(KeyCode::Escape));
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "close"}));
}

TEST_F(PresetBrowserTest, HighlightDecidesWhatTheButtonsWorkOn) {
    struct Case {
        const char* label;
        std::function<void()> choose;
        int kind;
        const char* folder;  // the receiving folder's name, or "" for none
        bool newFolder, save, remove;
    };
    const Case cases[] = {
        {"nothing selected", [] {}, 0, "Tarnwick", true, true, false},
        {"Favorites row", [this] { browser->chooseRow(0, 0); }, 0, "", false, false, false},
        {"a folder row", [this] { browser->chooseRow(0, 2); }, 1, "User", true, true, true},
        {"a preset row", [this] { browser->showPreset(preset("User/Lead/Saw")); }, 2, "Lead", true, true, true},
        {"a preset in Favorites",
         [this] {
             browser->chooseRow(0, 0);
             browser->chooseRow(1, 0);
         },
         2, "", false, false, true},
    };
    ASSERT_TRUE(tree.toggleFavorite(preset("User/Lead/Saw")));
    tree.rescan();
    for (const Case& c : cases) {
        browser->refresh();
        c.choose();
        const PresetBrowser::Highlight h = browser->highlight();
        EXPECT_EQ(h.kind, c.kind) << c.label;
        EXPECT_EQ(h.folder ? h.folder->name : std::string(), c.folder) << c.label;
        EXPECT_EQ(browser->fileButtonEnabled(PresetBrowser::kNewFolder), c.newFolder) << c.label;
        EXPECT_EQ(browser->fileButtonEnabled(PresetBrowser::kSave), c.save) << c.label;
        EXPECT_EQ(browser->fileButtonEnabled(PresetBrowser::kDelete), c.remove) << c.label;
        EXPECT_EQ(browser->fileButtonEnabled(PresetBrowser::kRename), c.remove) << c.label;
    }

    // While a dialog is open the keys do nothing but Escape, which closes the dialog.
    browser->showPreset(preset("User/Lead/Saw"));
    browser->openRenameDialog();
    ASSERT_TRUE(browser->dialog().isOpen());
    browser->requestKeyboardFocus();
    calls.clear();
    for (KeyCode k : {KeyCode::Delete, KeyCode::Down, KeyCode::Left}) EXPECT_TRUE(key(k));
    EXPECT_TRUE(key(KeyCode::C, ui::kModifierRegCtrl));
    EXPECT_EQ(window->backend().clipboard, "");
    EXPECT_EQ(browser->column(2).selectedRow(), 0);
    EXPECT_TRUE(key(KeyCode::Escape));
    EXPECT_FALSE(browser->dialog().isOpen());
    EXPECT_TRUE(calls.empty()) << "the browser itself stays open";
}

TEST_F(PresetBrowserTest, MouseTabsButtonsAndTheBackdrop) {
    browser->showPreset(preset("User/Bass/Deep"));
    const ui::Bounds tags = browser->tabBounds(PresetBrowser::kTags);
    window->click(tags.x + 5.f, tags.y + 5.f);
    EXPECT_EQ(browser->page(), PresetBrowser::kTags);
    EXPECT_TRUE(browser->tagPage().isVisible());
    EXPECT_FALSE(browser->detailColumn().isVisible());
    EXPECT_FALSE(browser->fileButtonEnabled(PresetBrowser::kDelete)) << "no highlight on the tags page";
    browser->showPreset(preset("User/Bass/Deep"));
    EXPECT_EQ(browser->page(), PresetBrowser::kBrowse);

    // The tag picker: Escape closes it first, then cancels the browser.
    browser->setTagPickerOpen(true);
    EXPECT_TRUE(browser->tagPickerOpen());
    EXPECT_TRUE(key(KeyCode::Escape));
    EXPECT_FALSE(browser->tagPickerOpen());
    EXPECT_TRUE(calls.empty());

    // Edits are committed on every way out: the backdrop closes, keeping the audition.
    browser->detailColumn().notesField().setText("edited");
    window->click(10.f, 10.f);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    EXPECT_EQ(meta("User/Bass/Deep").notes, "edited");
    const ui::Bounds cancel = browser->cancelButtonBounds();
    window->click(cancel.x + 5.f, cancel.y + 5.f);
    const ui::Bounds close = browser->closeButtonBounds();
    window->click(close.x + 5.f, close.y + 5.f);
    window->click(540.f, 500.f);  // inside the panel, on nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"close", "cancel", "close"}));
}

TEST_F(PresetBrowserTest, ColumnsScrollIntoViewAndTheTrackMovesOneColumn) {
    // Six nested folders give seven columns.
    fs::path deep = root / "User";
    for (int i = 0; i < 6; ++i) deep /= "D" + std::to_string(i);
    writePreset(deep / "Bottom.kvpreset");
    tree.rescan();
    browser->refresh();
    browser->showPreset(deep / "Bottom.kvpreset");
    ASSERT_EQ(browser->columnCount(), 8);
    EXPECT_FLOAT_EQ(browser->maxOffset(), 5.f);
    EXPECT_FLOAT_EQ(browser->offset(), 0.f) << "animated, not jumped";
    window->advance(175);
    EXPECT_GT(browser->offset(), 2.5f) << "ease-out: past half way at half time";
    EXPECT_LT(browser->offset(), 5.f);
    window->advance(200);
    EXPECT_FLOAT_EQ(browser->offset(), 5.f);

    const ui::Bounds track = browser->hScrollTrack();
    const ui::Bounds thumb = browser->hScrollThumb();
    EXPECT_FLOAT_EQ(thumb.width, track.width * 3.f / 8.f);
    window->click(track.x + 2.f, track.y + 2.f);
    EXPECT_FLOAT_EQ(browser->offset(), 4.f);
    for (int i = 0; i < 10; ++i) window->click(track.x + 2.f, track.y + 2.f);
    EXPECT_FLOAT_EQ(browser->offset(), 0.f);
    // A horizontal wheel moves a quarter column a unit; a vertical one over the header nothing.
    window->wheel(300.f, 235.f, 0.f, -2.f);
    EXPECT_FLOAT_EQ(browser->offset(), 0.5f);
    window->wheel(300.f, 235.f, -2.f, 0.f);
    EXPECT_FLOAT_EQ(browser->offset(), 0.5f);
    // Left brings the active column into view.
    browser->setOffset(5.f);
    for (int i = 0; i < 5; ++i) key(KeyCode::Left);
    EXPECT_FLOAT_EQ(browser->offset(), 2.f);
}

TEST_F(PresetBrowserTest, StarAddsToFavoritesAtTheNextTickKeepingThePlace) {
    browser->showPreset(preset("User/Bass/Deep"));
    browser->toggleFavoriteRow(2, 1);
    EXPECT_TRUE(tree.isFavorite(preset("User/Bass/Deep")));
    EXPECT_FALSE(tree.root.children[0].isVirtual) << "the columns are not rebuilt inside the click";
    window->advance(16);
    ASSERT_TRUE(tree.root.children[0].isVirtual);
    ASSERT_EQ(tree.root.children[0].presets.size(), 1u);
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User", "Bass"}));
    EXPECT_EQ(browser->column(2).selectedRow(), 1);
    EXPECT_EQ(browser->detailColumn().shownName(), "Deep");
}

TEST_F(PresetBrowserTest, PastedCopiesTakeTheirStoredNameAndNeverOverwrite) {
    browser->showPreset(preset("User/Bass/Deep"));
    key(KeyCode::C, ui::kModifierRegCtrl);
    ASSERT_FALSE(window->backend().clipboard.empty());
    EXPECT_EQ(window->backend().clipboard, TempHome::slurp(preset("User/Bass/Deep")));
    key(KeyCode::V, ui::kModifierRegCtrl);
    browser->showPreset(preset("User/Bass/Deep"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_TRUE(fs::exists(preset("User/Bass/Deep 2")));
    EXPECT_TRUE(fs::exists(preset("User/Bass/Deep 3")));
    EXPECT_EQ(meta("User/Bass/Deep 2").name, "Deep 2");
    EXPECT_EQ(meta("User/Bass/Deep 3").name, "Deep 3");
    EXPECT_EQ(meta("User/Bass/Deep 3").author, "Ann") << "the copy keeps the metadata";
    EXPECT_EQ(browser->detailColumn().shownName(), "Deep 3") << "the pasted preset is shown";

    // A preset without a stored name is "Pasted Preset", then "Pasted Preset 2".
    std::string unnamed = TempHome::slurp(preset("Init"));
    const std::string stored = "PresetName=\"Init\"";
    ASSERT_NE(unnamed.find(stored), std::string::npos);
    unnamed.replace(unnamed.find(stored), stored.size(), "PresetName=\"\"");
    window->backend().clipboard = unnamed;
    browser->showPreset(preset("User/Lead/Saw"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    browser->showPreset(preset("User/Lead/Saw"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_TRUE(fs::exists(preset("User/Lead/Pasted Preset")));
    EXPECT_TRUE(fs::exists(preset("User/Lead/Pasted Preset 2")));

    // Text that is not a preset writes nothing and says so.
    const auto before = countFiles();
    window->backend().clipboard = "just some words";
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(countFiles(), before);
    EXPECT_FALSE(browser->status().empty());
    // Nothing is pasted into Favorites.
    ASSERT_TRUE(tree.toggleFavorite(preset("Init")));
    tree.rescan();
    browser->refresh();
    browser->chooseRow(0, 0);
    browser->chooseRow(1, 0);
    const auto withFavorites = countFiles();
    window->backend().clipboard = TempHome::slurp(preset("Init"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(countFiles(), withFavorites);
}

TEST_F(PresetBrowserTest, PasteAndStoredDetailsNeverBreakAPatch) {
    // Its only "<Parameters" stands in the notes, which storing details
    // escapes: that rewrite would leave a file that no longer loads.
    const std::string hostile =
        "<UnitSettings PresetName=\"H\">\n  <Notes><Parameters</Notes>\n  <Tags/>\n"
        "  <PARAM id=\"2128\" name=\"Algorithm\" value=\"3\"/>\n</UnitSettings>\n";
    const auto before = countFiles();
    browser->showPreset(preset("User/Lead/Saw"));
    window->backend().clipboard = hostile;
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(countFiles(), before);
    EXPECT_NE(browser->status().find("sound"), std::string::npos) << browser->status();

    showNewPreset("User/Lead/Hostile", hostile);
    browser->detailColumn().authorField().setText("Someone");
    browser->detailColumn().commit();
    EXPECT_EQ(TempHome::slurp(preset("User/Lead/Hostile")), hostile);
    EXPECT_NE(browser->status().find("Hostile"), std::string::npos) << browser->status();

    // A patch inside the Tags element is pasted and keeps its patch.
    std::string inside = TempHome::slurp(preset("Init"));
    const auto params = inside.find("  <Parameters>");
    ASSERT_NE(params, std::string::npos);
    inside.insert(params, "  <Tags>\n");
    inside.insert(inside.find("</UnitSettings>"), "  </Tags>\n");
    inside.replace(inside.find("  <Tags/>\n"), 10, "");
    ASSERT_TRUE(tarnwick::parsePresetPatch(inside).has_value());
    window->backend().clipboard = inside;
    browser->showPreset(preset("User/Lead/Saw"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    const auto pasted = TempHome::slurp(preset("User/Lead/Init"));
    EXPECT_TRUE(tarnwick::samePresetPatch(pasted, inside));
    EXPECT_EQ(meta("User/Lead/Init").name, "Init");
}

TEST_F(PresetBrowserTest, StoresAndPastesThatWouldNotReadBackAreRefusedWithAStatusLine) {
    // Typed notes where the file keeps markup in its notes: refused, said,
    // and the file as it was.
    std::string markup = TempHome::slurp(preset("Init"));
    markup.replace(markup.find("<Notes></Notes>"), 15, "<Notes>see <b>this</b></Notes>");
    showNewPreset("User/Lead/Markup", markup);
    browser->detailColumn().notesField().setText("typed");
    browser->detailColumn().commit();
    EXPECT_EQ(TempHome::slurp(preset("User/Lead/Markup")), markup);
    EXPECT_NE(browser->status().find("Markup"), std::string::npos) << browser->status();
    EXPECT_NE(browser->status().find("notes"), std::string::npos) << browser->status();

    // Preset text of `size` bytes with the given stored name, its notes
    // filling the rest.
    const auto textOfSize = [this](const std::string& name, std::size_t size) {
        std::string text = TempHome::slurp(preset("Init"));
        text.replace(text.find("PresetName=\"Init\""), 17, "PresetName=\"" + name + "\"");
        return tarnwick::withPresetMeta(text, {"", "", std::string(size - text.size(), 'n'), {}});
    };
    // A longer author on a preset right under the cap.
    const std::string full = textOfSize("Full", kMaxPresetBytes - 10);
    ASSERT_EQ(full.size(), kMaxPresetBytes - 10);
    showNewPreset("User/Lead/Full", full);
    browser->detailColumn().authorField().setText("A much longer author");
    browser->detailColumn().commit();
    EXPECT_TRUE(TempHome::slurp(preset("User/Lead/Full")) == full) << "the file as it was";
    EXPECT_NE(browser->status().find("4 MiB"), std::string::npos) << browser->status();

    // A paste that its stored name would take past the cap writes nothing:
    // an unnamed text becomes "Pasted Preset", and a long name once taken
    // comes back as "... 2".
    const auto before = countFiles();
    browser->showPreset(preset("User/Lead/Saw"));
    window->backend().clipboard = textOfSize("", kMaxPresetBytes - 5);
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(countFiles(), before);
    EXPECT_NE(browser->status().find("4 MiB"), std::string::npos) << browser->status();

    const std::string longName(200, 'L');
    window->backend().clipboard = textOfSize(longName, kMaxPresetBytes);
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(meta("User/Lead/" + longName).name, longName) << "at the cap, it still reads";
    browser->showPreset(preset("User/Lead/Saw"));
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(countFiles(), before + 1);
    EXPECT_FALSE(fs::exists(preset("User/Lead/" + longName + " 2")));
    EXPECT_NE(browser->status().find("4 MiB"), std::string::npos) << browser->status();

    // A name of its own shorter than "Pasted Preset" is the one the file will carry: it fits.
    browser->showPreset(preset("User/Lead/Saw"));
    window->backend().clipboard = textOfSize("Tiny", kMaxPresetBytes - 5);
    key(KeyCode::V, ui::kModifierRegCtrl);
    EXPECT_EQ(meta("User/Lead/Tiny").name, "Tiny") << browser->status();

    // A save over a preset whose kept notes the new patch would take past the cap
    // leaves it as it was and says why.
    const std::string big = textOfSize("Big", kMaxPresetBytes - 10);
    showNewPreset("User/Lead/Big", big);
    instance.rig.rename(tarnwick::param_id::kMasterLevel, "Loud");
    browser->pressFileButton(PresetBrowser::kSave);
    ASSERT_EQ(browser->dialog().field().text(), "Big");
    browser->dialog().confirm();
    EXPECT_TRUE(TempHome::slurp(preset("User/Lead/Big")) == big) << "the file as it was";
    EXPECT_EQ(browser->status(), "Cannot save \"Big.kvpreset\": it would grow past the 4 MiB a preset file may hold");
}

// Typed details whose write is refused, for a preset deep in the folder tree: the status
// line, cut at its width at scale 1, still shows why; its paths start below the preset folder.
TEST_F(PresetBrowserTest, ARefusedStoreShowsItsReasonWithinTheStatusLinesWidth) {
    const std::string rel = "User/Sketches/2026/Evening Pads/Drafts/A Long Preset Name";
    const struct {
        const char* fault;
        std::function<void()> make;  // after the typing
        rlim_t sizeLimit;            // during the store; 0 for none
        const char* reason;
        const char* doing;
    } cases[] = {
        {"the file removed", [&] { fs::remove(preset(rel)); }, 0, "no such file or directory", "opening"},
        {"a folder in its place",
         [&] {
             fs::remove(preset(rel));
             fs::create_directory(preset(rel));
         },
         0, "not a regular file", "reading"},
        {"a write past the file size limit", [] {}, 1024, "file too large", "writing"},
    };
    for (const auto& c : cases) {
        fs::remove_all(root / "User/Sketches");
        writePreset(preset(rel));
        browser->rescanKeepingPlace({}, {});
        browser->showPreset(preset(rel));
        ASSERT_EQ(browser->detailColumn().shownPath(), preset(rel)) << c.fault;
        browser->detailColumn().authorField().setText("Someone");
        c.make();
        {
            const auto limit = c.sizeLimit ? std::make_unique<FileSizeLimit>(c.sizeLimit) : nullptr;
            browser->detailColumn().commit();
        }
        EXPECT_EQ(browser->status(), std::string("Cannot store the details of \"A Long Preset Name.kvpreset\": ") +
                                         c.reason + " (" + c.doing + " \"" + rel + ".kvpreset\")");
        const std::string shown = browser->shownStatus();
        EXPECT_NE(shown, browser->status()) << c.fault << ": cut at its width";
        EXPECT_NE(shown.find(c.reason), std::string::npos) << c.fault << ": " << shown;
    }
}

// The dice in the save dialog suggests a name that is free where the preset will go: a
// save from the factory library goes under User, so the name is checked there.
TEST_F(PresetBrowserTest, TheSaveSuggestionIsNumberedWhereThePresetWillGo) {
    writePreset(preset("User/Pads/Lucky Name"));
    tree.rescan();
    browser->refresh();
    browser->showPreset(preset("Factory/Pads/Air"));
    browser->pressFileButton(PresetBrowser::kSave);
    ASSERT_TRUE(browser->dialog().isOpen());
    EXPECT_EQ(browser->dialog().spec().message, "Into User/Pads");
    window->render();
    const ui::Bounds dice = browser->dialog().diceBounds();
    const ui::Point at = browser->dialog().positionInWindow();
    window->click(at.x + dice.x + dice.width / 2.f, at.y + dice.y + dice.height / 2.f);
    EXPECT_EQ(browser->dialog().field().text(), "Lucky Name 2");
}

TEST_F(PresetBrowserTest, AScanOrATagCollectionCutShortSaysSoInTheStatusLine) {
    tree.scanEntryCap = 3;
    tree.rescan();
    browser->refresh();
    EXPECT_NE(browser->status().find("too many entries"), std::string::npos) << browser->status();
    tree.scanEntryCap = kvclap::kMaxScanEntries;
    browser->rescanKeepingPlace({}, {});
    browser->refresh();
    EXPECT_TRUE(browser->status().empty());

    // Deep alone carries tags; a budget that ends before it is read leaves
    // it out of the tag list.
    tree.tagReadCap = 100;
    browser->refresh();
    EXPECT_EQ(browser->status(), "The preset folder holds too much to read: only some of its tags are shown");
    EXPECT_TRUE(tree.presetsWithTag("Dark").empty());
    tree.tagReadCap = kvclap::kMaxTagReadBytes;
    browser->refresh();
    EXPECT_TRUE(browser->status().empty());
    EXPECT_EQ(tree.presetsWithTag("Dark").size(), 1u);
}

TEST_F(PresetBrowserTest, SaveOverTheHighlightedPresetKeepsItsMetadata) {
    browser->showPreset(preset("User/Bass/Deep"));
    const std::string before = TempHome::slurp(preset("User/Bass/Deep"));
    instance.rig.setFromUi(tarnwick::param_id::kMasterLevel, 21.0);
    browser->pressFileButton(PresetBrowser::kSave);
    ASSERT_TRUE(browser->dialog().isOpen());
    EXPECT_EQ(browser->dialog().spec().title, "SAVE PRESET");
    EXPECT_EQ(browser->dialog().spec().message, "Into User/Bass");
    EXPECT_EQ(browser->dialog().field().text(), "Deep");
    browser->dialog().confirm();
    EXPECT_FALSE(browser->dialog().isOpen());
    const PresetMeta m = meta("User/Bass/Deep");
    EXPECT_EQ(m.author, "Ann");
    EXPECT_EQ(m.notes, "low and round");
    EXPECT_EQ(m.tags, (std::vector<std::string>{"Dark", "Sub"}));
    EXPECT_NE(TempHome::slurp(preset("User/Bass/Deep")), before) << "the current sound was written";
    EXPECT_EQ(browser->detailColumn().shownName(), "Deep");

    // Saving over another preset asks first; declining leaves it alone.
    const std::string wide = TempHome::slurp(preset("User/Bass/Wide"));
    browser->pressFileButton(PresetBrowser::kSave);
    typeInDialog("Wide");
    ASSERT_TRUE(browser->dialog().isOpen());
    EXPECT_EQ(browser->dialog().spec().title, "REPLACE PRESET");
    browser->dialog().cancel();
    EXPECT_EQ(TempHome::slurp(preset("User/Bass/Wide")), wide);

    // A new name makes a new preset, shown and selected.
    browser->pressFileButton(PresetBrowser::kSave);
    typeInDialog(" Bass/Lead ");
    EXPECT_TRUE(fs::exists(preset("User/Bass/Bass-Lead")));
    EXPECT_EQ(browser->detailColumn().shownName(), "Bass-Lead");
}

// The save and rename dialogs offer the highlighted preset's name selected: a name typed
// over it replaces it, and Return at once keeps it (saving over that preset).
TEST_F(PresetBrowserTest, ANameTypedOverTheOfferedOneReplacesIt) {
    const struct {
        PresetBrowser::FileButton button;
        const char* typed;
        const char* made;
    } cases[] = {
        {PresetBrowser::kSave, "Sketch 011", "User/Bass/Sketch 011"},
        {PresetBrowser::kRename, "Deeper", "User/Bass/Deeper"},
    };
    for (const auto& c : cases) {
        browser->rescanKeepingPlace({}, {});
        browser->showPreset(preset("User/Bass/Deep"));
        browser->pressFileButton(c.button);
        ASSERT_TRUE(browser->dialog().field().hasKeyboardFocus()) << c.typed;
        EXPECT_EQ(browser->dialog().field().selectedText(), "Deep") << c.typed;
        window->type(c.typed);
        key(KeyCode::Return);
        EXPECT_FALSE(browser->dialog().isOpen()) << c.typed;
        EXPECT_TRUE(fs::is_regular_file(preset(c.made))) << c.typed;
        EXPECT_FALSE(fs::exists(preset(std::string("User/Bass/Deep") + c.typed))) << c.typed;
    }
    EXPECT_EQ(meta("User/Bass/Sketch 011").name, "Sketch 011");

    // Return at once saves over the highlighted preset, without asking.
    browser->showPreset(preset("User/Bass/Wide"));
    const std::string wide = TempHome::slurp(preset("User/Bass/Wide"));
    instance.rig.setFromUi(tarnwick::param_id::kMasterLevel, 21.0);
    const std::ptrdiff_t files = countFiles();
    browser->pressFileButton(PresetBrowser::kSave);
    key(KeyCode::Return);
    EXPECT_FALSE(browser->dialog().isOpen());
    EXPECT_NE(TempHome::slurp(preset("User/Bass/Wide")), wide);
    EXPECT_EQ(countFiles(), files);
    EXPECT_TRUE(browser->status().empty()) << browser->status();
}

TEST_F(PresetBrowserTest, RenameUpdatesTheStoredNameAndTheFavourite) {
    ASSERT_TRUE(tree.toggleFavorite(preset("User/Bass/Deep")));
    browser->refresh();
    browser->showPreset(preset("User/Bass/Deep"));
    browser->pressFileButton(PresetBrowser::kRename);
    EXPECT_EQ(browser->dialog().spec().title, "RENAME PRESET");
    typeInDialog("Deeper");
    EXPECT_FALSE(fs::exists(preset("User/Bass/Deep")));
    EXPECT_EQ(meta("User/Bass/Deeper").name, "Deeper");
    EXPECT_TRUE(tree.isFavorite(preset("User/Bass/Deeper")));
    EXPECT_FALSE(tree.isFavorite(preset("User/Bass/Deep")));
    EXPECT_EQ(calls, std::vector<std::string>{"moved Deep Deeper"});
    EXPECT_EQ(browser->detailColumn().shownName(), "Deeper");

    // A folder renamed keeps the columns open on it and the favourites inside it.
    browser->chooseRow(1, 0);  // Bass in the User column
    browser->pressFileButton(PresetBrowser::kRename);
    EXPECT_EQ(browser->dialog().spec().title, "RENAME FOLDER");
    typeInDialog("Low");
    EXPECT_TRUE(tree.isFavorite(preset("User/Low/Deeper")));
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User", "Low"}));

    // A taken name fails, keeps everything and says why.
    browser->showPreset(preset("User/Low/Deeper"));
    browser->pressFileButton(PresetBrowser::kRename);
    typeInDialog("Wide");
    EXPECT_TRUE(fs::exists(preset("User/Low/Deeper")));
    EXPECT_FALSE(browser->status().empty());
}

TEST_F(PresetBrowserTest, DeletingAFolderClearsTheDetailAndTheColumns) {
    browser->showPreset(preset("User/Bass/Sub/s1"));
    EXPECT_EQ(browser->columnCount(), 4);
    browser->chooseRow(1, 0);  // the Bass row in the User column; the detail shows the folder
    browser->pressFileButton(PresetBrowser::kDelete);
    ASSERT_TRUE(browser->dialog().isOpen());
    EXPECT_EQ(browser->dialog().spec().title, "DELETE FOLDER");
    EXPECT_EQ(browser->dialog().spec().message, "Are you sure? This can't be undone!");
    browser->dialog().confirm();
    EXPECT_FALSE(fs::exists(root / "User/Bass"));
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User"}));
    EXPECT_TRUE(browser->detailColumn().shownPath().empty());
    EXPECT_EQ(browser->column(1).selectedRow(), -1);

    // Deleting the preset shown in the detail clears it first; its edits were written.
    browser->showPreset(preset("User/Lead/Saw"));
    browser->detailColumn().notesField().setText("gone soon");
    key(KeyCode::Delete);
    ASSERT_TRUE(browser->dialog().isOpen());
    EXPECT_EQ(browser->dialog().spec().title, "DELETE PRESET");
    browser->dialog().confirm();
    EXPECT_FALSE(fs::exists(preset("User/Lead/Saw")));
    EXPECT_TRUE(browser->detailColumn().shownPath().empty());
}

TEST_F(PresetBrowserTest, NewFolderIsCreatedSelectedAndShown) {
    browser->showPreset(preset("User/Lead/Saw"));
    browser->pressFileButton(PresetBrowser::kNewFolder);
    EXPECT_EQ(browser->dialog().spec().message, "Inside User/Lead");
    typeInDialog("a/b");
    EXPECT_TRUE(fs::is_directory(root / "User/Lead/a-b"));
    EXPECT_EQ(chainNames(), (std::vector<std::string>{"Tarnwick", "User", "Lead", "a-b"}));
    EXPECT_EQ(browser->column(2).selectedRow(), 0);

    // A name that exists already fails with a status line and no change.
    browser->showPreset(preset("User/Lead/Saw"));
    browser->pressFileButton(PresetBrowser::kNewFolder);
    typeInDialog("a-b");
    EXPECT_FALSE(browser->status().empty());
    EXPECT_FALSE(browser->dialog().isOpen());
    // The next operation starts with a clean status line.
    browser->pressFileButton(PresetBrowser::kNewFolder);
    EXPECT_TRUE(browser->status().empty());
    browser->dialog().cancel();
    // Closing the dialog calls nothing.
    EXPECT_TRUE(calls.empty());
}

TEST_F(PresetBrowserTest, DragMovesPresetsAndRefusesFoldersIntoThemselves) {
    browser->showPreset(preset("User/Bass/Deep"));
    window->advance(400);
    // Deep (Bass column, row 1) onto the Lead row of the User column.
    FolderColumn& bass = browser->column(2);
    const ui::Bounds deepRow = bass.rowBoundsInWindow(1);
    const ui::Bounds leadRow = browser->column(1).rowBoundsInWindow(1);
    window->press(deepRow.x + 40.f, deepRow.y + 10.f);
    window->move(deepRow.x + 40.f, deepRow.y + 20.f);
    EXPECT_TRUE(browser->isDragging());
    EXPECT_TRUE(browser->dragGhost().isVisible());
    EXPECT_EQ(browser->dragGhost().label(), "Deep");
    window->move(leadRow.x + 40.f, leadRow.y + 10.f);
    EXPECT_EQ(browser->column(1).dropHighlight(), 1);
    window->release(leadRow.x + 40.f, leadRow.y + 10.f);
    EXPECT_TRUE(fs::exists(preset("User/Lead/Deep")));
    EXPECT_EQ(calls, std::vector<std::string>{"moved Deep Deep"});
    EXPECT_FALSE(browser->dragGhost().isVisible());

    // A folder onto its own row, its parent's column or into itself: no target.
    browser->showPreset(preset("User/Bass/Wide"));
    window->advance(400);
    browser->beginDrag(1, 0, {0.f, 0.f});  // Bass
    int c = 0, r = 0;
    const ui::Bounds bassRow = browser->column(1).rowBoundsInWindow(0);
    const ui::Bounds inBass = browser->column(2).rowBoundsInWindow(2);
    const ui::Bounds subRow = browser->column(2).rowBoundsInWindow(0);
    for (ui::Point p : {ui::Point{bassRow.x + 20.f, bassRow.y + 5.f}, ui::Point{bassRow.x + 20.f, bassRow.y + 120.f},
                        ui::Point{inBass.x + 20.f, inBass.y + 5.f}, ui::Point{subRow.x + 20.f, subRow.y + 5.f}}) {
        EXPECT_TRUE(browser->dropTargetAt(p, c, r).empty()) << p.x << "," << p.y;
        EXPECT_EQ(c, -1);
    }
    // Escape cancels the drag and moves nothing.
    key(KeyCode::Escape);
    EXPECT_FALSE(browser->isDragging());
    EXPECT_TRUE(calls.size() == 1u);
    EXPECT_TRUE(fs::is_directory(root / "User/Bass"));

    // A move onto a folder that holds that name already fails with a status line.
    writePreset(preset("Factory/Wide"));
    tree.rescan();
    browser->refresh();
    browser->showPreset(preset("User/Bass/Wide"));
    window->advance(400);
    const ui::Bounds wideRow = browser->column(2).rowBoundsInWindow(1);  // Sub, Wide
    const ui::Bounds factoryRow = browser->column(0).rowBoundsInWindow(0);
    window->press(wideRow.x + 40.f, wideRow.y + 10.f);
    window->move(factoryRow.x + 40.f, factoryRow.y + 10.f);
    EXPECT_EQ(browser->column(0).dropHighlight(), 0);
    window->release(factoryRow.x + 40.f, factoryRow.y + 10.f);
    EXPECT_TRUE(fs::exists(preset("User/Bass/Wide")));
    EXPECT_FALSE(browser->status().empty());
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PresetBrowserTest, PickerTogglesTagsIntoThePresetFile) {
    EXPECT_FALSE((browser->setTagPickerOpen(true), browser->tagPickerOpen())) << "only with a preset shown";
    browser->showPreset(preset("User/Bass/Deep"));
    browser->setTagPickerOpen(true);
    ASSERT_TRUE(browser->tagPickerOpen());
    EXPECT_EQ(browser->tagPage().mode(), kvclap::TagCloudPage::kPicker);
    EXPECT_EQ(browser->tagPage().selectedTags(), (std::vector<std::string>{"Dark", "Sub"}));
    EXPECT_FALSE(browser->highlight().kind) << "no file operations while picking";
    browser->tagPage().onTagToggled("Warm");
    EXPECT_EQ(meta("User/Bass/Deep").tags, (std::vector<std::string>{"Dark", "Sub", "Warm"}));
    browser->tagPage().onTagToggled("Dark");
    EXPECT_EQ(meta("User/Bass/Deep").tags, (std::vector<std::string>{"Sub", "Warm"}));
    EXPECT_EQ(browser->tagPage().selectedTags(), (std::vector<std::string>{"Sub", "Warm"}));
    EXPECT_EQ(meta("User/Bass/Deep").author, "Ann") << "author and notes go out as they were";
    // The detail column's button closes it again.
    const ui::Bounds button = browser->detailColumn().tagButtonBounds();
    const ui::Point origin = browser->detailColumn().positionInWindow();
    window->click(origin.x + button.x + 5.f, origin.y + button.y + 5.f);
    EXPECT_FALSE(browser->tagPickerOpen());
}

// Escape in the new-tag field closes the picker, as it does anywhere else in it: the tag
// half typed is dropped, and the browser stays open with the keys.
TEST_F(PresetBrowserTest, EscapeInTheNewTagFieldClosesThePickerAndAddsNothing) {
    browser->showPreset(preset("User/Bass/Deep"));
    ASSERT_TRUE(clickTagButton());
    kvclap::TagCloudPage& page = browser->tagPage();
    const ui::Point origin = page.positionInWindow();
    const kvclap::TagCloudPage::CloudTag* add = nullptr;
    for (const auto& c : page.chips())
        if (c.newTag) add = &c;
    ASSERT_NE(add, nullptr);
    window->click(origin.x + add->x + 4.f, origin.y + add->y + 4.f);
    ASSERT_TRUE(page.newTagEditor().hasKeyboardFocus());
    window->type("Half");
    const int writes = metaWrites;

    EXPECT_TRUE(key(KeyCode::Escape));
    EXPECT_FALSE(browser->tagPickerOpen());
    EXPECT_FALSE(page.newTagEditor().isVisible());
    EXPECT_EQ(page.newTagEditor().text(), "");
    EXPECT_EQ(metaWrites, writes);
    EXPECT_EQ(meta("User/Bass/Deep").tags, (std::vector<std::string>{"Dark", "Sub"}));
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(browser->hasKeyboardFocus());

    // The next Escape is the browser's own again: it cancels.
    EXPECT_TRUE(key(KeyCode::Escape));
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});
    EXPECT_EQ(meta("User/Bass/Deep").tags, (std::vector<std::string>{"Dark", "Sub"}));
}

// A library with far more tags than the picker shows at once, in an editor of 1037 x 720:
// the wheel over the picker reaches the last tag and the new-tag chip, and both work there.
TEST_F(PresetBrowserTest, PickerScrollsToTheLastTagAndTheNewTagChip) {
    // 200 tags over 300 presets, three presets each: preset i carries tags 2i and 2i + 1
    // (the fixture's own two tags are taken off).
    const auto tagName = [](int k) {
        char name[16];
        std::snprintf(name, sizeof name, "Tag %03d", k % 200);
        return std::string(name);
    };
    setMeta("User/Bass/Deep", {});
    fs::create_directories(root / "User/Many");
    const std::string saw = tarnwick::readPresetText(preset("User/Lead/Saw"));
    for (int i = 0; i < 300; ++i) {
        const std::string name = "p" + std::to_string(i);
        std::ofstream(preset("User/Many/" + name), std::ios::binary)
            << tarnwick::withPresetMeta(saw, {name, "", "", {tagName(2 * i), tagName(2 * i + 1)}});
    }
    window.reset();
    window = std::make_unique<ui::offscreen::TestWindow>(*browser, 1037.f, 720.f);
    browser->rescanKeepingPlace({}, {});
    ASSERT_EQ(tree.tags.size(), 200u);
    ASSERT_EQ(tree.tags.back().name, "Tag 199") << "equal counts: the last by name";
    browser->showPreset(preset("User/Many/p99"));  // Tag 198 and Tag 199
    ASSERT_TRUE(clickTagButton());

    kvclap::TagCloudPage& page = browser->tagPage();
    const ui::Point origin = page.positionInWindow();
    const auto inView = [&](bool newTag, const std::string& name) -> const kvclap::TagCloudPage::CloudTag* {
        for (const auto& c : page.chips())
            if (c.newTag == newTag && (newTag || c.name == name))
                return c.y >= 0.f && c.y + c.height <= page.height() ? &c : nullptr;
        return nullptr;
    };
    const auto scrollTo = [&](bool newTag, const std::string& name) {
        for (int notch = 0; notch < 100 && !inView(newTag, name); ++notch)
            window->wheel(origin.x + page.width() / 2.f, origin.y + page.height() / 2.f, -1.f);
        return inView(newTag, name);
    };
    EXPECT_FALSE(inView(false, "Tag 199")) << "the fixture must hold more tags than fit";

    const auto* last = scrollTo(false, "Tag 199");
    ASSERT_TRUE(last) << "the wheel reaches the last tag";
    EXPECT_TRUE(page.isSelected("Tag 199"));
    const ui::Point at{origin.x + last->x + last->width / 2.f, origin.y + last->y + last->height / 2.f};
    window->click(at.x, at.y);
    EXPECT_EQ(meta("User/Many/p99").tags, std::vector<std::string>{"Tag 198"});
    const int under = page.tagAt({at.x - origin.x, at.y - origin.y});
    ASSERT_GE(under, 0) << "the picker keeps its place through the toggle";
    EXPECT_EQ(page.chips()[static_cast<std::size_t>(under)].name, "Tag 199");
    EXPECT_FALSE(page.isSelected("Tag 199"));

    const auto* add = scrollTo(true, {});
    ASSERT_TRUE(add) << "the wheel reaches the new-tag chip";
    window->click(origin.x + add->x + 4.f, origin.y + add->y + 4.f);
    ASSERT_TRUE(page.newTagEditor().hasKeyboardFocus());
    window->type("Fresh");
    window->keyDown(KeyCode::Return);
    EXPECT_EQ(meta("User/Many/p99").tags, (std::vector<std::string>{"Tag 198", "Fresh"}));
}

// The detail column shows one preset's author and notes after another in the same two
// fields: undo there never reaches back into the preset shown before, and so never
// stores that preset's text in this one.
TEST_F(PresetBrowserTest, UndoInTheDetailsNeverBringsBackAnotherPresetsText) {
    const std::string first = "User/Sketches/Sketch 010", second = "User/Sketches/Sketch 011";
    writePreset(preset(first));
    writePreset(preset(second));
    setMeta(first, {"Sketch 010", "Mara", "Sketch 010 own note", {}});
    setMeta(second, {"Sketch 011", "Jon", "Sketch 011 own note", {}});
    browser->rescanKeepingPlace({}, {});
    browser->showPreset(preset(first));
    kvclap::DetailColumn& detail = browser->detailColumn();
    const FolderColumn& sketches = browser->column(2);
    // Each press comes a second after the last, so that none makes a double click.
    const auto select = [&](int row) {
        window->advance(1000);
        const ui::Bounds b = sketches.rowBoundsInWindow(row);
        window->click(b.x + 10.f, b.y + b.height / 2.f);
        return detail.shownPath();
    };
    const auto clickInto = [&](ui::TextEditor& field) {
        window->advance(1000);
        const ui::Point at = field.positionInWindow();
        window->click(at.x + 4.f, at.y + 4.f);
        return field.hasKeyboardFocus();
    };
    const auto ctrl = [&](KeyCode k) { key(k, ui::kModifierRegCtrl); };

    // Notes: " X" typed into the first preset; Ctrl+Z and Ctrl+Y in the second.
    ASSERT_EQ(select(0), preset(first));
    ASSERT_TRUE(clickInto(detail.notesField()));
    ctrl(KeyCode::End);
    window->type(" ");
    window->type("X");
    ASSERT_EQ(select(1), preset(second));
    ASSERT_TRUE(clickInto(detail.notesField()));
    ctrl(KeyCode::Z);
    EXPECT_EQ(detail.notesField().text(), "Sketch 011 own note");
    ctrl(KeyCode::Y);
    EXPECT_EQ(detail.notesField().text(), "Sketch 011 own note");
    ASSERT_EQ(select(0), preset(first));
    EXPECT_EQ(meta(second).notes, "Sketch 011 own note");
    EXPECT_EQ(meta(first).notes, "Sketch 010 own note X");

    // Author: " Smith" typed into the first preset and stored with Return; Ctrl+Z and
    // Return in the second.
    ASSERT_TRUE(clickInto(detail.authorField()));
    key(KeyCode::End);
    for (const char* c : {" ", "S", "m", "i", "t", "h"}) window->type(c);
    key(KeyCode::Return);
    EXPECT_EQ(meta(first).author, "Mara Smith");
    ASSERT_EQ(select(1), preset(second));
    ASSERT_TRUE(clickInto(detail.authorField()));
    ctrl(KeyCode::Z);
    EXPECT_EQ(detail.authorField().text(), "Jon");
    key(KeyCode::Return);
    ASSERT_EQ(select(0), preset(first));
    EXPECT_EQ(meta(second).author, "Jon");
    EXPECT_EQ(meta(second).notes, "Sketch 011 own note");
    EXPECT_EQ(meta(first).author, "Mara Smith");
    EXPECT_EQ(meta(first).notes, "Sketch 010 own note X");

    // Within one preset, undo and redo still take back and bring back what was typed.
    ASSERT_TRUE(clickInto(detail.notesField()));
    ctrl(KeyCode::End);
    window->type("Y");
    ctrl(KeyCode::Z);
    EXPECT_EQ(detail.notesField().text(), "Sketch 010 own note X");
    ctrl(KeyCode::Y);
    ASSERT_EQ(select(1), preset(second));
    EXPECT_EQ(meta(first).notes, "Sketch 010 own note XY");
    EXPECT_EQ(meta(second).notes, "Sketch 011 own note");
    for (const std::string& call : calls) EXPECT_EQ(call.rfind("commit", 0), std::string::npos) << call;
}

TEST_F(PresetBrowserTest, FactoryPresetsSayTheyAreReplacedOnReinstall) {
    browser->showPreset(preset("Factory/Pads/Air"));
    EXPECT_TRUE(browser->detailColumn().showsFactoryNote());
    browser->detailColumn().authorField().setText("Me");
    browser->close();
    EXPECT_EQ(meta("Factory/Pads/Air").author, "Me") << "the edit is kept";
    browser->showPreset(preset("User/Lead/Saw"));
    EXPECT_FALSE(browser->detailColumn().showsFactoryNote());
}

TEST_F(PresetBrowserTest, DrawsAtBothScalesWithAndWithoutFonts) {
    browser->showPreset(preset("User/Bass/Deep"));
    window->render();
    const ui::Bounds tab = browser->tabBounds(PresetBrowser::kBrowse);
    EXPECT_TRUE(colorsClose(window->pixel(tab.x + 3.f, tab.y + 11.f), 0xff2a7b7c, 4));
    browser->setPixelScale(2.f);
    window->render();
    browser->setStyle(kvclap::BrowserStyle{});
    window->render();
    EXPECT_EQ(browser->scrollDurationMs(), 350);
}

}  // namespace
