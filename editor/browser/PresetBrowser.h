#pragma once
// The preset browser: an overlay over the whole editor in which the user walks the preset
// folder tree in columns, auditions presets by choosing them, keeps the chosen one or goes
// back to the sound from before the opening, marks favourites, browses and assigns tags,
// edits author and notes, and creates, saves, deletes, renames, moves, copies and pastes
// presets and folders. It reads the editor's PresetTree and talks to the editor only
// through the callbacks below. Every change of the disk goes through the tree's checked
// operations and is followed by a rescan that keeps the user's place; a failed operation
// leaves the disk and the columns as they were and says why in the status line.
// Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/KvScaledFrame.h"
#include "editor/browser/BrowserDialog.h"
#include "editor/browser/BrowserStyle.h"
#include "editor/browser/DetailColumn.h"
#include "editor/browser/FolderColumn.h"
#include "kvclap/PresetMeta.h"
#include "kvclap/PresetTree.h"
#include "editor/browser/TagPage.h"
#include "ui/Animation.h"
#include "ui/EventTimer.h"
#include "ui/Palette.h"
#include "ui/TextEditor.h"

namespace kvclap {

class PresetBrowser : public ScaledFrame, public ui::EventTimer {
public:
    enum Page : int { kBrowse = 0, kTags = 1 };
    enum FileButton : int { kNewFolder = 0, kSave = 1, kDelete = 2, kRename = 3 };

    // The row the file buttons, the keys and the clipboard work on.
    struct Highlight {
        int kind = 0;  // 0 none, 1 a folder row, 2 a preset row
        int column = -1;
        int row = -1;
        const FolderNode* folder = nullptr;  // receives a new folder, a save or a paste
        const PresetEntry* entry = nullptr;
    };

    PresetBrowser();
    ~PresetBrowser() override;

    std::function<void(const PresetEntry&)> onSelect;
    std::function<void(const PresetEntry&)> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> onMoved;
    PresetSaver onSaveToPath;
    std::function<void()> onFavoritesChanged;
    std::function<std::string()> onSuggestName;
    PresetCheck onCheckPaste;

    void setStyle(BrowserStyle style);
    const BrowserStyle& style() const { return look; }
    // The writer answers whether the file was written; a failure shows in the status line.
    // The tag reader serves the tag lists (PresetTree::collectTags).
    void setMetaHooks(std::function<PresetMeta(const std::filesystem::path&)> reader, MetaWriter writer,
                      TagReader tagReader);
    void attach(PresetTree* presetTree);
    void refresh();
    void showPreset(const std::filesystem::path& path);

    void setPage(Page newPage);
    Page page() const { return currentPage; }
    void setTagPickerOpen(bool open);
    bool tagPickerOpen() const { return pickerOpen; }
    void close();
    void cancel();
    void pressFileButton(FileButton button);
    bool fileButtonEnabled(FileButton button) const;
    Highlight highlight() const;
    void chooseRow(int column, int row);
    void commitRow(int column, int row);
    void openFolder(int column, const FolderNode* folder);
    void layoutColumns();
    void syncActiveColumn();
    void revealPreset(const std::filesystem::path& path);
    void revealFolder(const std::filesystem::path& path);
    std::string folderLabel(const FolderNode* folder) const;
    // The same for a folder that may not be there yet (a save creates it).
    std::string folderLabel(const std::filesystem::path& folder) const;
    void toggleFavoriteRow(int column, int row);
    void favoritesChanged();
    void setOffset(float x);
    void positionStrip();
    float offset() const { return scrollOffset; }

    // File operations.
    void openNewFolderDialog();
    void openSaveDialog();
    void openDeleteDialog();
    void openRenameDialog();
    void copyHighlighted();
    void pasteIntoHighlighted();
    void rescanKeepingPlace(const std::filesystem::path& from, const std::filesystem::path& to);
    void beginDrag(int column, int row, ui::Point point);
    void moveDrag(ui::Point point);
    std::filesystem::path dropTargetAt(ui::Point point, int& column, int& row) const;
    void endDrag(ui::Point point);
    void cancelDrag();
    bool isDragging() const { return dragging; }

    // A write of the detail column's author, notes or tags that the metadata writer refused.
    struct DetailsRefusal {
        std::filesystem::path file;  // empty when nothing was refused
        std::string reason;          // as the status line gives it; may be empty
    };
    // Writes what was typed into the detail column and not yet stored, as the browser's
    // exits do (for an owner going away with the browser open). The refusal, if any, shows
    // in the status line as any other and is answered too, for the owner to pass on.
    DetailsRefusal storeDetails();

