#pragma once
// The preset browser's rightmost column: the banner of the folder looked at and, for a
// chosen preset, its name, an editable author line, editable notes and its tags as chips
// with a "+" button that opens the tag picker. Edits reach the preset file only through
// the browser's metadata writer, and only when something changed. Presets under the
// root's "Factory" folder are replaced by the next install; the column says so beside the
// edits instead of refusing them. Lengths are the style's design units times the pixel
// scale. Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/KvScaledFrame.h"
#include "editor/browser/BrowserStyle.h"
#include "kvclap/PresetMeta.h"
#include "kvclap/PresetTree.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/TextEditor.h"

namespace ui {
class Palette;
}

namespace kvclap {

class DetailColumn : public ScaledFrame {
public:
    // Banners above this size are not read: real ones are a few hundred kilobytes.
    static constexpr std::size_t kMaxBannerBytes = std::size_t{8} << 20;
    // Nor decoded beyond this side: the image is kept for every repaint, and a
    // small file can claim a side that decodes to hundreds of megabytes.
    static constexpr int kMaxBannerSide = 2048;
    static constexpr const char* kFactoryNote = "Factory presets are replaced on reinstall";

    explicit DetailColumn(const BrowserStyle& style);
    ~DetailColumn() override;

    std::function<void()> onTagButton;
    std::function<PresetMeta(const std::filesystem::path&)> readMeta;
    std::function<void(const std::filesystem::path&, const PresetMeta&)> writeMeta;

    // Commits pending edits, then shows the entry (or nothing) with the folder's banner.
    void show(const PresetEntry* entry, const FolderNode* folder);
    // Writes author and notes when they differ from what was read or last written.
    void commit();
    // Replaces the shown preset's tags and writes them.
    void setTags(std::vector<std::string> tags);
    void setTagButtonActive(bool isActive);
    bool tagButtonActive() const { return tagActive; }
    void applyStyle(ui::Palette* palette);
    // The folder whose presets the installer replaces (empty: none).
    void setFactoryFolder(std::filesystem::path folder) { factory = std::move(folder); }
    bool showsFactoryNote() const;

    const std::string& shownName() const { return name; }
    const std::filesystem::path& shownPath() const { return path; }
    const std::vector<std::string>& tags() const { return meta.tags; }
    const PresetMeta& shownMeta() const { return meta; }
    // The banner band stands whenever the banner file was read with some
    // bytes; the image in it is drawn only when it decodes within the caps.
    bool hasBanner() const { return bannerRead; }
    const ui::Image& bannerImage() const { return banner; }
    ui::TextEditor& authorField() { return *authorEditor; }
    ui::TextEditor& notesField() { return *notesEditor; }

    ui::Bounds bannerBounds() const;
    ui::Bounds nameBounds() const;
    ui::Bounds authorBounds() const;
    ui::Bounds notesBounds() const;
    ui::Bounds tagsBounds() const;
    ui::Bounds labelFor(const ui::Bounds& field) const;
    ui::Bounds tagButtonBounds() const;
    // Reads the banner file once per change of path; a missing, empty, unreadable or
    // oversized file leaves no banner band. A file read but not decoded (not a PNG, or
    // over kMaxBannerSide) keeps the band, empty.
    void loadBanner(const std::filesystem::path& file);

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    void pixelScaleChanged() override;

private:
    const BrowserStyle* style;
    std::string name;
    std::filesystem::path path;
    PresetMeta meta;
    std::filesystem::path bannerPath;
    bool bannerRead = false;
    ui::Image banner;
    std::filesystem::path factory;
    bool hoverTagButton = false;
    bool tagActive = false;
    std::unique_ptr<ui::TextEditor> authorEditor;
    std::unique_ptr<ui::TextEditor> notesEditor;
};

// Logical width of UTF-8 text in a font.
float textWidth(const ui::Font& font, const std::string& text);

}  // namespace kvclap
