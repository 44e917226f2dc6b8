/*
 * Exercises PresetTree on a real preset folder under the test's private HOME: scanning into
 * FolderNode trees, the favourites file, tag and author collection, name cleaning, and the move,
 * rename, delete, create, paste, save, copy and metadata operations. The program puts its own
 * renameat2, mkdir and mkdirat in front of the C library's. Each one calls the real function found
 * through dlsym with RTLD_NEXT and runs a one-shot hook where a race could happen. A test arms
 * beforeNextRename or afterNextFolderMade to act as another program that creates a file or swaps a
 * folder for a link.
 */
#include "KvclapTest.h"

#include "kvclap/PresetTree.h"
#include "tests/support/FileSizeLimit.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kvclap::FolderNode;
using kvclap::PresetEntry;
using kvclap::PresetMeta;
using kvclap::PresetTree;
using ::testing::ElementsAre;

namespace {

// Runs once, right before the next exclusive rename reaches the kernel: the
// moment another program could slip a file in after every check was made.
std::function<void(const char* newPath)> beforeNextRename;

}  // namespace

// Stands in for the C library's renameat2 in this test program.
extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath,
                         unsigned int flags) noexcept {
    using Real = int (*)(int, const char*, int, const char*, unsigned int);
    // The real function is looked up once, on the first call; RTLD_NEXT skips this definition and
    // finds the next one in load order.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
    // std::exchange disarms the hook before it runs, so it fires at most once, and a rename the
    // hook makes itself does not run it again.
    if (auto hook = std::exchange(beforeNextRename, nullptr)) hook(newPath);
    // The real rename then runs with the caller's flags unchanged, so a rename that must not
    // replace meets the file or folder the hook just made.
    return real(oldDir, oldPath, newDir, newPath, flags);
}

namespace {

// Runs once, right after the next folder is made, by path or inside an open
// folder: the moment another program could swap a link in for it.
std::function<void()> afterNextFolderMade;

// Each instantiation has its own static pointer, so mkdir and mkdirat each look up their real
// function once, by the name given on that first call.
template <typename Real, typename... Args>
int madeThen(const char* name, Args... args) {
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
    const int made = real(args...);
    // The hook runs only when the folder was really made (result 0), so a failed attempt leaves it
    // armed for the next folder made.
    if (made == 0)
        if (auto hook = std::exchange(afterNextFolderMade, nullptr)) hook();
    return made;
}

}  // namespace

// Stand in for the C library's mkdir and mkdirat in this test program.
extern "C" int mkdir(const char* path, mode_t mode) noexcept {
    return madeThen<int (*)(const char*, mode_t)>("mkdir", path, mode);
}
extern "C" int mkdirat(int dir, const char* path, mode_t mode) noexcept {
    return madeThen<int (*)(int, const char*, mode_t)>("mkdirat", dir, path, mode);
}

namespace {

// Names in stored order, so ElementsAre also checks the order the scan sorted them in.
std::vector<std::string> names(const std::vector<FolderNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.name);
    return out;
}

std::vector<std::string> names(const std::vector<PresetEntry>& presets) {
    std::vector<std::string> out;
    for (const auto& p : presets) out.push_back(p.name);
    return out;
}

// Searches only direct children and returns null when there is no match, which the tests use to
// show that a folder was left out.
const FolderNode* child(const FolderNode& node, const std::string& name) {
    for (const auto& c : node.children)
        if (c.name == name) return &c;
    return nullptr;
}

class PresetTreeTest : public KvclapTest {
protected:
    void SetUp() override {
        KvclapTest::SetUp();
        // The same folder that presetRoot("Tarnwick") gives below the fixture's HOME, as PathsTest
        // checks.
        root = home / "Music/Korvane/Tarnwick/Presets";
    }

    void preset(const fs::path& rel, const std::string& text = "x") { put(root / rel, text); }
    void folder(const fs::path& rel) { fs::create_directories(root / rel); }
    // Every scan here uses product Tarnwick and the .kvpreset extension; the favourites file is
    // read again on each scan, as the favourites tests show.
    void scan() { tree.scan("Tarnwick", ".kvpreset"); }
    std::string favoritesText() const { return slurp(root / "favorites.txt"); }
    // Every entry of a folder, hidden ones included: a temporary left behind
    // by a failed write would show here.
    static std::vector<std::string> listing(const fs::path& dir) {
        std::vector<std::string> out;
        // directory_iterator lists hidden names but not . or .., and sorting makes comparisons
        // independent of the file system's order.
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root;
    PresetTree tree;
};

// ---------------------------------------------------------------------------
// Scan

TEST_F(PresetTreeTest, ScanOrdersByFoldedNameAndSkipsHiddenEntries) {
    // .git and the exact spelling __MACOSX are to be skipped, while the lower-case __macosx is
    // kept, as checked below.
    for (const char* f : {"Factory/Zeta", "Factory/alpha", "Factory/Beta", "Factory/Empty", "Factory/.git",
                          "Factory/__MACOSX", "Factory/__macosx", "Artist", "User"})
        folder(f);
    // Mixes extension case, files that are no presets, a hidden preset, presets inside skipped
    // folders, and a temporary named like one left by a write.
    for (const char* p :
         {"Factory/b.kvpreset", "Factory/A.KVPRESET", "Factory/c.txt", "Factory/Banner.PNG", "Factory/.hidden.kvpreset",
          "Factory/a.b.kvpreset", "Factory/.git/g.kvpreset", "Factory/__MACOSX/m.kvpreset",
          "Factory/__macosx/k.kvpreset", "Factory/alpha/in.kvpreset", "banner.png", "User/.Deep.kvpreset.tmp-1-0"})
        preset(p);
    put(home / "Elsewhere/in.kvpreset", "x");
    fs::create_directory_symlink(home / "Elsewhere", root / "User/linked");
    // Three links: one that leads out of the root, one to a folder listed already, and one back up
    // to Factory that forms a loop.
    fs::create_directory_symlink("../Factory/alpha", root / "User/again");  // listed where it really is
    fs::create_directory_symlink("..", root / "Factory/alpha/up");          // a loop back to Factory

    scan();
    EXPECT_EQ(tree.root.name, "Tarnwick");
    EXPECT_EQ(tree.root.path, root);
    // The root's banner is banner.png, while Factory's is Banner.PNG, so the banner match ignores
    // case.
    EXPECT_EQ(tree.root.banner, root / "banner.png");
    EXPECT_THAT(names(tree.root.children), ElementsAre("Artist", "Factory", "User"));

    const auto* factory = child(tree.root, "Factory");
    ASSERT_NE(factory, nullptr);
    // Folded to lower case, '_' (0x5F) sorts before 'a' (0x61), so __macosx comes first; alpha,
    // Beta, Empty and Zeta then fall in order whatever their case.
    EXPECT_THAT(names(factory->children), ElementsAre("__macosx", "alpha", "Beta", "Empty", "Zeta"));
    // A name is the file name without its last extension, so a.b.kvpreset gives a.b; A sorts
    // before a.b because their folded forms tie on "a" and the shorter one comes first.
    EXPECT_THAT(names(factory->presets), ElementsAre("A", "a.b", "b"));
    EXPECT_EQ(factory->presets[0].path, root / "Factory/A.KVPRESET");
    EXPECT_EQ(factory->banner, root / "Factory/Banner.PNG");
    EXPECT_TRUE(child(*factory, "Empty")->children.empty());
    EXPECT_TRUE(child(*factory, "Empty")->presets.empty());

    // The loop ends where it would return to Factory, a link to a folder
    // listed already is left out, and a link elsewhere is scanned like any
    // folder.
    const auto* alpha = child(*factory, "alpha");
    // alpha's only folder entry is the link up, which leads back to Factory and is dropped.
    EXPECT_TRUE(alpha->children.empty());
    EXPECT_THAT(names(alpha->presets), ElementsAre("in"));
    const auto* user = child(tree.root, "User");
    // User/again leads to Factory/alpha, which is listed already, so only linked remains.
    EXPECT_THAT(names(user->children), ElementsAre("linked"));
    EXPECT_THAT(names(user->children[0].presets), ElementsAre("in"));
    EXPECT_TRUE(user->presets.empty()) << "a write's temporary is hidden";
}

TEST_F(PresetTreeTest, ScanStopsAtTheDepthCapAndAtLoopsThroughLinks) {
    fs::path deep;
    // Nests kMaxScanDepth + 5 folders named d, so the scan must stop five levels above the bottom.
    for (int i = 0; i < kvclap::kMaxScanDepth + 5; ++i) deep /= "d";
    folder(deep);
    // self loops back to the root, and back, two levels down, loops to the first d.
    fs::create_directory_symlink(root, root / "self");
    fs::create_directory_symlink(root / "d", root / "d/d/back");
    scan();

    int depth = 0;
    const FolderNode* node = &tree.root;
    // Walks down the d chain counting levels, and at every level checks that the loop link back
    // was not listed.
    while (const auto* next = child(*node, "d")) {
        EXPECT_EQ(child(*node, "back"), nullptr) << "loop at depth " << depth;
        node = next;
        ++depth;
    }
    // Depth counts folders below the root, so exactly kMaxScanDepth levels of d are listed.
    EXPECT_EQ(depth, kvclap::kMaxScanDepth);
    EXPECT_EQ(child(tree.root, "self"), nullptr);
}

// Every node's folder with its links resolved, the root's included.
void realFolders(const FolderNode& node, std::map<fs::path, int>& seen) {
    // Virtual nodes such as Favorites have no real folder and are skipped. fs::canonical resolves
    // links, so two nodes reaching one folder land on the same key and count twice.
    if (node.isVirtual) return;
    ++seen[fs::canonical(node.path)];
    for (const auto& c : node.children) realFolders(c, seen);
}

TEST_F(PresetTreeTest, ScanListsEachRealFolderOnce) {
    // A diamond chain beside the root: each folder holds a preset and two
    // links to the next, so there are eight paths to the last one.
    const fs::path chain = home / "chain";
    // Folder i holds p.kvpreset, and for i above 0 the links a and b in folder i-1 lead to it, so
    // the number of paths doubles at each step: 2·2·2 = 8 paths reach folder 3.
    for (int i = 0; i < 4; ++i) {
        put(chain / std::to_string(i) / "p.kvpreset", "x");
        for (const char* link : {"a", "b"})
            if (i > 0) fs::create_directory_symlink("../" + std::to_string(i), chain / std::to_string(i - 1) / link);
    }
    // A folder of the root, and a link to it that sorts first.
    preset("Real/r.kvpreset");
    // "A link" sorts before Real and leads to it, yet it must be left out, because Real is listed
    // where the folder really lies.
    fs::create_directory_symlink("Real", root / "A link");
    fs::create_directory_symlink(chain / "0", root / "Pack");
    scan();

    std::map<fs::path, int> seen;
    realFolders(tree.root, seen);
    // Six real folders: the root, Real, and chain folders 0 to 3, each seen once.
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [folder, count] : seen) EXPECT_EQ(count, 1) << folder;
    EXPECT_EQ(child(tree.root, "A link"), nullptr) << "the folder is listed where it really is";
    ASSERT_NE(child(tree.root, "Real"), nullptr);
    // Through the first link in name order, the same on every file system.
    const FolderNode* node = child(tree.root, "Pack");
    // From Pack (chain 0) each level keeps only a, the first link by name, and drops b as a second
    // path to the same folder; three steps reach chain 3.
    for (int i = 1; node && i < 4; ++i) {
        EXPECT_THAT(names(node->children), ElementsAre("a"));
        node = child(*node, "a");
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->path, root / "Pack/a/a/a");
    EXPECT_THAT(names(node->presets), ElementsAre("p"));
}

