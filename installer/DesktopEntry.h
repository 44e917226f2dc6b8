#pragma once
// The desktop entry that lists the stand-alone program in the desktop's
// application menu: where it goes and its text. Pure functions (the folder
// reads HOME and XDG_DATA_HOME); the install engine writes and installs it.

#include "installer/Format.h"

#include <filesystem>
#include <string>

namespace kvinstaller {

// The entry's file name: the product's reverse-domain id, which desktops
// also match against the program's window.
inline constexpr char kDesktopEntryName[] = "com.korvane.tarnwick.desktop";

// The folder for the entry of the program installed at `program`: per user
// ($XDG_DATA_HOME/applications when that is absolute, else
// $HOME/.local/share/applications) when the program lies inside an absolute
// HOME, else the system-wide /usr/share/applications, so that every user who
// can run the program sees it in the menu.
std::filesystem::path desktopEntryFolder(const std::filesystem::path& program);

// Where the desktop entry of `format` installed at `target` goes: the folder
// above / kDesktopEntryName for the stand-alone, empty for every other format.
std::filesystem::path desktopEntryPath(const Format& format, const std::filesystem::path& target);

// The entry's text for the program at the absolute path `program`. False
// (and `text` left alone) when a desktop entry cannot name the path: it is
// not UTF-8 or holds a control character; `reason` then says so in words.
bool desktopEntryText(const std::filesystem::path& program, std::string& text, std::string& reason);

}  // namespace kvinstaller
