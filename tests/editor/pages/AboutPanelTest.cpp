// The Info page in an offscreen window: the support mail's text and encoding, link hit
// tests, hover tint and what a click hands to the opener.
#include "editor/pages/info/AboutPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;

TEST(UrlEncode, KeepsUnreservedBytesAndEncodesEveryOther) {
    struct Case {
        std::string in, out;
    };
    // Only ASCII letters, digits and -._~ are kept. Every other byte becomes % plus two uppercase
    // hex digits, bytes of 0x80 and above one byte at a time. The last case is built with an
    // explicit length of 3, since a char pointer alone would end at the leading NUL.
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"line\nnext\r", "line%0Anext%0D"},
        {"x&y=z?#%+'", "x%26y%3Dz%3F%23%25%2B%27"},
        {"K\xC3\xB6ln \xE2\x82\xAC", "K%C3%B6ln%20%E2%82%AC"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

TEST(AboutMail, BodyNamesTheProductTheHostAndTheMachine) {
    const std::string machine = "Operating System: Debian\nDevice: Box\nCPU: Fast\n";
    // The exact body. The standalone adapter's exact name is reported as "Standalone", and any
    // other host name appears as given.
    EXPECT_EQ(AboutPanel::mailBody("CLAP-Wrapper-As-Standalone", machine),
              "Plugin: Tarnwick 1.0.0\nHost Name: Standalone\n\n" + machine +
                  "\nYour problem, and the steps to recreate it, if possible:\n");
    EXPECT_NE(AboutPanel::mailBody("Bitwig Studio 5.1", machine).find("\nHost Name: Bitwig Studio 5.1\n"),
              std::string::npos);
    // Only the adapter's exact name is translated.
    EXPECT_NE(
        AboutPanel::mailBody("CLAP-Wrapper-As-Standalone 2", machine).find("Host Name: CLAP-Wrapper-As-Standalone 2"),
        std::string::npos);

    // Link 2 is a mailto with a fixed, encoded subject and the encoded body.
    const AboutPanel page("Reaper 7.0", machine);
    EXPECT_EQ(page.link(2).target, "mailto:support@korvane.com?subject=Tarnwick%20help&body=" +
                                       urlEncode(AboutPanel::mailBody("Reaper 7.0", machine)));
    // The host line appears in its encoded form, with spaces as %20, the colon as %3A and the
    // newline as %0A.
    EXPECT_NE(page.link(2).target.find("Host%20Name%3A%20Reaper%207.0%0A"), std::string::npos);
    // A hostile host name cannot break out of the mail link or reach the opener raw.
    const AboutPanel odd("x'&body=\n$(rm)", machine);
    EXPECT_TRUE(platform::isOpenableUrl(odd.link(2).target));
    // The quote in the odd host name reaches the link only as %27.
    EXPECT_EQ(odd.link(2).target.find('\''), std::string::npos);
    EXPECT_EQ(page.link(0).label, "Product Page");
    EXPECT_EQ(page.link(1).label, "Korvane Discord");
    EXPECT_EQ(page.link(2).label, "Email Support");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(page.link(i).target.rfind("https://", 0), 0u);
}

// Run at pixel scales 1 and 2. The page is 1080 by 690 design units times s, and every expected
// position scales with s.
class AboutPanelTest : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        page = std::make_unique<AboutPanel>("Standalone", "Operating System: Linux\nDevice: \nCPU: \n");
        // Records each argv handed to the opener and reports success without opening anything.
        page->launcher = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        };
        root.addChild(page.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * s, 690.f * s);
        page->setBounds(0.f, 0.f, 1080.f * s, 690.f * s);
        page->setPixelScale(s);
        // A first render, so that layout and pixels exist before any check.
        window->render();
    }
    void TearDown() override {
        window.reset();
        root.removeChild(page.get());
    }
    ui::Point rowCentre(int i) const {
        const ui::Bounds b = page->linkBounds(i);
        return {b.x + b.width / 2.f, b.y + b.height / 2.f};
    }
    // The ARGB of the colour the icon's tint starts from.
    std::uint32_t iconTint(int i) { return page->iconFrame(i).svg().tint()->from.toArgb(); }

    const float s = GetParam();
    test::DarkRoot root;
    std::unique_ptr<AboutPanel> page;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::vector<std::vector<std::string>> launched;
};

