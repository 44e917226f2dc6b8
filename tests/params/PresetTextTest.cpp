#include "params/PresetText.h"

#include "params/PresetFile.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace tarnwick;
using kvclap::PresetMeta;

// A file as the writer lays it out, with a body that must survive every
// metadata edit byte for byte.
const std::string kBody =
    "  <Effects order=\"0 1 2 3 4 5\"/>\n"
    "  <Graph edges=\"0\" audible=\"15\"/>\n"
    "  <Modules open=\"4294967295\"/>\n"
    "  <Parameters>\n"
    "    <PARAM id=\"2128\" name=\"Algorithm\" value=\"3\"/>\n"
    "  </Parameters>\n";

std::string presetFile(const std::string& name, const PresetMeta& meta) {
    return presetHeaderXml(name, meta) + kBody + kPresetFooterXml;
}

TEST(PresetText, HeaderLayout) {
    EXPECT_EQ(presetFile("Init", {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "\n"
              "<UnitSettings PresetName=\"Init\" Version=\"65536\" Author=\"\">\n"
              "  <Notes></Notes>\n"
              "  <Tags/>\n" +
                  kBody + "</UnitSettings>\n");
    const PresetMeta meta{"ignored", "A & B \"x\" <y>", "line 1\nit's", {"Bass", "Dark & Deep"}};
    EXPECT_EQ(presetHeaderXml("Pad", meta),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "\n"
              "<UnitSettings PresetName=\"Pad\" Version=\"65536\" Author=\"A &amp; B &quot;x&quot; &lt;y&gt;\">\n"
              "  <Notes>line 1\nit's</Notes>\n"
              "  <Tags>\n"
              "    <Tag name=\"Bass\"/>\n"
              "    <Tag name=\"Dark &amp; Deep\"/>\n"
              "  </Tags>\n");
}

TEST(PresetText, Between) {
    struct Case {
        const char* text;
        const char* open;
        const char* close;
        const char* want;
    };
    const Case cases[] = {
        {"a=\"x\" b=\"y\"", "b=\"", "\"", "y"},
        {"a=\"x\"", "c=\"", "\"", ""},  // no opening
        {"a=\"x", "a=\"", "\"", ""},    // no closing
        {"<N>a</N><N>b</N>", "<N>", "</N>", "a"},
        {"</N><N>a</N>", "<N>", "</N>", "a"},  // a closing before the opening is not it
        {"<N></N>", "<N>", "</N>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(between(c.text, c.open, c.close), c.want) << c.text;
}

TEST(PresetText, ProbeRecognisesPresetText) {
    struct Case {
        const char* text;
        bool want;
        const char* name;
    };
    const Case cases[] = {
        {"<UnitSettings>", false, "untouched"},
        {"<Parameters><UnitSettings", true, ""},  // anywhere, in any order
        {"<UnitSettings PresetName=\"A &amp; &quot;B&quot;\"><Parameters>", true, "A & \"B\""},
        {"<UnitSettings", false, "untouched"},
        {"<Parameters>  ", false, "untouched"},
        {"hello world, this is not a preset", false, "untouched"},
    };
    for (const auto& c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(probePresetText(c.text, &name), c.want) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(probePresetText(c.text, nullptr), c.want) << c.text;
    }
}

TEST(PresetText, MetadataReadsBackWhatWasWritten) {
    const PresetMeta meta{"ignored", "A & B \"x\" <y>", "two\nlines & 'quotes' \"too\"", {"Bass", "", "A&B", "Bass"}};
    PresetMeta want = meta;
    want.name = "Name <with> \"quotes\" & 'apostrophes'";
    EXPECT_EQ(presetMetaFromText(presetFile(want.name, meta)), want);
}

TEST(PresetText, MetadataDecodingRules) {
    struct Case {
        const char* text;
        PresetMeta want;
    };
    const Case cases[] = {
        {"", {}},
        {"<UnitSettings PresetName=\"it&apos;s\" Author=\"&amp;lt;\">", {"it's", "&lt;", "", {}}},
        {"<Notes>&#65;</Notes>", {"", "", "&#65;", {}}},  // numeric references stay
        // Tags only inside the Tags element, which is what a rewrite replaces.
        {"<Tag name=\"a\"/><Tags><Tag name=\"b\"/><Tag name=\"c</Tags><Tag name=\"d\"/>", {"", "", "", {"b"}}},
        {"<Tags><Tag name=\"a\"/><Tag name=\"b\"/>", {"", "", "", {"a", "b"}}},
        // Nor a Tag that breaks off a broken tag, or decides that the notes
        // are not closed: a rewrite could not take those out cleanly.
        {"<Tags><Tag name=\"a <Tag name=\"b\"/></Tags>", {}},
        {"<Tags><Notes>n<Tag name=\"a\"/><Tag name=\"b\"/></Notes></Tags>", {"", "", "", {"b"}}},
        {"PresetName=\"open", {}},
        {"<Notes>never closed", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(presetMetaFromText(c.text), c.want) << c.text;
}

TEST(PresetText, MetadataRewriteKeepsEverythingElse) {
    const std::string original = presetFile("Old", {"", "Me", "old notes", {"x"}});
    const PresetMeta meta{"New & \"Improved\"", "You", "new\nnotes", {"a", "b<c"}};
    const std::string rewritten = withPresetMeta(original, meta);
    EXPECT_EQ(rewritten, presetFile(meta.name, meta));
    EXPECT_EQ(presetMetaFromText(rewritten), meta);

    // An empty name keeps the stored one; an empty tag list becomes <Tags/>.
    const std::string kept = withPresetMeta(original, {"", "", "", {}});
    EXPECT_EQ(kept, presetFile("Old", {}));

    // A file without Author, Notes and Tags gets the same lines as a fresh one.
    const std::string bare =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<UnitSettings PresetName=\"Bare\" Version=\"65536\">\n" +
        kBody + "</UnitSettings>\n";
    EXPECT_EQ(withPresetMeta(bare, {"", "Au", "No & tes", {"t"}}), presetFile("Bare", {"", "Au", "No & tes", {"t"}}));

    struct Case {
        const char* label;
        std::string in;
        std::string want;
    };
    const PresetMeta edit{"N", "A", "B", {"T"}};
    const Case cases[] = {
        {"unclosed notes and author are left alone", "<UnitSettings Author=\"x><Notes>y <Tags/>",
         "<UnitSettings Author=\"x><Notes>y <Tags>\n    <Tag name=\"T\"/>\n  </Tags>"},
        {"tags without a closing element replace up to their >; a missing name goes first",
         "<UnitSettings><Notes></Notes><Tags junk> rest",
         "<UnitSettings PresetName=\"N\" Author=\"A\"><Notes>B</Notes><Tags>\n    <Tag name=\"T\"/>\n  </Tags> rest"},
        {"an unclosed <Tags is no element: the block goes after the notes", "<UnitSettings><Notes></Notes><Tags",
         "<UnitSettings PresetName=\"N\" Author=\"A\"><Notes>B</Notes>\n  <Tags>\n    <Tag name=\"T\"/>\n  "
         "</Tags><Tags"},
        {"no root: nothing inserted", "<Other>", "<Other>"},
    };
    for (const auto& c : cases) EXPECT_EQ(withPresetMeta(c.in, edit), c.want) << c.label;
}

TEST(PresetText, MetadataComesFromTheRootsOwnAttributesAndRealElements) {
    // Names, authors, notes and tags that hold what a text search would
    // take for markup: each reads back as written, and every edit touches
    // only its own value.
    const PresetMeta tricky{
        "Guest Author=", "PresetName= Version=", "Author=\"x\" <Tags/> </Notes>", {"<Tag name=\"y\"/>", "Notes>"}};
    const std::string file = presetFile(tricky.name, tricky);
    EXPECT_EQ(presetMetaFromText(file), tricky);
    std::string name;
    ASSERT_TRUE(probePresetText(file, &name));
    EXPECT_EQ(name, "Guest Author=");

    for (const PresetMeta& edit :
         {PresetMeta{"", "Me", tricky.notes, tricky.tags}, PresetMeta{"Author=\" Version=", "", "", {}},
          PresetMeta{"Plain", "Tags", "<Notes>", {"Author="}}}) {
        PresetMeta want = edit;
        if (want.name.empty()) want.name = tricky.name;
        const std::string rewritten = withPresetMeta(file, edit);
        EXPECT_EQ(rewritten, presetFile(want.name, want)) << edit.name;
        EXPECT_EQ(presetMetaFromText(rewritten), want) << edit.name;
    }

    // Attributes of other elements, text before the root, comments and
    // attributes in single quotes or spread over lines.
    const std::string odd =
        "<?xml version=\"1.0\"?><!-- Author=\"no\" <Notes>no</Notes> -->\n"
        "<Other Author=\"no\" PresetName=\"no\"/>\n"
        "<UnitSettings\n  Version='65536'\n  PresetName = 'Q &amp; A'\n  Author=\"Me\">\n"
        "  <Notes>yes</Notes><Tags><Tag name='t'/></Tags>\n<Parameters/></UnitSettings>\n";
    EXPECT_EQ(presetMetaFromText(odd), (PresetMeta{"Q & A", "Me", "yes", {"t"}}));
    const std::string edited = withPresetMeta(odd, {"It's", "You", "n", {}});
    EXPECT_EQ(presetMetaFromText(edited), (PresetMeta{"It's", "You", "n", {}}));
    EXPECT_NE(edited.find("PresetName = 'It&apos;s'"), std::string::npos) << edited;
    EXPECT_EQ(edited.substr(0, edited.find("<UnitSettings")), odd.substr(0, odd.find("<UnitSettings")));
}

TEST(PresetText, ARewriteWithWhatWasReadReadsBackTheSame) {
    // Texts where the elements nest or are cut short: the rewrite replaces
    // only the tag rows, so whatever else stands inside Tags is read and kept.
    for (const std::string text :
         {"<Tags><Notes>n</Notes></Tags>", "<Tags><UnitSettings PresetName=\"x\"></Tags><Notes>n</Notes>",
          "<Tags><Tag name=\"a\"/><UnitSettings Author=\"b\">", "<UnitSettings Author='a'><Tags><Tag name='t'/>",
          // Rows that once stood where taking them out joined a broken tag
          // to the text after it, or closed the notes.
          "<Tags><Tag name=\"a\"/><Tag name=\"b <Tag name=\"c\"/> d=\"/></Tags>",
          "<UnitSettings><Tags><Tag name=\"a\"/><Notes>n<Tag name=\"b\"/></Notes></Tags>"}) {
        const PresetMeta meta = presetMetaFromText(text);
        EXPECT_EQ(presetMetaFromText(withPresetMeta(text, meta)), meta) << text;
    }
    EXPECT_EQ(presetMetaFromText("<Tags><Notes>n</Notes></Tags>").notes, "n");
}

TEST(PresetText, MetadataRewriteReplacesOnlyTheTagRows) {
    // A patch inside the Tags element, as another program may lay it out.
    const std::string text = "<UnitSettings PresetName=\"P\">\n  <Notes></Notes>\n  <Tags>\n    <Tag name=\"old\"/>\n" +
                             kBody + "    <Tag name=\"older\"/>\n  </Tags>\n</UnitSettings>\n";
    for (const std::vector<std::string>& tags : {std::vector<std::string>{"new", "b<c"}, std::vector<std::string>{}}) {
        const PresetMeta meta{"P", "Me", "n", tags};
        const std::string rewritten = withPresetMeta(text, meta);
        EXPECT_NE(rewritten.find(kBody), std::string::npos) << rewritten;
        EXPECT_EQ(rewritten.find("old"), std::string::npos) << rewritten;
        EXPECT_EQ(presetMetaFromText(rewritten), meta);
        EXPECT_EQ(withPresetMeta(rewritten, meta), rewritten);
    }
}

TEST(PresetText, TagRowsRewriteLeavesTheRestOfTheElementByteForByte) {
    // Whatever else a Tags element holds, on its own line or not: storing
    // tags puts rows in and takes them out, and the rest never moves a byte
    // (it used to gain a line break and indent at every store).
    for (const std::string inside : {"<Extra/>", "text", "\n    <Extra/>\n  ", "<!-- c --><Tag name=\"old\"/> x",
                                     "<Group>\n  <Tag name=\"old\"/></Group>"}) {
        const std::string text =
            "<UnitSettings PresetName=\"P\" Author=\"\"><Notes></Notes><Tags>" + inside + "</Tags>";
        const PresetMeta none{"P", "", "", {}};
        const std::string bare = withPresetMeta(text, none);
        const std::string one = withPresetMeta(bare, {"P", "", "", {"a"}});
        std::string now = one;
        for (int click = 0; click < 10; ++click) {
            now = withPresetMeta(now, {"P", "", "", {"a", "b<"}});
            EXPECT_EQ(presetMetaFromText(now).tags, (std::vector<std::string>{"a", "b<"})) << inside;
            now = withPresetMeta(now, none);
            EXPECT_EQ(now, bare) << inside;
            now = withPresetMeta(now, {"P", "", "", {"a"}});
            EXPECT_EQ(now, one) << inside;
        }
    }

    // New rows stand where the rows stood, after what stands before them;
    // with none left, after what the element holds.
    struct Case {
        const char* label;
        const char* inside;
        std::vector<std::vector<std::string>> clicks;  // the tags stored, one store after another
        const char* want;
    };
    const Case cases[] = {
        {"a click keeps what stands before the first row",
         "<Extra/><Tag name=\"old\"/>",
         {{"old", "new"}},
         "<Extra/>\n    <Tag name=\"old\"/>\n    <Tag name=\"new\"/>"},
        {"rows between other content stay between it",
         "<A/><Tag name=\"old\"/><B/>",
         {{"new"}},
         "<A/>\n    <Tag name=\"new\"/><B/>"},
        {"a tag clicked off and on again comes back after the rest",
         "<Extra/><Tag name=\"old\"/>",
         {{}, {"old"}},
         "<Extra/>\n    <Tag name=\"old\"/>"},
        {"on their own lines, off and on again gives back the text",
         "\n    <Extra/>\n    <Tag name=\"old\"/>\n  ",
         {{}, {"old"}},
         "\n    <Extra/>\n    <Tag name=\"old\"/>\n  "},
        {"after a broken tag a row would not read: rows go first",
         "<Broken\n",
         {{"a"}},
         "\n    <Tag name=\"a\"/><Broken\n"},
    };
    const std::string head = "<UnitSettings PresetName=\"P\" Author=\"\"><Notes></Notes><Tags>";
    for (const Case& c : cases) {
        std::string now = head + c.inside + "</Tags>";
        for (const auto& tags : c.clicks) now = withPresetMeta(now, {"P", "", "", tags});
        EXPECT_EQ(now, head + c.want + "</Tags>") << c.label;
    }
}

using PresetFileIo = TempHome;

TEST_F(PresetFileIo, WriteMetaRewritesInPlaceAndRefusesWhatIsNotAFile) {
    const auto file = home / "A.kvpreset";
    put(file, presetFile("A", {}));
    const PresetMeta meta{"B", "Me", "n", {"t"}};
    ASSERT_TRUE(writePresetMeta(file, meta));
    EXPECT_EQ(slurp(file), presetFile("B", meta));
    EXPECT_EQ(readPresetMeta(file), meta);

    EXPECT_FALSE(writePresetMeta(home / "missing.kvpreset", meta));
    EXPECT_FALSE(std::filesystem::exists(home / "missing.kvpreset"));
    put(home / "empty.kvpreset", "");
    EXPECT_FALSE(writePresetMeta(home / "empty.kvpreset", meta));
    EXPECT_EQ(slurp(home / "empty.kvpreset"), "");

    // A write that cannot replace the file leaves it whole.
    ::chmod(home.c_str(), 0500);
    if (::access(home.c_str(), W_OK) != 0) {  // not when running as root
        EXPECT_FALSE(writePresetMeta(file, {"C", "", "", {}}));
        EXPECT_EQ(slurp(file), presetFile("B", meta));
    }
    ::chmod(home.c_str(), 0700);
}

// Its only "<Parameters" stands in the notes, which a rewrite escapes: the
// text would no longer read as a preset.
const std::string kPatchInNotes =
    "<UnitSettings PresetName=\"N\">\n  <Notes><Parameters</Notes>\n  <Tags/>\n"
    "  <PARAM id=\"2128\" name=\"Algorithm\" value=\"3\"/>\n</UnitSettings>\n";

TEST_F(PresetFileIo, WriteMetaRefusesTextsWhoseRewriteWouldChangeThePatch) {
    ASSERT_TRUE(parsePresetPatch(kPatchInNotes).has_value());
    const auto file = home / "A.kvpreset";
    put(file, kPatchInNotes);
    std::string why;
    EXPECT_FALSE(writePresetMeta(file, {"B", "Me", "n", {"t"}}, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(slurp(file), kPatchInNotes);

    std::string name = "untouched";
    why.clear();
    EXPECT_FALSE(checkPastedPreset(kPatchInNotes, &name, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(checkPastedPreset(presetFile("Good", {}), &name, &why));
    EXPECT_EQ(name, "Good");
}

TEST_F(PresetFileIo, RewritesPastTheSizeCapAreRefused) {
    // Ten bytes under the largest file a read takes, the notes filling it.
    const std::string small = presetFile("Big", {});
    const PresetMeta big{"Big", "", std::string(kMaxPresetBytes - 10 - small.size(), 'n'), {}};
    const auto file = home / "Big.kvpreset";
    put(file, presetFile("Big", big));
    ASSERT_EQ(slurp(file).size(), kMaxPresetBytes - 10);

    PresetMeta meta = big;
    meta.author = std::string(10, 'a');
    ASSERT_TRUE(writePresetMeta(file, meta));
    EXPECT_EQ(slurp(file).size(), kMaxPresetBytes);
    EXPECT_EQ(readPresetMeta(file), meta) << "a file right at the cap still reads";

    const std::string atCap = slurp(file);
    std::string why;
    meta.author += 'b';
    EXPECT_FALSE(writePresetMeta(file, meta, &why));
    EXPECT_NE(why.find("4 MiB"), std::string::npos) << why;
    meta.author = "a";
    meta.tags = {"t"};
    EXPECT_FALSE(writePresetMeta(file, meta, &why)) << "a shorter author does not make room for a tag row";
    EXPECT_TRUE(slurp(file) == atCap) << "the file as it was";
}

TEST_F(PresetFileIo, DetailsThatWouldNotReadBackAreRefused) {
    struct Case {
        const char* label;
        std::string head;  // what stands before the tags, the root's start tag included
        PresetMeta meta;   // what is stored
        const char* lost;  // the detail the refusal names
        const char* tags = "  <Tags/>\n";
    };
    const Case cases[] = {
        {"notes holding markup",
         "<UnitSettings PresetName=\"M\" Author=\"\">\n  <Notes>see <b>this</b></Notes>\n",
         {"", "Me", "typed", {}},
         "notes"},
        {"notes never closed",
         "<UnitSettings PresetName=\"U\" Author=\"\">\n  <Notes>see\n",
         {"", "Me", "typed", {}},
         "notes"},
        {"a root the reader does not see",
         "<UnitSettings PresetName=\"R\" Author=\"\"\n  <Notes></Notes>\n",
         {"", "Me", "", {}},
         "author"},
        {"a new name for that root", "<UnitSettings PresetName=\"R\" <Notes></Notes>\n", {"Named", "", "", {}}, "name"},
        {"tags with no place: notes never closed and no Tags element",
         "<UnitSettings PresetName=\"T\" Author=\"\">\n  <Notes>see\n",
         {"", "", "", {"t"}},
         "tags",
         ""},
    };
    for (const auto& c : cases) {
        const std::string text = c.head + c.tags + kBody + kPresetFooterXml;
        ASSERT_TRUE(parsePresetPatch(text).has_value()) << c.label;
        const auto file = home / "Odd.kvpreset";
        put(file, text);
        std::string why;
        EXPECT_FALSE(writePresetMeta(file, c.meta, &why)) << c.label;
        EXPECT_NE(why.find(std::string("its ") + c.lost), std::string::npos) << c.label << ": " << why;
        EXPECT_EQ(slurp(file), text) << c.label;
    }

    // What reads back is stored: the author beside notes holding markup, as
    // long as the notes are stored as they were read.
    const auto file = home / "Markup.kvpreset";
    put(file, cases[0].head + "  <Tags/>\n" + kBody + kPresetFooterXml);
    PresetMeta meta = readPresetMeta(file);
    meta.author = "Me";
    ASSERT_TRUE(writePresetMeta(file, meta));
    EXPECT_EQ(readPresetMeta(file), meta);
    EXPECT_NE(slurp(file).find("<Notes>see <b>this</b></Notes>"), std::string::npos);
}

TEST_F(PresetFileIo, HostileFilesReadAsNothing) {
    const auto fifo = home / "pipe.kvpreset";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = home / "folder.kvpreset";
    std::filesystem::create_directories(folder);
    const auto huge = home / "huge.kvpreset";
    {
        std::ofstream out(huge, std::ios::binary);
        const std::string chunk(1 << 20, ' ');
        out << presetFile("Huge", {"", "Me", "", {}});
        for (int i = 0; i < 50; ++i) out << chunk;
    }
    for (const auto& p : {fifo, folder, huge, home / "missing.kvpreset"}) {
        EXPECT_EQ(readPresetText(p), "") << p;  // returns at once: a FIFO without a writer would block
        EXPECT_EQ(readPresetMeta(p), PresetMeta{}) << p;
        std::size_t budget = 100;  // refused before a byte is read
        EXPECT_EQ(readPresetMetaWithin(p, budget), PresetMeta{}) << p;
        EXPECT_EQ(budget, 100u) << p;
        EXPECT_FALSE(writePresetMeta(p, {"X", "", "", {}})) << p;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The smallest power-of-two multiple of the first read that covers
// `needed` bytes, but never past the end of the file: what a reader that
// doubles its reads takes to see that much.
std::size_t readsFor(std::size_t needed, std::size_t size) {
    std::size_t n = platform::kFirstHeadRead;
    while (n < needed) n *= 2;
    return std::min(n, size);
}

// A header that ends its tags at `end` bytes exactly, the notes making up
// the length.
std::string headerEndingTagsAt(std::size_t end) {
    const std::string bare = presetHeaderXml("P", {"", "Me", "", {"t"}});
    return presetHeaderXml("P", {"", "Me", std::string(end + 1 - bare.size(), 'n'), {"t"}});
}

TEST_F(PresetFileIo, MetadataReadStopsAtTheEndOfTheTagsAndGivesWhatTheWholeFileGives) {
    std::string body = "  <Parameters>\n";
    while (body.size() < 64 * 1024) body += "    <PARAM id=\"2128\" name=\"Algorithm\" value=\"3\"/>\n";
    body += "  </Parameters>\n";
    const std::string ours = presetFile("Ours", {"", "Me", "n", {"a", "b"}});
    struct Case {
        const char* label;
        std::string text;
        std::size_t needed;  // the bytes that settle the metadata; npos: all
    };
    const auto npos = std::string::npos;
    const Case cases[] = {
        {"as written, long body", ours + body, ours.find("</Tags>") + 7},
        {"tags end at the first read's end", headerEndingTagsAt(1024) + body, 1024},
        {"tags end one byte later", headerEndingTagsAt(1025) + body, 1025},
        {"long notes", headerEndingTagsAt(5000) + body, 5000},
        {"empty tags", "<UnitSettings PresetName='q'><Notes/><Tags/>" + body, 44},
        {"notes after the tags", "<UnitSettings PresetName='q'><Tags/>" + body + "<Notes>late</Notes>", npos},
        {"no notes", "<UnitSettings PresetName='q'><Tags><Tag name='a'/></Tags>" + body, npos},
        {"root after the tags", "<Tags><Tag name='a'/></Tags><Notes/>" + body + "<UnitSettings PresetName='q'>", npos},
        {"tags not closed", "<UnitSettings><Notes/><Tags><Tag name='a'/>" + body + "<Tag name='z'/>", npos},
        {"long notes after the tags",
         "<UnitSettings PresetName='q'><Tags/><Notes>" + std::string(2000, 'n') + "</Notes>" + body, 2051},
        {"notes not closed", "<UnitSettings><Notes>n" + body + "</Notes><Tags/>", npos},
        {"notes in a comment", "<UnitSettings><!-- <Notes/><Tags/> " + body + " --><Notes>x</Notes><Tags/>", npos},
        {"a tag cut by the first read", "<UnitSettings A='" + std::string(1100, 'a') + "'><Notes/><Tags/>" + body,
         1134},
        {"small file", "<UnitSettings PresetName='q'>", npos},
        {"empty file", "", npos},
    };
    const std::size_t plenty = std::size_t{1} << 30;
    for (const auto& c : cases) {
        const auto file = home / "p.kvpreset";
        put(file, c.text);
        std::size_t budget = plenty;
        const auto meta = readPresetMetaWithin(file, budget);
        ASSERT_TRUE(meta.has_value()) << c.label;
        EXPECT_EQ(*meta, presetMetaFromText(c.text)) << c.label;
        EXPECT_EQ(readPresetMeta(file), *meta) << c.label;
        const std::size_t needed = c.needed == npos ? c.text.size() : c.needed;
        EXPECT_EQ(plenty - budget, readsFor(needed, c.text.size())) << c.label;

        // A budget of what settles the metadata gives the same; one byte
        // less is spent whole and gives nothing.
        budget = needed;
        EXPECT_EQ(readPresetMetaWithin(file, budget), meta) << c.label;
        EXPECT_EQ(budget, 0u) << c.label;
        if (needed == 0) continue;
        budget = needed - 1;
        EXPECT_EQ(readPresetMetaWithin(file, budget), std::nullopt) << c.label;
        EXPECT_EQ(budget, 0u) << c.label;
    }
}

TEST_F(PresetFileIo, EntityFloodStaysLinear) {
    // Notes made of nothing but escaped ampersands, as big as a preset may be.
    const std::size_t count = (kMaxPresetBytes - 200) / 5;
    std::string notes;
    notes.reserve(count * 5);
    for (std::size_t i = 0; i < count; ++i) notes += "&amp;";
    const auto file = home / "flood.kvpreset";
    put(file, "<UnitSettings PresetName=\"F\"><Notes>" + notes + "</Notes><Parameters/>");
    const auto meta = readPresetMeta(file);
    EXPECT_EQ(meta.notes, std::string(count, '&'));
}

TEST_F(PresetFileIo, DefaultPresetPathAndDisplayName) {
    kvclap::setProductRootOverride(home);
    EXPECT_EQ(defaultPresetPath(), home / "Presets" / "User" / "Default.kvpreset");
    kvclap::setProductRootOverride({});

    EXPECT_EQ(presetDisplayName({"Stored", "", "", {}}, "/x/File.kvpreset"), "Stored");
    EXPECT_EQ(presetDisplayName({}, "/x/My File.kvpreset"), "My File");
}

}  // namespace
