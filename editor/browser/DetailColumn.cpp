/*
 * Lays out and draws the detail column from top to bottom: the banner band, the name, then author,
 * notes and tags, each with a label strip above it. Each band's top is worked out from the band
 * above, so a banner that appears or disappears moves everything below it. show() first commits
 * the previous preset's edits, then loads the new preset's metadata and the folder's banner, and
 * places the two text editors through resized(). Metadata is written only through writeMeta, and
 * commit() skips the write when author and notes equal the values last read or written. The "+"
 * button reacts only while a preset path is shown.
 */
#include "editor/browser/DetailColumn.h"

#include <algorithm>
#include <cmath>

#include "editor/browser/PresetBrowserPaths.h"
#include "platform/FileIO.h"
#include "ui/Canvas.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Ellipsis.h"

namespace kvclap {

// Used to size the tag chips; the width is measured on a view of the same bytes.
float textWidth(const ui::Font& font, const std::string& text) { return font.stringWidth(std::string_view(text)); }

DetailColumn::DetailColumn(const BrowserStyle& s)
    : ScaledFrame("detail_column"), style(&s), authorEditor(std::make_unique<ui::TextEditor>("author")),
      notesEditor(std::make_unique<ui::TextEditor>("notes")) {
    authorEditor->setMultiLine(false);
    authorEditor->setDefaultText("Author");
    authorEditor->setJustification(ui::Font::kLeft);
    // Enter in the single-line author field writes the edit at once; otherwise author and notes
    // are written only when show() moves to another preset or commit() is called.
    authorEditor->onEnter.add([this] { commit(); });
    notesEditor->setMultiLine(true);
    notesEditor->setDefaultText("Notes");
    notesEditor->setJustification(ui::Font::kTopLeft);
    addChild(authorEditor.get(), false);
    addChild(notesEditor.get(), false);
}

// The children are detached before the unique_ptr members destroy the editors, so the frame keeps
// no pointer to a destroyed child.
DetailColumn::~DetailColumn() {
    removeChild(authorEditor.get());
    removeChild(notesEditor.get());
}

void DetailColumn::show(const PresetEntry* entry, const FolderNode* folder) {
    // The commit has to come before path and meta are replaced: it writes the editors' current
    // text to the previous preset, and after the swap it would write to the new one.
    commit();
    name = entry ? entry->name : std::string();
    path = entry ? entry->path : std::filesystem::path();
    // With no entry or no reader, meta falls back to a default PresetMeta, so author, notes and
    // tags are shown empty.
    meta = entry && readMeta ? readMeta(entry->path) : PresetMeta{};
    loadBanner(folder ? folder->banner : std::filesystem::path());
    authorEditor->setText(meta.author);
    notesEditor->setText(meta.notes);
    // With no entry the editors are hidden, and path is empty, so commit() returns early for them.
    authorEditor->setVisible(entry != nullptr);
    notesEditor->setVisible(entry != nullptr);
    hoverTagButton = false;
    // The banner band may have appeared or vanished, which moves every field, so the editors are
    // placed again.
    resized();
    redraw();
}

void DetailColumn::commit() {
    // Nothing is written when no preset is shown or there is no writer; together with the
    // comparison below, clicking through presets without typing writes no file.
    if (path.empty() || !writeMeta) return;
    const std::string author = authorEditor->text();
    const std::string notes = notesEditor->text();
    if (author == meta.author && notes == meta.notes) return;
    // meta takes the new text first, so the next commit compares against what was just written.
    meta.author = author;
    meta.notes = notes;
    writeMeta(path, meta);
}

void DetailColumn::setTags(std::vector<std::string> tags) {
    meta.tags = std::move(tags);
    // Tags are written at once, unlike author and notes. The whole meta is written, so author and
    // notes go out as last read or committed, not any uncommitted text still in the editors.
    if (!path.empty() && writeMeta) writeMeta(path, meta);
    redraw();
}

void DetailColumn::setTagButtonActive(bool isActive) {
    if (isActive == tagActive) return;
    tagActive = isActive;
    redraw();
}

bool DetailColumn::showsFactoryNote() const {
    // An empty factory folder turns the note off; otherwise it shows only when the shown preset's
    // path lies within that folder.
    return !path.empty() && !factory.empty() && browser_paths::isWithin(path, factory);
}

void DetailColumn::applyStyle(ui::Palette* palette) {
    if (palette) {
        // The background is transparent so the field box drawn in draw() shows through, and the
        // margins are zero because resized() already insets the editors by textInset. With a null
        // palette only fonts and layout are refreshed.
        palette->setColor(ui::Palette::kTextEditorBackground, ui::Color(0x00000000u));
        palette->setColor(ui::Palette::kTextEditorText, ui::Color(style->editorTextColor));
        palette->setColor(ui::Palette::kTextEditorDefaultText, ui::Color(style->labelColor));
        palette->setValue(ui::Palette::kTextEditorMarginX, 0.f);
        palette->setValue(ui::Palette::kTextEditorMarginY, 0.f);
    }
    pixelScaleChanged();
}

void DetailColumn::pixelScaleChanged() {
    // With no font provider the editors keep their font. The font is built at the column's
    // dpiScale, then rescaled to each editor's own dpiScale.
    if (style->font) {
        const ui::Font font = style->font(FontWeight::Regular, px(style->editorFontSize), dpiScale());
        authorEditor->setFont(font.withDpiScale(authorEditor->dpiScale()));
        notesEditor->setFont(font.withDpiScale(notesEditor->dpiScale()));
    }
    resized();
}

void DetailColumn::loadBanner(const std::filesystem::path& file) {
    // The same path returns without rereading, even after a failed read, so a failed file is
    // retried only after another path has been loaded in between.
    if (file == bannerPath) return;
    bannerPath = file;
    banner = ui::Image();
    bannerRead = false;
    if (file.empty()) return;
    std::string bytes;
    // The read is capped at kMaxBannerBytes. A failed read or an empty file leaves bannerRead
    // false, and the band collapses to zero height.
    if (!platform::readRegularFile(file, kMaxBannerBytes, bytes) || bytes.empty()) return;
    bannerRead = true;
    // bannerRead is already true, so a file that does not decode, or decodes beyond
    // kMaxBannerSide, keeps its band, drawn empty.
    banner = ui::Image::fromPng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kMaxBannerSide);
}

