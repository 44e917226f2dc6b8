// The tag page: filtering through the centre labels, search, the picker's chip flow, and
// the orbit's mouse (click against drag, inertia, pitch limits, hover).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/browser/TagPage.h"
#include "tests/editor/browser/BrowserTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace kvclap::test {
namespace {

using Page = TagCloudPage;

// The path is built from the name, but the checks below compare only names: those in listed() and
// those recorded through onPresetChosen.
PresetEntry preset(const std::string& name) { return {name, "/presets/" + name + ".kvpreset"}; }

// Deep: Bass, Dark, by Ann. Punch: Bass, by Ann. Glass: Dark, Pad, by Bob. Air: Pad, by Bob.
// Every tag and author counts 2, so the order among equals shows.
PresetTree smallTree() {
    PresetTree tree;
    const auto deep = preset("Deep"), punch = preset("Punch"), glass = preset("Glass"), air = preset("Air");
    tree.tags = {{"Bass", 2}, {"Dark", 2}, {"Pad", 2}};
    tree.tagPresets = {{"Bass", {deep, punch}}, {"Dark", {deep, glass}}, {"Pad", {glass, air}}};
    tree.authors = {{"Ann", 2}, {"Bob", 2}};
    tree.authorPresets = {{"Ann", {deep, punch}}, {"Bob", {glass, air}}};
    return tree;
}

// The names of the labels on the rings (not centre, not leaving), in build order.
std::vector<std::string> ringNames(const Page& page) {
    std::vector<std::string> names;
    // An author label (kind 1) gets a "by " prefix, so an expected list can tell an author apart
    // from a tag with the same name.
    for (const auto& o : page.orbiters())
        if (!o.centre && !o.leaving) names.push_back(o.kind == 1 ? "by " + o.name : o.name);
    return names;
}

// The names of the listed presets, in the order listed() holds them.
std::vector<std::string> listedNames(const Page& page) {
    std::vector<std::string> names;
    for (const auto& e : page.listed()) names.push_back(e.name);
    return names;
}

// One page in an offscreen window, with every chosen preset and toggled tag recorded in call
// order. Each case builds its own rig, so no centre key, search or hover carries over from one
// case to the next.
struct PageRig {
    // The member order matters here: style is built before page, which takes it, and root is built
    // before window, which takes root. The size defaults to 600 by 300 at dpi 1.
    explicit PageRig(const PresetTree* tree, float w = 600.f, float h = 300.f, float dpi = 1.f)
        : style(styleWithFonts()), page(style), window(root, w, h, dpi) {
        root.addChild(&page);
        page.setBounds(0.f, 0.f, w, h);
        // The page keeps the pointer. CentreKeysThatLeaveTheTreeAreDropped edits the tree
        // afterwards and calls refresh, so the tree must outlive the rig.
        page.setTree(tree);
        page.onPresetChosen = [this](const PresetEntry& e) { chosen.push_back(e.name); };
        page.onTagToggled = [this](const std::string& t) { toggled.push_back(t); };
        settle();
    }
    // Lets the entrance finish so labels stand on their rings with their hit boxes drawn.
    void settle() { window.advance(700); }
    // A ring label that is fully shown, and a point inside its hit box.
    int visibleLabel(const std::string& name, ui::Point* at) const {
        const auto& orbs = page.orbiters();
        for (std::size_t i = 0; i < orbs.size(); ++i) {
            const auto& o = orbs[i];
            // The first match wins. A leaving label is skipped, as is one at alpha 0.3 or less, or
            // one with no hit box yet. The returned index points into orbiters(), and -1 means no
            // such label.
            if (o.name != name || o.leaving || o.now.alpha <= 0.3f || o.hit.width <= 0.f) continue;
            *at = {o.hit.x + o.hit.width / 2.f, o.hit.y + o.hit.height / 2.f};
            return static_cast<int>(i);
        }
        return -1;
    }

