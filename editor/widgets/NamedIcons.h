#pragma once
// A tiny icon set for the preset display and the preset browser: 24 x 24 line drawings
// kept as SVG documents that take their colour from the caller, so one document serves
// every state. Main thread only.
#include "ui/Canvas.h"

namespace kvclap::icons {

extern const char kStar[];        // five-point star, outline
extern const char kStarFilled[];  // the same star, filled and outlined
extern const char kDices[];       // two dice
extern const char kFolderPlus[];  // folder with a plus
extern const char kSave[];        // floppy disk
extern const char kTrash[];       // waste bin
extern const char kPencil[];      // pencil

// Draws an SVG document into the square of side `size` at (x, y) in the canvas's current
// colour (alpha included); a document that does not parse draws nothing.
void draw(ui::Canvas& canvas, const char* svg, float x, float y, float size, float dpiScale);

}  // namespace kvclap::icons
