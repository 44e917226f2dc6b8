// The browser frame: layout, column navigation, pages, keys, mouse, drawing and scrolling.
// The file operations are in PresetBrowserFiles.cpp.
#include "editor/browser/PresetBrowser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/widgets/NamedIcons.h"
#include "editor/browser/PresetBrowserPaths.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Font.h"
#include "ui/Ellipsis.h"

namespace kvclap {

namespace fs = std::filesystem;
using browser_paths::findPreset;
using browser_paths::folderChain;

// Children are added in a fixed order: the column viewport holding the scrolling strip, the detail
// column, the tag page, the search field, then the dialog and drag ghost, which are marked on top
// so they cover the rest.
PresetBrowser::PresetBrowser() : ScaledFrame("preset_browser") {
    setAcceptsKeystrokes(true);

    viewport = std::make_unique<ScaledFrame>("column_viewport");
    strip = std::make_unique<ScaledFrame>("column_strip");
    viewport->addChild(strip.get());
    addChild(viewport.get());

    detail = std::make_unique<DetailColumn>(look);
    // The detail column's tag button flips the picker, and setTagPickerOpen ignores an open
    // request while the detail column shows nothing.
    detail->onTagButton = [this] { setTagPickerOpen(!pickerOpen); };
    addChild(detail.get());

    tags = std::make_unique<TagCloudPage>(look);
    // The new-tag field keeps Escape to itself: it closes the picker as it would anywhere
    // else in it, and the half-typed tag goes with it.
    tags->newTagEditor().onEscape.add([this] {
        setTagPickerOpen(false);
        requestKeyboardFocus();
    });

    search = std::make_unique<ui::TextEditor>("search");
    search->setMultiLine(false);
    search->setJustification(ui::Font::kLeft);
    search->setDefaultText("Search tags");
    // Each keystroke in the search field refilters the tag page at once, with no separate confirm
    // step.
    search->onTextChange.add([this] { tags->setSearch(search->text()); });
    // Escape clears both the field and the tag page's filter, then gives the keyboard back to the
    // browser so arrow keys and shortcuts reach keyPress again.
    search->onEscape.add([this] {
        search->setText("");
        tags->setSearch("");
        requestKeyboardFocus();
    });
    addChild(search.get(), false);

    tags->onPresetChosen = [this](const PresetEntry& entry) {
        if (onSelect) onSelect(entry);
    };
    // Toggling a tag removes it from the shown item's list if present and appends it otherwise;
    // the picker is then reseeded from the detail column's own list, and the tree's tag set is
    // recollected so the cloud reflects the change.
    tags->onTagToggled = [this](const std::string& tag) {
        std::vector<std::string> list = detail->tags();
        const auto it = std::find(list.begin(), list.end(), tag);
        if (it != list.end())
            list.erase(it);
        else
            list.push_back(tag);
        detail->setTags(std::move(list));
        tags->setSelectedTags(detail->tags());
        collectTags();
        tags->refresh();
    };
    addChild(tags.get(), false);

    dialogBox = std::make_unique<BrowserDialog>(look);
    addChild(dialogBox.get(), false);
    dialogBox->setOnTop(true);

    ghost = std::make_unique<DragGhost>(look);
    addChild(ghost.get(), false);
    ghost->setOnTop(true);
}

// The timer stops first so no tick runs while frames are torn down; the columns leave the strip
// before their owners are destroyed, and the strip leaves the viewport last.
PresetBrowser::~PresetBrowser() {
    stopTimer();
    for (auto& c : columns) strip->removeChild(c.get());
    removeAllChildren();
    viewport->removeChild(strip.get());
}

// ---- set-up ----

void PresetBrowser::setStyle(BrowserStyle style) {
    // The scroll duration is converted from seconds to whole milliseconds (0.25 s gives 250 ms);
    // pixelScaleChanged then rebuilds the search font and relays out everything with the new
    // lengths.
    look = std::move(style);
    scrollMs = static_cast<int>(look.scrollSeconds * 1000.f);
    scrollAnimation.setAnimationTime(scrollMs);
    detail->applyStyle(&ownPalette);
    dialogBox->applyStyle();
    pixelScaleChanged();
    redraw();
}

// The reader goes to the detail column unchanged; the writer is wrapped so that a refused write
// shows an error naming the file, with paths shown below the root, and records the refusal for
// storeDetails to return. Without a writer, the detail column gets none either.
void PresetBrowser::setMetaHooks(std::function<PresetMeta(const fs::path&)> reader, MetaWriter writer,
                                 TagReader tagReader) {
    readMeta = std::move(reader);
    writeMeta = std::move(writer);
    readTags = std::move(tagReader);
    detail->readMeta = readMeta;
    if (writeMeta) {
        detail->writeMeta = [this](const fs::path& file, const PresetMeta& meta) {
            std::string why;
            if (writeMeta(file, meta, &why)) return;
            why = withPathsBelowRoot(std::move(why));
            fail("Cannot store the details of \"" + file.filename().string() + "\"" + (why.empty() ? "" : ": " + why));
            detailsRefusal = {file, std::move(why)};
        };
    } else {
        detail->writeMeta = nullptr;
    }
}

// The factory folder is the root path joined with kFactoryFolderName, or an empty path when there
// is no tree or the root has no path.
void PresetBrowser::attach(PresetTree* presetTree) {
    tree = presetTree;
    tags->setTree(tree);
    detail->setFactoryFolder(tree && !tree->root.path.empty() ? tree->root.path / kFactoryFolderName : fs::path());
    refresh();
}

// The tree gathers tags only when both a tree and a tag reader are set, but noteCaps runs either
// way.
void PresetBrowser::collectTags() {
    if (tree && readTags) tree->collectTags(readTags);
    noteCaps();
}

// Closing does nothing when the picker is already closed; otherwise it hands the content area back
// to the columns and returns the tag page to orbit mode. resized is needed because the tag page's
// bounds depend on pickerOpen.
void PresetBrowser::closePicker() {
    if (!pickerOpen) return;
    pickerOpen = false;
    detail->setTagButtonActive(false);
    tags->setMode(TagCloudPage::kOrbit);
    viewport->setVisible(true);
    tags->setVisible(false);
    resized();
    redraw();
}

// Drops any drag, dialog, picker, status text and navigation, and empties the detail column. With
// a tree, the chain restarts as just the root; without one it stays empty, so layoutColumns
// removes every column.
void PresetBrowser::refresh() {
    cancelDrag();
    dialogBox->close();
    closePicker();
    clearStatus();
    chain.clear();
    showInDetail(nullptr, nullptr);
    if (tree) {
        detail->setFactoryFolder(tree->root.path.empty() ? fs::path() : tree->root.path / kFactoryFolderName);
        collectTags();
        chain.push_back(&tree->root);
    }
    tags->setTree(tree);
    tags->refresh();
    layoutColumns();
}

// revealPreset changes only the columns, so the tags page is left first to make them visible.
void PresetBrowser::showPreset(const fs::path& path) {
    if (currentPage == kTags) setPage(kBrowse);
    revealPreset(path);
}

// ---- pages and picker ----

void PresetBrowser::setPage(Page newPage) {
    // The browse page shows the columns and detail column; the tags page shows the tag cloud and
    // search field instead. Tags are recollected each time that page is entered, so edits made
    // while browsing appear.
    if (newPage == currentPage) return;
    closePicker();
    currentPage = newPage;
    const bool browse = currentPage == kBrowse;
    viewport->setVisible(browse);
    detail->setVisible(browse);
    tags->setVisible(!browse);
    search->setVisible(!browse);
    tags->setMode(TagCloudPage::kOrbit);
    if (!browse) {
        collectTags();
        tags->refresh();
    }
    resized();
    redraw();
}

// The picker needs an item in the detail column to edit. While open, it takes the column strip's
// place, seeded with the shown item's tags, and the detail column stays visible beside it.
void PresetBrowser::setTagPickerOpen(bool open) {
    if (open == pickerOpen) return;
    if (open && detail->shownPath().empty()) return;
    pickerOpen = open;
    detail->setTagButtonActive(open);
    tags->setMode(open ? TagCloudPage::kPicker : TagCloudPage::kOrbit);
    if (open) tags->setSelectedTags(detail->tags());
    viewport->setVisible(!open);
    tags->setVisible(open);
    resized();
    redraw();
}

// ---- layout ----

ui::Bounds PresetBrowser::panelBounds() const {
    // The panel is a fixed fraction of the frame's width, a third as tall as it is wide, and
    // centred. A panelWidth of 0.9 in a 1000 by 600 frame gives 900 by 300 at (50, 150).
    const float pw = look.panelWidth * width();
    const float ph = pw / 3.f;
    return {(width() - pw) / 2.f, (height() - ph) / 2.f, pw, ph};
}

// The page's enum value is its slot from the left, so each later page is one tab width plus one
// gap further right.
ui::Bounds PresetBrowser::tabBounds(Page p) const {
    const ui::Bounds panel = panelBounds();
    const float tw = px(look.tabWidth);
    return {panel.x + px(look.spacing) + static_cast<float>(p) * (tw + px(look.tabGap)), panel.y + px(look.spacing), tw,
            px(look.headerHeight)};
}

// CANCEL sits against the panel's right padding at the height and width of a tab; CLOSE is one tab
// gap to its left.
ui::Bounds PresetBrowser::cancelButtonBounds() const {
    const ui::Bounds panel = panelBounds();
    const float tw = px(look.tabWidth);
    return {panel.x + panel.width - px(look.spacing) - tw, panel.y + px(look.spacing), tw, px(look.headerHeight)};
}

ui::Bounds PresetBrowser::closeButtonBounds() const {
    ui::Bounds b = cancelButtonBounds();
    b.x -= px(look.tabGap) + b.width;
    return b;
}

// The four buttons run in enum order and end one spacing left of CLOSE. With size 20, gap 4,
// spacing 8 and CLOSE at x 500, index 0 lands at 400, index 3 at 472, and its right edge at 492.
// Each button is centred vertically in the header.
ui::Bounds PresetBrowser::fileButtonBounds(FileButton button) const {
    const ui::Bounds closeB = closeButtonBounds();
    const float b = px(look.fileButtonSize);
    const float g = px(look.fileButtonGap);
    const int i = static_cast<int>(button);
    const float x = closeB.x - px(look.spacing) - b * static_cast<float>(4 - i) - g * static_cast<float>(3 - i);
    return {x, closeB.y + (closeB.height - b) / 2.f, b, b};
}

// The field starts one padding after both tabs and their gap, and reaches at most to one padding
// before the new-folder button. Its width is clamped to between 0 and 220 design units.
ui::Bounds PresetBrowser::searchBounds() const {
    const ui::Bounds panel = panelBounds();
    const float pad = px(look.spacing);
    const float x = panel.x + pad + 2.f * px(look.tabWidth) + px(look.tabGap) + pad;
    const float room = fileButtonBounds(kNewFolder).x - pad - x;
    return {x, panel.y + pad, std::clamp(room, 0.f, px(220.f)), px(look.headerHeight)};
}

// The status line starts where the search field does, but its width has no 220-unit cap; it is
// drawn only on the browse page, where the search field is hidden.
ui::Bounds PresetBrowser::statusBounds() const {
    const ui::Bounds s = searchBounds();
    const float pad = px(look.spacing);
    return {s.x, s.y, std::max(0.f, fileButtonBounds(kNewFolder).x - pad - s.x), s.height};
}

// The content area lies under the header, with one padding on each side. Its height never goes
// below zero on a very small panel.
ui::Bounds PresetBrowser::contentBounds() const {
    const ui::Bounds panel = panelBounds();
    const float pad = px(look.spacing);
    const float top = panel.y + pad + px(look.headerHeight) + pad;
    return {panel.x + pad, top, panel.width - 2.f * pad, std::max(0.f, panel.y + panel.height - pad - top)};
}

// The panel's width holds four equal columns and five spacings (both edges and the three gaps):
// three folder columns and the detail column. A width of 900 with spacing 10 gives 212.5.
float PresetBrowser::columnWidth() const { return (panelBounds().width - 5.f * px(look.spacing)) / 4.f; }

// Exactly three folder columns fit in view, and the bottom is trimmed to leave room for the
// horizontal scrollbar and its gap.
ui::Bounds PresetBrowser::columnStrip() const {
    const ui::Bounds content = contentBounds();
    const float cw = columnWidth();
    const float pad = px(look.spacing);
    return {content.x, content.y, 3.f * cw + 2.f * pad,
            std::max(0.f, content.height - px(look.scrollbarHeight + look.scrollbarGap))};
}

ui::Bounds PresetBrowser::detailBounds() const {
    const ui::Bounds panel = panelBounds();
    const ui::Bounds content = contentBounds();
    const float cw = columnWidth();
    return {panel.x + panel.width - px(look.spacing) - cw, content.y, cw, content.height};
}

// Scrolling is measured in whole columns: with five columns, the last offset is 2, which shows
// columns 2 to 4.
float PresetBrowser::maxOffset() const { return std::max(0.f, static_cast<float>(columns.size()) - 3.f); }

// An empty track means there is no scrollbar, which mouseDown and mouseMove rely on because an
// empty bound contains no point.
ui::Bounds PresetBrowser::hScrollTrack() const {
    if (maxOffset() <= 0.f) return {};
    const ui::Bounds v = columnStrip();
    return {v.x, v.y + v.height + px(look.scrollbarGap), v.width, px(look.scrollbarHeight)};
}

// The thumb takes 3/n of the track, but never less than a tenth, and slides in proportion to the
// offset. Six columns give a half-width thumb, and an offset of 1.5 of 3 puts it halfway along the
// free space.
ui::Bounds PresetBrowser::hScrollThumb() const {
    if (maxOffset() <= 0.f) return {};
    const ui::Bounds track = hScrollTrack();
    const float n = std::max(1.f, static_cast<float>(columns.size()));
    const float w = track.width * std::clamp(3.f / n, 0.1f, 1.f);
    return {track.x + (track.width - w) * scrollOffset / maxOffset(), track.y, w, track.height};
}

// The strip shifts left by the offset in column steps. It is at least one step wide so it keeps a
// size while no columns exist.
void PresetBrowser::positionStrip() {
    const ui::Bounds v = columnStrip();
    const float step = columnWidth() + px(look.spacing);
    const float n = static_cast<float>(columns.size());
    strip->setBounds(-scrollOffset * step, 0.f, std::max(step, n * step), v.height);
}

// Each column sits one step further along the strip. The tag page covers just the strip area in
// picker mode and the whole content area on the tags page. The search editor is inset on both
// sides by 0.6 of the text inset.
void PresetBrowser::resized() {
    if (palette() != &ownPalette) setPalette(&ownPalette);
    const ui::Bounds v = columnStrip();
    viewport->setBounds(v);
    positionStrip();
    const float cw = columnWidth();
    const float step = cw + px(look.spacing);
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i]->setBounds(static_cast<float>(i) * step, 0.f, cw, v.height);
    detail->setBounds(detailBounds());
    tags->setBounds(pickerOpen ? v : contentBounds());
    const ui::Bounds s = searchBounds();
    const float inset = 0.6f * px(look.textInset);
    search->setBounds(s.x + inset, s.y, std::max(0.f, s.width - 2.f * inset), s.height);
    dialogBox->setBounds(panelBounds());
}

