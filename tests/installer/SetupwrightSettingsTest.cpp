// The destinations file: its exact bytes, its lenient reader and the
// loading of the destinations at start.

#include "installer/SetupwrightSettings.h"

#include "tests/support/TempHome.h"

#include <sys/stat.h>

using namespace kvinstaller;
namespace fs = std::filesystem;

namespace {

// The fixture's `home` is the temporary home that every destinations path in these tests is built
// from.
class SettingsTest : public TempHome {
protected:
    // This is where the destinations file is expected under the temporary home; the first test
    // checks that defaultFile() returns exactly this path.
    fs::path file() const { return home / "Music/Korvane/SetupwrightSettings.txt"; }
};

TEST_F(SettingsTest, AFreshFileHasExactlyTheseBytes) {
    EXPECT_EQ(SetupwrightSettings::defaultFile(), file());
    SetupwrightSettings settings;
    const auto d = loadDestinations(settings, platformFormats(), "Tarnwick");
    // Continuation attributes are indented by the length of "<Setupwright_Settings ", which is 1 +
    // 20 + 1 = 22 characters, so every key lines up under the first one.
    const std::string pad(22, ' ');
    const std::string h = home.string();
    EXPECT_EQ(slurp(file()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
              "<Setupwright_Settings Important_Note:=\"" +
                  std::string(kSettingsNote) + "\"\n" + pad + "VST3_Path=\"" + h + "/.vst3\"\n" + pad + "CLAP_Path=\"" +
                  h + "/.clap\"\n" + pad + "Standalone_Path=\"" + h + "/.local/bin\"/>\n");
    // There are four folders but only three format indices, so the fourth folder, the preset
    // folder, carries no format entry.
    ASSERT_EQ(d.folders.size(), 4u);
    EXPECT_EQ(d.folders[1], home / ".clap");
    EXPECT_EQ(d.folders[3], home / "Music/Korvane/Tarnwick/Presets");
    EXPECT_EQ(d.folderFormats, (std::vector<int>{0, 1, 2}));
    // Written through a temporary file: nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), {}), 1);

    // A complete file is not written again; a missing or empty key is filled
    // in at its place, unknown keys stay where they are.
    const auto stamp = fs::last_write_time(file());
    SetupwrightSettings again;
    loadDestinations(again, platformFormats(), "Tarnwick");
    // An unchanged modification time is how the test sees that no rewrite happened.
    EXPECT_EQ(fs::last_write_time(file()), stamp);
    // This file has no declaration, two unknown keys and an empty CLAP_Path. The expected output
    // keeps CLAP_Path between Other and Mine, and appends the two missing keys after Mine in their
    // default order.
    put(file(), "<Setupwright_Settings Other=\"x\" CLAP_Path=\"\" Mine=\"y\"/>");
    SetupwrightSettings third;
    const auto d3 = loadDestinations(third, platformFormats(), "Tarnwick");
    EXPECT_EQ(slurp(file()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
              "<Setupwright_Settings Other=\"x\"\n" +
                  pad + "CLAP_Path=\"" + h + "/.clap\"\n" + pad + "Mine=\"y\"\n" + pad + "VST3_Path=\"" + h +
                  "/.vst3\"\n" + pad + "Standalone_Path=\"" + h + "/.local/bin\"/>\n");
    // The note is only part of the first written file, never of a repaired one.
    EXPECT_FALSE(third.has("Important_Note:")) << "a readable file does not get the note back";
}

TEST_F(SettingsTest, AnotherRootNameIndentsByItsLength) {
    // "<Other_Root " is 12 characters long, so the appended keys get 12 spaces of indent.
    put(file(), "<Other_Root A=\"1\"/>");
    SetupwrightSettings s;
    ASSERT_TRUE(s.load(file()));
    EXPECT_EQ(s.rootName, "Other_Root");
    s.set("B", "2");
    s.set("C", "3");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(slurp(file()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Other_Root A=\"1\"\n"
              "            B=\"2\"\n            C=\"3\"/>\n");
    // Without a load, the root name keeps its default and there are no entries, so save writes a
    // self-closing element with no attributes.
    SetupwrightSettings empty;
    empty.file = file();
    ASSERT_TRUE(empty.save());
    EXPECT_EQ(slurp(file()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Setupwright_Settings/>\n");
}

TEST_F(SettingsTest, EscapingRoundTripsAndAmpersandLtStaysText) {
    SetupwrightSettings s;
    s.file = file();
    // The string holds every special character, a newline and an already escaped entity. On save,
    // & becomes &amp; (so "&amp;" turns into "&amp;amp;"), while the apostrophe and the newline
    // are written unchanged; load restores the exact string.
    const std::string odd = "a\"b&c<d>e'f\ng&amp;h";
    s.set("Odd", odd);
    ASSERT_TRUE(s.save());
    EXPECT_NE(slurp(file()).find("Odd=\"a&quot;b&amp;c&lt;d&gt;e'f\ng&amp;amp;h\""), std::string::npos);
    SetupwrightSettings r;
    ASSERT_TRUE(r.load(file()));
    EXPECT_EQ(r.get("Odd"), odd);

    // Entities are decoded in a single pass: "&amp;lt;" gives "&lt;", not "<".
    put(file(), "<R A=\"&amp;lt;\" B=\"&apos;&quot;&gt;&lt;&amp;\"/>");
    ASSERT_TRUE(r.load(file()));
    EXPECT_EQ(r.get("A"), "&lt;");
    EXPECT_EQ(r.get("B"), "'\"><&");
}

TEST_F(SettingsTest, ReaderCases) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string root = "Setupwright_Settings";
    };
    // Loading needs an element after the first "<". The root name is whatever follows that "<" up
    // to a blank, even "!--". Every key="value" pair after it is read, whatever '>' or nested tags
    // lie between. A repeated key keeps its first position but takes the last value. An
    // unterminated value or an empty key is dropped. On failure the root name keeps its default.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", false, {}},
        {"<?xml version=\"1.0\"?>\n\n", false, {}},  // something after the declaration, but no element
        {"", false, {}},
        {"no element here", false, {}},
        {"<Root/>", true, {}, "Root"},
        {"<Root A=\"1\"/>", true, {{"A", "1"}}, "Root"},
        {"<Root  Key   =  \"v\"/>", true, {{"Key", "v"}}, "Root"},
        {"<Root A=\"1\" B=\"2\" A=\"3\"/>", true, {{"A", "3"}, {"B", "2"}}, "Root"},
        {"<!-- c --> stray words <Root\n\tA=\"1\">\n<x/> B=\"2\"", true, {{"A", "1"}, {"B", "2"}}, "!--"},
        {"<Root A=\"unterminated", true, {}, "Root"},
        {"<Root =\"no key\" A=\"1\"/>", true, {{"A", "1"}}, "Root"},
        {"<", true, {}},
    };
    // A fresh object per case keeps entries from an earlier case out of the comparison; file is
    // set even when load fails.
    for (const auto& c : cases) {
        put(file(), c.text);
        SetupwrightSettings s;
        EXPECT_EQ(s.load(file()), c.ok) << c.text;
        EXPECT_EQ(s.entries, c.entries) << c.text;
        EXPECT_EQ(s.rootName, c.root) << c.text;
        EXPECT_EQ(s.file, file());
    }
}

TEST_F(SettingsTest, SetKeepsPositionAndHostileFilesFailWithoutHarm) {
    SetupwrightSettings s;
    s.set("A", "1");
    s.set("B", "2");
    s.set("A", "3");
    s.set("C", "4");
    // A repeated set replaces the value where the key already stands; has() is case-sensitive and
    // get() on an absent key gives an empty string.
    EXPECT_EQ(s.entries, (std::vector<std::pair<std::string, std::string>>{{"A", "3"}, {"B", "2"}, {"C", "4"}}));
    EXPECT_TRUE(s.has("B"));
    EXPECT_FALSE(s.has("b"));
    EXPECT_EQ(s.get("missing"), "");

    // Oversized, a folder, a FIFO: no load, and no blocking.
    put(file(), "<R A=\"" + std::string(SetupwrightSettings::kMaxFileBytes, 'x') + "\"/>");
    EXPECT_FALSE(s.load(file()));
    fs::remove(file());
    fs::create_directories(file());
    EXPECT_FALSE(s.load(file()));
    fs::remove(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_FALSE(s.load(file()));
    fs::remove(file());

    // Pathological repetition at the size cap: tens of thousands of keys
    // load (the reader is linear in the file).
    std::string many = "<R";
    // Key names repeat every 40000 indices, so later pairs replace earlier ones in place and the
    // count equals the number of distinct names.
    for (int i = 0; many.size() < SetupwrightSettings::kMaxFileBytes - 64; ++i)
        many += " K" + std::to_string(i % 40000) + "=\"v" + std::to_string(i) + "\"";
    many += "/>";
    put(file(), many);
    ASSERT_TRUE(s.load(file()));
    EXPECT_EQ(s.entries.size(), 40000u);

    // An empty path or an unwritable place: false, and the old file stays.
    SetupwrightSettings none;
    // A default object has no file path, so there is nowhere to save.
    EXPECT_FALSE(none.save());
    put(file(), "<R A=\"old\"/>");
    SetupwrightSettings blocked;
    // The parent of this path is a regular file, so nothing can be created there; the existing
    // file must keep its bytes.
    blocked.file = file() / "below-a-file.txt";
    EXPECT_FALSE(blocked.save());
    EXPECT_EQ(slurp(file()), "<R A=\"old\"/>");
}

TEST_F(SettingsTest, NoHomeMeansNoFile) {
    ::unsetenv("HOME");
    EXPECT_TRUE(SetupwrightSettings::defaultFile().empty());
    SetupwrightSettings s;
    // Without HOME, the CLAP folder falls back to /usr/lib/clap and the preset folder stays empty.
    const auto d = loadDestinations(s, platformFormats(), "Tarnwick");
    EXPECT_EQ(d.folders[1], fs::path("/usr/lib/clap"));
    EXPECT_TRUE(d.folders[3].empty());
}

}  // namespace