    BrowserStyle style;
    Root root;
    Page page;
    ui::offscreen::TestWindow window;
    // Names passed to onPresetChosen, in order.
    std::vector<std::string> chosen;
    // Tags passed to onTagToggled, in order.
    std::vector<std::string> toggled;
};

TEST(TagPage, CentreLabelsFilterTheListAndTheRings) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree);
    EXPECT_EQ(ringNames(rig.page), (std::vector<std::string>{"Bass", "Dark", "Pad", "by Ann", "by Bob"}))
        << "equal counts keep tags before authors and the tree's order";
    // With no centre key, nothing is listed.
    EXPECT_TRUE(rig.page.listed().empty());

    // A key's second field marks an author, as {"Bob", true} does. Trace with Bass: Deep and Punch
    // are listed. Among them Ann counts 2 and Dark counts 1, so "by Ann" comes before Dark. Bass
    // itself is at the centre, and Pad and Bob vanish. Toggling Bass twice restores the start.
    // Bass with Pad lists nothing and leaves the rings empty.
    const struct {
        std::vector<Page::Key> toggles;
        std::vector<std::string> listed;
        std::vector<std::string> rings;
    } cases[] = {
        {{{"Bass", false}}, {"Deep", "Punch"}, {"by Ann", "Dark"}},  // re-counted among the listed: Ann 2, Dark 1
        {{{"Bass", false}, {"Dark", false}}, {"Deep"}, {"by Ann"}},
        {{{"Bob", true}}, {"Glass", "Air"}, {"Pad", "Dark"}},
        {{{"Bass", false}, {"Bass", false}}, {}, {"Bass", "Dark", "Pad", "by Ann", "by Bob"}},
        {{{"Bass", false}, {"Pad", false}}, {}, {}},  // no preset carries both
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, so toggles from an earlier case cannot leak in.
        PageRig each(&tree);
        for (const auto& key : c.toggles) each.page.toggleCentre(key);
        EXPECT_EQ(listedNames(each.page), c.listed);
        EXPECT_EQ(ringNames(each.page), c.rings);
        int centreLabels = 0;
        // Orbiters include the centre labels. Counting those not leaving must give exactly one
        // label per centre key.
        for (const auto& o : each.page.orbiters()) centreLabels += o.centre && !o.leaving ? 1 : 0;
        EXPECT_EQ(centreLabels, static_cast<int>(each.page.centreKeys().size()));
    }
}

TEST(TagPage, CentreKeysThatLeaveTheTreeAreDropped) {
    PresetTree tree = smallTree();
    PageRig rig(&tree);
    // The second key is the author Ann, so the centre holds both a tag and an author.
    rig.page.toggleCentre({"Dark", false});
    rig.page.toggleCentre({"Ann", true});
    // Index 1 is removed from both tags and tagPresets, so the two vectors stay aligned and Dark
    // is gone entirely.
    tree.tags.erase(tree.tags.begin() + 1);  // Dark goes
    tree.tagPresets.erase(tree.tagPresets.begin() + 1);
    // refresh re-reads the tree through the kept pointer. The Dark key is dropped and Ann's filter
    // alone lists Deep and Punch.
    rig.page.refresh();
    EXPECT_EQ(rig.page.centreKeys(), (std::vector<Page::Key>{{"Ann", true}}));
    EXPECT_EQ(listedNames(rig.page), (std::vector<std::string>{"Deep", "Punch"}));
}

TEST(TagPage, SearchNarrowsTheRingsIgnoringCase) {
    const PresetTree tree = smallTree();
    // "A" matches Bass, Dark, Pad and Ann but not Bob, whatever the case. "bo" matches only Bob.
    // In the last case the centre Bass label stays even though no ring label matches.
    const struct {
        const char* search;
        bool withCentre;
        std::vector<std::string> rings;
    } cases[] = {
        {"A", false, {"Bass", "Dark", "Pad", "by Ann"}},
        {"bo", false, {"by Bob"}},
        {"zz", false, {}},
        {"zz", true, {}},
    };
    for (const auto& c : cases) {
        PageRig rig(&tree);
        if (c.withCentre) rig.page.toggleCentre({"Bass", false});
        rig.page.setSearch(c.search);
        EXPECT_EQ(ringNames(rig.page), c.rings) << c.search;
        rig.settle();
        // Once settled, only labels that are not leaving remain. With a centre key, that is the
        // single centre label.
        EXPECT_EQ(rig.page.orbiters().size(), c.withCentre ? 1u : c.rings.size())
            << "leaving labels are gone once the entrance ends";
    }
}