ui::Bounds DetailColumn::bannerBounds() const {
    // The band's height is width divided by bannerAspect, with the aspect floored at 0.01 against
    // a divide by zero. For example, 320 px wide at aspect 6.4 gives 50 px.
    const float b = bannerRead ? width() / std::max(style->bannerAspect, 0.01f) : 0.f;
    return {0.f, 0.f, width(), b};
}

ui::Bounds DetailColumn::nameBounds() const {
    const float b = bannerBounds().height;
    // Without a banner the name starts at the top; with one, it starts one gap below the band.
    return {0.f, b > 0.f ? b + px(style->gap) : 0.f, width(), px(style->nameHeight)};
}

ui::Bounds DetailColumn::authorBounds() const {
    const ui::Bounds n = nameBounds();
    // Each field leaves a gap plus a labelHeight strip above it for its label, which labelFor
    // reads back. At scale 1 with no banner, author starts at 24 + 6 + 13 = 43.
    return {0.f, n.y + n.height + px(style->gap) + px(style->labelHeight), width(), px(style->fieldHeight)};
}

ui::Bounds DetailColumn::notesBounds() const {
    const ui::Bounds a = authorBounds();
    return {0.f, a.y + a.height + px(style->gap) + px(style->labelHeight), width(), px(style->notesHeight)};
}

ui::Bounds DetailColumn::tagsBounds() const {
    const ui::Bounds n = notesBounds();
    const float y = n.y + n.height + px(style->gap) + px(style->labelHeight);
    // Tags take whatever height is left, clamped to zero when the column is shorter than the
    // fields above them.
    return {0.f, y, width(), std::max(height() - y, 0.f)};
}

ui::Bounds DetailColumn::labelFor(const ui::Bounds& field) const {
    const float h = px(style->labelHeight);
    return {field.x, field.y - h, field.width, h};
}

ui::Bounds DetailColumn::tagButtonBounds() const {
    const float side = px(style->tagButtonSize);
    const float h = px(style->labelHeight);
    // The button sits against the right edge, centred in the tags label strip. With label 13 and
    // button 15 the offset is -1, so it reaches 1 px above the strip.
    return {width() - side, tagsBounds().y - h + (h - side) / 2.f, side, side};
}

void DetailColumn::resized() {
    const float inset = px(style->textInset);
    const ui::Bounds a = authorBounds();
    const ui::Bounds n = notesBounds();
    // Both editors are narrower than their boxes by textInset on each side; the multi-line notes
    // editor is also inset at top and bottom.
    authorEditor->setBounds(inset, a.y, std::max(0.f, a.width - 2.f * inset), a.height);
    notesEditor->setBounds(inset, n.y + inset, std::max(0.f, n.width - 2.f * inset),
                           std::max(0.f, n.height - 2.f * inset));
}

