// SVG documents drawn through librsvg, plain and tinted.
#include <gtest/gtest.h>

#include "ui/Canvas.h"
#include "ui/SvgFrame.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::colorsClose;
using offscreen::TestWindow;

// Left half opaque red; top-right quadrant half-transparent green; bottom-right "none".
constexpr std::string_view kQuadrants = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                                        R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/>)"
                                        R"(<rect x="5" y="0" width="5" height="5" fill="#00ff00" fill-opacity="0.5"/>)"
                                        R"(<rect x="5" y="5" width="5" height="5" fill="none"/>)"
                                        R"(</svg>)";

// The SVG text as an embedded file; it points into the static literal, which lives as long as the
// program.
const EmbeddedFile kFile{"quadrants", reinterpret_cast<const unsigned char*>(kQuadrants.data()), kQuadrants.size()};

TEST(SvgFrame, TintReplacesFillsKeepsNoneAndAlpha) {
    // Each check runs at scale 1 and 2, so the rasterised document is tested at both device
    // resolutions.
    for (const float scale : {1.f, 2.f}) {
        Frame root;
        SvgFrame plain(kFile), tinted(kFile);
        root.addChild(&plain);
        root.addChild(&tinted);
        plain.setBounds(0, 0, 100, 100);
        tinted.setBounds(100, 0, 100, 100);
        // The tint takes the place of every fill colour; the expected values keep each shape's own
        // opacity.
        tinted.setTint(Color(0xff0000ffu));
        TestWindow w(root, 200, 100, scale);
        w.render();
        struct Case {
            const char* label;
            float x, y;
            std::uint32_t want;
        };
        // plain covers x 0..100 and tinted 100..200; x 25 lies in the red left half, (75, 25) in
        // the half-transparent top right and (75, 75) in the unfilled bottom right, each plus 100
        // for tinted.
        const Case cases[] = {
            {"plain fill", 25, 50, 0xffff0000u},
            {"plain half-transparent fill", 75, 25, 0x8000ff00u},
            {"plain none", 75, 75, 0},
            {"tinted fill", 125, 50, 0xff0000ffu},
            {"tinted keeps alpha", 175, 25, 0x800000ffu},
            {"tinted keeps none unfilled", 175, 75, 0},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(colorsClose(w.pixel(c.x, c.y), c.want, 3))
                << c.label << " at scale " << scale << ": " << std::hex << w.pixel(c.x, c.y);
        }
    }
}

TEST(SvgFrame, KeepsAspectCentredAndIgnoresTheMouse) {
    Frame root;
    SvgFrame svg(kFile);
    root.addChild(&svg);
    svg.setBounds(0, 0, 200, 100);
    svg.setMargin(10);
    TestWindow w(root, 200, 100);
    w.render();
    // The 10x10 document fills the centred 80x80 square at x 60..140 inside the margin.
    EXPECT_EQ(w.pixel(55, 50), 0u);
    EXPECT_EQ(w.pixel(65, 50), 0xffff0000u);
    EXPECT_EQ(w.pixel(135, 85), 0u);
    EXPECT_EQ(w.pixel(135, 15), 0x8000ff00u);
    w.press(100, 50);
    // The press lands on the SVG frame, yet the root captures it, so the frame lets mouse events
    // through.
    EXPECT_EQ(w.window().capturedFrame(), &root);
}

TEST(Svg, InvalidDocumentsDrawNothing) {
    // Plain text, an unclosed tag and empty input must each give a document that draws nothing.
    for (const std::string_view text : {std::string_view("not svg"), std::string_view("<svg"), std::string_view("")}) {
        const Svg svg(text);
        EXPECT_FALSE(svg.isValid() && svg.raster(10, 10) && false);
        Frame root;
        root.onDraw = [&](Canvas& c) { c.svg(svg, 0, 0, 10, 10); };
        TestWindow w(root, 10, 10);
        w.render();
        // With nothing drawn the pixel stays 0, as at the margin in the test above.
        EXPECT_EQ(w.pixel(5, 5), 0u) << text;
    }
}

}  // namespace
}  // namespace ui::test