TEST(TagPage, ARebuildGlidesStayingLabelsGrowsNewOnesAndFliesTheRestOut) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree);
    // The lookup runs again after each advance and no pointer is kept across it, because leaving
    // labels are removed from orbiters() over time.
    const auto find = [&](const std::string& name, bool leaving) -> const Page::Orbiter* {
        for (const auto& o : rig.page.orbiters())
            if (o.name == name && o.leaving == leaving) return &o;
        return nullptr;
    };
    // Captured before the rebuild, so the flight out can be compared against the labels' old
    // places.
    const Page::State padBefore = find("Pad", false)->now;
    const Page::State bobBefore = find("Bob", false)->now;
    rig.page.toggleCentre({"Bass", false});  // Pad and Bob leave the rings; Bass moves to the centre

    const Page::Orbiter* bass = find("Bass", false);
    ASSERT_NE(bass, nullptr);
    EXPECT_TRUE(bass->centre);
    // The label that moves to the centre keeps its current state as its start, so it glides
    // instead of fading in.
    EXPECT_EQ(bass->start.alpha, 1.f) << "a label that stays starts where it was";
    const Page::Orbiter* pad = find("Pad", true);
    ASSERT_NE(pad, nullptr);
    // A leaving label starts its flight from the x it had on the ring.
    EXPECT_EQ(pad->start.x, padBefore.x);
    ASSERT_NE(find("Bob", true), nullptr);

    // 300 ms into the 700 ms entrance, the leaving labels are mid-flight.
    rig.window.advance(300);
    pad = find("Pad", true);
    ASSERT_NE(pad, nullptr);
    // Positions are measured from the point new labels start at (x 0), so a larger hypot means
    // farther out.
    EXPECT_GT(std::hypot(pad->now.x, pad->now.y), std::hypot(padBefore.x, padBefore.y)) << "leaving flies outwards";
    EXPECT_LT(pad->now.alpha, 1.f);
    EXPECT_LT(find("Bob", true)->now.alpha, bobBefore.alpha);
    // 300 + 400 reaches the 700 ms settle time.
    rig.window.advance(400);
    EXPECT_EQ(find("Pad", true), nullptr) << "removed once the entrance is over";

    // Removing the only centre key brings back the full rings, and Pad returns as a new label.
    rig.page.toggleCentre({"Bass", false});
    const Page::Orbiter* back = find("Pad", false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->start.alpha, 0.f) << "a new label grows from the centre";
    EXPECT_FLOAT_EQ(back->start.scale, 0.4f);
    EXPECT_EQ(back->start.x, 0.f);
}

TEST(TagPage, ClickingALabelMovesItToTheCentreAndBack) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree);
    ui::Point at;
    ASSERT_GE(rig.visibleLabel("Bass", &at), 0);
    // A click on a ring label adds its key to the centre and lists the presets carrying it.
    rig.window.click(at.x, at.y);
    EXPECT_EQ(rig.page.centreKeys(), (std::vector<Page::Key>{{"Bass", false}}));
    EXPECT_EQ(listedNames(rig.page), (std::vector<std::string>{"Deep", "Punch"}));

    rig.settle();
    ASSERT_GE(rig.visibleLabel("Bass", &at), 0);
    // The centre label comes first among the orbiters.
    EXPECT_TRUE(rig.page.orbiters()[0].centre);
    // A press and a movement shorter than the drag threshold still click.
    rig.window.press(at.x, at.y);
    // A 3-pixel movement stays under the drag threshold.
    rig.window.move(at.x + 3.f, at.y);
    rig.window.release(at.x + 3.f, at.y);
    EXPECT_FALSE(rig.page.isDragging());
    // A click on the centre label takes its key out again, which empties the centre.
    EXPECT_TRUE(rig.page.centreKeys().empty());
}