// The search font is rebuilt only when the style supplies a font factory; otherwise the editor
// keeps its current font.
void PresetBrowser::pixelScaleChanged() {
    if (look.font) {
        const ui::Font font = look.font(FontWeight::Regular, px(12.f), dpiScale());
        search->setFont(font.withDpiScale(search->dpiScale()));
    }
    resized();
}

// ---- columns ----

int PresetBrowser::rowsOf(const FolderNode* folder) const {
    return folder ? static_cast<int>(folder->children.size() + folder->presets.size()) : 0;
}

FolderColumn* PresetBrowser::columnAt(int i) const {
    return i >= 0 && i < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(i)].get() : nullptr;
}

// Brings the columns into line with the chain by adding or removing at the end only, so the index
// k each column's callbacks capture stays correct. Each column then gets its chain node, keeping
// its selection and scroll when the node is unchanged. Scrolling then animates toward the last
// offset, so the deepest column comes into view.
void PresetBrowser::layoutColumns() {
    while (columns.size() < chain.size()) {
        const int k = static_cast<int>(columns.size());
        auto c = std::make_unique<FolderColumn>(look);
        c->onChoose = [this, k](int row) { chooseRow(k, row); };
        c->onCommit = [this, k](int row) { commitRow(k, row); };
        c->isFavorite = [this](const fs::path& p) { return tree && tree->isFavorite(p); };
        c->onToggleStar = [this, k](int row) { toggleFavoriteRow(k, row); };
        c->onDragBegin = [this, k](int row, ui::Point p) { beginDrag(k, row, p); };
        c->onDragMove = [this](ui::Point p) { moveDrag(p); };
        c->onDragEnd = [this](ui::Point p) { endDrag(p); };
        if (c->pixelScale() != pixelScale()) c->setPixelScale(pixelScale());
        strip->addChild(c.get());
        columns.push_back(std::move(c));
    }
    while (columns.size() > chain.size()) {
        strip->removeChild(columns.back().get());
        columns.pop_back();
    }
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i]->setNode(chain[i]);
    syncActiveColumn();

    const float target = maxOffset();
    // The animation starts from the previous target, not from wherever a running animation has got
    // to, and restarts only when the target changes.
    scrollFrom = scrollTo;
    if (target != scrollTo) {
        scrollTo = target;
        scrollAnimation.set(scrollFrom, scrollTo);
        scrollAnimation.target(false, true);
        scrollAnimation.target(true);
        startTimer(16);
    }
    resized();
    redraw();
}

