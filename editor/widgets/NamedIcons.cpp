/*
 * Holds the icons as SVG source strings assembled at compile time and draws any of them through
 * the UI library's SVG support. Every string is a complete document built on one shared opening
 * whose stroke is currentColor, so draw() tints it with the canvas colour rather than any colour
 * in the document.
 */
#include "editor/widgets/NamedIcons.h"

#include <cmath>
#include <string_view>

#include "ui/Svg.h"

namespace kvclap::icons {

// Every document shares the outer element: a 24-unit box, stroked in currentColor, two
// units wide with round caps and joins, unfilled unless the drawing says otherwise.
#define KV_ICON_OPEN                                                                              \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" " \
    "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
// The star's outline is kept once so that the outline and filled stars draw exactly the same
// shape.
#define KV_STAR_PATH                                                                                                \
    "<path d=\"M12 2.6 14.53 9.12 21.51 9.51 16.09 13.93 17.88 20.69 12 16.9 6.12 20.69 7.91 13.93 2.49 9.51 9.47 " \
    "9.12z\"/>"

// The shared opening leaves the svg tag open, so each icon supplies its own fill attribute and
// closing bracket before its drawing.
const char kStar[] = KV_ICON_OPEN "fill=\"none\">" KV_STAR_PATH "</svg>";

// Differs from kStar only in its fill attribute.
const char kStarFilled[] = KV_ICON_OPEN "fill=\"currentColor\">" KV_STAR_PATH "</svg>";

const char kDices[] = KV_ICON_OPEN
    "fill=\"none\">"
    "<rect x=\"2\" y=\"9\" width=\"12\" height=\"12\" rx=\"2\"/>"
    "<path d=\"M10 9V5a2 2 0 0 1 2-2h7a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-5\"/>"
    "<path d=\"M5.5 12.5h.01\"/><path d=\"M8 15h.01\"/><path d=\"M10.5 17.5h.01\"/>"
    "<path d=\"M17.5 6.5h.01\"/>"
    "</svg>";

const char kFolderPlus[] = KV_ICON_OPEN
    "fill=\"none\">"
    "<path d=\"M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 "
    "3 18.5z\"/>"
    "<path d=\"M12 11v6\"/><path d=\"M9 14h6\"/>"
    "</svg>";

const char kSave[] = KV_ICON_OPEN
    "fill=\"none\">"
    "<path d=\"M4 5.5A1.5 1.5 0 0 1 5.5 4H16l4 4v10.5a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 18.5z\"/>"
    "<path d=\"M8 20v-6h8v6\"/><path d=\"M8 4v4h7\"/>"
    "</svg>";

const char kTrash[] = KV_ICON_OPEN
    "fill=\"none\">"
    "<path d=\"M4 6.5h16\"/>"
    "<path d=\"M9.5 6.5v-2a1 1 0 0 1 1-1h3a1 1 0 0 1 1 1v2\"/>"
    "<path d=\"M6 6.5l1 13a1.5 1.5 0 0 0 1.5 1.5h7a1.5 1.5 0 0 0 1.5-1.5l1-13\"/>"
    "<path d=\"M10 10.5V17\"/><path d=\"M14 10.5V17\"/>"
    "</svg>";

const char kPencil[] = KV_ICON_OPEN
    "fill=\"none\">"
    "<path d=\"M16.5 3.5l4 4L8 20l-5 1 1-5z\"/>"
    "<path d=\"M14 6l4 4\"/>"
    "</svg>";

#undef KV_STAR_PATH
#undef KV_ICON_OPEN

void draw(ui::Canvas& canvas, const char* svg, float x, float y, float size, float dpiScale) {
    (void)dpiScale;  // the canvas already renders at its window's DPI
    // A null pointer returns before the lookup, so callers may pass an unset icon.
    if (svg == nullptr) return;
    // The view covers the characters up to the terminating null.
    const ui::Svg& document = ui::Svg::cached(std::string_view(svg));
    if (!document.isValid()) return;
    // The square's side is rounded to whole logical pixels, e.g. 15.6 becomes 16, while x and y
    // are used as given.
    const float side = std::round(size);
    canvas.svgTinted(document, x, y, side, side);
}

}  // namespace kvclap::icons
