// The browser's changes of the preset folder and the clipboard: the four file buttons with
// their dialogs, drag and drop between the columns, copy and paste, and the rescan that
// keeps the user's place afterwards. The disk work itself is the tree's (checked names,
// nothing outside the root, never replacing what appeared meanwhile); the browser decides
// what is targeted and how the view follows, and shows every failure in its status line.
#include <algorithm>

#include "editor/browser/PresetBrowser.h"
#include "editor/browser/PresetBrowserPaths.h"

namespace kvclap {

namespace fs = std::filesystem;
using browser_paths::findPreset;
using browser_paths::followMove;
using browser_paths::isWithin;

// Without an attached tree there is no root to shorten against, so the message passes through
// unchanged.
std::string PresetBrowser::withPathsBelowRoot(std::string message) const {
    return tree ? browser_paths::withPathsBelow(tree->root.path, std::move(message)) : message;
}

// An empty reason still gives a visible line, and newlines become spaces so a multi-line error
// from the tree stays on the single status line.
void PresetBrowser::fail(const std::string& why) {
    std::string line = withPathsBelowRoot(why.empty() ? std::string("The operation failed") : why);
    std::replace(line.begin(), line.end(), '\n', ' ');
    statusText = std::move(line);
    redraw();
}

// Skips the redraw when there is nothing to clear; each operation calls it before starting so an
// old failure does not linger beside a new result.
void PresetBrowser::clearStatus() {
    if (statusText.empty()) return;
    statusText.clear();
    redraw();
}

// A failure already shown wins over a cap note, and the scan cap is checked before the tag cap, so
// at most one note appears.
void PresetBrowser::noteCaps() {
    if (!tree || !statusText.empty()) return;
    if (tree->scanCapped)
        statusText = "The preset folder holds too many entries: only part of it is shown";
    else if (tree->tagsCapped)
        statusText = "The preset folder holds too much to read: only some of its tags are shown";
    else
        return;
    redraw();
}

// Every dialog path ends here, on confirm as on dismiss, so keyboard focus comes back to the
// browser once the dialog is done.
void PresetBrowser::finishOperation() { requestKeyboardFocus(); }

// Reads the file's metadata, replaces only the name and writes it back; without both hooks it does
// nothing. A refused write keeps the rename on disk and only reports it.
void PresetBrowser::writeStoredName(const fs::path& file, const std::string& name) {
    if (!readMeta || !writeMeta) return;
    PresetMeta meta = readMeta(file);
    meta.name = name;
    std::string why;
    if (!writeMeta(file, meta, &why))
        fail("Renamed, but the name stored inside could not be updated" + (why.empty() ? "" : ": " + why));
}

// ---- dialogs ----

void PresetBrowser::openNewFolderDialog() {
    const Highlight h = highlight();
    // Needs a highlighted folder to create in; returns while another dialog is open so its
    // callbacks are not replaced.
    if (!h.folder || !tree || dialogBox->isOpen()) return;
    clearStatus();
    BrowserDialog::Spec spec;
    spec.title = "NEW FOLDER";
    spec.message = "Inside " + folderLabel(h.folder);
    spec.hasField = true;
    spec.placeholder = "Folder name";
    spec.confirmLabel = "Create";
    const fs::path parent = h.folder->path;
    // The parent is captured as a path rather than a node, since a rescan before the confirm would
    // replace the nodes.
    dialogBox->onConfirm = [this, parent](const std::string& name) {
        std::string error;
        const fs::path made = tree ? tree->createFolder(parent, name, &error) : fs::path();
        if (made.empty()) {
            fail(error);
        } else {
            // From and to are the same path, so nothing is remapped; the rescan keeps the open
            // columns and revealFolder then brings the new folder into view.
            rescanKeepingPlace(made, made);
            revealFolder(made);
        }
        finishOperation();
    };
    dialogBox->onDismiss = [this] { finishOperation(); };
    dialogBox->open(spec);
}

void PresetBrowser::openSaveDialog() {
    const Highlight h = highlight();
    if (!h.folder || !tree || !onSaveToPath || dialogBox->isOpen()) return;
    clearStatus();
    // Stores what was typed into the detail column before the save and the rescan that follows it.
    detail->commit();
    // A save aimed into the factory library goes to the same folder under User, which the
    // tree creates as it saves: the next install would replace the factory file.
    const fs::path aimed = h.folder->path;
    const fs::path folder = tree->saveFolder(aimed);
    BrowserDialog::Spec spec;
    spec.title = "SAVE PRESET";
    spec.message = "Into " + folderLabel(folder);
    spec.hasField = true;
    // With a preset row highlighted the field starts with its name, so confirming unchanged aims
    // at that preset.
    spec.text = h.kind == 2 ? h.entry->name : std::string();
    spec.placeholder = "Preset name";
    spec.confirmLabel = "Save";
    spec.suffix = tree->extension;
    if (onSuggestName) {
        // The tree and the hook are checked again when the dialog asks, as either may have been
        // cleared since it opened.
        spec.suggest = [this, folder] {
            return tree && onSuggestName ? tree->suggestName(folder, onSuggestName) : std::string();
        };
    }
    // Passed with the request so the tree can tell saving over the highlighted preset from hitting
    // another preset of the same name.
    const fs::path highlighted = h.kind == 2 ? h.entry->path : fs::path();
    dialogBox->onConfirm = [this, aimed, highlighted](const std::string& name) {
        saveConfirmed(aimed, name, highlighted, false);
    };
    dialogBox->onDismiss = [this] { finishOperation(); };
    dialogBox->open(spec);
}

// A save runs in up to two rounds: the first with agreed false; on askOverwrite a destructive
// question opens whose confirm calls this again with agreed true, while a dismiss ends without
// saving.
void PresetBrowser::saveConfirmed(const fs::path& folder, const std::string& name, const fs::path& highlighted,
                                  bool agreed) {
    if (!tree) return;
    PresetTree::SaveRequest request{folder, name, highlighted, agreed};
    const PresetTree::SaveResult result = tree->savePreset(request, onSaveToPath);
    if (result.step == PresetTree::SaveStep::askOverwrite) {
        // Another preset than the highlighted one has that name: replacing it loses it.
        BrowserDialog::Spec spec;
        spec.title = "REPLACE PRESET";
        // The stem shows the name without the preset extension.
        spec.message = "\"" + result.file.stem().string() + "\" exists. Replace it?";
        spec.confirmLabel = "Replace";
        spec.destructive = true;
        dialogBox->onConfirm = [this, folder, name, highlighted](const std::string&) {
            saveConfirmed(folder, name, highlighted, true);
        };
        dialogBox->onDismiss = [this] { finishOperation(); };
        dialogBox->open(spec);
        // No finishOperation here: the replace question is now open, and its own confirm or
        // dismiss ends the operation.
        return;
    }
    if (result.step == PresetTree::SaveStep::saved) {
        rescanKeepingPlace(result.file, result.file);
        revealPreset(result.file);
    } else {
        fail(result.error);
    }
    finishOperation();
}

void PresetBrowser::openDeleteDialog() {
    const Highlight h = highlight();
    // Kind 0 means no row is highlighted; folders and presets can both be deleted.
    if (h.kind == 0 || !tree || dialogBox->isOpen()) return;
    clearStatus();
    const bool isFolder = h.kind == 1;
    const fs::path target = isFolder ? h.folder->path : h.entry->path;
    BrowserDialog::Spec spec;
    spec.title = isFolder ? "DELETE FOLDER" : "DELETE PRESET";
    spec.message = "Are you sure? This can't be undone!";
    spec.confirmLabel = "Delete";
    spec.destructive = true;
    dialogBox->onConfirm = [this, target](const std::string&) {
        // Done before deleting, so the detail column no longer refers to a preset lying within
        // what is about to be removed.
        if (isWithin(detail->shownPath(), target)) showInDetail(nullptr, nullptr);
        std::string error;
        if (tree && tree->deleteEntry(target, &error))
            rescanKeepingPlace(target, target);
        else
            fail(error);
        finishOperation();
    };
    dialogBox->onDismiss = [this] { finishOperation(); };
    dialogBox->open(spec);
}

void PresetBrowser::openRenameDialog() {
    const Highlight h = highlight();
    if (h.kind == 0 || !tree || dialogBox->isOpen()) return;
    clearStatus();
    const bool isFolder = h.kind == 1;
    const fs::path target = isFolder ? h.folder->path : h.entry->path;
    BrowserDialog::Spec spec;
    spec.title = isFolder ? "RENAME FOLDER" : "RENAME PRESET";
    spec.hasField = true;
    spec.text = isFolder ? h.folder->name : h.entry->name;
    spec.placeholder = isFolder ? "Folder name" : "Preset name";
    spec.confirmLabel = "Rename";
    spec.suffix = isFolder ? std::string() : tree->extension;
    // Typed details are stored while the preset still has its old path.
    detail->commit();
    dialogBox->onConfirm = [this, target, isFolder](const std::string& name) {
        std::string error;
        const fs::path renamed = tree ? tree->renameEntry(target, name, &error) : fs::path();
        if (renamed.empty()) {
            fail(error);
            finishOperation();
            return;
        }
        // Only a preset carries a name inside its file; a folder's name is its path alone.
        if (!isFolder) writeStoredName(renamed, name);
        rescanKeepingPlace(target, renamed);
        // Told after the rescan, with the old and the new path.
        if (onMoved) onMoved(target, renamed);
        finishOperation();
    };
    dialogBox->onDismiss = [this] { finishOperation(); };
    dialogBox->open(spec);
}

// ---- clipboard ----

void PresetBrowser::copyHighlighted() {
    const Highlight h = highlight();
    // Only a preset row can be copied.
    if (h.kind != 2 || !tree) return;
    clearStatus();
    // Stores typed details first, so the copied text holds them.
    detail->commit();
    std::string text;
    std::string error;
    if (!tree->copyPreset(h.entry->path, text, &error)) {
        fail(error);
        return;
    }
    setClipboardText(text);
}

void PresetBrowser::pasteIntoHighlighted() {
    const Highlight h = highlight();
    if (!h.folder || !tree) return;
    const std::string text = readClipboardText();
    // An empty clipboard does nothing and leaves the status line as it was.
    if (text.empty()) return;
    clearStatus();
    std::string error;
    const fs::path file = tree->pastePreset(h.folder->path, text, onCheckPaste, readMeta, writeMeta, &error);
    if (file.empty()) {
        fail(error);
        return;
    }
    rescanKeepingPlace(file, file);
    revealPreset(file);
    // A file together with a non-empty error means the paste succeeded but had something to
    // report; it is shown after the rescan and reveal.
    if (!error.empty()) fail(error);
}

// ---- the rescan that keeps the user's place ----

void PresetBrowser::rescanKeepingPlace(const fs::path& from, const fs::path& to) {
    if (!tree) return;
    std::vector<fs::path> mapped;
    // The open folders and the shown preset are noted as paths before the rescan replaces every
    // node, each passed through followMove so they can be found again after a rename or move.
    for (const FolderNode* f : chain) mapped.push_back(followMove(f->path, from, to));
    const fs::path shown = detail->shownPath().empty() ? fs::path() : followMove(detail->shownPath(), from, to);
    if (from != to) {
        std::string error;
        // A failure here is shown, but the rescan below still runs.
        if (!tree->followMove(from, to, &error)) fail(error);
    }
    tree->rescan();
    // The rescan made new nodes, which may sit where old ones sat: a column
    // must not take one for the folder it showed and keep its old rows.
    for (std::size_t i = 1; i < columns.size(); ++i) columns[i]->setNode(nullptr);
    collectTags();
    // The tag page gets the tree only after collectTags has refreshed the tag lists.
    tags->setTree(tree);

    // The chain is rebuilt from the root: each noted path is looked up among the previous folder's
    // children and its index kept as the row to select, so a deleted or vanished folder cuts the
    // chain at its parent.
    chain.assign(1, &tree->root);
    std::vector<int> rows;
    for (std::size_t i = 1; i < mapped.size(); ++i) {
        const FolderNode* last = chain.back();
        const FolderNode* next = nullptr;
        for (std::size_t j = 0; j < last->children.size(); ++j) {
            if (last->children[j].path == mapped[i]) {
                next = &last->children[j];
                rows.push_back(static_cast<int>(j));
                break;
            }
        }
        if (!next) break;
        chain.push_back(next);
    }
    // Columns are laid out for the new chain before rows are selected in them.
    layoutColumns();
    selectAlongChain(rows);

    bool shownFound = false;
    if (!shown.empty()) {
        const FolderNode* last = chain.back();
        for (std::size_t j = 0; j < last->presets.size(); ++j) {
            if (last->presets[j].path == shown) {
                showInDetail(&last->presets[j], last);
                // Folder rows come before preset rows: with 3 subfolders, preset 1 sits at row 3 +
                // 1 = 4.
                columns.back()->setSelectedRow(static_cast<int>(last->children.size() + j));
                shownFound = true;
                break;
            }
        }
        if (!shownFound) {
            // Outside the last open folder the preset is searched in the whole tree and shown, but
            // a row is selected only if its folder is the last column's.
            const browser_paths::Found found = findPreset(tree->root, shown);
            if (found.entry) {
                showInDetail(found.entry, found.folder);
                if (found.folder == last)
                    columns.back()->setSelectedRow(static_cast<int>(last->children.size()) + found.index);
                shownFound = true;
            }
        }
    }
    // When nothing is found, the detail column shows the last open folder, or nothing when only
    // the root is open.
    if (!shownFound) showInDetail(nullptr, chain.size() >= 2 ? chain.back() : nullptr);
    redraw();
}

// ---- drag and drop ----

void PresetBrowser::beginDrag(int k, int r, ui::Point point) {
    // Any drag in progress ends first; columns not shown, rows out of range and virtual folders
    // start no drag.
    cancelDrag();
    if (k < 0 || k >= static_cast<int>(chain.size()) || k >= static_cast<int>(columns.size())) return;
    const FolderNode* f = chain[static_cast<std::size_t>(k)];
    const int folders = static_cast<int>(f->children.size());
    if (r < 0 || r >= rowsOf(f)) return;
    std::string label;
    if (r < folders) {
        const FolderNode& child = f->children[static_cast<std::size_t>(r)];
        if (child.isVirtual) return;
        dragPath = child.path;
        label = child.name;
    } else {
        const PresetEntry& entry = f->presets[static_cast<std::size_t>(r - folders)];
        dragPath = entry.path;
        label = entry.name;
    }
    clearStatus();
    dragging = true;
    dragColumn = k;
    dragRow = r;
    dragIsFolder = r < folders;
    FolderColumn& col = *columns[static_cast<std::size_t>(k)];
    const ui::Bounds row = col.rowBoundsInWindow(r);
    // The grab offset keeps the ghost at the same place under the pointer as where the row was
    // grabbed.
    grabOffset = {point.x - row.x, point.y - row.y};
    col.setLiftedRow(r);
    ghost->show(label, dragIsFolder);
    ghost->setVisible(true);
    // Places the ghost and finds the first drop target at once, before any pointer movement.
    moveDrag(point);
}

void PresetBrowser::moveDrag(ui::Point point) {
    if (!dragging) return;
    const ui::Point origin = positionInWindow();
    // The ghost is one column wide and one row high, placed in the browser's own coordinates:
    // window point minus the browser's origin minus the grab offset.
    ghost->setBounds(point.x - origin.x - grabOffset.x, point.y - origin.y - grabOffset.y, columnWidth(),
                     px(look.rowHeight));
    int c = -1;
    int r = -2;
    dropTargetAt(point, c, r);
    // Highlights change only when the target does; -2 means no highlight, -1 the column's own
    // folder.
    if (c == dropColumn && r == dropRow) return;
    if (FolderColumn* previous = columnAt(dropColumn)) previous->setDropHighlight(-2);
    dropColumn = c;
    dropRow = r;
    if (FolderColumn* now = columnAt(c)) now->setDropHighlight(r);
}

fs::path PresetBrowser::dropTargetAt(ui::Point point, int& column, int& row) const {
    // The outputs are reset first, so every early return reports no target along with an empty
    // path.
    column = -1;
    row = -2;
    if (!dragging) return {};
    const ui::Point v = viewport->positionInWindow();
    if (!ui::Bounds{v.x, v.y, viewport->width(), viewport->height()}.contains(point)) return {};
    for (std::size_t i = 0; i < columns.size() && i < chain.size(); ++i) {
        const FolderColumn& col = *columns[i];
        if (!col.containsWindowPoint(point)) continue;
        const FolderNode* f = chain[i];
        // A virtual folder's column takes no drop.
        if (f->isVirtual) return {};
        const int r = col.rowAtWindowPoint(point);
        const FolderNode* candidate = f;
        int candidateRow = -1;
        // Over a subfolder row the drop goes into that subfolder; over a preset row or empty space
        // it goes into the column's folder, with row -1.
        if (r >= 0 && r < static_cast<int>(f->children.size())) {
            candidate = &f->children[static_cast<std::size_t>(r)];
            if (candidate->isVirtual) return {};
            candidateRow = r;
        }
        // Dropping onto itself or its own parent would move nothing, and a folder cannot go into
        // itself or anything below it.
        if (candidate->path == dragPath.parent_path() || candidate->path == dragPath) return {};
        if (dragIsFolder && isWithin(candidate->path, dragPath)) return {};
        column = static_cast<int>(i);
        row = candidateRow;
        return candidate->path;
    }
    return {};
}

void PresetBrowser::endDrag(ui::Point point) {
    if (!dragging) return;
    int c = -1;
    int r = -2;
    const fs::path target = dropTargetAt(point, c, r);
    // Copied before cancelDrag clears the drag path.
    const fs::path moved = dragPath;
    // Ghost and highlights go away whatever the outcome of the drop.
    cancelDrag();
    if (target.empty() || !tree) return;
    detail->commit();
    std::string error;
    const fs::path newPath = tree->moveEntry(moved, target, &error);
    if (newPath.empty()) {
        fail(error);
        return;
    }
    // The rescan follows the entry from its old path to the new one, keeping the columns and the
    // shown preset on it.
    rescanKeepingPlace(moved, newPath);
    if (onMoved) onMoved(moved, newPath);
}

void PresetBrowser::cancelDrag() {
    if (!dragging) return;
    // The idle values again: -2 for the drop highlight, -1 for the lifted row.
    if (FolderColumn* c = columnAt(dropColumn)) c->setDropHighlight(-2);
    if (FolderColumn* c = columnAt(dragColumn)) c->setLiftedRow(-1);
    ghost->setVisible(false);
    dragging = false;
    dragColumn = dragRow = -1;
    dragIsFolder = false;
    dragPath.clear();
    dropColumn = -1;
    dropRow = -2;
    redraw();
}

}  // namespace kvclap
