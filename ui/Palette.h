#pragma once
#include <cstdint>
#include <map>

#include "ui/Geometry.h"

namespace ui {

// Colour and value entries a frame tree shares. An entry that is not set falls back
// to the built-in default. Owned by whoever installs it on a frame (Frame::setPalette).
class Palette {
public:
    enum ColorId : int {
        kTextEditorBackground,
        kTextEditorBorder,
        kTextEditorText,
        kTextEditorDefaultText,  // the placeholder
        kTextEditorCaret,
        kTextEditorSelection,
        kScrollBarThumb,
        kScrollBarThumbActive,
        kPopupMenuBackground,
        kPopupMenuText,
        kPopupMenuSelection,
    };
    enum ValueId : int {
        kTextEditorRounding,
        kTextEditorMarginX,  // applies to left- or right-justified text only
        kTextEditorMarginY,  // applies to top-justified text only
        kScrollBarWidth,
        kScrollBarRounding,
    };

    void setColor(int id, Color c) { colors[id] = c; }
    void setValue(int id, float v) { values[id] = v; }
    Color color(int id) const;
    float value(int id) const;

    static Color defaultColor(int id);
    static float defaultValue(int id);

private:
    std::map<int, Color> colors;
    std::map<int, float> values;
};

}  // namespace ui