// Keeps activeColumn within the existing columns and marks exactly that one active; with no
// columns it is reset to 0.
void PresetBrowser::syncActiveColumn() {
    const int n = static_cast<int>(columns.size());
    activeColumn = n == 0 ? 0 : std::clamp(activeColumn, 0, n - 1);
    for (int i = 0; i < n; ++i) columns[static_cast<std::size_t>(i)]->setActive(i == activeColumn);
}

void PresetBrowser::showInDetail(const PresetEntry* entry, const FolderNode* folder) { detail->show(entry, folder); }

// Activates column c and clears the selection of every deeper column. A folder row opens its child
// as the next column and shows the folder in the detail column. A preset row trims the chain after
// c, shows the preset, reseeds an open picker and reports the selection.
void PresetBrowser::chooseRow(int c, int r) {
    if (c < 0 || c >= static_cast<int>(chain.size())) return;
    activeColumn = c;
    syncActiveColumn();
    for (std::size_t i = static_cast<std::size_t>(c) + 1; i < columns.size(); ++i) columns[i]->setSelectedRow(-1);
    const FolderNode* f = chain[static_cast<std::size_t>(c)];
    const int folders = static_cast<int>(f->children.size());
    if (r >= 0 && r < folders) {
        const FolderNode* child = &f->children[static_cast<std::size_t>(r)];
        if (FolderColumn* col = columnAt(c)) col->setSelectedRow(r);
        openFolder(c, child);
        showInDetail(nullptr, child);
        return;
    }
    // A negative row or one past the last preset stops here, after only the activation and
    // deselection above.
    if (r < folders || r >= rowsOf(f)) return;
    chain.resize(static_cast<std::size_t>(c) + 1);
    layoutColumns();
    if (FolderColumn* col = columnAt(c)) col->setSelectedRow(r);
    const PresetEntry& entry = f->presets[static_cast<std::size_t>(r - folders)];
    showInDetail(&entry, f);
    if (pickerOpen) tags->setSelectedTags(detail->tags());
    if (onSelect) onSelect(entry);
}