    // The last failure of a file operation, shown under the header; empty when none.
    const std::string& status() const { return statusText; }
    // The status line as drawn: what of it fits its width at the current scale.
    std::string shownStatus() const;

    // Layout queries, in the browser's coordinates.
    ui::Bounds panelBounds() const;
    ui::Bounds contentBounds() const;
    float columnWidth() const;
    ui::Bounds columnStrip() const;
    ui::Bounds detailBounds() const;
    ui::Bounds tabBounds(Page p) const;
    ui::Bounds searchBounds() const;
    ui::Bounds statusBounds() const;
    ui::Bounds fileButtonBounds(FileButton button) const;
    ui::Bounds closeButtonBounds() const;
    ui::Bounds cancelButtonBounds() const;
    ui::Bounds hScrollTrack() const;
    ui::Bounds hScrollThumb() const;
    float maxOffset() const;

    // Children, for the editor's wiring and the tests.
    int columnCount() const { return static_cast<int>(columns.size()); }
    FolderColumn& column(int i) { return *columns[static_cast<std::size_t>(i)]; }
    const std::vector<const FolderNode*>& folderChainShown() const { return chain; }
    int activeColumnIndex() const { return activeColumn; }
    DetailColumn& detailColumn() { return *detail; }
    TagCloudPage& tagPage() { return *tags; }
    BrowserDialog& dialog() { return *dialogBox; }
    DragGhost& dragGhost() { return *ghost; }
    ui::TextEditor& searchField() { return *search; }
    int scrollDurationMs() const { return scrollMs; }

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;
    bool keyPress(const ui::KeyEvent& e) override;
    void pixelScaleChanged() override;
    void timerCallback() override;
    void visibilityChanged() override;

private:
    int rowsOf(const FolderNode* folder) const;
    void closePicker();
    void collectTags();
    void selectAlongChain(const std::vector<int>& rows);
    void showInDetail(const PresetEntry* entry, const FolderNode* folder);
    void finishOperation();
    // The message with its quoted paths below the tree's root written from there.
    std::string withPathsBelowRoot(std::string message) const;
    // Shows a failure in the status line, its paths below the tree's root shortened.
    void fail(const std::string& why);
    ui::Font statusFont() const;
    void clearStatus();
    // After a scan or a tag collection that stopped at its cap, says so in
    // the status line (unless it already holds a failure).
    void noteCaps();
    void writeStoredName(const std::filesystem::path& file, const std::string& name);
    void saveConfirmed(const std::filesystem::path& folder, const std::string& name,
                       const std::filesystem::path& highlighted, bool agreed);
    FolderColumn* columnAt(int i) const;

    BrowserStyle look;
    ui::Palette ownPalette;
    PresetTree* tree = nullptr;
    std::function<PresetMeta(const std::filesystem::path&)> readMeta;
    MetaWriter writeMeta;
    TagReader readTags;
    Page currentPage = kBrowse;
    int hoveredTab = 0;
    bool tabHovered = false;
    bool pickerOpen = false;
    std::vector<const FolderNode*> chain;
    std::vector<std::unique_ptr<FolderColumn>> columns;
    int activeColumn = 0;
    std::unique_ptr<ScaledFrame> viewport;
    std::unique_ptr<ScaledFrame> strip;
    std::unique_ptr<DetailColumn> detail;
    std::unique_ptr<TagCloudPage> tags;
    std::unique_ptr<ui::TextEditor> search;
    std::unique_ptr<BrowserDialog> dialogBox;
    std::unique_ptr<DragGhost> ghost;
    int hoveredFileButton = -1;
    bool cancelHovered = false;
    bool closeHovered = false;
    bool favoritesPending = false;

    ui::Animation<float> scrollAnimation{80, ui::Easing::EaseOut, ui::Easing::EaseOut};
    int scrollMs = 80;
    float scrollFrom = 0.f;
    float scrollTo = 0.f;
    float scrollOffset = 0.f;

    bool scrollbarHovered = false;
    bool thumbDragging = false;
    float thumbGrabX = 0.f;
    float thumbGrabOffset = 0.f;

    bool dragging = false;
    int dragColumn = -1;
    int dragRow = -1;
    bool dragIsFolder = false;
    std::filesystem::path dragPath;
    ui::Point grabOffset;
    int dropColumn = -1;
    int dropRow = -2;

    std::string statusText;
    DetailsRefusal detailsRefusal;
};

}  // namespace kvclap