TEST(TagPage, ListRowsAreWhereTheyAreDrawn) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree);
    rig.page.toggleCentre({"Bass", false});
    rig.settle();
    const ui::Bounds list = rig.page.listBounds();
    // The list takes the right third of the page: 600 − 0.3333 × 600 = 400.02.
    EXPECT_FLOAT_EQ(list.x, 600.f - 0.3333f * 600.f);
    // Rows start below the list inset (9) and are 22 high.
    EXPECT_EQ(rig.page.listRowAt({list.x + 20.f, 8.f}), -1);
    EXPECT_EQ(rig.page.listRowAt({list.x + 20.f, 9.f}), 0);
    EXPECT_EQ(rig.page.listRowAt({list.x + 20.f, 31.f}), 1);
    // Y 31 = 9 + 22 starts row 1 (Punch). Y 53 = 9 + 44 would be row 2, but only Deep and Punch
    // are listed, so it hits nothing. A point left of list.x hits nothing either.
    EXPECT_EQ(rig.page.listRowAt({list.x + 20.f, 53.f}), -1);
    EXPECT_EQ(rig.page.listRowAt({list.x - 1.f, 20.f}), -1);

    // The first move only enters the window. The second sets the hover: (40 − 9) / 22 ≈ 1.4, so
    // row 1.
    rig.window.move(list.x + 19.f, 40.f);  // enters the window
    rig.window.move(list.x + 20.f, 40.f);
    EXPECT_EQ(rig.page.hoveredRow(), 1);
    EXPECT_EQ(rig.window.backend().cursorStyle, ui::CursorStyle::PointingHand);
    rig.window.render();
    // Y 45 lies within row 1 (31 to 53), so the sampled pixel shows the row's hover fill.
    EXPECT_TRUE(ui::offscreen::colorsClose(rig.window.pixel(list.x + 2.f, 45.f), rig.style.rowHoverColor, 12));
    rig.window.click(list.x + 20.f, 40.f);
    // A click on row 1 passes Punch to onPresetChosen.
    EXPECT_EQ(rig.chosen, std::vector<std::string>{"Punch"});
}

TEST(TagPage, DraggingTurnsTheViewWithLimitsAndInertia) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree);
    const ui::Point from{200.f, 150.f};
    // Far beyond the limits: pitch stays within -0.6 and 0.9, yaw is not limited.
    rig.window.press(from.x, from.y);
    // 2000 pixels down and right push the pitch to its upper clamp. Yaw reads 10 with no clamp.
    rig.window.move(from.x + 2000.f, from.y + 2000.f);
    EXPECT_TRUE(rig.page.isDragging());
    EXPECT_FLOAT_EQ(rig.page.pitch(), 0.9f);
    EXPECT_FLOAT_EQ(rig.page.yaw(), 10.f);
    // Moving 4000 pixels up from the press drives the pitch to its lower clamp.
    rig.window.move(from.x, from.y - 4000.f);
    EXPECT_FLOAT_EQ(rig.page.pitch(), -0.6f);
    rig.window.clock().advance(100);  // paused longer than 80 ms: the view stays still
    rig.window.release(from.x, from.y - 4000.f);
    EXPECT_TRUE(rig.page.centreKeys().empty()) << "a drag is not a click";
    // With no coasting, the yaw stays exactly still over the next 200 ms.
    const float still = rig.page.yaw();
    rig.window.advance(200);
    EXPECT_FLOAT_EQ(rig.page.yaw(), still);

    // A quick release lets it coast, slowing down.
    rig.window.press(from.x, from.y);
    // Five moves of 20 px, 16 ms apart, end at +100. The release there comes right after the last
    // move, which is quick enough to coast.
    for (int i = 1; i <= 5; ++i) {
        rig.window.clock().advance(16);
        rig.window.move(from.x + 20.f * static_cast<float>(i), from.y);
    }
    rig.window.release(from.x + 100.f, from.y);
    const float released = rig.page.yaw();
    rig.window.advance(32);
    // The yaw gained over the first 32 ms after the release is positive.
    const float early = rig.page.yaw() - released;
    EXPECT_GT(early, 0.f);
    rig.window.advance(1000);
    const float before = rig.page.yaw();
    rig.window.advance(32);
    // After a second, the same 32 ms adds less than it did at first.
    EXPECT_LT(rig.page.yaw() - before, early) << "the coasting decays";
}