TEST_P(AboutPanelTest, LaysOutTheBlockCentred) {
    // A 336-unit block centred in 690: (690 − 336) / 2 = 177 at scale 1.
    EXPECT_FLOAT_EQ(page->blockTop(), (690.f * s - 336.f * s) / 2.f);
    const ui::Bounds row = page->linkBounds(1);
    // Rows are 260 wide and centred: (1080 − 260) / 2 = 410 at scale 1.
    EXPECT_FLOAT_EQ(row.x, (1080.f - 260.f) * s / 2.f);
    EXPECT_FLOAT_EQ(row.y, page->blockTop() + 226.f * s);
    EXPECT_FLOAT_EQ(page->logoFrame().x(), (1080.f - 286.4f) * s / 2.f);
    for (int i = 0; i < 3; ++i) {
        const ui::SvgFrame& icon = page->iconFrame(i);
        EXPECT_FLOAT_EQ(icon.width(), 24.f * s);
        // Icons are 24 units square, set 5 units below their row's top.
        EXPECT_FLOAT_EQ(icon.y(), page->linkBounds(i).y + 5.f * s);
        EXPECT_GT(icon.x(), row.x);
    }
    // The card under the block, the page background outside it.
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(345.f * s, page->blockTop() + 150.f * s), 0xff040402u, 8));
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(20.f * s, 20.f * s), 0xff0d0d07u, 4));
    EXPECT_TRUE(
        test::anyPixelNear(*window, {400.f * s, page->blockTop() + 74.f * s, 280.f * s, 18.f * s}, 0xffdcdcdc, 30));
}

TEST_P(AboutPanelTest, HoverTintsIconsAndLabelsAndMovesBetweenRowsInOneStep) {
    // One pixel above row 0, or one pixel left of it, is no link.
    EXPECT_EQ(page->linkAtPoint({rowCentre(0).x, page->linkBounds(0).y - 1.f}), -1);
    EXPECT_EQ(page->linkAtPoint({page->linkBounds(0).x - 1.f, rowCentre(0).y}), -1);
    EXPECT_EQ(iconTint(0), 0xff8c8c8cu);

    const ui::Point a = rowCentre(0);
    window->move(a.x, a.y);
    EXPECT_EQ(page->hoveredLink(), 0);
    EXPECT_EQ(iconTint(0), 0xffe8e8e8u);
    window->render();
    EXPECT_TRUE(test::anyPixelNear(*window, page->linkBounds(0), 0xffe8e8e8, 24));

    // A single move from row 0 to row 1 lights row 1 and restores row 0 in the same step.
    const ui::Point b = rowCentre(1);
    window->move(b.x, b.y);
    EXPECT_EQ(page->hoveredLink(), 1);
    EXPECT_EQ(iconTint(0), 0xff8c8c8cu);
    EXPECT_EQ(iconTint(1), 0xffe8e8e8u);
    window->render();
    EXPECT_FALSE(test::anyPixelNear(*window, page->linkBounds(0), 0xffe8e8e8, 24));

    window->move(5.f, 5.f);
    EXPECT_EQ(page->hoveredLink(), -1);
    EXPECT_EQ(iconTint(1), 0xff8c8c8cu);
}

TEST_P(AboutPanelTest, AClickOnALinkHandsItsTargetToTheOpener) {
    // A press and release on each row centre, then one at (5, 5) off every link, which launches
    // nothing.
    for (int i = 0; i < 3; ++i) {
        const ui::Point p = rowCentre(i);
        window->press(p.x, p.y);
        window->release(p.x, p.y);
    }
    window->press(5.f, 5.f);
    window->release(5.f, 5.f);
    ASSERT_EQ(launched.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(launched[static_cast<std::size_t>(i)], (std::vector<std::string>{"xdg-open", page->link(i).target}));
}

INSTANTIATE_TEST_SUITE_P(Scales, AboutPanelTest, ::testing::Values(1.f, 2.f));

}  // namespace
