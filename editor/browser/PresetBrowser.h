#pragma once
// STAND-IN for the preset browser. The real browser (in kvclap) replaces
// this file; the editor's wiring keeps the names below: the set-up calls, the callbacks
// it fills and the style fields it changes. Until then the browser is a full-window
// panel listing the tree's presets in stepping order: a click auditions (select), a
// double click keeps (commit), the two buttons cancel and close.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/KvScaledFrame.h"
#include "kvclap/BrowserStyle.h"
#include "kvclap/PresetMeta.h"
#include "kvclap/PresetTree.h"
#include "ui/Font.h"

namespace kvclap {

class PresetBrowser : public ScaledFrame {
public:
    PresetBrowser();

    void setStyle(BrowserStyle style);
    const BrowserStyle& style() const { return look; }
    void setMetaHooks(std::function<PresetMeta(const std::filesystem::path&)> reader,
                      std::function<void(const std::filesystem::path&, const PresetMeta&)> writer);
    void attach(PresetTree* tree);
    void refresh();
    void showPreset(const std::filesystem::path& path);

    std::function<void(const PresetEntry&)> onSelect;
    std::function<void(const PresetEntry&)> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> onMoved;
    std::function<bool(const std::filesystem::path& file, const std::string& name)> onSaveToPath;
    std::function<void()> onFavoritesChanged;
    std::function<std::string()> onSuggestName;
    std::function<bool(const std::string& text, std::string* name)> onCheckPaste;

    const std::vector<PresetEntry>& entries() const { return list; }
    int selectedRow() const { return selected; }

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    bool keyPress(const ui::KeyEvent& e) override;

private:
    ui::Bounds panel() const;
    ui::Bounds rowBounds(int row) const;
    ui::Bounds cancelButton() const;
    ui::Bounds closeButton() const;

    BrowserStyle look;
    std::function<PresetMeta(const std::filesystem::path&)> readMeta;
    std::function<void(const std::filesystem::path&, const PresetMeta&)> writeMeta;
    PresetTree* presets = nullptr;
    std::vector<PresetEntry> list;
    int selected = -1;
};

}  // namespace kvclap
