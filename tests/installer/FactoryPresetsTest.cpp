// The factory library as the installer ships it: presets.zip in the payload
// that the package target made holds every preset the build wrote under
// Factory/, installing the presets puts each one, byte for byte, under the
// preset root's Factory folder, and the preset browser's tree then lists
// the instrument folders and gathers the presets' tags. The payload's
// changelog says what the editor holds.
#include "installer/InstallEngine.h"
#include "kvclap/PresetTree.h"
#include "kvclap/kv_Paths.h"
#include "params/PresetText.h"
#include "platform/ZipArchive.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = TARNWICK_FACTORY_DIR;
const fs::path kPayload = TARNWICK_PAYLOAD_DIR;

class FactoryPresetsTest : public TempHome {
protected:
    // Every preset the build wrote, relative to the library's folder.
    static std::vector<fs::path> library() {
        std::vector<fs::path> presets;
        for (const auto& e : fs::recursive_directory_iterator(kLibrary))
            if (e.is_regular_file() && e.path().extension() == ".kvpreset")
                presets.push_back(fs::relative(e.path(), kLibrary));
        std::sort(presets.begin(), presets.end());
        return presets;
    }

    static void expectLibraryIn(const fs::path& factory) {
        const std::vector<fs::path> presets = library();
        ASSERT_FALSE(presets.empty()) << "the build wrote no factory preset into " << kLibrary;
        for (const fs::path& rel : presets) {
            ASSERT_TRUE(fs::is_regular_file(factory / rel)) << rel << " is missing";
            EXPECT_EQ(slurp(factory / rel), slurp(kLibrary / rel)) << rel << " differs";
        }
    }

    static kvinstaller::InstallResult installPresets(const fs::path& root) {
        kvinstaller::InstallItem presets{
            "presets.zip", kPayload / "presets.zip", root, "", {fs::path("User") / "Default.kvpreset"}};
        return kvinstaller::runInstall({presets}, {});
    }
};

TEST_F(FactoryPresetsTest, ThePresetsArchiveHoldsTheWholeLibraryUnderFactory) {
    std::string error;
    const fs::path unpacked = home / "unpacked";
    ASSERT_TRUE(platform::extractZip(kPayload / "presets.zip", unpacked, error)) << error;
    expectLibraryIn(unpacked / "Factory");
    EXPECT_TRUE(fs::is_regular_file(unpacked / "Factory/Init.kvpreset"));
}

TEST_F(FactoryPresetsTest, InstalledPresetsLieUnderThePresetRootsFactoryFolderWithTheirFoldersAndTags) {
    const fs::path root = kvclap::presetRoot("Tarnwick");
    const auto result = installPresets(root);
    ASSERT_EQ(result.status, 0) << result.message;
    expectLibraryIn(root / "Factory");

    // What the browser shows: the instrument folders under Factory, and the
    // tags the presets carry.
    kvclap::PresetTree tree;
    tree.scan("Tarnwick", ".kvpreset");
    const auto factory = std::find_if(tree.root.children.begin(), tree.root.children.end(),
                                      [](const kvclap::FolderNode& n) { return n.name == "Factory"; });
    ASSERT_NE(factory, tree.root.children.end());
    std::set<std::string> listed, written;
    for (const auto& folder : factory->children) listed.insert(folder.name);
    for (const fs::path& rel : library()) written.insert(rel.begin()->string());
    EXPECT_EQ(listed, written);
    tree.collectTags(tarnwick::readPresetMetaWithin);
    std::set<std::string> tags;
    for (const auto& tag : tree.tags) tags.insert(tag.name);
    for (const fs::path& rel : library())
        for (const std::string& tag : tarnwick::readPresetMeta(kLibrary / rel).tags)
            EXPECT_TRUE(tags.count(tag)) << "tag " << tag << " of " << rel << " is not listed";
    // One author for the whole library.
    ASSERT_EQ(tree.authors.size(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(tree.authors.front().count), library().size());
}

}  // namespace

// The changelog the installer shows is written by hand: a page or the browser
// left out of it goes unnoticed by everything else.
TEST_F(FactoryPresetsTest, ThePayloadsChangelogNamesEveryEditorPageAndThePresetBrowser) {
    std::string text = slurp(kPayload / "CHANGELOG.md");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t start = text.find("### editor\n");
    ASSERT_NE(start, std::string::npos) << "no Editor section";
    const std::string section = text.substr(start, text.find("\n### ", start + 1) - start);
    for (const char* name : {"synthesis", "effects", "genetics", "settings", "info", "preset browser"})
        EXPECT_NE(section.find(name), std::string::npos) << "the Editor section does not name " << name;
}
