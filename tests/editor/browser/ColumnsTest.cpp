// The folder column (rows, scrolling, press, drag threshold, star, wheel, drawing) and the
// detail column (metadata written once per change, banner reading, the Factory note).
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "editor/browser/DetailColumn.h"
#include "editor/browser/FolderColumn.h"
#include "tests/support/TempHome.h"
#include "ui/offscreen/TestWindow.h"

namespace {

namespace fs = std::filesystem;
using kvclap::DetailColumn;
using kvclap::FolderColumn;
using kvclap::FolderNode;
using kvclap::PresetEntry;
using kvclap::PresetMeta;
using ui::offscreen::colorsClose;

// Builds node "F" at "/p/F" with `folders` children named "Folder i" and `presets` entries "Preset
// i" at F/Preset i.kvpreset. Nothing touches the disk. folderWith(2, 3) gives five rows: the two
// folders, then the three presets.
FolderNode folderWith(int folders, int presets) {
    FolderNode node;
    node.name = "F";
    node.path = "/p/F";
    for (int i = 0; i < folders; ++i) {
        FolderNode child;
        child.name = "Folder " + std::to_string(i);
        child.path = node.path / child.name;
        node.children.push_back(child);
    }
    for (int i = 0; i < presets; ++i) {
        const std::string name = "Preset " + std::to_string(i);
        node.presets.push_back({name, node.path / (name + ".kvpreset")});
    }
    return node;
}

// A column at (40, 30) of a window, 200 wide and 220 high, showing a folder, with every
// callback recorded.
class FolderColumnTest : public ::testing::Test {
protected:
    void SetUp() override { open(folderWith(2, 3)); }

    // The window is dropped before the column it shows. The node is stored in the fixture because
    // the column keeps only its address. isFavorite is true only for "Preset 1", which is row 3
    // when two folders come first.
    void open(FolderNode shown, float scale = 1.f) {
        window.reset();
        column.reset();
        log.clear();
        node = std::move(shown);
        column = std::make_unique<FolderColumn>(style);
        column->setPixelScale(scale);
        root.addChild(column.get());
        column->setBounds(40.f, 30.f, 200.f, 220.f);
        window = std::make_unique<ui::offscreen::TestWindow>(root, 400.f, 300.f);
        column->setNode(&node);
        column->onChoose = [this](int r) { log.push_back("choose " + std::to_string(r)); };
        column->onCommit = [this](int r) { log.push_back("commit " + std::to_string(r)); };
        column->isFavorite = [](const fs::path& p) { return p.stem() == "Preset 1"; };
        column->onToggleStar = [this](int r) { log.push_back("star " + std::to_string(r)); };
        column->onDragBegin = [this](int r, ui::Point p) {
            log.push_back("begin " + std::to_string(r) + " at " + std::to_string(int(p.x)) + "," +
                          std::to_string(int(p.y)));
        };
        column->onDragMove = [this](ui::Point) { log.push_back("move"); };
        column->onDragEnd = [this](ui::Point) { log.push_back("end"); };
        // Each callback writes one line to the log, so a test compares the whole order of events
        // as a list of strings.
        window->render();
    }
    // The window point at the middle of a row's text, or of its star.
    ui::Point rowPoint(int row) const { return {40.f + 60.f, 30.f + 22.f * static_cast<float>(row) + 11.f}; }
    // starBounds is relative to the column, so the column's origin (40, 30) is added.
    ui::Point starPoint(int row) const {
        const ui::Bounds s = column->starBounds(row);
        return {40.f + s.x + s.width / 2.f, 30.f + s.y + s.height / 2.f};
    }

