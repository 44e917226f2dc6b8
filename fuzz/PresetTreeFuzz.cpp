// The preset tree's outside texts: the favourites file and the names typed
// or pasted for presets and folders. Favourites come out relative, inside
// the root, unique and with the preset extension, and read back the same
// from the file the tree writes; a cleaned name is a single safe path
// element that cleaning leaves as it is. The first input byte picks which.
#include "fuzz/FuzzSupport.h"
#include "kvclap/PresetTree.h"

#include <cctype>
#include <set>

namespace {

void favorites(std::string_view text) {
    if (text.size() > kvclap::kMaxFavoritesBytes) return;
    const auto entries = kvclap::parseFavorites(text, ".kvpreset");
    std::set<std::string> seen;
    std::string file;
    for (const auto& e : entries) {
        FUZZ_CHECK(!e.empty() && e.front() != '/' && e.find('\n') == std::string::npos);
        FUZZ_CHECK(e.size() > 9);
        std::string tail = e.substr(e.size() - 9);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(tail == ".kvpreset");  // in any case
        for (const auto& part : std::filesystem::path(e)) FUZZ_CHECK(part != ".." && part != ".");
        FUZZ_CHECK(seen.insert(e).second);
        file += e + "\n";
    }
    FUZZ_CHECK(kvclap::parseFavorites(file, ".kvpreset") == entries);
}

void entryName(std::string_view typed) {
    std::string error;
    const std::string name = kvclap::cleanEntryName(typed, ".kvpreset", &error);
    if (name.empty()) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
    FUZZ_CHECK(name != "." && name != ".." && name.front() != '.');
    FUZZ_CHECK(name.size() + 9 <= kvclap::kMaxNameBytes);
    for (const char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    FUZZ_CHECK(kvclap::cleanEntryName(name, ".kvpreset") == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        favorites(text);
    else
        entryName(text);
    return 0;
}