TEST(TagPage, HoverStopsTheRingsAndTheEdgePullsTheOuterRingIn) {
    PresetTree tree;
    // 300 tags, counted 300 down to 1, each with one preset. That is more than the rings can
    // place.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "tag" + std::to_string(i);
        tree.tags.push_back({name, 300 - i});
        tree.tagPresets.push_back({name, {preset("p" + std::to_string(i))}});
    }
    PageRig rig(&tree, 600.f, 300.f);
    ASSERT_FALSE(rig.page.rings().empty());
    const auto& outer = rig.page.rings().back();
    ASSERT_TRUE(outer.outer) << "more tags than fit overflow onto the outer ring";
    EXPECT_GT(rig.page.hiddenCount(), 0);
    int placed = 0;
    for (const auto& o : rig.page.orbiters()) placed += o.leaving ? 0 : 1;
    // Each tag is either placed as a label or counted as hidden.
    EXPECT_EQ(placed + rig.page.hiddenCount(), 300);
    // At rest, the outer ring reaches out to 1.18.
    EXPECT_FLOAT_EQ(rig.page.ringReach(outer), 1.18f);

    rig.window.move(4.f, 150.f);  // enters the window
    // After an entering move, x 5 lies near the left edge of the orbit area.
    rig.window.move(5.f, 150.f);  // near the orbit area's left edge
    EXPECT_TRUE(rig.page.outerHovered());
    rig.window.advance(1000);
    // A second of edge hover pulls the outer ring in to about 0.96.
    EXPECT_NEAR(rig.page.ringReach(outer), 0.96f, 0.01f);
    // X 180 (0.3 of the width) is out of the edge zone.
    rig.window.move(600.f * 0.3f, 150.f);
    EXPECT_FALSE(rig.page.outerHovered());

    // A second rig with the small tree, where a single label can be hovered.
    const PresetTree small = smallTree();
    PageRig few(&small);
    ui::Point at;
    ASSERT_GE(few.visibleLabel("Pad", &at), 0);
    few.window.move(at.x - 1.f, at.y);  // enters the window
    few.window.move(at.x, at.y);
    ASSERT_GE(few.page.hoveredItem(), 0);
    // The rings' phase is compared exactly, since a hovered label must stop it entirely.
    const double phase = few.page.phase();
    few.window.advance(200);
    EXPECT_EQ(few.page.phase(), phase) << "a hovered label stops the rings";
    // Y 5 is off the label, so the rings turn again.
    few.window.move(at.x, 5.f);
    few.window.advance(100);
    EXPECT_GT(few.page.phase(), phase);
}

TEST(TagPage, PickerChipsFlowInRowsWithTheNewTagChipLast) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree, 200.f, 90.f);
    rig.page.setMode(Page::kPicker);
    // Chips list the tree's tags in order, then a selected tag unknown to the tree, then the
    // new-tag chip last.
    rig.page.setSelectedTags({"Dark", "Warm"});  // Warm is unknown to the tree
    const auto& chips = rig.page.chips();
    std::vector<std::string> names;
    for (const auto& c : chips) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Dark", "Pad", "Warm", "+ new tag"}));
    EXPECT_TRUE(chips.back().newTag);
    EXPECT_TRUE(rig.page.isSelected("Warm"));
    EXPECT_FALSE(rig.page.isSelected("dark")) << "exact, case-sensitive";

    // Chip text is the regular weight at size 10 and dpi 1. A chip's width is its text width plus
    // 16.
    const ui::Font font = rig.style.fontFor(FontWeight::Regular, 10.f, 1.f);
    float rowTop = 0.f, x = 0.f;
    for (const auto& c : chips) {
        EXPECT_FLOAT_EQ(c.width, font.stringWidth(std::string_view(c.name)) + 16.f) << c.name;
        EXPECT_FLOAT_EQ(c.height, 22.f);  // 1.4 x 10 + the inset 8
        // A chip other than the first that sits at x 0 starts a new row, 32 below the previous one
        // (22 high plus a gap of 10).
        if (c.x == 0.f && (&c != &chips.front())) {
            EXPECT_FLOAT_EQ(c.y, rowTop + 22.f + 10.f) << "a new row one gap below";
            rowTop = c.y;
        } else {
            EXPECT_FLOAT_EQ(c.x, x) << c.name;
            EXPECT_FLOAT_EQ(c.y, rowTop);
        }
        EXPECT_LE(c.x + c.width, 200.f) << c.name;
        EXPECT_LE(c.y + c.height, 90.f);
        // The next chip in a row starts one gap of 10 after this chip's right edge.
        x = c.x + c.width + 10.f;
    }
    EXPECT_GT(rowTop, 0.f) << "200 units hold no five chips in one row";

    // Too low for its rows (one chip each): they go on below the page, the new-tag chip
    // last; a notch of the wheel moves them up by a row, never past the last row's bottom.
    PageRig low(&tree, 60.f, 30.f);
    // At 60 by 30, each row holds one chip. With nothing selected there are four: three tags and
    // the new-tag chip.
    low.page.setMode(Page::kPicker);
    const auto& lowChips = low.page.chips();
    ASSERT_EQ(lowChips.size(), 4u);
    EXPECT_TRUE(lowChips.back().newTag);
    // The fourth row starts at 3 × 32 = 96, below the 30-unit page.
    EXPECT_FLOAT_EQ(lowChips.back().y, 3.f * 32.f);
    // A notch of −1 moves everything up one row, so the first chip goes to −32.
    low.window.wheel(30.f, 15.f, -1.f);
    EXPECT_FLOAT_EQ(lowChips.front().y, -32.f);
    // Nine more notches would overshoot. The scroll clamps where the last chip's bottom (96 + 22 =
    // 118) meets 30, an offset of 88.
    low.window.wheel(30.f, 15.f, -9.f);
    EXPECT_FLOAT_EQ(lowChips.back().y + lowChips.back().height, 30.f);
    // lowChips is a reference to chips(), so it shows the new layout with the scroll offset kept.
    low.page.setSelectedTags({"Pad"});
    EXPECT_FLOAT_EQ(lowChips.back().y + lowChips.back().height, 30.f) << "a new layout keeps the place";
    // Scrolling back stops with the first row at 0.
    low.window.wheel(30.f, 15.f, 9.f);
    EXPECT_FLOAT_EQ(lowChips.front().y, 0.f);
}