    kvclap::BrowserStyle style = kvclap::test::styleWithFonts();
    kvclap::test::Root root;
    FolderNode node;
    // Made again by open(), so a test can change the scale or the folder shown.
    std::unique_ptr<FolderColumn> column;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::vector<std::string> log;
};

// Star bounds are empty for folder rows and for rows out of range. Row 2's star is 12 wide, 9
// units in from the right, at x 179 and 5 units below the row's top at 44. rowPoint(5) is at y
// 151, inside the column but below the five rows.
TEST_F(FolderColumnTest, RowsFoldersFirstAndStarsOnlyOnPresets) {
    EXPECT_EQ(column->rowCount(), 5);
    EXPECT_EQ(column->folderRows(), 2);
    for (int row : {0, 1, 5, -1}) EXPECT_TRUE(column->starBounds(row).width == 0.f) << row;
    const ui::Bounds star = column->starBounds(2);
    EXPECT_FLOAT_EQ(star.x, 200.f - 9.f - 12.f);
    EXPECT_FLOAT_EQ(star.y, 2 * 22.f + 5.f);
    EXPECT_EQ(column->rowAtWindowPoint(rowPoint(4)), 4);
    EXPECT_EQ(column->rowAtWindowPoint(rowPoint(5)), -1) << "below the last row";
    EXPECT_EQ(column->rowAtWindowPoint({39.f, 40.f}), -1) << "left of the column";
    const ui::Bounds r = column->rowBoundsInWindow(3);
    EXPECT_EQ(r, (ui::Bounds{40.f, 30.f + 66.f, 200.f, 22.f}));

    // Without a star callback the star zone is part of the row.
    column->onToggleStar = nullptr;
    // With no star callback the press falls to the row and chooses it.
    window->click(starPoint(3).x, starPoint(3).y);
    EXPECT_EQ(log, std::vector<std::string>{"choose 3"});
}

// Thirty rows of 22 make 660 of content in a 220 frame. Row 25's lower edge at 26 × 22 = 572 less
// 220 gives 352. Row 2's top is 44. Forty wheel units downward are clamped at 660 - 220 = 440.
TEST_F(FolderColumnTest, SelectingRow25ScrollsItsLowerEdgeToTheFrameBottom) {
    open(folderWith(0, 30));
    column->setSelectedRow(25);
    EXPECT_FLOAT_EQ(column->scrollOffset(), 352.f);
    column->setSelectedRow(2);
    EXPECT_FLOAT_EQ(column->scrollOffset(), 44.f) << "a row above the view scrolls to its top";
    column->setSelectedRow(3);
    EXPECT_FLOAT_EQ(column->scrollOffset(), 44.f) << "a row in view keeps the scroll";
    for (int i = 0; i < 40; ++i) window->wheel(rowPoint(2).x, rowPoint(2).y, -1.f);
    EXPECT_FLOAT_EQ(column->scrollOffset(), 440.f) << "limited to content less frame";
    window->wheel(rowPoint(2).x, rowPoint(2).y, 3.f);
    EXPECT_FLOAT_EQ(column->scrollOffset(), 440.f - 66.f) << "one row a wheel unit";

    // A mostly horizontal wheel is left to the browser; a column whose rows fit ignores the wheel.
    EXPECT_FALSE(column->mouseWheel([] {
        ui::MouseEvent e;
        e.wheelDeltaX = 2.f;
        e.wheelDeltaY = 1.f;
        return e;
    }()));
    // Three rows take 66 of 220, so there is nothing to scroll and the wheel is not handled.
    open(folderWith(1, 2));
    ui::MouseEvent down;
    down.wheelDeltaY = -1.f;
    EXPECT_FALSE(column->mouseWheel(down));
}

// The threshold is measured as a distance: (2.8, 2.8) is about 3.96 and stays a click, while (3,
// 3) is about 4.24 and drags, though neither axis reaches 4. At scale 2 the same point falls in
// row 1, because (85 - 30) / 44 = 1.25.
TEST_F(FolderColumnTest, PressSelectsOnReleaseAndDragStartsAtTheThreshold) {
    struct Case {
        const char* label;
        float scale;
        float dx, dy;
        std::vector<std::string> expected;
    };
    // The press is at (100, 85): row 2. The threshold is 4 design units times the scale.
    const std::vector<Case> cases = {
        {"no move", 1.f, 0.f, 0.f, {"choose 2"}},
        {"released on another row", 1.f, 0.f, 3.9f, {"choose 2"}},
        {"just short", 1.f, 2.8f, 2.8f, {"choose 2"}},
        {"at the threshold", 1.f, 0.f, 4.f, {"begin 2 at 100,85", "move", "end"}},
        {"diagonal past it", 1.f, 3.f, 3.f, {"begin 2 at 100,85", "move", "end"}},
        {"scale 2 needs 8", 2.f, 0.f, 7.f, {"choose 1"}},
        {"scale 2 at 8", 2.f, 8.f, 0.f, {"begin 1 at 100,85", "move", "end"}},
    };
    for (const Case& c : cases) {
        open(folderWith(2, 3), c.scale);
        log.clear();
        window->press(100.f, 85.f);
        window->move(100.f + c.dx, 85.f + c.dy);
        window->release(100.f + c.dx, 85.f + c.dy);
        EXPECT_EQ(log, c.expected) << c.label;
        // Once the button is released no drag is left running, whichever way the gesture went.
        EXPECT_FALSE(column->isDragging()) << c.label;
    }

    // A double click chooses, then commits the same row.
    open(folderWith(2, 3));
    window->click(rowPoint(3).x, rowPoint(3).y);
    window->click(rowPoint(3).x, rowPoint(3).y);
    EXPECT_EQ(log, (std::vector<std::string>{"choose 3", "choose 3", "commit 3"}));
    EXPECT_EQ(column->selectedRow(), 3);
}

// A star press counts only when released on that same star. Released on row 4's star or 30 units
// off, nothing is logged, and a counted star click leaves the selection at -1.
TEST_F(FolderColumnTest, StarTogglesOnlyWhenReleasedOnTheSameStar) {
    window->press(starPoint(3).x, starPoint(3).y);
    window->release(starPoint(4).x, starPoint(4).y);
    EXPECT_TRUE(log.empty()) << "released over another row's star";
    window->press(starPoint(3).x, starPoint(3).y);
    window->release(starPoint(3).x + 30.f, starPoint(3).y);
    EXPECT_TRUE(log.empty()) << "released off the star";
    window->press(starPoint(3).x, starPoint(3).y);
    window->release(starPoint(3).x + 1.f, starPoint(3).y);
    EXPECT_EQ(log, std::vector<std::string>{"star 3"});
    EXPECT_EQ(column->selectedRow(), -1) << "a star click does not select";
    // The hit zone reaches half the text inset beyond the star.
    log.clear();
    const ui::Bounds s = column->starBounds(2);
    // Four units left of the star still hits the star.
    window->click(40.f + s.x - 4.f, starPoint(2).y);
    EXPECT_EQ(log, std::vector<std::string>{"star 2"});
}

TEST_F(FolderColumnTest, DrawsSelectionDropHighlightAndStars) {
    // Four units into row 3, left of the text, so only the selection fill is sampled.
    const ui::Point text = {40.f + 4.f, 30.f + 22.f * 3 + 11.f};  // row 3 left of its text
    column->setSelectedRow(3);
    column->setActive(true);
    window->render();
    EXPECT_TRUE(colorsClose(window->pixel(text.x, text.y), 0xff2a7b7c, 3));
    column->setActive(false);
    window->render();
    // An inactive column draws the same selection at half opacity, which lands on a darker colour.
    EXPECT_TRUE(colorsClose(window->pixel(text.x, text.y), 0xff1d4547, 6)) << "half opacity over the dark root";

    // A favourite's star is filled in the favourite colour.
    const ui::Point star = starPoint(3);
    // Row 3 holds "Preset 1", the only favourite.
    EXPECT_TRUE(colorsClose(window->pixel(star.x, star.y), 0xffffc44d, 40));

    // -1 outlines the whole column; a preset row as drop target draws nothing.
    column->setSelectedRow(-1);
    column->setDropHighlight(4);
    window->render();
    // Sampled on the column's left edge, below all rows, while a preset row is the drop target.
    // The outline that -1 draws must then change that edge.
    const std::uint32_t plain = window->pixel(40.5f, 250.f - 22.f);
    column->setDropHighlight(-1);
    window->render();
    EXPECT_FALSE(colorsClose(window->pixel(40.5f, 200.f), plain, 10));
    EXPECT_TRUE(colorsClose(window->pixel(40.5f, 200.f), 0xff2a7b7c, 60));
    column->setDropHighlight(0);
    window->render();
    // A folder row as drop target fills the row. It is sampled near the right, away from the text.
    EXPECT_TRUE(colorsClose(window->pixel(220.f, 30.f + 11.f), 0xff152526, 6)) << "drop fill over row 0";

    // Without a font provider the column still draws.
    kvclap::BrowserStyle bare;
    FolderColumn plainColumn(bare);
    root.addChild(&plainColumn);
    plainColumn.setBounds(250.f, 30.f, 100.f, 100.f);
    plainColumn.setNode(&node);
    window->render();
    root.removeChild(&plainColumn);
}

// ---- detail column ----

class DetailColumnTest : public TempHome {
protected:
    // TempHome::SetUp must run first because the folder path is built from home. Metadata lives in
    // the map, keyed by file name, and reads and writes record their order so the tests can check
    // when each happens.
    void SetUp() override {
        TempHome::SetUp();
        detail = std::make_unique<DetailColumn>(style);
        root.addChild(detail.get());
        detail->setBounds(0.f, 0.f, 320.f, 300.f);
        window = std::make_unique<ui::offscreen::TestWindow>(root, 400.f, 320.f);
        detail->readMeta = [this](const fs::path& p) {
            reads.push_back(p.filename().string());
            return stored[p.filename().string()];
        };
        detail->writeMeta = [this](const fs::path& p, const PresetMeta& m) {
            writes.push_back(p.filename().string());
            stored[p.filename().string()] = m;
        };
        folder.name = "Bass";
        folder.path = home / "Bass";
        a = {"A", folder.path / "A.kvpreset"};
        b = {"B", folder.path / "B.kvpreset"};
        stored["A.kvpreset"] = {"A", "Ann", "first", {"Dark"}};
        stored["B.kvpreset"] = {"B", "Bo", "second", {}};
    }
    // The window and the column are dropped before the temporary home is removed.
    void TearDown() override {
        window.reset();
        detail.reset();
        TempHome::TearDown();
    }
    // Writes a blank image of the given size as a PNG, creating its folders first.
    void writePng(const fs::path& file, int w, int h) {
        fs::create_directories(file.parent_path());
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_write_to_png(s, file.c_str());
        cairo_surface_destroy(s);
    }

