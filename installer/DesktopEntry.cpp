#include "installer/DesktopEntry.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace kvinstaller {
namespace {

namespace fs = std::filesystem;

// The components of a path after lexical normalisation, without the empty
// one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& p) {
    std::vector<fs::path> out;
    for (const auto& c : p.lexically_normal())
        if (!c.empty()) out.push_back(c);
    return out;
}

// Whether `path` lies below `folder`, component by component, so that
// /home/ab is not inside /home/a.
bool isInside(const fs::path& path, const fs::path& folder) {
    const auto p = components(path);
    const auto f = components(folder);
    if (p.size() <= f.size()) return false;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (p[i] != f[i]) return false;
    return true;
}

// An absolute path from the environment, or empty.
fs::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    const fs::path p = value ? value : "";
    return p.is_absolute() ? p : fs::path();
}

enum class Fault { none, control, notUtf8 };

struct FirstFault {
    Fault fault = Fault::none;
    std::size_t at = 0;
};

// The first byte a desktop entry's string value cannot carry: a control
// character (a literal one would end or break the line) or a byte that is
// not part of well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
FirstFault firstFault(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x20 || b == 0x7f) return {Fault::control, i};
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (b >= 0xc2 && b <= 0xdf)
            length = 2;
        else if (b >= 0xe0 && b <= 0xef) {
            length = 3;
            if (b == 0xe0) low = 0xa0;   // shorter forms exist
            if (b == 0xed) high = 0x9f;  // surrogates
        } else if (b >= 0xf0 && b <= 0xf4) {
            length = 4;
            if (b == 0xf0) low = 0x90;   // shorter forms exist
            if (b == 0xf4) high = 0x8f;  // above U+10FFFF
        } else
            return {Fault::notUtf8, i};
        if (s.size() - i < length) return {Fault::notUtf8, i};
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf)) return {Fault::notUtf8, i};
        }
        i += length;
    }
    return {};
}

// The Exec value that runs `program` with no argument. The path is one
// argument: double-quoted when it holds a character the Exec syntax
// reserves, with ", `, $ and \ escaped inside the quotes; a % would start a
// field code, so it is doubled. The result is then escaped as any string
// value, which doubles every backslash once more.
std::string execValue(const std::string& program) {
    constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
    const bool quoted = program.find_first_of(kReserved) != std::string::npos;
    std::string argument;
    if (quoted) argument += '"';
    for (const char c : program) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        if (c == '%') argument += '%';
        argument += c;
    }
    if (quoted) argument += '"';
    std::string value;
    for (const char c : argument) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// The entry's keys before and after Exec. It has no Icon key: the product's
// only artwork is the wide white wordmark, which is unreadable at an
// application icon's square size and on light menus; the desktop's generic
// program icon fits better.
constexpr char kEntryHead[] =
    "[Desktop Entry]\n"
    "Type=Application\n"
    // The newest version of the format the platform's own validator
    // (desktop-file-utils 0.26 on Debian 12) knows; 1.5 added nothing this
    // entry uses.
    "Version=1.4\n"
    "Name=Tarnwick\n"
    "GenericName=Synthesizer\n"
    "Comment=Polyphonic four-operator FM synthesizer\n";
constexpr char kEntryTail[] =
    "Terminal=false\n"
    "Categories=AudioVideo;Audio;Music;\n"
    // The stand-alone's top-level window has the class "Tarnwick" (instance
    // "tarnwick"): this ties its window to the entry.
    "StartupWMClass=Tarnwick\n"
    "Keywords=synthesizer;synth;FM;\n";

}  // namespace

fs::path desktopEntryFolder(const fs::path& program) {
    const fs::path home = absoluteFromEnvironment("HOME");
    if (home.empty() || !isInside(program, home)) return "/usr/share/applications";
    const fs::path data = absoluteFromEnvironment("XDG_DATA_HOME");
    return (data.empty() ? home / ".local/share" : data) / "applications";
}

fs::path desktopEntryPath(const Format& format, const fs::path& target) {
    if (format.name != "Standalone") return {};
    return desktopEntryFolder(target) / kDesktopEntryName;
}

bool desktopEntryText(const fs::path& program, std::string& text, std::string& reason) {
    const std::string path = program.string();
    const FirstFault f = firstFault(path);
    if (f.fault != Fault::none) {
        const std::size_t nameStart = path.size() - program.filename().string().size();
        const std::string whose = f.at >= nameStart ? "the program's name" : "the folder's name";
        reason = whose + (f.fault == Fault::control ? " holds a character a desktop entry cannot name"
                                                    : " is not UTF-8 text, which a desktop entry needs");
        return false;
    }
    text = std::string(kEntryHead) + "Exec=" + execValue(path) + "\n" + kEntryTail;
    return true;
}

}  // namespace kvinstaller
