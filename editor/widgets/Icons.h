#pragma once
// Drawn artwork that pages call from their own draw: five small line icons used by the
// modulation modules, and a geometric stroke alphabet of lower-case letters for section
// words and effect titles. Neither chooses colours: each draws with the canvas's current
// colour. Coordinates are the caller's frame pixels (design units already scaled).
#include "ui/Canvas.h"

namespace tarnwick::icons {

// Each icon fills the square (x, y, size, size), drawn on a 24-unit grid.
void drawKeys(ui::Canvas& canvas, float x, float y, float size, float lineWidth);       // a keyboard
void drawCycle(ui::Canvas& canvas, float x, float y, float size, float lineWidth);      // a circular arrow
void drawArrowBoth(ui::Canvas& canvas, float x, float y, float size, float lineWidth);  // a two-headed arrow
void drawDie(ui::Canvas& canvas, float x, float y, float size, float lineWidth);        // a die showing five
void drawNote(ui::Canvas& canvas, float x, float y, float size, float lineWidth);       // an eighth note

}  // namespace tarnwick::icons

namespace tarnwick::logotype {

// Glyph units: y is the top of the x-height, the baseline lies 13 below it; strokes are
// 1.5 wide with round ends. Letters without a drawing (g, j, x, z, capitals, digits,
// punctuation) draw nothing and step 13.
float advance(char c);
// Draws one glyph at (x, y) with `scale` pixels per glyph unit; returns its step x scale.
float drawGlyph(ui::Canvas& canvas, char c, float x, float y, float scale);
// Draws a word centred on centreX; returns the last glyph's scaled step (centreX for an
// empty text).
float drawWord(ui::Canvas& canvas, const char* text, float centreX, float y, float scale);
// The spacing in glyph units between two consecutive characters.
float spacing(char a, char b);
// A word's width in glyph units.
float wordWidth(const char* text);

}  // namespace tarnwick::logotype