// Everything right of column c is discarded before the folder is appended, so at most one column
// follows the one clicked.
void PresetBrowser::openFolder(int c, const FolderNode* folder) {
    chain.resize(static_cast<std::size_t>(c) + 1);
    chain.push_back(folder);
    layoutColumns();
}

// Only preset rows commit. The entry is copied so the callbacks hold their own value, and the
// detail column's pending edits are stored before the preset is reported and the browser closes.
void PresetBrowser::commitRow(int c, int r) {
    if (c < 0 || c >= static_cast<int>(chain.size())) return;
    const FolderNode* f = chain[static_cast<std::size_t>(c)];
    const int folders = static_cast<int>(f->children.size());
    if (r < folders || r >= rowsOf(f)) return;
    const PresetEntry entry = f->presets[static_cast<std::size_t>(r - folders)];
    detail->commit();
    if (onCommit) onCommit(entry);
    if (onClose) onClose();
}

// commit may fill detailsRefusal through the wrapped writer; the exchange returns that refusal and
// leaves the field empty for the next call.
PresetBrowser::DetailsRefusal PresetBrowser::storeDetails() {
    detailsRefusal = {};
    detail->commit();
    return std::exchange(detailsRefusal, {});
}

void PresetBrowser::close() {
    detail->commit();
    if (onClose) onClose();
}