    kvclap::BrowserStyle style = kvclap::test::styleWithFonts();
    kvclap::test::Root root;
    std::unique_ptr<DetailColumn> detail;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::map<std::string, PresetMeta> stored;
    // File names in the order they were read and written.
    std::vector<std::string> reads, writes;
    FolderNode folder;
    PresetEntry a, b;
};

// A second Enter with no change writes nothing. Switching presets writes A's edited notes before
// reading B. Calling setTags writes even when B's tag list was already empty.
TEST_F(DetailColumnTest, WritesOncePerChange) {
    detail->show(&a, &folder);
    EXPECT_EQ(detail->authorField().text(), "Ann");
    EXPECT_EQ(detail->notesField().text(), "first");

    // Enter in the author field writes once; again without a change writes nothing.
    detail->authorField().setText("Anna");
    detail->authorField().onEnter.callback();
    detail->authorField().onEnter.callback();
    EXPECT_EQ(writes, std::vector<std::string>{"A.kvpreset"});
    EXPECT_EQ(stored["A.kvpreset"].author, "Anna");
    EXPECT_EQ(stored["A.kvpreset"].tags, std::vector<std::string>{"Dark"}) << "tags go out unchanged";

    // Edited notes reach the first preset before the second is read.
    writes.clear();
    reads.clear();
    detail->notesField().setText("changed");
    // show() first writes the pending edit to the preset being left, then reads the new one.
    detail->show(&b, &folder);
    EXPECT_EQ(writes, std::vector<std::string>{"A.kvpreset"});
    EXPECT_EQ(reads, std::vector<std::string>{"B.kvpreset"});
    EXPECT_EQ(stored["A.kvpreset"].notes, "changed");
    detail->commit();
    EXPECT_EQ(writes.size(), 1u) << "nothing changed on B";

    // The same tag list is still written.
    detail->setTags({});
    EXPECT_EQ(writes.size(), 2u);

    // Showing nothing hides the editors; commit then writes nothing.
    detail->show(nullptr, nullptr);
    EXPECT_FALSE(detail->authorField().isVisible());
    detail->commit();
    EXPECT_EQ(writes.size(), 2u);
}

// The band is 50 high at the top whatever the image's size, and the name starts 6 units below it.
TEST_F(DetailColumnTest, BannerIsReadOnceAndItsBandStandsWheneverTheFileHasBytes) {
    folder.banner = folder.path / "banner.png";
    writePng(folder.banner, 64, 64);
    detail->show(&a, &folder);
    ASSERT_TRUE(detail->hasBanner());
    EXPECT_TRUE(detail->bannerImage().isValid());
    EXPECT_EQ(detail->bannerBounds(), (ui::Bounds{0.f, 0.f, 320.f, 50.f})) << "whatever the image's own size";
    EXPECT_FLOAT_EQ(detail->nameBounds().y, 56.f);
    window->render();

    // The same banner path is not read again: replacing the file changes nothing until the path changes.
    fs::remove(folder.banner);
    // The path is unchanged, so the deleted file is not read again and the band stays.
    detail->show(&b, &folder);
    EXPECT_TRUE(detail->hasBanner());

    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
        bool band;   // bytes were read: the band keeps its place
        bool image;  // and they decode within the caps
    };
    // Missing, empty, folder and oversized files give no band at all. Bytes that fail to decode,
    // or exceed the side cap, keep the band with no image.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, false, false},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary); }, false, false},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, false, false},
        {"over the size cap",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary);
             fs::resize_file(p, DetailColumn::kMaxBannerBytes + 1);
         },
         false, false},
        {"not a PNG", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "GIF89a not a png"; }, true, false},
        {"truncated PNG",
         [this](const fs::path& p) {
             writePng(p, 64, 64);
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         true, false},
        // A few hundred bytes that would decode to megabytes, kept for every repaint.
        {"one pixel wider than the side cap",
         [this](const fs::path& p) { writePng(p, DetailColumn::kMaxBannerSide + 1, 1); }, true, false},
        {"at the side cap", [this](const fs::path& p) { writePng(p, 1, DetailColumn::kMaxBannerSide); }, true, true},
    };
    // Numbers a fresh folder per case, so each banner path is new and is read.
    int n = 0;
    for (const Case& c : cases) {
        FolderNode other = folder;
        other.banner = home / ("case" + std::to_string(n++)) / "banner.png";
        fs::create_directories(other.banner.parent_path());
        c.make(other.banner);
        detail->show(&a, &other);
        EXPECT_EQ(detail->hasBanner(), c.band) << c.label;
        EXPECT_EQ(detail->bannerImage().isValid(), c.image) << c.label;
        EXPECT_FLOAT_EQ(detail->bannerBounds().height, c.band ? 50.f : 0.f) << c.label;
        EXPECT_FLOAT_EQ(detail->nameBounds().y, c.band ? 56.f : 0.f) << c.label;
        window->render();
    }
}

