/*
 * Tests a per-product key/value store that open() ties to an XML file named from the product,
 * settingsFile() in the fixture, with the file read through the static parse(). Each setter writes
 * at once and returns whether the write succeeded; getters answer from the instance's own
 * in-memory view, which keeps a value even when its write fails. A write serialises keys sorted
 * into one self-closing element on the third line, merged into what is currently on disk, so keys
 * other instances or other writers put there survive. Unchanged values and rejected UI sizes cause
 * no write at all.
 */
#include "KvclapTest.h"

#include "kvclap/Globals.h"
#include "tests/support/FileSizeLimit.h"

#include <sys/stat.h>

namespace fs = std::filesystem;
using kvclap::Globals;

namespace {

// The declaration is followed by an empty line, which puts the element on line three.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

using GlobalsTest = KvclapTest;

TEST_F(GlobalsTest, WritesSortedEscapedKeysOnTheThirdLine) {
    Globals store;
    store.open("Tarnwick");
    EXPECT_EQ(store.filePath(), settingsFile());
    ASSERT_TRUE(store.write());
    // Even an empty store writes a file; the element name is the product name followed by
    // "Globals".
    EXPECT_EQ(slurp(settingsFile()), std::string(kHeader) + "<TarnwickGlobals/>\n");

    ASSERT_TRUE(store.setString("zeta", "z"));
    // Quotes, & and angle brackets are escaped, but the apostrophe is not. In the output, Alpha
    // sorts before mid and zeta.
    ASSERT_TRUE(store.setString("Alpha", "say \"hi\" & <bye> it's"));
    ASSERT_TRUE(store.setInt("mid", -42));
    EXPECT_EQ(slurp(settingsFile()),
              std::string(kHeader) +
                  "<TarnwickGlobals Alpha=\"say &quot;hi&quot; &amp; &lt;bye&gt; it's\" mid=\"-42\" zeta=\"z\"/>\n");

    Globals again;
    again.open("Tarnwick");
    EXPECT_EQ(again.getString("Alpha", ""), "say \"hi\" & <bye> it's");
    EXPECT_EQ(again.getInt("mid", 0), -42);
}

TEST_F(GlobalsTest, ScanReadsEveryPairAfterTheFirstElement) {
    struct Case {
        const char* label;
        const char* text;
        std::map<std::string, std::string> want;
    };
    // Pairs are read only after the first "<", and text before a "?>" is skipped. A key is the
    // last name before '=', and it may be the element name itself. The key search stops at the
    // previous value's closing quote, so "=\"2\"" right after a value has an empty key and is
    // dropped. Truncated pairs are lost, but earlier pairs are kept.
    const Case cases[] = {
        {"several lines, blanks around =",
         "<?xml?>\n<TarnwickGlobals\n  a = \"1\"\n\tb=\"two\"/>",
         {{"a", "1"}, {"b", "two"}}},
        {"another element name", "<Other x=\"&amp;lt;\"/>", {{"x", "&lt;"}}},
        {"text before ?> ignored", "junk=\"no\" ?> <G k=\"v\"/>", {{"k", "v"}}},
        {"no declaration", "<G k=\"v\"/>", {{"k", "v"}}},
        {"later duplicate wins", "<G k=\"1\" k=\"2\"/>", {{"k", "2"}}},
        {"truncated inside a value", "<G a=\"1\" b=\"2", {{"a", "1"}}},
        {"truncated before the quote", "<G a=\"1\" b=", {{"a", "1"}}},
        {"no element at all", "a=\"1\"", {}},
        {"empty key skipped", "< =\"1\" c=\"3\"/>", {{"c", "3"}}},
        {"key runs back to the element name", "<G =\"1\"/>", {{"G", "1"}}},
        {"a key never reaches back past the previous value", "<G a=\"1\"=\"2\"b =\"3\"", {{"a", "1"}, {"b", "3"}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Globals::parse(c.text), c.want) << c.label;
}

TEST_F(GlobalsTest, AHostileFileAtTheCapReadsInLinearTime) {
    // "<" and then `=""` over and over: when each key ran back to the "<",
    // a file at the cap asked for gigabytes. Now no pair has a key.
    auto hostile = [](std::string text) {
        while (text.size() + 3 <= Globals::kMaxFileBytes) text += "=\"\"";
        return text;
    };
    // After a lone "<", every pair has an empty key, so nothing is kept. With "<k", only the first
    // pair picks up "k"; the rest are empty.
    EXPECT_TRUE(Globals::parse(hostile("<")).empty());
    const auto values = Globals::parse(hostile("<k"));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, "k");
}

TEST_F(GlobalsTest, IntegersReadStrictlyWithinRange) {
    struct Case {
        const char* text;
        int want;  // the default, 7, when the text is not an int
    };
    // Leading blanks, a '+' sign and trailing non-digits are accepted. Text beyond the int range,
    // a bare sign or an empty string gives the default.
    const Case cases[] = {
        {"12abc", 12},      {"abc", 7},
        {"99999999999", 7}, {"  -15", -15},
        {"+3", 3},          {"2147483647", 2147483647},
        {"2147483648", 7},  {"-2147483648", -2147483647 - 1},
        {"-2147483649", 7}, {"", 7},
        {"-", 7},           {"007", 7},
    };
    Globals store;
    store.open("Tarnwick");
    for (const auto& c : cases) {
        // setString stores the raw text; getInt interprets it only when reading.
        store.setString("k", c.text);
        EXPECT_EQ(store.getInt("k", 7), c.want) << '"' << c.text << '"';
    }
    EXPECT_EQ(store.getInt("missing", 7), 7);
}

TEST_F(GlobalsTest, WritesOnlyWhenSomethingChanged) {
    Globals store;
    store.open("Tarnwick");
    store.setString("k", "v");
    store.setUiSize(900, 625);

    // Replace the file behind the store's back: any write would overwrite it.
    const std::string marker = "<G untouched=\"yes\"/>";
    // From here on, any write would replace the marker. Equal values and a zero or negative width
    // or height must leave the marker in place.
    put(settingsFile(), marker);
    store.setString("k", "v");
    store.setUiSize(900, 625);
    store.setUiSize(0, 700);
    store.setUiSize(700, -1);
    EXPECT_EQ(slurp(settingsFile()), marker);

    // The reread still finds "untouched" from the marker, which shows that the write merged into
    // the file on disk instead of replacing it from memory.
    store.setUiSize(900, 700);  // same width, new height: both keys, one write
    Globals reread;
    reread.open("Tarnwick");
    EXPECT_EQ(reread.getInt("uiWidth", 0), 900);
    EXPECT_EQ(reread.getInt("uiHeight", 0), 700);
    EXPECT_EQ(reread.getString("untouched", ""), "yes");
}

TEST_F(GlobalsTest, UiSizeTreatsUnreadableStoredSizeAsDifferent) {
    Globals store;
    store.open("Tarnwick");
    store.setString("uiWidth", "wide");
    store.setString("uiHeight", "600");
    // A stored width that is no integer counts as different from 864, so the size is written.
    store.setUiSize(864, 600);
    EXPECT_EQ(store.getInt("uiWidth", 0), 864);
}

TEST_F(GlobalsTest, WithoutHomeTheStoreLivesInMemoryOnly) {
    ::unsetenv("HOME");
    Globals store;
    store.open("Tarnwick");
    // With HOME unset there is no file path: setters still succeed and getters see the values, but
    // nothing is created under the temporary home.
    EXPECT_TRUE(store.filePath().empty());
    EXPECT_EQ(store.getInt("uiWidth", 1080), 1080);
    EXPECT_TRUE(store.setString("k", "v"));
    EXPECT_EQ(store.getString("k", ""), "v");
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(GlobalsTest, HomeThatIsAFileReadsNothingAndReportsWrites) {
    put(home / "plain", "not a folder");
    ::setenv("HOME", (home / "plain").c_str(), 1);
    Globals store;
    // With HOME pointing at a regular file, reads find nothing and writes report false. The value
    // is still held in memory, and the file keeps its bytes.
    store.open("Tarnwick");
    EXPECT_EQ(store.getInt("uiWidth", 1080), 1080);
    EXPECT_FALSE(store.setString("k", "v"));
    EXPECT_EQ(store.getString("k", ""), "v");
    EXPECT_EQ(slurp(home / "plain"), "not a folder");
}

TEST_F(GlobalsTest, UnreadableFilesGiveAnEmptyStore) {
    struct Case {
        const char* label;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"folder in its place", [](const fs::path& p) { fs::create_directories(p); }},
        {"FIFO in its place (must not block)",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
        {"over the size cap",
         [](const fs::path& p) { put(p, "<G a=\"1\"" + std::string(Globals::kMaxFileBytes, ' ') + "/>"); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(settingsFile());
        // Each case puts something unreadable at the settings path; open() must still finish and
        // leave the store empty.
        c.make(settingsFile());
        Globals store;
        store.open("Tarnwick");
        EXPECT_EQ(store.getString("a", "none"), "none") << c.label;
    }
}

TEST_F(GlobalsTest, FailedWriteReportsAndKeepsTheOldFile) {
    Globals store;
    store.open("Tarnwick");
    ASSERT_TRUE(store.setString("old", "1"));
    const std::string before = slurp(settingsFile());
    {
        FileSizeLimit limit(before.size() + 8);
        // Inside this scope the write of the 4096-byte value fails: false is returned and
        // lastError() is set, but the value stays in memory.
        EXPECT_FALSE(store.setString("big", std::string(4096, 'x')));
        EXPECT_FALSE(store.lastError().empty());
    }
    EXPECT_EQ(slurp(settingsFile()), before);
    // A single entry in the folder means the write's temporary file was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile().parent_path()), {}), 1) << "temporary left behind";
    EXPECT_EQ(store.getString("big", ""), std::string(4096, 'x'));

    // The unsaved key goes out with the next successful write.
    ASSERT_TRUE(store.setString("new", "2"));
    Globals reread;
    reread.open("Tarnwick");
    EXPECT_EQ(reread.getString("big", "").size(), 4096u);
    EXPECT_EQ(reread.getString("new", ""), "2");
}

TEST_F(GlobalsTest, ProductFolderBlockedByAFileReportsFailure) {
    // A file occupies the place of the product folder, so the settings file cannot be created
    // there.
    put(home / "Music" / "Korvane" / "Tarnwick", "a file where the folder should be");
    Globals store;
    store.open("Tarnwick");
    EXPECT_FALSE(store.setString("k", "v"));
    EXPECT_FALSE(store.lastError().empty());
}

TEST_F(GlobalsTest, InstancesSharingTheFileKeepEachOthersWrites) {
    Globals a, b;
    a.open("Tarnwick");
    b.open("Tarnwick");
    a.setString("shared", "from a");
    b.setString("onlyB", "b");
    b.setString("shared", "from b");
    a.setString("onlyA", "a");  // must neither drop onlyB nor restore "from a"

    // The expected results follow from each write merging only its own key into the current file:
    // b's "shared" survives a's later write, because a did not change "shared" again.
    Globals reread;
    reread.open("Tarnwick");
    EXPECT_EQ(reread.getString("onlyA", ""), "a");
    EXPECT_EQ(reread.getString("onlyB", ""), "b");
    EXPECT_EQ(reread.getString("shared", ""), "from b");
    // Each instance still sees only its own view while it runs.
    EXPECT_EQ(a.getString("shared", ""), "from a");
    EXPECT_EQ(a.getString("onlyB", "none"), "none");
}

}  // namespace
