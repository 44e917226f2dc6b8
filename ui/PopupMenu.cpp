/*
 * Builds and searches the menu tree recursively. It also keeps one process-wide copy of the menu
 * bar, which is used to look up key equivalents.
 */
#include "ui/PopupMenu.h"

#include <optional>

namespace ui {

PopupMenu& PopupMenu::addOption(int id, std::string name) {
    children.emplace_back(std::move(name), id);
    return children.back();
}

PopupMenu& PopupMenu::addSubMenu(PopupMenu menu) {
    children.push_back(std::move(menu));
    return children.back();
}

bool PopupMenu::contains(int id) const {
    for (const auto& child : children) {
        // A node with options is a submenu, so a match on its own id does not count. Only leaves
        // are selectable.
        if ((child.menuId == id && !child.hasOptions()) || child.contains(id)) return true;
    }
    return false;
}

bool PopupMenu::select(int id) {
    if (!contains(id)) return false;
    // Runs the callback list of the node that select was called on, whichever nested option
    // matched.
    onSelection.callback(id);
    return true;
}

int PopupMenu::findKeyEquivalent(const std::string& key) const {
    for (const auto& child : children) {
        // The search is depth-first, and the first match in tree order wins. An empty key never
        // matches.
        if (!child.keyEquivalent.empty() && child.keyEquivalent == key) return child.menuId;
        if (const int found = child.findKeyEquivalent(key); found != -1) return found;
    }
    return -1;
}

namespace {
std::optional<PopupMenu>& menuBar() {
    static std::optional<PopupMenu> bar;
    return bar;
}
}  // namespace

// Keeps a copy, replacing any earlier one. Later changes to the caller's menu are not seen.
void setNativeMenuBar(const PopupMenu& menu) { menuBar() = menu; }
const PopupMenu* nativeMenuBar() { return menuBar() ? &*menuBar() : nullptr; }

}  // namespace ui