TEST_F(PresetTreeTest, ScanStopsAtItsEntryCap) {
    for (const char* p : {"A/1.kvpreset", "A/2.kvpreset", "B/3.kvpreset", "C/4.kvpreset"}) preset(p);
    tree.scanEntryCap = 5;  // the root's three folders and two entries of A
    scan();
    // The cap counts listed folders and presets together, so five stops the scan partway, and the
    // tree records that it was capped.
    EXPECT_TRUE(tree.scanCapped);
    std::size_t listed = 0;
    const std::function<void(const FolderNode&)> count = [&](const FolderNode& n) {
        listed += n.children.size() + n.presets.size();
        for (const auto& c : n.children) count(c);
    };
    count(tree.root);
    EXPECT_LE(listed, 5u);
    // Seven covers everything: three folders and four presets, so the scan completes and C's
    // preset shows.
    tree.scanEntryCap = 7;
    scan();
    EXPECT_FALSE(tree.scanCapped);
    EXPECT_THAT(names(child(tree.root, "C")->presets), ElementsAre("4"));
}

TEST_F(PresetTreeTest, WithoutHomeTheTreeIsEmpty) {
    ::unsetenv("HOME");
    // With HOME unset, the root keeps its product name but has no path.
    scan();
    EXPECT_EQ(tree.root.name, "Tarnwick");
    EXPECT_TRUE(tree.root.path.empty());
    EXPECT_TRUE(tree.root.children.empty());
    // Favourite calls refuse without a root, and the last check shows that nothing was created in
    // the old home.
    EXPECT_FALSE(tree.isFavorite("A.kvpreset"));
    EXPECT_FALSE(tree.toggleFavorite("A.kvpreset"));
    EXPECT_TRUE(tree.favorites.empty());
    EXPECT_TRUE(fs::is_empty(home));
}

// ---------------------------------------------------------------------------
// Favourites

TEST_F(PresetTreeTest, FavoritesFileReducesToItsLiveEntries) {
    folder("Zzz");
    folder("AAA");
    preset("A.kvpreset");
    // Holds CR LF and LF endings, a duplicate, blank lines and a preset that does not exist. Only
    // one live entry is left, and the scan writes the file back in that reduced form with LF.
    put(root / "favorites.txt", "A.kvpreset\r\nA.kvpreset\n\n\r\nFactory/Gone.kvpreset");
    scan();
    EXPECT_THAT(tree.favorites, ElementsAre("A.kvpreset"));
    EXPECT_EQ(favoritesText(), "A.kvpreset\n");
    // Three children: the virtual Favorites first, ahead of AAA in spite of name order, then AAA
    // and Zzz.
    ASSERT_EQ(tree.root.children.size(), 3u);
    const auto& fav = tree.root.children[0];
    EXPECT_EQ(fav.name, "Favorites");
    EXPECT_TRUE(fav.isVirtual);
    // The virtual folder carries a .favorites path under the root, which is no real folder.
    EXPECT_EQ(fav.path, root / ".favorites");
    EXPECT_THAT(fav.presets, ElementsAre(PresetEntry{"A", root / "A.kvpreset"}));
    EXPECT_TRUE(tree.isFavorite(root / "A.kvpreset"));
    // isFavorite matches a path that reaches the same preset through AAA/.., so the lookup does
    // not compare the raw path text.
    EXPECT_TRUE(tree.isFavorite(root / "AAA/../A.kvpreset"));

    fs::remove(root / "A.kvpreset");
    scan();
    EXPECT_TRUE(tree.favorites.empty());
    // With its one preset gone, the entry is dropped, the file is emptied, and no empty Favorites
    // folder is shown.
    EXPECT_THAT(names(tree.root.children), ElementsAre("AAA", "Zzz")) << "no empty Favorites folder";
    EXPECT_EQ(favoritesText(), "");
}