// At the side cap, judged from the pixels of the band: a banner of four coloured
// quarters fills the band, quarter by quarter, up to 2048 pixels a side; one pixel more
// on either side leaves the band standing, empty.
TEST_F(DetailColumnTest, BannersUpTo2048PixelsASideAreDrawnAnd2049IsRefused) {
    struct Case {
        int width, height;
        bool drawn;
    };
    const Case cases[] = {
        {2047, 2047, true}, {2048, 2048, true}, {2049, 2049, false}, {2049, 2048, false}, {2048, 2049, false},
    };
    // Top left, top right, bottom left, bottom right.
    const std::uint32_t quarters[] = {0xFFE03020, 0xFF20C040, 0xFF3050E0, 0xFFE0D020};
    int n = 0;
    for (const Case& c : cases) {
        FolderNode other = folder;
        other.banner = home / ("side" + std::to_string(n++)) / "banner.png";
        fs::create_directories(other.banner.parent_path());
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width, c.height);
        cairo_t* cr = cairo_create(image);
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t argb = quarters[q];
            // Each 8-bit channel is shifted out and scaled to cairo's 0 to 1 range.
            cairo_set_source_rgb(cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
                                 (argb & 0xff) / 255.0);
            cairo_rectangle(cr, q % 2 == 0 ? 0 : c.width / 2, q < 2 ? 0 : c.height / 2, c.width, c.height);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(image, other.banner.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(image);

        detail->show(&a, &other);
        window->render();
        const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height);
        ASSERT_TRUE(detail->hasBanner()) << label;
        const ui::Bounds band = detail->bannerBounds();
        // Samples the middle of each quarter of the 320 × 50 band, so a drawn image must be scaled
        // into the band.
        for (int q = 0; q < 4; ++q) {
            const float x = band.x + band.width * (q % 2 == 0 ? 0.25f : 0.75f);
            const float y = band.y + band.height * (q < 2 ? 0.25f : 0.75f);
            const std::uint32_t seen = window->pixel(x, y);
            if (c.drawn) {
                EXPECT_TRUE(colorsClose(seen, quarters[q], 3)) << label << " quarter " << q << ": " << std::hex << seen;
            } else {
                // For a refused size, no sample may come within 40 of any of the four colours, so
                // nothing of the image reaches the band.
                for (const std::uint32_t any : quarters)
                    EXPECT_FALSE(colorsClose(seen, any, 40)) << label << " quarter " << q << ": " << std::hex << seen;
            }
        }
    }
}