void DetailColumn::mouseMove(const ui::MouseEvent& e) {
    // Without a shown preset the button is not drawn, so hover is not tracked either.
    if (path.empty()) return;
    const bool over = tagButtonBounds().contains(e.position);
    // The cursor changes and a repaint happens only when the hover state flips.
    if (over == hoverTagButton) return;
    hoverTagButton = over;
    setCursorStyle(over ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void DetailColumn::mouseExit(const ui::MouseEvent&) {
    if (!hoverTagButton) return;
    hoverTagButton = false;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void DetailColumn::mouseDown(const ui::MouseEvent& e) {
    if (path.empty()) return;
    // Only the callback fires; the active look changes when the caller uses setTagButtonActive.
    if (tagButtonBounds().contains(e.position) && onTagButton) onTagButton();
}

void DetailColumn::draw(ui::Canvas& canvas) {
    const BrowserStyle& st = *style;
    const float w = width();
    if (banner.isValid()) {
        const ui::Bounds b = bannerBounds();
        // The banner size is rounded to whole device pixels, with a dpiScale of 0 treated as 1.
        // For example, a height of 50.3 at scale 2 becomes 100.6, rounds to 101, and gives 50.5.
        const float d = dpiScale() > 0.f ? dpiScale() : 1.f;
        canvas.setColor(0xffffffffu);
        canvas.image(banner, 0.f, 0.f, std::round(b.width * d) / d, std::round(b.height * d) / d);
    }
    // With no preset chosen, only the banner is drawn.
    if (name.empty()) return;
    const float inset = px(st.textInset);

    const ui::Bounds nb = nameBounds();
    canvas.setColor(st.nameColor);
    const ui::Font nameFont = st.fontFor(FontWeight::Semibold, px(st.nameFontSize), dpiScale());
    const float nameBox = std::max(0.f, nb.width - 2.f * inset);
    canvas.text(ui::ellipsize(name, nameFont, nameBox), nameFont, ui::Font::kTopLeft, nb.x + inset, nb.y, nameBox,
                nb.height);

    const ui::Font label = st.fontFor(FontWeight::Regular, px(st.labelFontSize), dpiScale());
    const ui::Bounds fields[] = {authorBounds(), notesBounds(), tagsBounds()};
    const char* labels[] = {"AUTHOR", "NOTES", "TAGS"};
    canvas.setColor(st.labelColor);
    for (int i = 0; i < 3; ++i) {
        const ui::Bounds l = labelFor(fields[i]);
        canvas.text(labels[i], label, ui::Font::kLeft, l.x + inset, l.y, std::max(0.f, l.width - 2.f * inset),
                    l.height);
    }

    for (int i = 0; i < 2; ++i) {
        const ui::Bounds& f = fields[i];
        // The fill is skipped when the alpha byte is zero, which is the default fieldColor; the
        // border is always drawn. Only author and notes get boxes, since tags are drawn as chips.
        if ((st.fieldColor >> 24) > 0) {
            canvas.setColor(st.fieldColor);
            canvas.roundedRectangle(f.x, f.y, f.width, f.height, px(st.fieldRadius));
        }
        canvas.setColor(st.fieldBorderColor);
        canvas.roundedRectangleBorder(f.x, f.y, f.width, f.height, px(st.fieldRadius), px(1.f));
    }

    const ui::Bounds tb = tagButtonBounds();
    // The active colour wins over hover.
    canvas.setColor(tagActive ? st.tagButtonActiveColor : hoverTagButton ? st.tagButtonHoverColor : st.tagButtonColor);
    canvas.roundedRectangle(tb.x, tb.y, tb.width, tb.height, px(st.tagButtonRadius));
    const float arm = px(st.plusArm);
    const float bar = px(1.f);
    const float cx = tb.x + tb.width / 2.f;
    const float cy = tb.y + tb.height / 2.f;
    canvas.setColor(st.plusColor);
    // The plus is two bars, each one design unit thick and plusArm long, crossing at the button's
    // centre.
    canvas.fill(cx - arm / 2.f, cy - bar / 2.f, arm, bar);
    canvas.fill(cx - bar / 2.f, cy - arm / 2.f, bar, arm);

    // Chips flow in lines; the first chip that does not fit ends the list. The Factory
    // note, when shown, keeps the last label strip of the tag area for itself.
    ui::Bounds area = tagsBounds();
    const bool note = showsFactoryNote();
    if (note) area.height = std::max(0.f, area.height - px(st.labelHeight));
    const ui::Font chipFont = st.fontFor(FontWeight::Regular, px(st.chipFontSize), dpiScale());
    const float chipH = px(st.chipHeight);
    const float chipGap = px(st.chipGap);
    float x = 0.f;
    float y = area.y + px(st.chipTop);
    bool firstOfLine = true;
    const float chipInset = px(st.chipInset);
    for (const std::string& tag : meta.tags) {
        // A tag wider than the column gets a chip as wide as the column and is cut inside it.
        const std::string shown = ui::ellipsize(tag, chipFont, std::max(0.f, w - 2.f * chipInset));
        const float chipW = textWidth(chipFont, shown) + 2.f * chipInset;
        // A chip wraps only when it is not first on its line, so an over-wide chip on a fresh line
        // still draws. For example, with w 200, x 150 and chipW 60, the chip moves to x 0 one
        // chipH plus chipGap lower.
        if (!firstOfLine && x + chipW > w) {
            x = 0.f;
            y += chipH + chipGap;
        }
        if (y + chipH > area.y + area.height) break;
        canvas.setColor(st.chipColor);
        canvas.roundedRectangle(x, y, chipW, chipH, px(st.chipRadius));
        canvas.setColor(st.tagTextColor);
        canvas.text(shown, chipFont, ui::Font::kCenter, x, y, chipW, chipH);
        x += chipW + chipGap;
        firstOfLine = false;
    }
    if (note) {
        canvas.setColor(st.labelColor);
        // The note is drawn directly below the shortened area, in the strip reserved for it.
        canvas.text(kFactoryNote, label, ui::Font::kLeft, inset, area.y + area.height, std::max(0.f, w - 2.f * inset),
                    px(st.labelHeight));
    }
}

}  // namespace kvclap