TEST_F(PresetTreeTest, ToggleRemovesInPlaceAndAppendsAtTheEnd) {
    for (const char* p : {"a.kvpreset", "B/b.kvpreset", "c.kvpreset"}) preset(p);
    put(root / "favorites.txt", "a.kvpreset\nB/b.kvpreset\nc.kvpreset\n");
    scan();
    // Toggling off removes the line where it stood; toggling on again appends it at the end and
    // does not restore its old place.
    ASSERT_TRUE(tree.toggleFavorite(root / "B/b.kvpreset"));
    EXPECT_EQ(favoritesText(), "a.kvpreset\nc.kvpreset\n");
    EXPECT_FALSE(tree.isFavorite(root / "B/b.kvpreset"));
    ASSERT_TRUE(tree.toggleFavorite(root / "B/b.kvpreset"));
    EXPECT_EQ(favoritesText(), "a.kvpreset\nc.kvpreset\nB/b.kvpreset\n");

    // Nothing outside the root and nothing but presets becomes a favourite.
    put(home / "outside.kvpreset", "x");
    std::string error;
    // Each refusal returns false, fills error when one is given, and leaves the file as it was: a
    // file outside the root, a folder, and the favourites file itself.
    EXPECT_FALSE(tree.toggleFavorite(home / "outside.kvpreset", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(tree.toggleFavorite(root / "B"));
    EXPECT_FALSE(tree.toggleFavorite(root / "favorites.txt"));
    EXPECT_EQ(favoritesText(), "a.kvpreset\nc.kvpreset\nB/b.kvpreset\n");
}

TEST_F(PresetTreeTest, FavoritesFollowMovesAndRenames) {
    preset("Factory/Bass/Deep.kvpreset");
    preset("Factory/Bass/Sub/Low.kvpreset");
    preset("Factory/BassLine.kvpreset");
    folder("User");
    put(root / "favorites.txt",
        "Factory/Bass/Deep.kvpreset\nFactory/Bass/Sub/Low.kvpreset\nFactory/BassLine.kvpreset\n");
    scan();

    // Renaming Factory/Bass to Low must rewrite both favourites below it, Deep and Sub/Low, but
    // not Factory/BassLine, which only shares the text prefix.
    const auto bass = root / "Factory/Bass";
    const auto low = tree.renameEntry(bass, "Low");
    ASSERT_EQ(low, root / "Factory/Low");
    ASSERT_TRUE(tree.followMove(bass, low));
    const auto moved = tree.moveEntry(low / "Deep.kvpreset", root / "User");
    ASSERT_FALSE(moved.empty());
    // followMove gets the old and the new path after each operation, and the list keeps its order,
    // so Deep's line stays first with its new path.
    ASSERT_TRUE(tree.followMove(low / "Deep.kvpreset", moved));
    EXPECT_EQ(favoritesText(), "User/Deep.kvpreset\nFactory/Low/Sub/Low.kvpreset\nFactory/BassLine.kvpreset\n");
    scan();
    // Favorites, first among the root's children, still finds all three presets after the rescan.
    ASSERT_EQ(tree.root.children[0].presets.size(), 3u) << "every favourite still found";
}

TEST_F(PresetTreeTest, EntriesWithLineBreaksAreNeverWrittenToTheFavorites) {
    preset("Plain.kvpreset");
    // An LF or a CR in the file name, or in a folder on its path, could not be kept on one line of
    // the favourites file, so starring the preset is refused before any file is written.
    for (const char* p : {"Two\nLines.kvpreset", "Carriage\rReturn.kvpreset", "Fold\ner/In.kvpreset"}) {
        preset(p);
        scan();
        std::string error;
        EXPECT_FALSE(tree.toggleFavorite(root / p, &error)) << p;
        EXPECT_FALSE(error.empty()) << p;
        EXPECT_FALSE(fs::exists(root / "favorites.txt")) << p;
    }
    // Written by another program: a carriage return inside a line is no entry.
    EXPECT_TRUE(kvclap::parseFavorites("Carriage\rReturn.kvpreset\n", ".kvpreset").empty());

    // A starred preset moved into such a folder loses its star instead of
    // splitting its line.
    ASSERT_TRUE(tree.toggleFavorite(root / "Plain.kvpreset"));
    // The move into the folder with a line break succeeds; only the star is lost.
    const auto moved = tree.moveEntry(root / "Plain.kvpreset", root / "Fold\ner");
    ASSERT_EQ(moved, root / "Fold\ner/Plain.kvpreset");
    EXPECT_TRUE(tree.followMove(root / "Plain.kvpreset", moved));
    scan();
    EXPECT_EQ(favoritesText(), "");
    // Set directly, without toggleFavorite, the list still writes neither entry, and saveFavorites
    // reports success.
    tree.favorites = {"Fold\ner/Plain.kvpreset", "In\r.kvpreset"};
    EXPECT_TRUE(tree.saveFavorites());
    EXPECT_EQ(favoritesText(), "");
}

// A favourites file saved by an editor that ends its lines with CR LF stars the
// same presets, in the same Favorites folder, as the file with LF alone.
TEST_F(PresetTreeTest, FavoritesWithCrLfLineEndsLoadTheSameStarsAsWithLf) {
    for (const char* p : {"A.kvpreset", "Factory/Bass/Deep.kvpreset", "User/Pad.kvpreset", "Unstarred.kvpreset"})
        preset(p);
    struct Seen {
        std::vector<std::string> favorites;
        std::vector<std::string> folder;
        std::vector<bool> starred;
    };
    // Writes the same three lines with the given line end, rescans, and records the list, the
    // Favorites folder's presets and each preset's star.
    auto load = [&](const std::string& end) {
        put(root / "favorites.txt",
            "A.kvpreset" + end + "Factory/Bass/Deep.kvpreset" + end + "User/Pad.kvpreset" + end);
        scan();
        Seen seen{tree.favorites, {}, {}};
        // Favorites is looked for only as a virtual first child, since it is absent when no
        // favourite is live.
        if (!tree.root.children.empty() && tree.root.children[0].isVirtual)
            seen.folder = names(tree.root.children[0].presets);
        for (const char* p : {"A.kvpreset", "Factory/Bass/Deep.kvpreset", "User/Pad.kvpreset", "Unstarred.kvpreset"})
            seen.starred.push_back(tree.isFavorite(root / p));
        return seen;
    };
    const Seen lf = load("\n");
    EXPECT_THAT(lf.favorites, ElementsAre("A.kvpreset", "Factory/Bass/Deep.kvpreset", "User/Pad.kvpreset"));
    EXPECT_THAT(lf.folder, ElementsAre("A", "Deep", "Pad"));
    EXPECT_THAT(lf.starred, ElementsAre(true, true, true, false));
    // CR LF must match LF in every part, so the CR before each LF is dropped with the line end and
    // is never kept in a name.
    const Seen crlf = load("\r\n");
    EXPECT_EQ(crlf.favorites, lf.favorites);
    EXPECT_EQ(crlf.folder, lf.folder);
    EXPECT_EQ(crlf.starred, lf.starred);
}

TEST_F(PresetTreeTest, FavoritesLinesThatLeaveTheRootOrAreNoPresetsAreRefused) {
    struct Case {
        const char* line;
        const char* want;  // the stored entry, "" when refused
    };
    // Lines are normalised by their text. . and empty parts drop, and .. cancels the part before
    // it. A line is refused if it climbs above the root, is absolute, is no preset name, or ends
    // in a temporary's suffix. The extension matches in any case, and a trailing slash is dropped.
    const Case cases[] = {
        {"A.kvpreset", "A.kvpreset"},
        {"Factory/Bass/Deep.KVPRESET", "Factory/Bass/Deep.KVPRESET"},
        {"./Factory//Bass/./Deep.kvpreset", "Factory/Bass/Deep.kvpreset"},
        {"Factory/../A.kvpreset", "A.kvpreset"},
        {".hidden/A.kvpreset", ".hidden/A.kvpreset"},
        {"../x.kvpreset", ""},
        {"../../etc/passwd", ""},
        {"Factory/../../x.kvpreset", ""},
        {"/etc/x.kvpreset", ""},
        {"//x.kvpreset", ""},
        {"notes.txt", ""},
        {"Factory", ""},
        {"Factory/", ""},
        {".kvpreset", ""},
        {"A.kvpreset/", "A.kvpreset"},
        {"..", ""},
        {".", ""},
        {"A.kvpreset.tmp-1-0", ""},
    };
    for (const auto& c : cases) {
        const auto got = kvclap::parseFavorites(c.line, ".kvpreset");
        // An empty want marks a line that must be refused.
        if (*c.want)
            EXPECT_THAT(got, ElementsAre(c.want)) << c.line;
        else
            EXPECT_TRUE(got.empty()) << c.line;
    }
    // The explicit length of 11 keeps the NUL inside the string, and a line with a NUL is refused.
    EXPECT_TRUE(kvclap::parseFavorites(std::string("A\0.kvpreset", 11), ".kvpreset").empty());

    // In a real tree: a file outside the root never shows.
    put(home / "Music/x.kvpreset", "secret");
    preset("A.kvpreset");
    // Both the climbing line and the absolute path to a real file outside the root are dropped, so
    // only A.kvpreset is kept and shown.
    put(root / "favorites.txt", "../../x.kvpreset\n" + (home / "Music/x.kvpreset").string() + "\nA.kvpreset\n");
    scan();
    EXPECT_THAT(tree.favorites, ElementsAre("A.kvpreset"));
    EXPECT_THAT(names(tree.root.children[0].presets), ElementsAre("A"));
}

TEST_F(PresetTreeTest, FavoriteThatCannotBeLookedAtKeepsItsEntry) {
    // As root a permission bit stops nothing; a link loop and a FIFO are
    // entries whose status is an error or not a regular file.
    preset("A.kvpreset");
    // A link to itself fails its status check with a loop, a FIFO and a folder are not regular
    // files, Gone is missing, and A.kvpreset/B.kvpreset runs through a file.
    fs::create_symlink("loop.kvpreset", root / "loop.kvpreset");
    ASSERT_EQ(::mkfifo((root / "fifo.kvpreset").c_str(), 0644), 0);
    folder("dir.kvpreset");
    put(root / "favorites.txt",
        "loop.kvpreset\nfifo.kvpreset\ndir.kvpreset\nGone.kvpreset\nA.kvpreset/B.kvpreset\nA.kvpreset\n");
    scan();
    // Entries that could not be looked at stay in order; Gone and the path through a file are
    // dropped. Only A, a real preset, is shown.
    EXPECT_THAT(tree.favorites, ElementsAre("loop.kvpreset", "fifo.kvpreset", "dir.kvpreset", "A.kvpreset"));
    EXPECT_EQ(favoritesText(), "loop.kvpreset\nfifo.kvpreset\ndir.kvpreset\nA.kvpreset\n");
    EXPECT_THAT(names(tree.root.children[0].presets), ElementsAre("A"));

    // A folder link whose drive is away keeps its favourites; a real folder
    // that has gone takes its favourites with it.
    fs::create_directory_symlink(home / "mnt/presets", root / "Drive");
    put(root / "favorites.txt", "Drive/Sub/Deep.kvpreset\nGone/Deep.kvpreset\n");
    scan();
    // The dangling Drive keeps its entry, while Gone, a path in the root with no folder, loses its
    // entry.
    EXPECT_THAT(tree.favorites, ElementsAre("Drive/Sub/Deep.kvpreset"));
    put(home / "mnt/presets/Sub/Deep.kvpreset", "x");
    scan();
    EXPECT_THAT(names(tree.root.children[0].presets), ElementsAre("Deep"));
    fs::remove(home / "mnt/presets/Sub/Deep.kvpreset");
    scan();
    // Once the link resolves, the missing file is plainly gone and its entry is dropped.
    EXPECT_TRUE(tree.favorites.empty()) << "the drive is there, the file is not";

    // Skipped when running as root, where cleared permissions do not block a lookup.
    if (::geteuid() != 0) {
        // Where permission bits bind: a folder that cannot be searched.
        preset("Locked/B.kvpreset");
        put(root / "favorites.txt", "Locked/B.kvpreset\n");
        fs::permissions(root / "Locked", fs::perms::none);
        scan();
        // Permissions come back straight after the scan, so the folder can still be removed when
        // the test ends.
        fs::permissions(root / "Locked", fs::perms::owner_all);
        EXPECT_THAT(tree.favorites, ElementsAre("Locked/B.kvpreset"));
        EXPECT_EQ(favoritesText(), "Locked/B.kvpreset\n");
    }
}

TEST_F(PresetTreeTest, FavoritesFileIsReadWithinItsCap) {
    preset("A.kvpreset");
    // The same line repeated up to the cap reads as one entry.
    std::string repeated;
    while (repeated.size() + 11 <= kvclap::kMaxFavoritesBytes) repeated += "A.kvpreset\n";
    // Each line is 11 bytes, and the loop stops before the cap would be passed; every duplicate
    // collapses into one entry.
    EXPECT_THAT(kvclap::parseFavorites(repeated, ".kvpreset"), ElementsAre("A.kvpreset"));
    // One line of climbing components at the cap normalises to nothing.
    std::string climbing;
    while (climbing.size() + 5 <= kvclap::kMaxFavoritesBytes - 10) climbing += "a/../";
    // Each a/../ pair cancels out, so a line near the cap normalises to plain A.kvpreset; the 10
    // bytes held back are the length of that name.
    EXPECT_THAT(kvclap::parseFavorites(climbing + "A.kvpreset", ".kvpreset"), ElementsAre("A.kvpreset"));
    std::string deep;
    while (deep.size() + 2 <= kvclap::kMaxFavoritesBytes - 10) deep += "a/";
    // A line made of tens of thousands of a/ parts still parses within the cap and yields one
    // entry.
    EXPECT_EQ(kvclap::parseFavorites(deep + "A.kvpreset", ".kvpreset").size(), 1u);

    // A name too long for any file is plainly gone; a file over the cap is
    // not read and is left alone.
    put(root / "favorites.txt", deep.substr(0, 100000) + "A.kvpreset\nA.kvpreset\n");
    scan();
    EXPECT_THAT(tree.favorites, ElementsAre("A.kvpreset"));
    // The loop stopped once another 11-byte line would pass the cap, so one more line puts the
    // file over it. The whole file is then skipped, and its size shows it was not rewritten.
    put(root / "favorites.txt", repeated + "A.kvpreset\n");
    scan();
    EXPECT_TRUE(tree.favorites.empty());
    EXPECT_EQ(fs::file_size(root / "favorites.txt"), repeated.size() + 11);
}

TEST_F(PresetTreeTest, FailedFavoritesWriteIsReportedAndKeepsTheOldFile) {
    preset("a.kvpreset");
    preset("b.kvpreset");
    put(root / "favorites.txt", "a.kvpreset\n");
    scan();
    const auto before = listing(root);
    std::string error;
    {
        // The limit holds only for the toggle, by its scope. The checks then see the old text, no
        // temporary beside it, and the list in memory unchanged.
        FileSizeLimit limit(4);
        EXPECT_FALSE(tree.toggleFavorite(root / "b.kvpreset", &error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(favoritesText(), "a.kvpreset\n");
    EXPECT_EQ(listing(root), before);
    EXPECT_THAT(tree.favorites, ElementsAre("a.kvpreset"));
}

// ---------------------------------------------------------------------------
// Tags and authors

TEST_F(PresetTreeTest, CollectTagsCountsFoldedTagsInTheirFirstSpelling) {
    preset("one.kvpreset");
    preset("two.kvpreset");
    preset("B/three.kvpreset");
    preset("B/four.kvpreset");
    preset("A/five.kvpreset");
    preset("fav.kvpreset");
    put(root / "favorites.txt", "fav.kvpreset\n");
    // The second field is the author and the fourth the tags, as the expectations show; empty tags
    // and empty authors are not counted.
    const std::map<std::string, PresetMeta> metas = {
        {"one", {"", "Ann", "", {"Bass", "bass", ""}}}, {"two", {"", "ann", "", {"pad", "C", "a"}}},
        {"three", {"", "Bob", "", {"Pad", "C", "a"}}},  {"four", {"", "", "", {"C", "a", "b"}}},
        {"five", {"", "", "", {"a", "C", "b"}}},        {"fav", {"", "", "", {"a", "b", "C"}}},
    };
    int reads = 0;
    scan();
    // The reader looks up metadata by file stem and leaves the read budget untouched.
    tree.collectTags([&](const fs::path& p, std::size_t&) {
        ++reads;
        return std::optional(metas.at(p.stem().string()));
    });
    EXPECT_EQ(reads, 6) << "the Favorites folder is not walked";
    using TC = PresetTree::TagCount;
    // Counts fold case. a is on two, three, four, five and fav, making 5. Bass counts 2 because
    // one lists both Bass and bass. Ties fall to folded order, so a comes before C and Bass before
    // pad. Each tag or author shows in its first spelling, so ann counts under Ann.
    EXPECT_THAT(tree.tags, ElementsAre(TC{"a", 5}, TC{"C", 5}, TC{"b", 3}, TC{"Bass", 2}, TC{"pad", 2}));
    EXPECT_THAT(tree.authors, ElementsAre(TC{"Ann", 2}, TC{"Bob", 1}));
    // Lists in the byte order of the folded keys; presets in walk order.
    std::vector<std::string> order;
    for (const auto& [display, presets] : tree.tagPresets) order.push_back(display);
    // tagPresets iterates in folded byte order: a, b, bass, c, pad, each shown in its first
    // spelling.
    EXPECT_THAT(order, ElementsAre("a", "b", "Bass", "C", "pad"));
    // Lookups fold case, and presets come in walk order: two, at the root, before three inside B.
    EXPECT_THAT(names(tree.presetsWithTag("PAD")), ElementsAre("two", "three"));
    // one appears twice because it carries the tag in two spellings, and each occurrence adds an
    // entry.
    EXPECT_THAT(names(tree.presetsWithTag("bass")), ElementsAre("one", "one"));
    EXPECT_THAT(names(tree.presetsByAuthor("ANN")), ElementsAre("one", "two"));
    EXPECT_TRUE(tree.presetsWithTag("none").empty());

    // An empty reader leaves every collected list empty.
    tree.collectTags({});
    EXPECT_TRUE(tree.tags.empty());
    EXPECT_TRUE(tree.authorPresets.empty());
}

// Links, symbolic or hard, lead many entries to one file (a pack unpacked
// with its links kept, a synced folder): each real file is read once, and
// its tags list every entry that leads to it.
TEST_F(PresetTreeTest, CollectTagsReadsEachRealFileOnce) {
    preset("A/one.kvpreset");
    // alias is a symbolic link and hard a hard link to one, B is a link from the root to it, and
    // gone is a dangling link.
    fs::create_symlink("one.kvpreset", root / "A/alias.kvpreset");
    fs::create_hard_link(root / "A/one.kvpreset", root / "A/hard.kvpreset");
    fs::create_symlink("A/one.kvpreset", root / "B.kvpreset");
    fs::create_symlink("nowhere.kvpreset", root / "gone.kvpreset");
    preset("two.kvpreset");
    scan();
    std::vector<std::string> read;
    tree.collectTags([&](const fs::path& p, std::size_t&) {
        read.push_back(p.filename().string());
        return std::optional(PresetMeta{"", "Ann", "", {p.stem() == "two" ? "Pad" : "Bass"}});
    });
    // B comes first in the walk and is the one read of the shared file. alias, hard and one are
    // not read again, and gone is not read at all.
    EXPECT_THAT(read, ElementsAre("B.kvpreset", "two.kvpreset"));
    EXPECT_THAT(names(tree.presetsWithTag("Bass")), ElementsAre("B", "alias", "hard", "one"));
    // Ann's list holds the root's presets B and two, then A's entries in name order.
    EXPECT_THAT(names(tree.presetsByAuthor("Ann")), ElementsAre("B", "two", "alias", "hard", "one"));
    EXPECT_FALSE(tree.tagsCapped);
}

// The reader takes what it read from one budget per collection; once the
// budget runs out, the presets not yet read carry no tags and the tree
// says the collection was cut short, until a collection within the budget.
TEST_F(PresetTreeTest, CollectTagsStopsWhenItsBudgetIsSpent) {
    for (const char* name : {"a", "b", "c"}) preset(std::string(name) + ".kvpreset");
    fs::create_symlink("a.kvpreset", root / "d.kvpreset");
    scan();
    std::vector<std::size_t> budgets;
    // Takes 10 from the budget for each read; below 10 it spends what is left and returns nothing.
    const kvclap::TagReader reader = [&](const fs::path&, std::size_t& budget) -> std::optional<PresetMeta> {
        budgets.push_back(budget);
        if (budget < 10) {
            budget = 0;
            return std::nullopt;
        }
        budget -= 10;
        return PresetMeta{"", "", "", {"t"}};
    };
    tree.tagReadCap = 25;
    tree.collectTags(reader);
    // Budgets of 25, 15 and 5: a and b are read, and c finds 5 below 10 and fails. d, a link to a,
    // takes a's tags without a read.
    EXPECT_THAT(budgets, ElementsAre(25, 15, 5));
    EXPECT_THAT(names(tree.presetsWithTag("t")), ElementsAre("a", "b", "d")) << "d is a, already read";
    EXPECT_TRUE(tree.tagsCapped);

    budgets.clear();
    tree.tagReadCap = 30;
    tree.collectTags(reader);
    // With 30, the third read leaves exactly 0 and c is tagged, so all four carry t and the note
    // clears.
    EXPECT_THAT(budgets, ElementsAre(30, 20, 10));
    EXPECT_EQ(tree.presetsWithTag("t").size(), 4u);
    EXPECT_FALSE(tree.tagsCapped);
    tree.tagReadCap = 0;
    tree.collectTags(reader);
    // A budget of zero marks the collection as cut short.
    EXPECT_TRUE(tree.tagsCapped);
    scan();
    EXPECT_FALSE(tree.tagsCapped) << "a rescan drops the tags and the note with them";
}

// ---------------------------------------------------------------------------
// Names

TEST(PresetNames, OneValidatorForTypedAndPastedNames) {
    struct Case {
        std::string typed;
        const char* want;  // "" when refused
    };
    // 255 - 9 leaves room for the 9 bytes of .kvpreset in a 255-byte file name; one more byte is
    // refused.
    const std::string longest(255 - 9, 'x');
    // Slashes and backslashes become hyphens, so a path stays one name. Blanks are trimmed at both
    // ends. A name is refused if it is empty, . or .., starts with a dot, is exactly __MACOSX,
    // holds a control character, or is too long. ../../etc/passwd becomes ..-..-etc-passwd, which
    // starts with a dot.
    const Case cases[] = {
        {"Deep", "Deep"},
        {"  Deep Bass \t", "Deep Bass"},
        {"a/b", "a-b"},
        {"a\\b", "a-b"},
        {"a/../../etc/passwd", "a-..-..-etc-passwd"},
        {"../../etc/passwd", ""},
        {"/", "-"},
        {"Tiefe Bässe", "Tiefe Bässe"},
        {"x.", "x."},
        {"", ""},
        {"   ", ""},
        {".", ""},
        {"..", ""},
        {" .. ", ""},
        {".hidden", ""},
        {"__MACOSX", ""},
        {"__macosx", "__macosx"},
        {"a\nb", ""},
        {std::string("a\0b", 3), ""},
        {"a\x7f", ""},
        {"tab\there", ""},
        {longest, longest.c_str()},
        {longest + "y", ""},
        {std::string(1 << 20, ' ') + "x" + std::string(1 << 20, '\t'), "x"},
        {std::string(1 << 20, 'x'), ""},
        {std::string(1 << 20, '/'), ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto got = kvclap::cleanEntryName(c.typed, ".kvpreset", &error);
        EXPECT_EQ(got, c.want) << '"' << c.typed << '"';
        // error is filled exactly when the name is refused.
        EXPECT_EQ(error.empty(), *c.want != 0) << '"' << c.typed << '"';
    }
    // Without an extension, the whole 255 bytes are allowed for the name.
    EXPECT_EQ(kvclap::cleanEntryName(longest + "yyyyyyyyy"), longest + "yyyyyyyyy") << "no suffix";
}

// ---------------------------------------------------------------------------
// File operations

TEST_F(PresetTreeTest, MoveRefusesWhatWouldLoseOrLeave) {
    preset("Bass/Deep.kvpreset", "deep");
    preset("Bass/Sub/Deep.kvpreset", "other");
    preset("Lead/Saw.kvpreset", "saw");
    folder("Pads");
    fs::create_directories(home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", root / "Away");
    scan();

    struct Case {
        const char* label;
        fs::path from;
        fs::path to;
    };
    // Each case must return an empty path with an error and move nothing, as the content checks
    // after the loop confirm.
    const Case refused[] = {
        {"folder into itself", root / "Bass", root / "Bass"},
        {"folder into its subfolder", root / "Bass", root / "Bass/Sub"},
        {"into the folder that holds it", root / "Lead/Saw.kvpreset", root / "Lead"},
        {"onto an existing name", root / "Bass/Sub/Deep.kvpreset", root / "Bass"},
        {"missing entry", root / "Lead/None.kvpreset", root / "Pads"},
        {"into a preset", root / "Lead/Saw.kvpreset", root / "Bass/Deep.kvpreset"},
        {"out of the root", root / "Lead/Saw.kvpreset", home},
        {"through a link out of the root", root / "Lead/Saw.kvpreset", root / "Away"},
        {"from outside", home / "elsewhere", root / "Pads"},
        {"the root itself", root, root / "Pads"},
        {"climbing", root / "Pads/../../Presets/Lead/Saw.kvpreset", root / "Pads/../.."},
        {"empty", {}, root / "Pads"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_TRUE(tree.moveEntry(c.from, c.to, &error).empty()) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    EXPECT_EQ(slurp(root / "Bass/Deep.kvpreset"), "deep");
    EXPECT_EQ(slurp(root / "Bass/Sub/Deep.kvpreset"), "other");
    EXPECT_TRUE(fs::is_empty(home / "elsewhere"));

    // A trailing slash on the target is accepted, and a moved folder keeps everything inside it.
    EXPECT_EQ(tree.moveEntry(root / "Lead/Saw.kvpreset", root / "Pads/"), root / "Pads/Saw.kvpreset");
    EXPECT_EQ(tree.moveEntry(root / "Bass", root / "Pads"), root / "Pads/Bass");
    EXPECT_EQ(slurp(root / "Pads/Bass/Sub/Deep.kvpreset"), "other");
}

TEST_F(PresetTreeTest, MoveThroughLinksReportsWhereTheEntryLands) {
    preset("A/p.kvpreset");
    folder("A/Sub");
    folder("C");
    // K leads into C through the link A/ToC, L leads into A's own Sub, and M is a relative link to
    // C.
    fs::create_directory_symlink(root / "C", root / "A/ToC");
    fs::create_directory_symlink(root / "A/ToC", root / "K");  // into C, through a link inside A
    fs::create_directory_symlink(root / "A/Sub", root / "L");  // into A itself
    fs::create_directory_symlink("C", root / "M");
    preset("q.kvpreset");
    scan();

    std::string error;
    // Moving A into L, which resolves inside A, is refused like a folder moved into its own
    // subfolder, and nothing moves.
    EXPECT_TRUE(tree.moveEntry(root / "A", root / "L", &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::exists(root / "A/p.kvpreset"));
    EXPECT_FALSE(fs::exists(root / "A/Sub/A"));

    // Once A has moved, K leads nowhere: the entry is reported in C.
    const auto moved = tree.moveEntry(root / "A", root / "K");
    // moveEntry reports the resolved place C/A and not the path through K, which no longer leads
    // anywhere.
    EXPECT_EQ(moved, root / "C/A");
    EXPECT_TRUE(fs::exists(moved / "p.kvpreset"));
    EXPECT_FALSE(fs::exists(root / "K"));
    // The relative link M is resolved the same way and reports C/q.kvpreset.
    EXPECT_EQ(tree.moveEntry(root / "q.kvpreset", root / "M"), root / "C/q.kvpreset");
}

TEST_F(PresetTreeTest, RenameKeepsTheExtensionAndRefusesBadNames) {
    preset("Bass/Deep.KVPRESET", "deep");
    preset("Bass/Taken.KVPRESET", "taken");
    folder("Lead");
    scan();

    // The new name keeps the old extension as written, here in upper case, and the folder name "
    // Leads " is trimmed.
    EXPECT_EQ(tree.renameEntry(root / "Bass/Deep.KVPRESET", "Deeper"), root / "Bass/Deeper.KVPRESET");
    EXPECT_EQ(tree.renameEntry(root / "Lead", "  Leads "), root / "Leads");

    struct Case {
        const char* label;
        fs::path path;
        std::string name;
        fs::path untouched;
    };
    // A taken name fails and leaves the file that holds it; renaming to the unchanged name also
    // counts as refused.
    const Case refused[] = {
        {"taken", root / "Bass/Deeper.KVPRESET", "Taken", root / "Bass/Taken.KVPRESET"},
        {"unchanged", root / "Bass/Taken.KVPRESET", "Taken", {}},
        {"traversal stays in its folder", root / "Bass/Taken.KVPRESET", "..", {}},
        {"hidden", root / "Bass/Taken.KVPRESET", ".Taken", {}},
        {"empty", root / "Leads", " ", {}},
        {"the root", root, "Other", {}},
        {"missing", root / "Bass/None.kvpreset", "Some", {}},
        {"outside", home / "Music", "Songs", {}},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_TRUE(tree.renameEntry(c.path, c.name, &error).empty()) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    EXPECT_EQ(slurp(root / "Bass/Taken.KVPRESET"), "taken");
    EXPECT_EQ(slurp(root / "Bass/Deeper.KVPRESET"), "deep");
    // The slash is cleaned to a hyphen, as cleanEntryName does.
    EXPECT_EQ(tree.renameEntry(root / "Bass/Taken.KVPRESET", "a/b"), root / "Bass/a-b.KVPRESET");
}

TEST_F(PresetTreeTest, RenameRacingANewFileDestroysNothing) {
    preset("Bass/Deep.kvpreset", "deep");
    folder("Lead");
    scan();
    // Another program creates the target after every check and right
    // before the rename.
    beforeNextRename = [](const char* newPath) { put(newPath, "newcomer"); };
    std::string error;
    // The rename must not replace: it fails on the newcomer, both files keep their contents, and
    // an error is reported.
    EXPECT_TRUE(tree.renameEntry(root / "Bass/Deep.kvpreset", "Deeper", &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(root / "Bass/Deep.kvpreset"), "deep");
    EXPECT_EQ(slurp(root / "Bass/Deeper.kvpreset"), "newcomer");

    // This hook makes an empty folder at the move's target, and the move fails without merging
    // into it.
    beforeNextRename = [](const char* newPath) { fs::create_directory(newPath); };
    EXPECT_TRUE(tree.moveEntry(root / "Bass", root / "Lead").empty());
    EXPECT_TRUE(fs::is_empty(root / "Lead/Bass"));
    EXPECT_EQ(slurp(root / "Bass/Deep.kvpreset"), "deep");
    // Both hooks were used up, so both operations really reached renameat2.
    EXPECT_EQ(beforeNextRename, nullptr);
}

TEST_F(PresetTreeTest, DeleteRemovesEntriesAndLinksButNeverTheRoot) {
    preset("Bass/Deep.kvpreset");
    preset("Bass/Sub/Low.kvpreset");
    preset("Lead/Saw.kvpreset");
    put(home / "elsewhere/keep.kvpreset", "keep");
    fs::create_directory_symlink(home / "elsewhere", root / "Away");
    scan();

    std::string error;
    // These are refused: the root, a path that resolves to it, anything through a link that leaves
    // the root, an outside folder, and a missing entry. Low.kvpreset is still there afterwards.
    EXPECT_FALSE(tree.deleteEntry(root, &error));
    EXPECT_FALSE(tree.deleteEntry(root / "Bass/..", &error));
    EXPECT_FALSE(tree.deleteEntry(root / "Away/keep.kvpreset", &error)) << "inside a link that leaves the root";
    EXPECT_FALSE(tree.deleteEntry(home / "elsewhere", &error));
    EXPECT_FALSE(tree.deleteEntry(root / "Lead/None.kvpreset", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::exists(root / "Bass/Sub/Low.kvpreset"));

    EXPECT_TRUE(tree.deleteEntry(root / "Away"));
    EXPECT_EQ(slurp(home / "elsewhere/keep.kvpreset"), "keep") << "the link goes, not what it leads to";
    // A folder is deleted with everything below it, Sub included.
    EXPECT_TRUE(tree.deleteEntry(root / "Bass"));
    EXPECT_TRUE(tree.deleteEntry(root / "Lead/Saw.kvpreset"));
    // Only the now empty Lead folder is left at the root.
    EXPECT_THAT(listing(root), ElementsAre("Lead"));
}

TEST_F(PresetTreeTest, CreateFolderTakesOnlyAFreeCheckedName) {
    folder("User");
    scan();
    // The name is cleaned like any entry name, so a/b becomes a-b, and a second a-b is then taken
    // and refused.
    EXPECT_EQ(tree.createFolder(root / "User", "a/b"), root / "User/a-b");
    EXPECT_EQ(tree.createFolder(root, "Mine"), root / "Mine");
    std::string error;
    EXPECT_TRUE(tree.createFolder(root / "User", "a-b", &error).empty());
    EXPECT_TRUE(tree.createFolder(root / "User", "..", &error).empty());
    // A missing parent and a folder outside the root are refused too, and the listings show
    // nothing extra was made.
    EXPECT_TRUE(tree.createFolder(root / "None", "x", &error).empty());
    EXPECT_TRUE(tree.createFolder(home, "x", &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(listing(root), ElementsAre("Mine", "User"));
    EXPECT_THAT(listing(root / "User"), ElementsAre("a-b"));
}

TEST_F(PresetTreeTest, FreeNamesCountUpAndRunOut) {
    preset("User/Pasted Preset.kvpreset");
    preset("User/Pasted Preset 2.kvpreset");
    fs::create_symlink("nowhere", root / "User/Dangling.kvpreset");
    scan();
    // Numbering starts at 2 and takes the first free number: Pasted Preset and Pasted Preset 2
    // exist, so 3.
    EXPECT_EQ(tree.freePresetPath(root / "User", "Pasted Preset"), root / "User/Pasted Preset 3.kvpreset");
    // A dangling link counts as taken, so Dangling gets the number 2.
    EXPECT_EQ(tree.freePresetPath(root / "User", "Dangling"), root / "User/Dangling 2.kvpreset");
    EXPECT_EQ(tree.freePresetPath(root / "User", "New"), root / "User/New.kvpreset");
    EXPECT_TRUE(tree.freePresetPath(root / "User", "..").empty());

    // x and x 2 to x 999 fill every numbered name, so no free path is left.
    for (int i = 1; i <= 999; ++i) preset("Full/x" + (i == 1 ? std::string() : " " + std::to_string(i)) + ".kvpreset");
    EXPECT_TRUE(tree.freePresetPath(root / "Full", "x").empty());

    int draws = 0;
    const auto taken = [&] {
        ++draws;
        return std::string("Pasted Preset");
    };
    // The generator only ever offers a taken name; after 8 draws, suggestName numbers it instead,
    // giving 3.
    EXPECT_EQ(tree.suggestName(root / "User", taken), "Pasted Preset 3");
    EXPECT_EQ(draws, 8);
    int n = 0;
    // The second draw, Fresh, is free and is kept as it is.
    EXPECT_EQ(tree.suggestName(root / "User", [&] { return ++n == 1 ? "Pasted Preset" : "Fresh"; }), "Fresh");
}

TEST_F(PresetTreeTest, PasteCreatesNumberedFilesInsideTheFolder) {
    folder("User");
    scan();
    // Accepts only text that starts with "PRESET " and takes the rest as the preset's stored name.
    const auto check = [](const std::string& text, std::string* name, std::string*) {
        if (text.rfind("PRESET ", 0) != 0) return false;
        *name = text.substr(7);
        return true;
    };
    std::map<fs::path, PresetMeta> stored;
    // reader and writer keep metadata in a map keyed by path, so the stored name can be checked
    // after each paste.
    const auto reader = [&](const fs::path& p) { return stored[p]; };
    const auto writer = [&](const fs::path& p, const PresetMeta& m, std::string*) {
        stored[p] = m;
        return true;
    };

    struct Case {
        std::string text;
        std::string want;  // file name in User, "" when refused
    };
    // Pasted names go through the same cleaning; a refused or empty name falls back to Pasted
    // Preset, numbered when taken: 2 for "..", 3 for ".bashrc", 4 for the line break.
    const Case cases[] = {
        {"PRESET Deep", "Deep.kvpreset"},
        {"PRESET Deep", "Deep 2.kvpreset"},
        {"PRESET ", "Pasted Preset.kvpreset"},
        {"PRESET ..", "Pasted Preset 2.kvpreset"},
        {"PRESET .bashrc", "Pasted Preset 3.kvpreset"},
        {"PRESET a/../../../.profile", "a-..-..-..-.profile.kvpreset"},
        {"PRESET Line\nBreak", "Pasted Preset 4.kvpreset"},
        // The longest name a file can have: its temporary is named apart.
        {"PRESET " + std::string(kvclap::kMaxNameBytes - 9, 'n'),
         std::string(kvclap::kMaxNameBytes - 9, 'n') + ".kvpreset"},
        {"plain text", ""},
        {"", ""},
        {std::string(kvclap::kMaxPresetTextBytes + 1, 'P'), ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto file = tree.pastePreset(root / "User", c.text, check, reader, writer, &error);
        if (c.want.empty()) {
            EXPECT_TRUE(file.empty()) << c.text.substr(0, 20);
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(file, root / "User" / c.want);
        EXPECT_EQ(slurp(file), c.text);
        // The stored name is rewritten to the file's stem, such as "Deep 2" for the second Deep.
        EXPECT_EQ(stored[file].name, file.stem().string());
    }
    // Eight pastes succeeded, so eight files and no temporary remain.
    EXPECT_EQ(listing(root / "User").size(), 8u);
    EXPECT_THAT(listing(root), ElementsAre("User")) << "nothing landed outside the folder";
    // The virtual Favorites path and the home folder are both refused as places to paste.
    EXPECT_TRUE(tree.pastePreset(root / ".favorites", "PRESET A", check, reader, writer).empty());
    EXPECT_TRUE(tree.pastePreset(home, "PRESET A", check, reader, writer).empty());
}

TEST_F(PresetTreeTest, PasteCutsANameTooLongForItsNumber) {
    // Stored names that fill a file name of 255 bytes (with ".kvpreset")
    // or nearly: a second paste gets a number all the same, the name cut
    // on a whole character and without blanks before the number.
    folder("User");
    scan();
    const auto check = [](const std::string& text, std::string* name, std::string*) {
        *name = text;
        return true;
    };
    const std::string n243(243, 'n');
    struct Case {
        std::string name, numbered;
    };
    // A numbered name needs room for " 2" and .kvpreset: 255 - 9 - 2 = 244 bytes. So 245 or 246 n
    // are cut to 244. A cut inside the two-byte é backs off to 243, and a blank left before the
    // number is dropped.
    const Case cases[] = {
        {std::string(245, 'n'), std::string(244, 'n')},
        {std::string(246, 'n'), std::string(244, 'n')},
        {n243 + "\xC3\xA9x", n243},  // the cut would split the e-acute
        {n243 + " xy", n243},
        {std::string(246, '\x80'), std::string(244, '\x80')},  // no UTF-8: cut where it is, never to nothing
    };
    for (const auto& c : cases) {
        std::string error;
        // The first paste keeps the full name; the second and third number the cut name, and
        // freePresetPath agrees that 4 is next.
        EXPECT_EQ(tree.pastePreset(root / "User", c.name, check, {}, {}, &error),
                  root / "User" / (c.name + ".kvpreset"));
        const auto second = tree.pastePreset(root / "User", c.name, check, {}, {}, &error);
        EXPECT_EQ(second, root / "User" / (c.numbered + " 2.kvpreset")) << error;
        EXPECT_EQ(tree.pastePreset(root / "User", c.name, check, {}, {}, &error),
                  root / "User" / (c.numbered + " 3.kvpreset"));
        EXPECT_EQ(tree.freePresetPath(root / "User", c.name), root / "User" / (c.numbered + " 4.kvpreset"));
        // Empties User between cases, so each case starts without numbered files.
        for (const auto& e : fs::directory_iterator(root / "User")) fs::remove(e.path());
    }
}

TEST_F(PresetTreeTest, PasteRacingANewFileTakesTheNextName) {
    folder("User");
    scan();
    beforeNextRename = [](const char* newPath) { put(newPath, "newcomer"); };
    // With no check, reader or writer, the text is still stored, under the default name.
    const auto file = tree.pastePreset(root / "User", "text", {}, {}, {});
    // The hook takes Pasted Preset first, so the rename that must not replace fails and the paste
    // takes the next number.
    EXPECT_EQ(file, root / "User/Pasted Preset 2.kvpreset");
    EXPECT_EQ(slurp(root / "User/Pasted Preset.kvpreset"), "newcomer");
    EXPECT_EQ(slurp(file), "text");
    EXPECT_EQ(listing(root / "User").size(), 2u) << "no temporary left";
}

TEST_F(PresetTreeTest, SaveAsksBeforeReplacingAnotherPreset) {
    preset("User/Deep.kvpreset", "old deep");
    preset("User/Other.kvpreset", "old other");
    folder("User/Box.kvpreset");
    scan();
    std::vector<std::string> writes;
    const auto saver = [&](const fs::path& file, const std::string& name, const fs::path&, std::string*) {
        writes.push_back(file.filename().string() + "=" + name);
        return true;
    };
    using Step = PresetTree::SaveStep;
    const auto user = root / "User";
    // The request holds the folder, the typed name, the highlighted file and, last, whether
    // replacing is already confirmed; saving over the highlighted file itself asks nothing.
    EXPECT_EQ(tree.savePreset({user, "Deep", user / "Deep.kvpreset"}, saver).step, Step::saved);
    // The name is trimmed to Other, which exists and is not the highlighted file, so the user is
    // asked and result.file names it.
    const auto asked = tree.savePreset({user, " Other ", user / "Deep.kvpreset"}, saver);
    EXPECT_EQ(asked.step, Step::askOverwrite);
    EXPECT_EQ(asked.file, user / "Other.kvpreset");
    // With nothing highlighted, an existing file still asks.
    EXPECT_EQ(tree.savePreset({user, "Other", {}}, saver).step, Step::askOverwrite);
    EXPECT_EQ(tree.savePreset({user, "Other", user / "Deep.kvpreset", true}, saver).step, Step::saved);
    EXPECT_EQ(tree.savePreset({user, "New", {}}, saver).step, Step::saved);
    EXPECT_EQ(tree.savePreset({user, "a/b", {}}, saver).step, Step::saved);

    // A folder named Box.kvpreset is never replaced, even when confirmed. Bad names, a folder
    // outside the root, and a missing folder all fail with an error.
    const PresetTree::SaveRequest refused[] = {
        {user, "Box", {}, true}, {user, "..", {}}, {user, "", {}}, {home, "Escape", {}}, {user / "None", "x", {}},
    };
    for (const auto& r : refused) {
        const auto result = tree.savePreset(r, saver);
        EXPECT_EQ(result.step, Step::failed) << r.name;
        EXPECT_FALSE(result.error.empty()) << r.name;
    }
    // A saver that returns false makes the step failed.
    EXPECT_EQ(tree.savePreset({user, "Fails", {}},
                              [](const fs::path&, const std::string&, const fs::path&, std::string*) { return false; })
                  .step,
              Step::failed);
    // Only the four saves that reached saved called this saver, each with the cleaned name.
    EXPECT_THAT(writes,
                ElementsAre("Deep.kvpreset=Deep", "Other.kvpreset=Other", "New.kvpreset=New", "a-b.kvpreset=a-b"));
}

// The installer replaces the Factory folder: a save aimed into it lands in the same folder
// under User, made when missing, and the factory files stay as they were.
TEST_F(PresetTreeTest, SavesIntoTheFactoryLibraryLandInTheUserFolder) {
    preset("Factory/Pads/Dark Strings.kvpreset", "factory strings");
    preset("Factory/Top.kvpreset", "factory top");
    folder("Factory/Pads/Soft");
    folder("Factory Extra/Pads");
    scan();
    std::vector<std::string> writes;
    const auto saver = [&](const fs::path& file, const std::string& name, const fs::path&, std::string*) {
        writes.push_back(file.lexically_relative(root).string() + "=" + name);
        put(file, "mine");
        return true;
    };
    using Step = PresetTree::SaveStep;
    const struct {
        const char* folder;
        const char* name;
        const char* highlighted;  // below the root, or empty
        const char* landed;       // below the root
    } cases[] = {
        {"Factory/Pads", "Dark Strings", "Factory/Pads/Dark Strings.kvpreset", "User/Pads/Dark Strings.kvpreset"},
        {"Factory", "Top", "Factory/Top.kvpreset", "User/Top.kvpreset"},
        {"Factory/Pads/Soft", "Air", "", "User/Pads/Soft/Air.kvpreset"},
        {"Factory Extra/Pads", "Kept", "", "Factory Extra/Pads/Kept.kvpreset"},
        {"User/Pads", "Own", "", "User/Pads/Own.kvpreset"},
    };
    for (const auto& c : cases) {
        // saveFolder maps a folder under Factory to the same relative folder under User; any other
        // folder, Factory Extra included, maps to itself.
        EXPECT_EQ(tree.saveFolder(root / c.folder), (root / c.landed).parent_path()) << c.folder;
        const fs::path highlighted = *c.highlighted ? root / c.highlighted : fs::path();
        // Highlighting the factory file under its own name still saves at once, because the target
        // is the User copy, which does not exist yet.
        const auto result = tree.savePreset({root / c.folder, c.name, highlighted}, saver);
        EXPECT_EQ(result.step, Step::saved) << c.folder << ": " << result.error;
        EXPECT_EQ(result.file, root / c.landed);
    }
    EXPECT_THAT(writes, ElementsAre("User/Pads/Dark Strings.kvpreset=Dark Strings", "User/Top.kvpreset=Top",
                                    "User/Pads/Soft/Air.kvpreset=Air", "Factory Extra/Pads/Kept.kvpreset=Kept",
                                    "User/Pads/Own.kvpreset=Own"));
    EXPECT_EQ(slurp(root / "Factory/Pads/Dark Strings.kvpreset"), "factory strings");
    EXPECT_EQ(slurp(root / "Factory/Top.kvpreset"), "factory top");
    // Nothing was added inside Factory, and Soft stays empty although a save was aimed at it.
    EXPECT_THAT(listing(root / "Factory/Pads"), ElementsAre("Dark Strings.kvpreset", "Soft"));
    EXPECT_TRUE(listing(root / "Factory/Pads/Soft").empty());

    // The user's own copy of that name is not replaced unasked.
    const auto again =
        tree.savePreset({root / "Factory/Pads", "Dark Strings", root / "Factory/Pads/Dark Strings.kvpreset"}, saver);
    // The User copy now exists and is not the highlighted file, so replacing it asks first.
    EXPECT_EQ(again.step, Step::askOverwrite);
    EXPECT_EQ(again.file, root / "User/Pads/Dark Strings.kvpreset");

    // A refused name makes no folder; a User folder that leads out of the root takes nothing.
    writes.clear();
    fs::remove_all(root / "User");
    // A refused name fails before the missing User folder would be made.
    EXPECT_EQ(tree.savePreset({root / "Factory/Pads", ".hidden", {}}, saver).step, Step::failed);
    EXPECT_FALSE(fs::exists(root / "User"));
    // Elsewhere sits beside the Presets root, inside the product folder.
    folder("../Elsewhere");
    fs::create_directory_symlink(root.parent_path() / "Elsewhere", root / "User");
    const auto outside = tree.savePreset({root / "Factory/Pads", "Escape", {}}, saver);
    EXPECT_EQ(outside.step, Step::failed);
    EXPECT_FALSE(outside.error.empty());
    EXPECT_TRUE(listing(root.parent_path() / "Elsewhere").empty());
    EXPECT_TRUE(writes.empty());
}

// Folder links are followed before a save is judged: a folder that really lies in the
// factory library saves into the same folder under User, and a User folder that leads
// into Factory or out of the root takes nothing. A refused save leaves no folder behind
// and names the folder at fault.
TEST_F(PresetTreeTest, SavesThroughFolderLinksAreJudgedWhereTheyLead) {
    const auto elsewhere = home / "Elsewhere";
    const auto factoryFile = root / "Factory/Pads/Dark Strings.kvpreset";
    // Factory folders as deep as a path may be: the same folders under User
    // are 3 bytes shorter, too short by far for the file name.
    const auto deepFactory = [&] {
        fs::path rel = "Factory";
        const std::size_t want = PATH_MAX - 6;
        std::size_t size = (root / rel).native().size();
        while (size + 150 < want) {
            rel /= std::string(100, 'd');
            size += 101;
        }
        rel /= std::string(want - size - 1, 'e');
        EXPECT_EQ((root / rel).native().size(), want);
        return rel;
    }();
    const auto link = [&](const fs::path& to, const fs::path& at) { fs::create_directory_symlink(to, root / at); };
    // Each case rebuilds the tree, makes its layout, and saves with replacing confirmed while the
    // factory file is highlighted.
    const struct {
        const char* layout;
        std::function<void()> make;
        fs::path folder;     // aimed at, below the root
        const char* name;    // "Dark Strings" asks to replace the factory file
        const char* landed;  // below the root, or empty when refused
        const char* said;    // in the refusal
    } cases[] = {
        {"User -> Factory", [&] { link("Factory", "User"); }, "Factory/Pads", "Dark Strings", "",
         "the folder leads into the factory library (\"User\")"},
        {"User -> Factory, a new name", [&] { link("Factory", "User"); }, "Factory/Pads", "Fresh", "",
         "the folder leads into the factory library (\"User\")"},
        {"User/Pads -> Factory/Pads",
         [&] {
             folder("User");
             link("../Factory/Pads", "User/Pads");
         },
         "Factory/Pads", "Dark Strings", "", "the folder leads into the factory library (\"User/Pads\")"},
        {"Mirror -> Factory", [&] { link("Factory", "Mirror"); }, "Mirror/Pads", "Dark Strings",
         "User/Pads/Dark Strings.kvpreset", ""},
        {"Mirror/Pads -> Factory/Pads",
         [&] {
             folder("Mirror");
             link("../Factory/Pads", "Mirror/Pads");
         },
         "Mirror/Pads", "Fresh", "User/Pads/Fresh.kvpreset", ""},
        {"User -> outside", [&] { link(elsewhere, "User"); }, "Factory/Pads", "Fresh", "",
         "the folder leads out of the preset folder (\"User\")"},
        {"User a file", [&] { put(root / "User", "x"); }, "Factory/Pads", "Fresh", "", "not a folder (\"User\")"},
        {"a link loop",
         [&] {
             link("Loop", "User");
             link("User", "Loop");
         },
         "Factory/Pads", "Fresh", "", "the folder leads round in a loop of links (\"User\")"},
        {"a path over the limit", [&] { folder(deepFactory); }, deepFactory, "x", "", "its path is too long"},
    };
    // Every entry under the home folder, links not followed.
    const auto everything = [&] {
        std::vector<std::string> out;
        // recursive_directory_iterator does not follow links by default, so a link is listed but
        // what it leads to is not.
        for (const auto& e : fs::recursive_directory_iterator(home)) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<fs::path> written;
    const auto saver = [&](const fs::path& file, const std::string&, const fs::path&, std::string*) {
        written.push_back(file);
        // Writes a real file, so a save that landed can be read back.
        return static_cast<bool>(std::ofstream(file) << "mine");
    };
    // Each case starts from a fresh root and an empty Elsewhere, so layouts never mix.
    for (const auto& c : cases) {
        fs::remove_all(root);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        preset("Factory/Pads/Dark Strings.kvpreset", "factory strings");
        folder("Factory/Pads");
        c.make();
        scan();
        const auto before = everything();
        written.clear();
        const auto result = tree.savePreset({root / c.folder, c.name, factoryFile, true}, saver);
        EXPECT_EQ(slurp(factoryFile), "factory strings") << c.layout;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.layout;
        if (*c.landed) {
            EXPECT_EQ(result.step, PresetTree::SaveStep::saved) << c.layout << ": " << result.error;
            EXPECT_EQ(result.file, root / c.landed) << c.layout;
            EXPECT_EQ(slurp(root / c.landed), "mine") << c.layout;
            continue;
        }
        EXPECT_EQ(result.step, PresetTree::SaveStep::failed) << c.layout;
        EXPECT_NE(result.error.find(c.said), std::string::npos) << c.layout << ": " << result.error;
        EXPECT_TRUE(written.empty()) << c.layout;
        // A refusal must make no folder, not even User, and must leave no partial path.
        EXPECT_EQ(everything(), before) << c.layout << ": nothing made, nothing left behind";
    }

    // A save that fails once it made the folders it needed takes them away again.
    fs::remove_all(root);
    folder("Factory/Pads/Soft");
    scan();
    const auto before = everything();
    const auto failing = [](const fs::path&, const std::string&, const fs::path&, std::string* why) {
        *why = "the disk is full";
        return false;
    };
    // User/Pads/Soft is made for this save and taken away when the saver fails; the error names
    // the file and carries the saver's reason.
    const auto result = tree.savePreset({root / "Factory/Pads/Soft", "Air", {}}, failing);
    EXPECT_EQ(result.error, "Cannot save \"Air.kvpreset\": the disk is full");
    EXPECT_EQ(everything(), before);
}

// Folders a save makes are made inside a folder already opened and judged, and opened
// without following links: one swapped for a link to elsewhere right after it was made
// is never followed, and the save makes nothing there.
TEST_F(PresetTreeTest, AFolderSwappedForALinkWhileASaveMakesItIsNeverFollowed) {
    const auto elsewhere = home / "Elsewhere";
    fs::create_directories(elsewhere);
    folder("Factory/Pads/Soft");
    scan();
    // Right after the save makes a folder, User is replaced by a link to Elsewhere.
    afterNextFolderMade = [&] {
        fs::remove(root / "User");
        fs::create_directory_symlink(elsewhere, root / "User");
    };
    int writes = 0;
    const auto saver = [&](const fs::path&, const std::string&, const fs::path&, std::string*) { return ++writes; };
    const auto result = tree.savePreset({root / "Factory/Pads/Soft", "Air", {}}, saver);
    // The hook fired, so the save had made a folder before it refused.
    EXPECT_EQ(afterNextFolderMade, nullptr) << "the save made a folder";
    EXPECT_EQ(result.step, PresetTree::SaveStep::failed);
    EXPECT_NE(result.error.find("\"User\""), std::string::npos) << result.error;
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_symlink(root / "User")) << "the link that is not the save's stays";
}

TEST_F(PresetTreeTest, CopyAndMetadataWritesTouchOnlyPresetsInsideTheRoot) {
    preset("User/Deep.kvpreset", "PRESET deep");
    preset("User/Notes.kvpreset", "just text");
    preset("User/readme.txt", "PRESET readme");
    put(home / "secret.kvpreset", "PRESET secret");
    fs::create_symlink(home / "secret.kvpreset", root / "User/Link.kvpreset");
    scan();
    // Accepts text that starts with PRESET and leaves its two output pointers untouched.
    const auto check = [](const std::string& text, std::string*, std::string*) { return text.rfind("PRESET", 0) == 0; };
    std::vector<fs::path> written;
    const auto writer = [&](const fs::path& p, const PresetMeta&, std::string*) {
        written.push_back(p);
        return true;
    };

    std::string text;
    // copyPreset reads a preset inside the root into text; a refusal leaves text as it was, as the
    // last check shows.
    EXPECT_TRUE(tree.copyPreset(root / "User/Deep.kvpreset", text));
    EXPECT_EQ(text, "PRESET deep");
    EXPECT_FALSE(tree.copyPreset(root / "User/readme.txt", text));
    EXPECT_FALSE(tree.copyPreset(home / "secret.kvpreset", text));
    EXPECT_FALSE(tree.copyPreset(root / "User/../../secret.kvpreset", text));
    EXPECT_FALSE(tree.copyPreset(root / "User/Link.kvpreset", text)) << "a link that leads out";
    EXPECT_EQ(text, "PRESET deep");

    const PresetMeta meta{"n", "a", "", {}};
    // writeMeta needs a preset inside the root whose text passes check. Notes fails check, readme
    // is no preset, and Link leads out. Gone and the User folder are not files.
    EXPECT_TRUE(tree.writeMeta(root / "User/Deep.kvpreset", meta, writer, check));
    for (const auto& p : {root / "User/Notes.kvpreset", root / "User/readme.txt", root / "User/Link.kvpreset",
                          home / "secret.kvpreset", root / "User/Gone.kvpreset", root / "User"}) {
        std::string error;
        EXPECT_FALSE(tree.writeMeta(p, meta, writer, check, &error)) << p;
        EXPECT_FALSE(error.empty()) << p;
    }
    // Only the one accepted call reached the writer.
    EXPECT_THAT(written, ElementsAre(root / "User/Deep.kvpreset"));
}

}  // namespace