TEST(TagPage, PickerClicksToggleTagsAndAddNewOnes) {
    const PresetTree tree = smallTree();
    PageRig rig(&tree, 400.f, 200.f);
    rig.page.setMode(Page::kPicker);
    rig.page.setSelectedTags({"Pad"});
    rig.window.render();
    // A copy of the named chip, or a default CloudTag when no chip has that name.
    const auto chip = [&](const std::string& name) {
        for (const auto& c : rig.page.chips())
            if (c.name == name) return c;
        return Page::CloudTag{};
    };
    const auto pad = chip("Pad");
    // The selected Pad chip and the plain Bass chip are sampled 2 units below their tops to
    // compare their fills.
    EXPECT_TRUE(ui::offscreen::colorsClose(rig.window.pixel(pad.x + pad.width / 2.f, pad.y + 2.f),
                                           rig.style.tagFillSelectedColor, 12));
    const auto bass = chip("Bass");
    EXPECT_TRUE(
        ui::offscreen::colorsClose(rig.window.pixel(bass.x + bass.width / 2.f, bass.y + 2.f), rig.style.chipColor, 12));
    // A click on an unselected chip passes its name to onTagToggled.
    rig.window.click(bass.x + 4.f, bass.y + 4.f);
    EXPECT_EQ(rig.toggled, std::vector<std::string>{"Bass"});

    const auto add = chip("+ new tag");
    rig.window.click(add.x + 4.f, add.y + 4.f);
    ui::TextEditor& editor = rig.page.newTagEditor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.hasKeyboardFocus());
    // The field sits inside the chip, past the 8-unit inset (half of the 16 added to the width),
    // at the chip's top.
    EXPECT_FLOAT_EQ(editor.x(), add.x + 8.f);
    EXPECT_FLOAT_EQ(editor.y(), add.y);
    rig.window.type("Warm");
    // Return passes the typed tag to onTagToggled, then hides the field and clears it.
    rig.window.keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.toggled, (std::vector<std::string>{"Bass", "Warm"}));
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(editor.text().empty());

    rig.window.click(add.x + 4.f, add.y + 4.f);
    // The field is opened again and Return is pressed with it empty.
    rig.window.keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.toggled.size(), 2u) << "an empty new tag closes the field and calls nothing";
    EXPECT_FALSE(editor.isVisible());

    // A tag half typed when the picker closes goes with it: the picker opened again, for
    // this preset or the next, starts with an empty field that has nothing to undo.
    rig.window.click(add.x + 4.f, add.y + 4.f);
    rig.window.type("Half");
    // Leaving the picker hides the half-typed field, and the list returns to a third of the width.
    rig.page.setMode(Page::kOrbit);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FLOAT_EQ(rig.page.listBounds().width, 400.f * 0.3333f);
    rig.page.setMode(Page::kPicker);
    rig.window.render();
    // The chip is looked up again after the mode change, because the picker lays out its chips
    // anew.
    const auto again = chip("+ new tag");
    rig.window.click(again.x + 4.f, again.y + 4.f);
    ASSERT_TRUE(editor.hasKeyboardFocus());
    EXPECT_EQ(editor.text(), "");
    // Ctrl+Z brings nothing back, so "Half" left no undo history.
    rig.window.keyDown(ui::KeyCode::Z, ui::kModifierRegCtrl);
    EXPECT_EQ(editor.text(), "");
    rig.window.keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.toggled.size(), 2u);
}

