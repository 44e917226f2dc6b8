#include "editor/browser/PresetBrowser.h"

#include <algorithm>

#include "ui/Canvas.h"

namespace kvclap {

namespace {
constexpr float kRowHeight = 22.f;
constexpr float kButtonWidth = 90.f;
constexpr float kButtonHeight = 26.f;

// Every preset once, subfolders before the presets beside them, the virtual Favorites skipped.
void collect(const FolderNode& folder, std::vector<PresetEntry>& out) {
    for (const FolderNode& child : folder.children)
        if (!child.isVirtual) collect(child, out);
    out.insert(out.end(), folder.presets.begin(), folder.presets.end());
}
}  // namespace

PresetBrowser::PresetBrowser() : ScaledFrame("preset_browser") { setAcceptsKeystrokes(true); }

void PresetBrowser::setStyle(BrowserStyle style) {
    look = std::move(style);
    redraw();
}

void PresetBrowser::setMetaHooks(std::function<PresetMeta(const std::filesystem::path&)> reader,
                                 std::function<void(const std::filesystem::path&, const PresetMeta&)> writer) {
    readMeta = std::move(reader);
    writeMeta = std::move(writer);
}

void PresetBrowser::attach(PresetTree* tree) {
    presets = tree;
    refresh();
}

void PresetBrowser::refresh() {
    list.clear();
    if (presets) collect(presets->root, list);
    selected = -1;
    redraw();
}

void PresetBrowser::showPreset(const std::filesystem::path& path) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const PresetEntry& e) { return e.path == path; });
    selected = it == list.end() ? -1 : static_cast<int>(it - list.begin());
    redraw();
}

ui::Bounds PresetBrowser::panel() const {
    const float m = 60.f * pixelScale();
    return {m, m, width() - 2.f * m, height() - 2.f * m};
}

ui::Bounds PresetBrowser::rowBounds(int row) const {
    const ui::Bounds p = panel();
    const float s = pixelScale();
    return {p.x + 12.f * s, p.y + (40.f + kRowHeight * static_cast<float>(row)) * s, p.width - 24.f * s,
            kRowHeight * s};
}

ui::Bounds PresetBrowser::cancelButton() const {
    const ui::Bounds p = panel();
    const float s = pixelScale();
    return {p.right() - 2.f * (kButtonWidth + 12.f) * s, p.bottom() - (kButtonHeight + 12.f) * s, kButtonWidth * s,
            kButtonHeight * s};
}

ui::Bounds PresetBrowser::closeButton() const {
    const ui::Bounds p = panel();
    const float s = pixelScale();
    return {p.right() - (kButtonWidth + 12.f) * s, p.bottom() - (kButtonHeight + 12.f) * s, kButtonWidth * s,
            kButtonHeight * s};
}

void PresetBrowser::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    canvas.setColor(0x80000000);
    canvas.fill(0.f, 0.f, width(), height());
    const ui::Bounds p = panel();
    canvas.setColor(look.shadowColor);
    canvas.roundedRectangleShadow(p.x, p.y, p.width, p.height, look.panelRadius * s, 16.f * s);
    canvas.setColor(0xFF1C1C1C);
    canvas.roundedRectangle(p.x, p.y, p.width, p.height, look.panelRadius * s);
    if (!look.font) return;
    const ui::Font font = look.font(FontWeight::Regular, 13.f * s, dpiScale());
    canvas.setColor(0xFFDCDCDC);
    canvas.text("Presets", font, ui::Font::kLeft, p.x + 12.f * s, p.y + 8.f * s, p.width, 24.f * s);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const ui::Bounds r = rowBounds(i);
        if (r.bottom() > cancelButton().y) break;
        if (i == selected) {
            canvas.setColor(0xFF333333);
            canvas.fill(r.x, r.y, r.width, r.height);
        }
        canvas.setColor(i == selected ? 0xFFDCDCDC : look.folderIconColor);
        canvas.text(list[static_cast<std::size_t>(i)].name, font, ui::Font::kLeft, r.x + 6.f * s, r.y, r.width,
                    r.height);
    }
    for (const auto& [b, text] : {std::pair{cancelButton(), "CANCEL"}, std::pair{closeButton(), "CLOSE"}}) {
        canvas.setColor(look.tabBorderColor);
        canvas.roundedRectangleBorder(b.x, b.y, b.width, b.height, 5.f * s, 1.f * s);
        canvas.setColor(0xFFDCDCDC);
        canvas.text(text, font, ui::Font::kCenter, b.x, b.y, b.width, b.height);
    }
}

void PresetBrowser::mouseDown(const ui::MouseEvent& e) {
    if (cancelButton().contains(e.position)) {
        if (onCancel) onCancel();
        return;
    }
    if (closeButton().contains(e.position) || !panel().contains(e.position)) {
        if (onClose) onClose();
        return;
    }
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (rowBounds(i).contains(e.position)) {
            selected = i;
            redraw();
            const PresetEntry entry = list[static_cast<std::size_t>(i)];
            if (e.repeatClickCount >= 2) {
                if (onCommit) onCommit(entry);
                if (onClose) onClose();
            } else if (onSelect)
                onSelect(entry);
            return;
        }
}

bool PresetBrowser::keyPress(const ui::KeyEvent& e) {
    if (e.keyCode == ui::KeyCode::Escape) {
        if (onCancel) onCancel();
        return true;
    }
    return false;
}

}  // namespace kvclap
