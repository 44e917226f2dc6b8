/*
 * Looks up palette entries: an entry set on the palette wins; otherwise the built-in default for
 * the id is returned. An id with no default gets opaque black or zero.
 */
#include "ui/Palette.h"

namespace ui {

Color Palette::color(int id) const {
    const auto it = colors.find(id);
    // std::map::find leaves the palette unchanged, so this can stay const. operator[] would insert
    // an entry.
    return it == colors.end() ? defaultColor(id) : it->second;
}

float Palette::value(int id) const {
    const auto it = values.find(id);
    return it == values.end() ? defaultValue(id) : it->second;
}

Color Palette::defaultColor(int id) {
    switch (id) {
    case kTextEditorBackground: return Color(0xff202020u);
    // The alpha is zero, so the default editor border is fully transparent.
    case kTextEditorBorder: return Color(0x00000000u);
    case kTextEditorText: return Color(0xffe0e0e0u);
    case kTextEditorDefaultText: return Color(0xff808080u);
    case kTextEditorCaret: return Color(0xffffffffu);
    case kTextEditorSelection: return Color(0x605080c0u);
    case kScrollBarThumb: return Color(0x40ffffffu);
    case kScrollBarThumbActive: return Color(0x80ffffffu);
    case kPopupMenuBackground: return Color(0xff1c1c1cu);
    case kPopupMenuText: return Color(0xffdcdcdcu);
    case kPopupMenuSelection: return Color(0xff3c3c3cu);
    default: return Color(0xff000000u);
    }
}

float Palette::defaultValue(int id) {
    switch (id) {
    case kTextEditorRounding: return 5.f;
    case kTextEditorMarginX: return 9.f;
    case kTextEditorMarginY: return 9.f;
    case kScrollBarWidth: return 20.f;
    case kScrollBarRounding: return 4.f;
    // The margins and roundings above are in logical pixels, like every length in this library.
    default: return 0.f;
    }
}

}  // namespace ui