// A user's long author and long tag are cut on the rings, as names are in every other
// box, so that as the rings turn the two are never drawn over each other; the factory
// author and a short tag stay whole.
TEST(TagPage, LongNamesOnTheRingsAreCutAndNeverDrawnOverEachOther) {
    // Repeated words build an author of at least 240 bytes and a tag of at least 60.
    std::string author, tag;
    while (author.size() < 240) author += "Mara Quill-Overgard ";
    while (tag.size() < 60) tag += "Uberlange ";
    PresetTree tree;
    const auto one = preset("One");
    // All four tags and both authors carry only the preset One. With Keys at the centre, One is
    // listed and every other name is on the rings.
    for (const std::string& t : {std::string("Keys"), tag, std::string("Soft"), std::string("Warm")}) {
        tree.tags.push_back({t, 1});
        tree.tagPresets.push_back({t, {one}});
    }
    for (const std::string& a : {author, std::string("Korvane Factory")}) {
        tree.authors.push_back({a, 1});
        tree.authorPresets.push_back({a, {one}});
    }
    // 944 by 470 gives the rings enough room to turn and bring the two long names near each other.
    PageRig rig(&tree, 944.f, 470.f);  // the tag page's size in the editor at scale 1
    rig.page.toggleCentre({"Keys", false});
    rig.settle();
    const auto label = [&](const std::string& name) -> const Page::Orbiter& {
        const auto& orbs = rig.page.orbiters();
        return *std::find_if(orbs.begin(), orbs.end(), [&](const auto& o) { return o.name == name && !o.leaving; });
    };
    for (const auto& o : rig.page.orbiters()) {
        if (o.centre) continue;
        // Only the two long names are cut. The text part past prefixWidth stays within
        // kRingNameEms times the font size, with 0.01 of slack for rounding.
        EXPECT_EQ(o.cut, o.name == author || o.name == tag) << o.name;
        EXPECT_LE(o.width - o.prefixWidth, Page::kRingNameEms * o.fontSize + 0.01f) << o.name;
    }
    // A whole turn of the innermost ring, in steps; a label's text fills the band of its
    // pill (0.84 of its box's height).
    const auto band = [&](const std::string& name) {
        const ui::Bounds h = label(name).hit;
        // The band trims 8% from the top of the hit box and keeps 84% of its height.
        return ui::Bounds{h.x, h.y + 0.08f * h.height, h.width, 0.84f * h.height};
    };
    // 80 steps of one second each. At every step, the author's text band and the tag's text band
    // must not overlap.
    for (int step = 0; step < 80; ++step) {
        rig.window.advance(1000);
        EXPECT_TRUE(band(author).intersection(band(tag)).isEmpty()) << "at step " << step;
    }
}

TEST(TagPage, WithoutTreeOrFontsNothingFails) {
    // A style with no font provider, and no tree is ever set.
    BrowserStyle bare;  // no font provider
    Root root;
    Page page(bare);
    ui::offscreen::TestWindow window(root, 300.f, 200.f);
    root.addChild(&page);
    page.setBounds(0.f, 0.f, 300.f, 200.f);
    window.advance(100);
    // Without a tree there are no labels, even after time passes.
    EXPECT_TRUE(page.orbiters().empty());
    page.setMode(Page::kPicker);
    window.render();
    // The picker still shows the new-tag chip alone.
    ASSERT_EQ(page.chips().size(), 1u);
    EXPECT_TRUE(page.chips()[0].newTag);
    // Asking for a key with no tree gives an empty result.
    EXPECT_TRUE(page.presetsFor({"Bass", false}).empty());
}

}  // namespace
}  // namespace kvclap::test