// Without a cancel handler, cancelling falls back to the close handler. Pending details are stored
// in both cases.
void PresetBrowser::cancel() {
    detail->commit();
    if (onCancel)
        onCancel();
    else if (onClose)
        onClose();
}

// Finds what the file buttons and shortcuts act on: kind 1 is a folder row, kind 2 a preset row,
// and kind 0 nothing. A folder row whose child is virtual gives a highlight with nothing to act
// on. A folder row under a virtual parent keeps kind 0. For any other row, or none, the folder is
// the active column's own, unless that folder is virtual.
PresetBrowser::Highlight PresetBrowser::highlight() const {
    Highlight h;
    // Off the browse page, with the picker open, or with no columns, the default highlight
    // applies.
    if (currentPage != kBrowse || pickerOpen || columns.empty() || chain.empty()) return h;
    const int c = std::clamp(activeColumn, 0, static_cast<int>(std::min(columns.size(), chain.size())) - 1);
    h.column = c;
    h.row = columns[static_cast<std::size_t>(c)]->selectedRow();
    const FolderNode* f = chain[static_cast<std::size_t>(c)];
    const int folders = static_cast<int>(f->children.size());
    if (h.row >= 0 && h.row < folders) {
        const FolderNode* child = &f->children[static_cast<std::size_t>(h.row)];
        if (child->isVirtual) return {0, c, h.row, nullptr, nullptr};
        if (!f->isVirtual) {
            h.kind = 1;
            h.folder = child;
        }
        return h;
    }
    if (h.row >= folders && h.row < rowsOf(f)) {
        h.kind = 2;
        h.entry = &f->presets[static_cast<std::size_t>(h.row - folders)];
    }
    h.folder = f->isVirtual ? nullptr : f;
    return h;
}

// New folder needs a real folder to create it in; save also needs a save handler; delete and
// rename need a highlighted folder or preset.
bool PresetBrowser::fileButtonEnabled(FileButton button) const {
    if (!tree) return false;
    const Highlight h = highlight();
    switch (button) {
    case kNewFolder: return h.folder != nullptr;
    case kSave: return h.folder != nullptr && static_cast<bool>(onSaveToPath);
    case kDelete:
    case kRename: return h.kind != 0;
    }
    return false;
}

void PresetBrowser::pressFileButton(FileButton button) {
    if (!fileButtonEnabled(button)) return;
    switch (button) {
    case kNewFolder: openNewFolderDialog(); break;
    case kSave: openSaveDialog(); break;
    case kDelete: openDeleteDialog(); break;
    case kRename: openRenameDialog(); break;
    }
}

// Column i gets rows[i]; entries beyond the existing columns are ignored.
void PresetBrowser::selectAlongChain(const std::vector<int>& rows) {
    for (std::size_t i = 0; i < rows.size() && i < columns.size(); ++i) columns[i]->setSelectedRow(rows[i]);
}