// A preset under home/Factory, even one folder deeper, counts as factory. No folder is passed, so
// there is no banner.
TEST_F(DetailColumnTest, FactoryPresetsSayTheyAreReplacedOnReinstall) {
    detail->setFactoryFolder(home / "Factory");
    PresetEntry factory{"Air", home / "Factory/Pads/Air.kvpreset"};
    stored["Air.kvpreset"] = {"Air", "Korvane", "", {}};
    detail->show(&factory, nullptr);
    EXPECT_TRUE(detail->showsFactoryNote());
    // The edit is kept: it is written like any other.
    detail->authorField().setText("Me");
    detail->commit();
    EXPECT_EQ(stored["Air.kvpreset"].author, "Me");
    window->render();

    detail->show(&a, &folder);
    EXPECT_FALSE(detail->showsFactoryNote());
}

TEST_F(DetailColumnTest, TagButtonOnlyWorksWhileAPresetIsShown) {
    int presses = 0;
    detail->onTagButton = [&] { ++presses; };
    // Before a preset is shown, a click where the button would be must not call back.
    const ui::Bounds button = detail->tagButtonBounds();
    window->click(button.x + 5.f, button.y + 5.f);
    EXPECT_EQ(presses, 0);
    detail->show(&a, &folder);
    const ui::Bounds shown = detail->tagButtonBounds();
    // Once a preset is shown the button's x is 305, 15 units in from the column's right edge.
    EXPECT_FLOAT_EQ(shown.x, 320.f - 15.f);
    window->click(shown.x + 5.f, shown.y + 5.f);
    EXPECT_EQ(presses, 1);
}

}  // namespace
