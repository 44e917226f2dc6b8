#pragma once
// A tree of named options with ids: the application's menu bar. There is no native
// menu bar on Linux: setNativeMenuBar keeps the menu so that the platform layer can
// bind its key equivalents (Ctrl plus the key) to the options.
#include <string>
#include <vector>

#include "ui/CallbackList.h"

namespace ui {

class PopupMenu {
public:
    PopupMenu() = default;
    explicit PopupMenu(std::string name, int id = -1) : menuName(std::move(name)), menuId(id) {}

    PopupMenu& addOption(int id, std::string name);
    PopupMenu& addSubMenu(PopupMenu menu);
    // The key that chooses this option with the main modifier, for example "q".
    void setNativeKeyEquivalent(std::string key) { keyEquivalent = std::move(key); }

    const std::string& name() const { return menuName; }
    int id() const { return menuId; }
    const std::string& nativeKeyEquivalent() const { return keyEquivalent; }
    const std::vector<PopupMenu>& options() const { return children; }
    bool hasOptions() const { return !children.empty(); }

    // Chooses the option with `id` anywhere in the tree; runs onSelection with it. Answers whether it exists.
    bool select(int id);
    // The id of the option whose key equivalent is `key`, searching the whole tree; -1 when none.
    int findKeyEquivalent(const std::string& key) const;

    CallbackList<void(int)> onSelection;

private:
    bool contains(int id) const;

    std::string menuName;
    int menuId = -1;
    std::string keyEquivalent;
    std::vector<PopupMenu> children;
};

// Installs the application's menu bar (kept for key equivalents; nothing is shown on Linux).
void setNativeMenuBar(const PopupMenu& menu);
const PopupMenu* nativeMenuBar();

}  // namespace ui