namespace {

// Children are matched by address, so child must point into this parent's vector; any other
// pointer gives -1.
int childIndex(const FolderNode& parent, const FolderNode* child) {
    for (std::size_t i = 0; i < parent.children.size(); ++i)
        if (&parent.children[i] == child) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Rebuilds the chain from the root to the preset's folder and makes the last column active. Every
// earlier column selects the index of the next column's folder, and the last selects the preset's
// row. A folder with 2 subfolders and a preset at index 3 gives row 5.
void PresetBrowser::revealPreset(const fs::path& path) {
    if (!tree) return;
    const browser_paths::Found found = findPreset(tree->root, path);
    if (!found.entry) return;
    std::vector<const FolderNode*> newChain = folderChain(tree->root, found.folder->path);
    if (newChain.empty()) return;
    chain = std::move(newChain);
    activeColumn = static_cast<int>(chain.size()) - 1;
    layoutColumns();
    std::vector<int> rows;
    for (std::size_t i = 1; i < chain.size(); ++i) rows.push_back(childIndex(*chain[i - 1], chain[i]));
    rows.push_back(static_cast<int>(found.folder->children.size()) + found.index);
    selectAlongChain(rows);
    showInDetail(found.entry, found.folder);
    if (pickerOpen) tags->setSelectedTags(detail->tags());
    redraw();
}

// At least the root and one more folder are needed. The parent column becomes active with the
// folder's row selected, while the folder's own column opens with nothing selected and its folder
// shown in the detail column.
void PresetBrowser::revealFolder(const fs::path& path) {
    if (!tree) return;
    std::vector<const FolderNode*> newChain = folderChain(tree->root, path);
    if (newChain.size() < 2) return;
    chain = std::move(newChain);
    activeColumn = static_cast<int>(chain.size()) - 2;
    layoutColumns();
    std::vector<int> rows;
    for (std::size_t i = 1; i < chain.size(); ++i) rows.push_back(childIndex(*chain[i - 1], chain[i]));
    selectAlongChain(rows);
    showInDetail(nullptr, chain.back());
    redraw();
}

std::string PresetBrowser::folderLabel(const FolderNode* folder) const {
    if (!folder || !tree) return {};
    if (folder == &tree->root) return tree->root.name;
    return folderLabel(folder->path);
}

// A path is shown relative to the root, with parts joined by "/", so root/Bass/Soft reads
// "Bass/Soft". The root itself, which gives ".", shows the root's name.
std::string PresetBrowser::folderLabel(const fs::path& folder) const {
    if (!tree) return {};
    const fs::path relative = folder.lexically_relative(tree->root.path);
    if (relative == ".") return tree->root.name;
    std::string label;
    for (const fs::path& part : relative) {
        if (!label.empty()) label += "/";
        label += part.string();
    }
    return label;
}

ui::Font PresetBrowser::statusFont() const {
    return look.fontFor(FontWeight::Regular, px(look.labelFontSize + 2.f), dpiScale());
}

// The status text is shortened with an ellipsis to the width of the status area, in the font it is
// drawn with.
std::string PresetBrowser::shownStatus() const {
    return statusText.empty() ? std::string() : ui::ellipsize(statusText, statusFont(), statusBounds().width);
}

// ---- favourites and scrolling ----

void PresetBrowser::toggleFavoriteRow(int c, int r) {
    if (!tree || c < 0 || c >= static_cast<int>(chain.size())) return;
    const FolderNode* f = chain[static_cast<std::size_t>(c)];
    const int folders = static_cast<int>(f->children.size());
    if (r < folders || r >= rowsOf(f)) return;
    std::string error;
    if (!tree->toggleFavorite(f->presets[static_cast<std::size_t>(r - folders)].path, &error)) {
        fail(error.empty() ? "Cannot change the favourites" : error);
        return;
    }
    favoritesPending = true;
    startTimer(1);
}

// The tree is rescanned while the current place in the columns is kept, then listeners are told.
void PresetBrowser::favoritesChanged() {
    if (tree) rescanKeepingPlace({}, {});
    if (onFavoritesChanged) onFavoritesChanged();
}

// A direct scroll cancels any animation and sets the start, target and current offset alike, so a
// later layoutColumns animates from here. Offsets beyond the range are clamped first.
void PresetBrowser::setOffset(float x) {
    x = std::clamp(x, 0.f, maxOffset());
    if (x == scrollOffset) return;
    stopTimer();
    scrollAnimation.target(true, true);
    scrollFrom = scrollTo = scrollOffset = x;
    positionStrip();
    redraw();
}

// One timer serves both the deferred favourites rescan and the scroll animation. Once no animation
// runs, the timer stops and the offset snaps to its target, which also ends a timer started only
// for favourites.
void PresetBrowser::timerCallback() {
    if (favoritesPending) {
        favoritesPending = false;
        favoritesChanged();
    }
    if (scrollAnimation.isAnimating()) {
        scrollOffset = scrollAnimation.update();
    } else {
        stopTimer();
        scrollOffset = scrollTo;
    }
    positionStrip();
    redraw();
}

// On hide, the timer stops, so a pending favourites change is applied now rather than lost. The
// drag is dropped and the scroll snaps to its target.
void PresetBrowser::visibilityChanged() {
    if (!isVisible()) {
        cancelDrag();
        if (favoritesPending) {
            favoritesPending = false;
            favoritesChanged();
        }
        stopTimer();
        scrollOffset = scrollTo;
        positionStrip();
    }
}

// ---- keys ----

bool PresetBrowser::keyPress(const ui::KeyEvent& e) {
    if (e.keyCode == ui::KeyCode::Escape) {
        if (dragging)
            cancelDrag();
        else if (dialogBox->isOpen())
            dialogBox->cancel();
        else if (pickerOpen)
            setTagPickerOpen(false);
        else
            cancel();
        return true;
    }
    if (dragging || dialogBox->isOpen()) return true;
    const bool shortcut = (e.modifiers & (ui::kModifierRegCtrl | ui::kModifierCmd)) != 0;
    if (shortcut) {
        if (e.keyCode == ui::KeyCode::V) {
            pasteIntoHighlighted();
            return true;
        }
        if (e.keyCode == ui::KeyCode::C) {
            copyHighlighted();
            return true;
        }
    } else if (e.modifiers == ui::kModifierNone &&
               (e.keyCode == ui::KeyCode::Delete || e.keyCode == ui::KeyCode::Backspace)) {
        openDeleteDialog();
        return true;
    }
    // Arrow and Return keys work only on the browse page with the picker closed, and always on the
    // active column.
    if (currentPage == kTags || pickerOpen || columns.empty()) return false;
    syncActiveColumn();
    const int k = activeColumn;
    FolderColumn& col = *columns[static_cast<std::size_t>(k)];
    const FolderNode* f = chain[static_cast<std::size_t>(k)];
    const int rows = rowsOf(f);
    switch (e.keyCode) {
    // Return commits a preset row and opens a folder row; with no selection it does nothing, but
    // the key is still consumed.
    case ui::KeyCode::Return: {
        const int row = col.selectedRow();
        if (row >= static_cast<int>(f->children.size()) && row < rows)
            commitRow(k, row);
        else if (row >= 0 && row < rows)
            chooseRow(k, row);
        return true;
    }
    // Moving right selects the next column's first row if it has nothing selected. Choosing that
    // row can open a folder and so add another column.
    case ui::KeyCode::Right:
        if (k + 1 < static_cast<int>(columns.size())) {
            activeColumn = k + 1;
            syncActiveColumn();
            FolderColumn& next = *columns[static_cast<std::size_t>(k + 1)];
            if (next.selectedRow() < 0 && rowsOf(chain[static_cast<std::size_t>(k + 1)]) > 0) {
                next.setSelectedRow(0);
                chooseRow(k + 1, 0);
            }
        }
        return true;
    // Moving left scrolls back only as far as needed to bring the newly active column to the left
    // edge of the view.
    case ui::KeyCode::Left:
        activeColumn = std::max(0, k - 1);
        syncActiveColumn();
        setOffset(std::min(static_cast<float>(activeColumn), scrollOffset));
        return true;
    // With nothing selected, Down starts at the first row and Up at the last. Movement then stops
    // at either end without wrapping, and each step chooses the row as a click would.
    case ui::KeyCode::Down:
    case ui::KeyCode::Up: {
        if (rows == 0) return true;
        const bool down = e.keyCode == ui::KeyCode::Down;
        int row = col.selectedRow();
        if (row < 0)
            row = down ? 0 : rows - 1;
        else
            row = std::clamp(row + (down ? 1 : -1), 0, rows - 1);
        col.setSelectedRow(row);
        chooseRow(k, row);
        return true;
    }
    default: return false;
    }
}

// ---- mouse ----

void PresetBrowser::mouseDown(const ui::MouseEvent& e) {
    if (dialogBox->isOpen()) return;
    const ui::Point p = e.position;
    for (Page pg : {kBrowse, kTags}) {
        if (tabBounds(pg).contains(p)) {
            setPage(pg);
            return;
        }
    }
    if (cancelButtonBounds().contains(p)) {
        cancel();
        return;
    }
    if (closeButtonBounds().contains(p)) {
        close();
        return;
    }
    if (currentPage == kBrowse) {
        for (FileButton b : {kNewFolder, kSave, kDelete, kRename}) {
            if (fileButtonBounds(b).contains(p)) {
                pressFileButton(b);
                return;
            }
        }
    }
    const ui::Bounds track = hScrollTrack();
    if (currentPage == kBrowse && !pickerOpen && track.contains(p)) {
        const ui::Bounds thumb = hScrollThumb();
        if (thumb.contains(p)) {
            thumbDragging = true;
            thumbGrabX = p.x;
            thumbGrabOffset = scrollOffset;
        } else {
            setOffset(scrollOffset + (p.x >= thumb.x + thumb.width ? 1.f : -1.f));
        }
        return;
    }
    if (panelBounds().contains(p)) return;
    close();
}

// Pointer travel maps onto the free length of the track. With 200 px free and a last offset of 2,
// a 50 px drag moves half a column from where the thumb was grabbed.
void PresetBrowser::mouseDrag(const ui::MouseEvent& e) {
    if (!thumbDragging) return;
    const float usable = hScrollTrack().width - hScrollThumb().width;
    if (usable > 0.f) setOffset(thumbGrabOffset + (e.position.x - thumbGrabX) / usable * maxOffset());
}

void PresetBrowser::mouseUp(const ui::MouseEvent&) { thumbDragging = false; }

// Only horizontal wheel movement scrolls, at a quarter column per unit of delta, with the sign
// inverted; vertical movement is left to the columns.
bool PresetBrowser::mouseWheel(const ui::MouseEvent& e) {
    if (currentPage != kBrowse || pickerOpen || e.wheelDeltaX == 0.f) return false;
    setOffset(scrollOffset - 0.25f * e.wheelDeltaX);
    return true;
}

// Recomputes every hover flag at once and returns early when none changed, which avoids a redraw
// on each move. A disabled file button never counts as hovered.
void PresetBrowser::mouseMove(const ui::MouseEvent& e) {
    const ui::Point p = e.position;
    const int tab = tabBounds(kTags).contains(p) ? 1 : 0;
    const bool overTab = tabBounds(kBrowse).contains(p) || tab == 1;
    int button = -1;
    for (FileButton b : {kNewFolder, kSave, kDelete, kRename})
        if (currentPage == kBrowse && fileButtonBounds(b).contains(p) && fileButtonEnabled(b)) button = b;
    const bool overCancel = cancelButtonBounds().contains(p);
    const bool overClose = closeButtonBounds().contains(p);
    const bool overTrack = hScrollTrack().contains(p);
    if (tab == hoveredTab && overTab == tabHovered && button == hoveredFileButton && overCancel == cancelHovered &&
        overClose == closeHovered && overTrack == scrollbarHovered)
        return;
    hoveredTab = tab;
    tabHovered = overTab;
    hoveredFileButton = button;
    cancelHovered = overCancel;
    closeHovered = overClose;
    scrollbarHovered = overTrack;
    const bool hand = tabHovered || button >= 0 || cancelHovered || closeHovered || scrollbarHovered;
    setCursorStyle(hand ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

// Nothing is reset or redrawn when nothing was hovered.
void PresetBrowser::mouseExit(const ui::MouseEvent&) {
    if (!tabHovered && hoveredFileButton < 0 && !cancelHovered && !closeHovered && !scrollbarHovered) return;
    hoveredTab = 0;
    tabHovered = false;
    hoveredFileButton = -1;
    cancelHovered = closeHovered = scrollbarHovered = false;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

// ---- drawing ----

void PresetBrowser::draw(ui::Canvas& canvas) {
    const BrowserStyle& st = look;
    canvas.setColor(st.backdropColor);
    canvas.fill(0.f, 0.f, width(), height());

    const ui::Bounds panel = panelBounds();
    const float shadow = px(st.shadowSize);
    canvas.setColor(st.shadowColor);
    canvas.roundedRectangleShadow(panel.x, panel.y, panel.width, panel.height, px(st.panelRadius),
                                  std::max(shadow, 1.f));
    canvas.setColor(st.panelColor);
    canvas.roundedRectangle(panel.x, panel.y, panel.width, panel.height, px(st.panelRadius));
    canvas.setColor(st.panelBorderColor);
    canvas.roundedRectangleBorder(panel.x, panel.y, panel.width, panel.height, px(st.panelRadius), px(1.f));

    const ui::Font font = st.fontFor(FontWeight::Regular, px(11.f), dpiScale());
    auto tabButton = [&](const ui::Bounds& b, const char* label, bool selected, bool hovered) {
        const float r = px(st.tabRadius);
        canvas.setColor(selected ? st.tabSelectedColor : hovered ? st.tabHoverColor : st.tabColor);
        canvas.roundedRectangle(b.x, b.y, b.width, b.height, r);
        if (!selected) {
            canvas.setColor(hovered ? st.tabBorderHoverColor : st.tabBorderColor);
            canvas.roundedRectangleBorder(b.x, b.y, b.width, b.height, r, px(1.f));
        }
        canvas.setColor(selected ? st.tabTextSelectedColor : hovered ? st.tabTextHoverColor : st.tabTextColor);
        canvas.text(label, font, ui::Font::kCenter, b.x, b.y, b.width, b.height);
    };
    tabButton(tabBounds(kBrowse), "BROWSE", currentPage == kBrowse, tabHovered && hoveredTab == 0);
    tabButton(tabBounds(kTags), "TAGS", currentPage == kTags, tabHovered && hoveredTab == 1);
    if (currentPage == kTags) {
        const ui::Bounds s = searchBounds();
        canvas.setColor(st.tabBorderColor);
        canvas.roundedRectangleBorder(s.x, s.y, s.width, s.height, px(st.tabRadius), px(1.f));
    }
    tabButton(closeButtonBounds(), "CLOSE", false, closeHovered);
    tabButton(cancelButtonBounds(), "CANCEL", false, cancelHovered);

    // The icons are indexed by FileButton value, so their order must match the enum.
    static const char* const kIcons[] = {icons::kFolderPlus, icons::kSave, icons::kTrash, icons::kPencil};
    for (FileButton b : {kNewFolder, kSave, kDelete, kRename}) {
        const bool enabled = currentPage == kBrowse && fileButtonEnabled(b);
        canvas.setColor(!enabled                 ? st.fileButtonDisabledColor
                        : hoveredFileButton == b ? st.fileButtonHoverColor
                                                 : st.fileButtonColor);
        const ui::Bounds fb = fileButtonBounds(b);
        icons::draw(canvas, kIcons[b], fb.x, fb.y, fb.width, dpiScale());
    }

    if (currentPage == kBrowse && !statusText.empty()) {
        const ui::Bounds s = statusBounds();
        canvas.save();
        canvas.setClip(s.x, s.y, s.width, s.height);
        canvas.setColor(st.labelColor);
        canvas.text(shownStatus(), statusFont(), ui::Font::kLeft, s.x, s.y, s.width, s.height);
        canvas.restore();
    }

    if (currentPage == kBrowse) {
        const ui::Bounds content = contentBounds();
        const ui::Bounds d = detailBounds();
        canvas.setColor(st.dividerColor);
        // The divider sits in the middle of the spacing between the column strip and the detail
        // column.
        canvas.fill(d.x - px(st.spacing) / 2.f, content.y, px(st.lineWidth), content.height);
        if (!pickerOpen && maxOffset() > 0.f) {
            const ui::Bounds track = hScrollTrack();
            const ui::Bounds thumb = hScrollThumb();
            const float r = px(st.scrollbarRadius);
            canvas.setColor(st.scrollTrackColor);
            canvas.roundedRectangle(track.x, track.y, track.width, track.height, r);
            // The thumb uses its active colour both while the scrollbar is hovered and while it is
            // being dragged.
            canvas.setColor(scrollbarHovered || thumbDragging ? st.scrollThumbActiveColor : st.scrollThumbColor);
            canvas.roundedRectangle(thumb.x, thumb.y, thumb.width, thumb.height, r);
        }
    }
}

}  // namespace kvclap
