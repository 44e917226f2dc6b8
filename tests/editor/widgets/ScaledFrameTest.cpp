// The design-grid scale travelling down the frame tree, and the font table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/KvScaledFrame.h"
#include "editor/widgets/ScaledFrame.h"
#include "resources/Fonts.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/Canvas.h"
#include "ui/offscreen/TestWindow.h"

namespace tarnwick::test {
namespace {

// Records the order in which frames hear of their new scale.
struct Spy : ScaledFrame {
    // Keeps a reference to the caller's log, so the vector must outlive the spy; all spies of one
    // test write into the same log, which is how their relative order becomes visible.
    Spy(std::string name, std::vector<std::string>& log) : ScaledFrame(name), journal(log) {}
    // Each notice is written as name@scale, and std::to_string prints six decimals, so a scale of
    // 2 logs as "2.000000".
    void pixelScaleChanged() override { journal.push_back(name() + "@" + std::to_string(pixelScale())); }
    std::vector<std::string>& journal;
};

// Expects children to be told before their parent, and siblings in the order they were added:
// grandchild, then child, then sibling, then root.
TEST(ScaledFrame, ScaleReachesDescendantsBeforeTheirParentsAreTold) {
    std::vector<std::string> log;
    Spy root("root", log), child("child", log), grandchild("grandchild", log), sibling("sibling", log);
    root.addChild(&child);
    root.addChild(&sibling);
    child.addChild(&grandchild);

    root.setPixelScale(2.f);
    const std::vector<std::string> want = {"grandchild@2.000000", "child@2.000000", "sibling@2.000000",
                                           "root@2.000000"};
    EXPECT_EQ(log, want);

    log.clear();
    root.setPixelScale(2.f);
    EXPECT_TRUE(log.empty()) << "the same scale again changes nothing";
}

TEST(ScaledFrame, PropagationStopsAtMatchingScalesAndForeignFrames) {
    std::vector<std::string> log;
    Spy root("root", log), same("same", log), stale("stale", log), underPlain("underPlain", log);
    ui::Frame plain("plain");
    root.addChild(&same);
    same.addChild(&stale);
    root.addChild(&plain);
    plain.addChild(&underPlain);

    // `same` already has 1.5 while its child still has 1: the walk does not enter it.
    same.setPixelScale(1.5f);
    // Setting same to 1.5 has already pushed 1.5 into stale, so stale is set back to 1 to leave a
    // child that disagrees with a parent that already matches the root; the clear drops the
    // setup's notices.
    stale.setPixelScale(1.f);
    log.clear();
    // Only root changes, from 1 to 1.5, so only its notice is logged: same already holds 1.5 and
    // is skipped, and plain is not a ScaledFrame.
    root.setPixelScale(1.5f);

    EXPECT_FLOAT_EQ(same.pixelScale(), 1.5f);
    EXPECT_FLOAT_EQ(stale.pixelScale(), 1.f) << "a child with the new scale is not descended into";
    EXPECT_FLOAT_EQ(underPlain.pixelScale(), 1.f) << "a plain frame ends the walk along its branch";
    const std::vector<std::string> want = {"root@1.500000"};
    EXPECT_EQ(log, want);
}

// Expects a NaN scale to reach the child and, once stored, not to block a later real scale: the
// final 1 still arrives at the child.
TEST(ScaledFrame, StoredNotANumberIsAlwaysReplaced) {
    std::vector<std::string> log;
    Spy root("root", log), child("child", log);
    root.addChild(&child);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    root.setPixelScale(nan);
    EXPECT_TRUE(std::isnan(child.pixelScale()));
    log.clear();
    root.setPixelScale(nan);
    EXPECT_EQ(log.size(), 2u) << "NaN never equals itself, so both frames hear of it again";
    root.setPixelScale(1.f);
    EXPECT_FLOAT_EQ(child.pixelScale(), 1.f);
}

// Expects the editor's ScaledFrame and kvclap::ScaledFrame not to set each other: the editor root
// leaves the kvclap child at 1, and the kvclap frame sets its own kind (column reaches 3) but not
// the editor frame below it.
TEST(ScaledFrame, TheTwoBasesDoNotReachEachOther) {
    ScaledFrame editorRoot("editor");
    kvclap::ScaledFrame browser("browser");
    kvclap::ScaledFrame browserChild("column");
    ScaledFrame underBrowser("widget");
    editorRoot.addChild(&browser);
    browser.addChild(&underBrowser);
    editorRoot.setPixelScale(2.f);
    EXPECT_FLOAT_EQ(browser.pixelScale(), 1.f);
    EXPECT_FLOAT_EQ(underBrowser.pixelScale(), 1.f);

    browser.addChild(&browserChild);
    browser.setPixelScale(3.f);
    EXPECT_FLOAT_EQ(browserChild.pixelScale(), 3.f);
    EXPECT_FLOAT_EQ(underBrowser.pixelScale(), 1.f);
}

// A frame without a tooltip answers with the empty text; a Panel reports its name as its title
// and, with no knobs added, returns null for any point.
TEST(ScaledFrame, TooltipAndPageDefaults) {
    ScaledFrame frame("f");
    EXPECT_TRUE(frame.tooltipAt({3.f, 4.f}).isEmpty());
    frame.tooltip = {"Title", "Body"};
    EXPECT_STREQ(frame.tooltipAt({-50.f, 900.f}).body, "Body") << "the stored tooltip answers every point";

    Panel page("Synthesizer");
    EXPECT_EQ(page.name(), "Synthesizer");
    EXPECT_EQ(page.title(), "Synthesizer");
    EXPECT_EQ(page.knobAt({0.f, 0.f}), nullptr);
    EXPECT_EQ(page.knobAt({540.f, 300.f}), nullptr);
}

// Weights 0 to 3 each select their own face; 4, -1 and 99 lie outside them and fall back to the
// Regular file, the same one weight 2 gives.
TEST(Fonts, WeightTableFallsBackToRegular) {
    struct Case {
        int weight;
        const ui::EmbeddedFile* want;
    };
    const Case cases[] = {
        {0, &resources::fonts::Rounded_Ultralight_otf}, {1, &resources::fonts::Rounded_Light_otf},
        {2, &resources::fonts::Rounded_Regular_otf},    {3, &resources::fonts::Rounded_Semibold_otf},
        {4, &resources::fonts::Rounded_Regular_otf},    {-1, &resources::fonts::Rounded_Regular_otf},
        {99, &resources::fonts::Rounded_Regular_otf},
    };
    for (const Case& c : cases) {
        const ui::Font font = fonts::get(static_cast<fonts::Weight>(c.weight), 24.f, 2.f);
        EXPECT_EQ(font.file(), c.want) << "weight " << c.weight;
        EXPECT_TRUE(font.isValid());
        EXPECT_EQ(font.pixelSize(), 48) << "design size x pixel scale, rendered at the frame's DPI";
    }
    // Heavier weights draw wider strokes: a cheap check that the four faces differ.
    const float light = fonts::get(fonts::Weight::Ultralight, 20.f, 1.f).stringWidth("Tarnwick");
    const float bold = fonts::get(fonts::Weight::Semibold, 20.f, 1.f).stringWidth("Tarnwick");
    EXPECT_NE(light, bold);
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

// An owner that paints a half-covered diagonal edge at a fractional place, either itself or
// through a painted area, and counts the presses that reach it.
struct Owner : ScaledFrame {
    // With apart set, the edge is painted by a PaintedArea child whose callback calls paintEdge on
    // this owner; the unique_ptr keeps the child as long as the owner lives, and addChild gets
    // only the raw pointer.
    explicit Owner(bool apart) : ScaledFrame("owner") {
        if (apart) {
            area = std::make_unique<PaintedArea>("area", [this](ui::Canvas& c) { paintEdge(c); });
            addChild(area.get());
        }
    }
    // The triangle spans x 3.3 to 17.6 and y 5.7 to 19.9, the very box later given to the area:
    // 3.3 + 14.3 = 17.6 and 5.7 + 14.2 = 19.9.
    void paintEdge(ui::Canvas& c) const {
        c.setColor(0xFFE0A040u);
        c.triangle(3.3f, 5.7f, 17.6f, 5.7f, 3.3f, 19.9f);
    }
    // Both owners fill the same background, and the edge is painted here only when no area exists,
    // so each owner draws it exactly once.
    void draw(ui::Canvas& c) override {
        c.setColor(0xFF202020u);
        c.fill(0.f, 0.f, width(), height());
        if (!area) paintEdge(c);
    }
    void mouseDown(const ui::MouseEvent&) override { ++presses; }
    std::unique_ptr<PaintedArea> area;
    int presses = 0;
};

TEST(PaintedArea, PaintsWhatItsOwnerWouldOnWholeDevicePixelsAndLetsPressesThrough) {
    for (float dpi : {1.f, 1.5f, 2.f}) {
        DarkRoot rootSelf, rootApart;
        Owner self(false), apart(true);
        rootSelf.addChild(&self);
        rootApart.addChild(&apart);
        ui::offscreen::TestWindow windowSelf(rootSelf, 40.f, 40.f, dpi), windowApart(rootApart, 40.f, 40.f, dpi);
        for (Owner* o : {&self, &apart}) o->setBounds(2.5f, 1.25f, 30.f, 30.f);
        // Expects place to move the area's edges onto whole device pixels at each dpi and to widen
        // rather than shrink the box, so the triangle still fits inside it.
        apart.area->place({3.3f, 5.7f, 14.3f, 14.2f});
        const ui::Bounds b = apart.area->bounds();
        for (float v : {b.x, b.y, b.right(), b.bottom()})
            EXPECT_FLOAT_EQ(v * dpi, std::round(v * dpi)) << "dpi " << dpi;
        EXPECT_LE(b.x, 3.3f);
        EXPECT_GE(b.bottom(), 19.9f);
        windowSelf.render();
        windowApart.render();
        // A step of 1 / dpi visits each device pixel once; the two renders must agree within 1 per
        // channel.
        for (float y = 0.f; y < 30.f; y += 1.f / dpi)
            for (float x = 0.f; x < 30.f; x += 1.f / dpi)
                ASSERT_TRUE(ui::offscreen::colorsClose(windowSelf.pixel(x, y), windowApart.pixel(x, y), 1))
                    << x << "," << y << " dpi " << dpi;

        // The window point is the owner's origin (2.5, 1.25) plus (5, 8), inside the area's box,
        // yet the press is expected to reach the owner.
        windowApart.click(2.5f + 5.f, 1.25f + 8.f);
        EXPECT_EQ(apart.presses, 1);
        apart.area->place({});
        EXPECT_FALSE(apart.area->isVisible());
    }
}

}  // namespace
}  // namespace tarnwick::test
