// Preset files against the rig: the default patch byte for byte, round
// trips, metadata edits that leave the patch alone, the reader's rules and
// hostile files.
#include "params/PresetFile.h"

#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "params/PresetText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace tarnwick {
namespace {

namespace src = dsp::source;
using kvclap::PresetMeta;
// Id that the reader-rule cases treat as param_id::macro(0); fillPatch stores it and kMacro1 + 2
// as perform targets, and the round trip looks kMacro1 + 2 up through the rig.
constexpr std::uint32_t kMacro1 = 6000;
// A NaN step in a gesture lane; the round trip shows it saved as the step "ffff", next to 0 as
// "0000" and 1 as "fffe".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A patch with something in every part of the body.
void fillPatch(ParameterRig& rig, GestureLoop& loop) {
    rig.byId(param_id::kMasterLevel)->value.store(55.5);
    rig.byId(param_id::kFilterFreq)->value.store(1234.5);
    rig.byId(param_id::kMpeMode)->value.store(1.0);  // a device setting: never in a preset
    rig.rename(param_id::kMasterLevel, "Loud & \"Clear\" <1>");
    rig.rename(param_id::kFilterQ, "Bite \xE2\x80\x94 Q");
    rig.rename(param_id::kMpeMode, "Not saved");
    rig.addModAssignment(src::kEnv2, param_id::kFilterFreq);
    rig.setModDepth(src::kEnv2, param_id::kFilterFreq, -0.75);
    rig.addModAssignment(src::kVelocity, param_id::oscLevel(2));
    // 0.1 is saved as "0.10000000000000001", with enough digits to read back as exactly the same
    // double.
    rig.setModDepth(src::kVelocity, param_id::oscLevel(2), 0.1);
    // The edges byte 0x29 is saved in decimal as edges="41", with audible="8".
    rig.customGraph.store({0x29, 0x08});
    rig.setFxOrder({3, 5, 0, 1, 4, 2});
    // 0x15 is saved as open="21".
    rig.openModules = 0x15;

    GestureLoop::Snapshot snap;
    snap.bars = 1;
    snap.lanes[0] = {0.f, 1.f, kNaN, 32767.f / 65534.f};
    // 96 steps of i * 600 / 65534; the largest is 57000 / 65534, so every step stays below 1.
    for (int i = 0; i < 96; ++i) snap.lanes[2].push_back(static_cast<float>(i * 600) / 65534.f);
    snap.targets = {kMacro1, 0, kMacro1 + 2, 0};
    loop.load(snap);
}

// rig is declared before loop because loop is built with the rig's address, and members are
// constructed in declaration order.
struct Patch {
    ParameterRig rig;
    GestureLoop loop{&rig};
    // The patch part of a preset as saved text, with this loop's lanes and targets included.
    std::string body() const { return presetPatchXml(rig, &loop); }
};

// home, put and slurp come from TempHome; every file these tests write lives under home.
class PresetFileTest : public TempHome {
protected:
    std::filesystem::path file(const char* name = "P.kvpreset") const { return home / name; }
    // Loads text from a file into a patch that held fillPatch's content.
    bool loadText(Patch& p, const std::string& text) {
        // Filling first lets each reader case see which fields a load resets and which it leaves
        // as they were.
        fillPatch(p.rig, p.loop);
        put(file(), text);
        return loadPresetFile(p.rig, file(), &p.loop);
    }
    // Supplies the outer element and an empty Parameters element; a text cut before "<Parameters"
    // does not parse (see TruncatedFilesLoadWhatTheyHold).
    static std::string minimal(const std::string& inside) {
        return "<UnitSettings>\n" + inside + "\n<Parameters>\n</Parameters>\n</UnitSettings>\n";
    }
};

TEST_F(PresetFileTest, DefaultPatchMatchesTheGoldenFile) {
    Patch p;
    ASSERT_TRUE(writePresetFile(p.rig, file(), "Init", &p.loop));
    // A fresh rig and an empty loop must save exactly the stored Init file, down to every byte.
    EXPECT_EQ(slurp(file()), slurp(TARNWICK_PARAMS_DATA "/Init.kvpreset"));
    // An idle, empty loop adds nothing to the body.
    EXPECT_EQ(p.body(), presetPatchXml(p.rig, nullptr));
    // Effects is the first line of the body; MetadataEditsKeepTheBody splits header from body at
    // this line.
    EXPECT_TRUE(p.body().starts_with("  <Effects order=\"0 1 2 3 4 5\"/>\n"));
}

TEST_F(PresetFileTest, BodyRoundTripsThroughAFile) {
    Patch a;
    fillPatch(a.rig, a.loop);
    const std::string body = a.body();
    for (const char* part :
         {"<Modulation>", "<Names>", "<Perform targets=\"6000 0 6002 0\"/>", "<Gesture measures=\"1\">",
          "data=\"0000fffeffff7fff", "<Lane macro=\"2\"", "text=\"Loud &amp; &quot;Clear&quot; &lt;1&gt;\"",
          "depth=\"-0.75\"", "depth=\"0.10000000000000001\"", "<Graph edges=\"41\" audible=\"8\"/>",
          "<Modules open=\"21\"/>", "<Effects order=\"3 5 0 1 4 2\"/>"})
        EXPECT_NE(body.find(part), std::string::npos) << part;
    EXPECT_EQ(body.find("Not saved"), std::string::npos);
    // 1005 is the id the reader cases use for kMpeMode; neither a PARAM nor a Name row for it may
    // appear.
    EXPECT_EQ(body.find("id=\"1005\""), std::string::npos);
    // Saving twice from the same state must give identical text, which the patch comparisons
    // depend on.
    EXPECT_EQ(body, a.body()) << "the same patch gives the same bytes";

    ASSERT_TRUE(writePresetFile(a.rig, file(), "Round", &a.loop));
    const PresetMeta meta{"Round & \"Trip\"", "Me", "notes\n<here>", {"Pad", "Dark & Deep", "Pad"}};
    ASSERT_TRUE(writePresetMeta(file(), meta));

    Patch b;
    b.rig.byId(param_id::kMpeMode)->value.store(0.0);
    b.rig.rename(param_id::kMpeMode, "Mine");
    ASSERT_TRUE(loadPresetFile(b.rig, file(), &b.loop));
    EXPECT_EQ(b.body(), body);
    EXPECT_EQ(b.rig.modAssignments(), a.rig.modAssignments());
    EXPECT_EQ(b.rig.displayName(param_id::kMasterLevel), "Loud & \"Clear\" <1>");
    EXPECT_EQ(b.rig.byId(param_id::kMpeMode)->plain(), 0.0) << "device settings keep their values";
    EXPECT_EQ(b.rig.displayName(param_id::kMpeMode), "Mine");
    EXPECT_EQ(readPresetMeta(file()), meta);

    // After the hand-over the loop still saves the same body.
    b.loop.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    EXPECT_EQ(b.body(), body);
    // Each perform target resolves to the rig's parameter for that id, so slot 2 must hold the
    // parameter for kMacro1 + 2.
    EXPECT_EQ(b.rig.byId(kMacro1 + 2), b.loop.targets[2].load());
}

TEST_F(PresetFileTest, MetadataEditsKeepTheBody) {
    Patch a;
    fillPatch(a.rig, a.loop);
    ASSERT_TRUE(writePresetFile(a.rig, file(), "First", &a.loop));
    const std::string tail = a.body() + kPresetFooterXml;
    // Cuts from the first Effects line to the end, which skips the header where the metadata
    // lives.
    auto bodyOf = [](const std::string& text) { return text.substr(text.find("  <Effects")); };
    EXPECT_EQ(bodyOf(slurp(file())), tail);

    // The second entry clears every field, and the third sets only a name and one tag; the body
    // must survive each rewrite.
    for (const PresetMeta& meta : {PresetMeta{"Second", "A & B", "x\ny", {"t1", "t<2>"}}, PresetMeta{"", "", "", {}},
                                   PresetMeta{"Third", "", "", {"only"}}}) {
        ASSERT_TRUE(writePresetMeta(file(), meta));
        EXPECT_EQ(bodyOf(slurp(file())), tail);
    }
    EXPECT_EQ(readPresetMeta(file()).name, "Third");

    // Saving over it keeps author, notes and tags and takes the new name.
    ASSERT_TRUE(writePresetMeta(file(), {"", "Kept", "Kept notes", {"k"}}));
    Patch b;
    ASSERT_TRUE(writePresetFile(b.rig, file(), "Renamed", &b.loop));
    EXPECT_EQ(readPresetMeta(file()), (PresetMeta{"Renamed", "Kept", "Kept notes", {"k"}}));
    // The body is replaced by b's default patch even though the metadata is kept.
    EXPECT_EQ(bodyOf(slurp(file())), b.body() + kPresetFooterXml);
}

TEST_F(PresetFileTest, WriteFailuresLeaveTheOldFileWhole) {
    Patch p;
    const auto target = home / "Locked" / "P.kvpreset";
    ASSERT_TRUE(writePresetFile(p.rig, target, "Old", &p.loop));  // creates the folder
    const std::string before = slurp(target);
    ::chmod(target.parent_path().c_str(), 0500);
    // Root can still write to the folder, so this part runs only when the permission takes effect.
    if (::access(target.parent_path().c_str(), W_OK) != 0) {  // not when running as root
        fillPatch(p.rig, p.loop);
        EXPECT_FALSE(writePresetFile(p.rig, target, "New", &p.loop));
        // A refused save leaves the earlier file byte for byte.
        EXPECT_EQ(slurp(target), before);
    }
    ::chmod(target.parent_path().c_str(), 0700);
    // The target path is a folder: the save must fail and leave the folder in place.
    std::filesystem::create_directories(home / "Folder.kvpreset");
    EXPECT_FALSE(writePresetFile(p.rig, home / "Folder.kvpreset", "X", &p.loop));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Folder.kvpreset"));
}

TEST_F(PresetFileTest, SavingOverAPresetNeverTakesItPastTheCap) {
    // The kept notes fill the file to five bytes under the cap; a patch with
    // more rows would push it over, and the old file stays whole.
    Patch p;
    ASSERT_TRUE(writePresetFile(p.rig, file(), "Full", &p.loop));
    const std::size_t room = kMaxPresetBytes - 5 - slurp(file()).size();
    ASSERT_TRUE(writePresetMeta(file(), {"", "", std::string(room, 'n'), {}}));
    const std::string before = slurp(file());
    ASSERT_EQ(before.size(), kMaxPresetBytes - 5);
    // Modulation, names and gesture rows make the body longer than five bytes, so a save that
    // keeps the notes would pass the cap.
    fillPatch(p.rig, p.loop);
    EXPECT_FALSE(writePresetFile(p.rig, file(), "Full", &p.loop));
    EXPECT_TRUE(slurp(file()) == before) << "the file as it was";
}

TEST_F(PresetFileTest, PatchesThatDifferInOneFieldAreDifferent) {
    // The comparison that refuses metadata rewrites and pastes which would
    // change a sound: every field of the patch counts, one at a time.
    const std::string base = presetHeaderXml("P", {}) +
                             "  <Effects order=\"0 1 2 3 4 5\"/>\n"
                             "  <Graph edges=\"3\" audible=\"8\"/>\n"
                             "  <Modules open=\"7\"/>\n"
                             "  <Modulation>\n    <Mod source=\"1\" target=\"1000\" depth=\"0.5\"/>\n  </Modulation>\n"
                             "  <Names>\n    <Name id=\"1000\" text=\"Cut\"/>\n  </Names>\n"
                             "  <Perform targets=\"1000 0 0 0\"/>\n"
                             "  <Gesture measures=\"2\">\n    <Lane macro=\"0\" data=\"00007fffffff\"/>\n  </Gesture>\n"
                             "  <Parameters>\n    <PARAM id=\"1000\" name=\"x\" value=\"0.25\"/>\n  </Parameters>\n" +
                             kPresetFooterXml;
    struct Case {
        const char* field;
        std::string from, to;
    };
    // "depth left out" reads as 1 and so differs from 0.5; "empty gesture step" replaces the
    // "ffff" step with "0000"; 0.25000000000000006 is the next double above 0.25, so values are
    // compared exactly.
    const Case cases[] = {
        {"effect order", "order=\"0 1 2 3 4 5\"", "order=\"1 0 2 3 4 5\""},
        {"graph edges", "edges=\"3\"", "edges=\"5\""},
        {"graph carriers", "audible=\"8\"", "audible=\"9\""},
        {"open modules", "open=\"7\"", "open=\"6\""},
        {"modulation source", "source=\"1\"", "source=\"2\""},
        {"modulation target", "target=\"1000\"", "target=\"1001\""},
        {"modulation depth", "depth=\"0.5\"", "depth=\"0.25\""},
        {"modulation depth left out", " depth=\"0.5\"", ""},
        {"named parameter", "<Name id=\"1000\"", "<Name id=\"1001\""},
        {"parameter name", "text=\"Cut\"", "text=\"Cu\""},
        {"perform target", "targets=\"1000 0 0 0\"", "targets=\"1000 0 0 1\""},
        {"gesture loop length", "measures=\"2\"", "measures=\"3\""},
        {"gesture lane", "macro=\"0\"", "macro=\"1\""},
        {"gesture step", "data=\"00007fffffff\"", "data=\"00017fffffff\""},
        {"empty gesture step", "data=\"00007fffffff\"", "data=\"00007fff0000\""},
        {"gesture lane length", "data=\"00007fffffff\"", "data=\"00007fff\""},
        {"parameter id", "<PARAM id=\"1000\"", "<PARAM id=\"1001\""},
        {"parameter value", "value=\"0.25\"", "value=\"0.25000000000000006\""},
    };
    ASSERT_TRUE(samePresetPatch(base, base));
    EXPECT_TRUE(samePresetPatch(base, withPresetMeta(base, {"Q", "A", "n", {"t"}}))) << "metadata is no patch";
    for (const auto& c : cases) {
        // Each pattern must occur exactly once, so the replacement changes only the field the case
        // names.
        ASSERT_EQ(base.find(c.from), base.rfind(c.from)) << c.field;
        ASSERT_NE(base.find(c.from), std::string::npos) << c.field;
        std::string changed = base;
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        // The changed text must still parse, so a false result below comes from the field and not
        // from a refusal.
        ASSERT_TRUE(parsePresetPatch(changed).has_value()) << c.field;
        // Both argument orders are checked, so the comparison cannot depend on which text comes
        // first.
        EXPECT_FALSE(samePresetPatch(base, changed)) << c.field;
        EXPECT_FALSE(samePresetPatch(changed, base)) << c.field;
    }
}

TEST_F(PresetFileTest, ReaderRules) {
    const ParameterRig defaults;
    // Plain value of a parameter in an untouched rig, used as the expected value where a row must
    // be refused.
    const auto def = [&](std::uint32_t id) { return defaults.byId(id)->plain(); };
    struct Case {
        const char* label;
        std::string inside;
        std::function<void(const Patch&)> check;
    };
    const Case cases[] = {
        {"only the two marker strings", "",
         [&](const Patch& p) {
             // A load resets every saved parameter to its default, and device settings keep the
             // values fillPatch gave them.
             for (std::size_t i = 0; i < p.rig.size(); ++i) {
                 const Parameter* q = p.rig.byIndex(i);
                 if (!q->descriptor->deviceSetting) {
                     EXPECT_EQ(q->plain(), defaults.byIndex(i)->plain()) << i;
                 }
             }
             EXPECT_EQ(p.rig.byId(param_id::kMpeMode)->plain(), 1.0);
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{0, 1, 2, 3, 4, 5}));
             EXPECT_TRUE(p.rig.modAssignments().empty());
             EXPECT_EQ(p.rig.displayName(param_id::kMasterLevel), defaults.displayName(param_id::kMasterLevel));
             EXPECT_EQ(p.rig.displayName(param_id::kMpeMode), "Not saved");
             // A file without a Graph element leaves the graph and the open modules as fillPatch
             // set them; the loop goes back to two bars, empty lanes and no targets.
             EXPECT_EQ(p.rig.customGraph.load().code(), dsp::AlgoGraph({0x29, 0x08}).code());
             EXPECT_EQ(p.rig.openModules, 0x15);
             const auto snap = p.loop.snapshot();
             EXPECT_EQ(snap.bars, 2);
             for (const auto& lane : snap.lanes) EXPECT_TRUE(lane.empty());
             EXPECT_EQ(snap.targets, (std::array<std::uint32_t, 4>{}));
         }},
        {"order reversed", "<Effects order=\"5 4 3 2 1 0\"/>",
         [](const Patch& p) {
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{5, 4, 3, 2, 1, 0}));
         }},
        {"order cut short", "<Effects order=\"1 0\"/>",
         [](const Patch& p) {
             // Missing slots are filled with the unused effects in ascending order.
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{1, 0, 2, 3, 4, 5}));
         }},
        {"order with blanks, signs and junk", "<Effects order=\" +1\t0 2 3 5 4 9x\"/>",
         [](const Patch& p) {
             // A sign and a tab are accepted, and the trailing "9x" is not taken into the order.
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{1, 0, 2, 3, 5, 4}));
         }},
        {"order repeating", "<Effects order=\"0 0 1 2 3 4\"/>",
         [](const Patch& p) {
             // Any order that is not a full permutation of 0 to 5 falls back to 0 1 2 3 4 5.
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{0, 1, 2, 3, 4, 5}));
         }},
        {"order out of range", "<Effects order=\"6 1 2 3 4 5\"/>",
         [](const Patch& p) {
             EXPECT_EQ(p.rig.fxOrder(), (FxOrder{0, 1, 2, 3, 4, 5}));
         }},
        {"graph and modules", "<Graph audible=\"7x\" edges=\"300\"/><Modules open=\"4294967295\"/>",
         [](const Patch& p) {
             // edges="300" keeps only its low byte, 300 & 0xff = 44, and audible="7x" reads as 7
             // even with trailing junk.
             EXPECT_EQ(p.rig.customGraph.load().code(), dsp::AlgoGraph({300 & 0xff, 7}).code());
             // 4294967295 does not fit a signed 32-bit value and wraps to -1.
             EXPECT_EQ(p.rig.openModules, -1);
         }},
        {"graph missing one attribute", "<Graph edges=\"1\"/>",
         [](const Patch& p) {
             // Without both attributes the graph is left as it was.
             EXPECT_EQ(p.rig.customGraph.load().code(), dsp::AlgoGraph({0x29, 0x08}).code());
         }},
        {"modulation rows",
         "<Mod source=\"7 \" target=\"3002\" depth=\"0.5\"/>"  // trailing blank: skipped
         "<Mod source=\"5\" target=\"3002\"/>"                 // no depth: 1
         "<Mod source=\"2\" target=\"3002\" depth=\"2.5\"/>"   // limited to 1
         "<Mod source=\"3\" target=\"3002\" depth=\"nan\"/>"   // stays 1
         "<Mod source=\"4\" target=\"3002\" depth=\"-inf\"/>"  // limited to -1
         "<Mod source=\"5\" target=\"3002\" depth=\"0.25\"/>"  // a duplicate: refused
         "<Mod source=\"+7\" target=\" 2001\" depth=\"1e-400\"/>"
         "<Mod source=\"\" target=\"3002\"/><Mod source=\"6\" target=\"0x10\"/>"
         "<Mod source=\"6\" target=\"4294970298\" depth=\"-0.5abc\"/>"  // low 32 bits name 3002
         "<Mod source=\"6\" target=\"3003\"",                           // no "/>": the scan ends
         [](const Patch& p) {
             // 3002 is kFilterFreq and 2001 is oscLevel(0); 4294970298 - 2^32 = 3002, and 1e-400
             // underflows to 0; rows keep their file order and the first row for a pair wins.
             const std::vector<ModAssignment> want = {
                 {5, param_id::kFilterFreq, 1.0},  {2, param_id::kFilterFreq, 1.0}, {3, param_id::kFilterFreq, 1.0},
                 {4, param_id::kFilterFreq, -1.0}, {7, param_id::oscLevel(0), 0.0}, {6, param_id::kFilterFreq, -0.5}};
             EXPECT_EQ(p.rig.modAssignments(), want);
         }},
        {"names",
         "<Name id=\"3003\" text=\"A &amp; B &quot;x&quot; &lt;y&gt; it&apos;s\"/><Name id=\"1005\" text=\"no\"/>"
         "<Name id=\"999999\" text=\"no\"/><Name id=\"1000\"/><Name id=\"x\" text=\"no\"/>",
         [&](const Patch& p) {
             // 3003 is kFilterQ, and every entity including &apos; is decoded.
             EXPECT_EQ(p.rig.displayName(param_id::kFilterQ), "A & B \"x\" <y> it's");
             // A row with no text sets no name, so kMasterLevel goes back to its default name
             // after the load clears fillPatch's rename.
             EXPECT_EQ(p.rig.displayName(param_id::kMasterLevel), defaults.displayName(param_id::kMasterLevel));
             EXPECT_EQ(p.rig.displayName(param_id::kMpeMode), "Not saved");
         }},
        {"parameter values",
         "<PARAM id=\"3002\" value=\"1e300\"/><PARAM id=\"1000\" value=\"-1e300\"/>"
         "<PARAM id=\"3003\" value=\"nan\"/><PARAM id=\"2001\" value=\"inf\"/><PARAM id=\"2017\" value=\"1e400\"/>"
         "<PARAM id=\"2033\" value=\"0.5x\"/><PARAM id=\"1005\" value=\"0\"/><PARAM id=\"99999999999999999999\" "
         "value=\"1\"/>"
         "<PARAM id=\"4294969297\" value=\"50\"/><PARAM id=\"0x7d1\" value=\"50\"/>"
         "<PARAM id=\" +2049\" value=\" 0x1p5\"/><PARAM id=\"2002\" value=\"10\"/><PARAM id=\"2002\" value=\"20\"/>",
         [&](const Patch& p) {
             auto plain = [&](std::uint32_t id) { return p.rig.byId(id)->plain(); };
             // Values far outside the range are clamped to the descriptor's ends.
             EXPECT_EQ(plain(param_id::kFilterFreq), p.rig.byId(param_id::kFilterFreq)->descriptor->maxValue);
             EXPECT_EQ(plain(param_id::kMasterLevel), p.rig.byId(param_id::kMasterLevel)->descriptor->minValue);
             // NaN, inf, an overflowing 1e400 and "0.5x" with trailing junk all leave the default;
             // neither the id 4294969297 (2^32 + 2001) nor hex 0x7d1 (2001) reaches oscLevel(0).
             for (std::uint32_t id :
                  {param_id::kFilterQ, param_id::oscLevel(0), param_id::oscLevel(1), param_id::oscLevel(2)})
                 EXPECT_EQ(plain(id), def(id)) << id;
             EXPECT_EQ(plain(param_id::kMpeMode), 1.0);
             // 2049 is oscLevel(3); a leading blank, a plus sign and a hex float such as 0x1p5 =
             // 32 are accepted.
             EXPECT_EQ(plain(param_id::oscLevel(3)), 32.0);
             EXPECT_EQ(plain(param_id::oscWarp(0)), 20.0) << "the later row wins";
         }},
        {"gesture lanes",
         "<Gesture measures=\"0\"><Lane macro=\"0\" data=\"0000fffeffff7fff\"/><Lane macro=\"1\" data=\"00zz0001\"/>"
         "<Lane macro=\"2\" data=\"0001ff\"/><Lane macro=\"4\" data=\"0000\"/><Lane macro=\"-1\" data=\"0000\"/>"
         "<Lane macro=\"3\" data=\"0002\"/><Lane macro=\"3\" data=\" 0x1+001\"/></Gesture>"
         "<Perform targets=\"6000 x\"/>",
         [](const Patch& p) {
             const auto snap = p.loop.snapshot();
             // measures="0" is refused, and the loop keeps the two bars it had after the reset.
             EXPECT_EQ(snap.bars, 2);
             ASSERT_EQ(snap.lanes[0].size(), 4u);
             EXPECT_EQ(snap.lanes[0][0], 0.f);
             EXPECT_EQ(snap.lanes[0][1], 1.f);
             EXPECT_TRUE(std::isnan(snap.lanes[0][2]));
             EXPECT_EQ(snap.lanes[0][3], 32767.f / 65534.f);
             // One bad hex digit empties the whole lane; lanes 4 and -1 are outside the lane range
             // and are ignored.
             EXPECT_TRUE(snap.lanes[1].empty());
             ASSERT_EQ(snap.lanes[2].size(), 4u);  // one step, padded to the loop's length
             EXPECT_EQ(snap.lanes[2][0], 1.f / 65534.f);
             ASSERT_EQ(snap.lanes[3].size(), 4u);
             // The later lane 3 row replaces "0002", and its four-character groups " 0x1" and
             // "+001" each read as 1.
             EXPECT_EQ(snap.lanes[3][0], 1.f / 65534.f);
             EXPECT_EQ(snap.lanes[3][1], 1.f / 65534.f);
             // "x" ends the targets after the first, and the remaining slots stay 0.
             EXPECT_EQ(snap.targets, (std::array<std::uint32_t, 4>{param_id::macro(0), 0, 0, 0}));
         }},
        {"gesture lengths",
         "<Gesture measures=\"99999999999999999999\"><Lane macro=\"1\" data=\"0001\"/></Gesture>"
         "<Perform targets=\" 6001 6002 6003 6000 6001\"/>",
         [](const Patch& p) {
             const auto snap = p.loop.snapshot();
             // An overflowing measure count ends at 8 bars.
             EXPECT_EQ(snap.bars, 8);
             // Only the first four ids are taken, and a leading blank is accepted.
             EXPECT_EQ(snap.targets, (std::array<std::uint32_t, 4>{param_id::macro(1), param_id::macro(2),
                                                                   param_id::macro(3), 6000}));
         }},
    };
    for (const auto& c : cases) {
        Patch p;
        // Every case must load: none of these odd rows refuses the whole file.
        ASSERT_TRUE(loadText(p, minimal(c.inside))) << c.label;
        SCOPED_TRACE(c.label);
        c.check(p);
    }
}

// Gesture lanes are numbered 0 to kLanes - 1: a row that names kLanes is
// ignored and writes nothing past the lanes. The sanitizer pass checks the
// bounds; the targets stored right after the lanes show a stray write in any
// build.
TEST_F(PresetFileTest, GestureLaneNumberAtTheLimitIsIgnored) {
    constexpr int kLanes = GestureLoop::kLanes;
    const std::string lane =
        [](int n, const char* data) {
            return "<Lane macro=\"" + std::to_string(n) + "\" data=\"" + data + "\"/>";
        }(kLanes - 1, "0003") +
        "<Lane macro=\"" + std::to_string(kLanes) + "\" data=\"00010002\"/>";
    const auto patch = parsePresetPatch(minimal("<Gesture measures=\"1\">" + lane + "</Gesture>"));
    ASSERT_TRUE(patch);
    // The lane at kLanes - 1 is the only one that gets a row.
    for (int i = 0; i + 1 < kLanes; ++i) EXPECT_TRUE(patch->gesture.lanes[static_cast<std::size_t>(i)].empty()) << i;
    ASSERT_EQ(patch->gesture.lanes[kLanes - 1].size(), 1u) << "the last lane still loads";
    EXPECT_EQ(patch->gesture.lanes[kLanes - 1][0], 3.f / 65534.f);
    // targets sits right after the lanes in the parsed patch, so a write for lane kLanes would
    // show up here.
    EXPECT_EQ(patch->gesture.targets, (std::array<std::uint32_t, kLanes>{})) << "nothing written past the lanes";

    Patch p;
    // Applying must carry the same bounds into the loop.
    applyPresetPatch(p.rig, *patch, &p.loop);
    const auto snap = p.loop.snapshot();
    EXPECT_EQ(snap.targets, (std::array<std::uint32_t, kLanes>{}));
    for (int i = 0; i + 1 < kLanes; ++i) EXPECT_TRUE(snap.lanes[static_cast<std::size_t>(i)].empty()) << i;
}

TEST_F(PresetFileTest, RefusedFilesChangeNothing) {
    Patch p;
    fillPatch(p.rig, p.loop);
    const std::string body = p.body();

    ASSERT_TRUE(writePresetFile(p.rig, file("Good.kvpreset"), "Good", &p.loop));
    const std::string good = slurp(file("Good.kvpreset"));
    put(file("Empty.kvpreset"), "");
    put(file("Text.kvpreset"), "just some text that is long enough");
    // Cut before "<Parameters", so the text lacks what a preset needs in order to parse.
    put(file("Truncated.kvpreset"), good.substr(0, good.find("<Parameters")));
    // A named pipe in place of a regular file.
    ASSERT_EQ(::mkfifo(file("Pipe.kvpreset").c_str(), 0600), 0);
    std::filesystem::create_directories(file("Folder.kvpreset"));
    {
        // A valid preset followed by 50 MiB of spaces, well past the size cap.
        std::ofstream out(file("Huge.kvpreset"), std::ios::binary);
        out << good;
        const std::string filler(1 << 20, ' ');
        for (int i = 0; i < 50; ++i) out << filler;
    }
    for (const char* name : {"Missing.kvpreset", "Empty.kvpreset", "Text.kvpreset", "Truncated.kvpreset",
                             "Pipe.kvpreset", "Folder.kvpreset", "Huge.kvpreset"}) {
        EXPECT_FALSE(loadPresetFile(p.rig, file(name), &p.loop)) << name;
        // Each refused load leaves the whole patch as fillPatch made it.
        EXPECT_EQ(p.body(), body) << name;
    }
    EXPECT_EQ(p.rig.byId(param_id::kMpeMode)->plain(), 1.0);
}

TEST_F(PresetFileTest, TruncatedFilesLoadWhatTheyHold) {
    Patch a;
    fillPatch(a.rig, a.loop);
    const std::string good = presetHeaderXml("Cut", {}) + a.body() + kPresetFooterXml;
    // Offset just past the 11 characters of "<Parameters"; a cut shorter than this must not parse.
    const auto gate = good.find("<Parameters") + 11;
    // Cuts every 13 bytes, which lands inside tags, attributes and entities.
    for (std::size_t cut = 0; cut <= good.size(); cut += 13) {
        const auto patch = parsePresetPatch(good.substr(0, cut));
        ASSERT_EQ(patch.has_value(), cut >= gate) << cut;
        if (!patch) continue;
        Patch b;
        applyPresetPatch(b.rig, *patch, &b.loop);
        for (std::size_t i = 0; i < b.rig.size(); ++i) {
            const Parameter* q = b.rig.byIndex(i);
            // Whatever a cut text holds, every applied value stays within its descriptor's range.
            EXPECT_TRUE(q->plain() >= q->descriptor->minValue && q->plain() <= q->descriptor->maxValue) << cut;
        }
    }
    // Cut inside the last row: every earlier row still applies.
    const auto lastRow = good.rfind("<PARAM ");
    // Twenty characters into the last PARAM row, so that row is incomplete and the rows before it
    // are whole.
    const auto patch = parsePresetPatch(good.substr(0, lastRow + 20));
    ASSERT_TRUE(patch);
    Patch b;
    applyPresetPatch(b.rig, *patch, &b.loop);
    EXPECT_EQ(b.rig.byId(param_id::kFilterFreq)->plain(), 1234.5);
    EXPECT_EQ(b.rig.modAssignments(), a.rig.modAssignments());
}

TEST_F(PresetFileTest, HostilePresetsAtTheCapLoadInLinearTime) {
    // Each text is as big as a preset may be, made of one pattern over and
    // over. Cutting an element at the first "/>" after it made the first two
    // quadratic (a quarter of an hour at load); now each finishes at once
    // and loads the rows it really holds.
    auto repeat = [](const std::string& head, const std::string& unit, const std::string& tail) {
        std::string text = head;
        while (text.size() + unit.size() + tail.size() <= kMaxPresetBytes) text += unit;
        return text + tail;
    };
    const std::string head = "<UnitSettings PresetName=\"H\"><Parameters>";
    const std::string paramRow = "<PARAM id=\"1000\" value=\"1\"/>", nameRow = "<Name id=\"1000\" text=\"n\"/>";
    // Whole rows after the head fit into the cap, and this is the count the "rows" case must load
    // since its tail is empty.
    const std::size_t rows = (kMaxPresetBytes - head.size()) / paramRow.size();
    const std::size_t names = (kMaxPresetBytes - head.size()) / nameRow.size();
    struct Case {
        const char* label;
        std::string text;
        std::size_t params, names;
    };
    const Case cases[] = {
        {"open PARAM tags", repeat(head, "<PARAM /", "/>"), 0, 0},
        {"PARAM tags with an open value", repeat(head, "<PARAM id=\"1000\" value=\"", "\"/>"), 0, 0},
        {"rows", repeat(head, paramRow, ""), rows, 0},
        {"names", repeat(head, nameRow, ""), 0, names},
        {"attributes", repeat(head + "<PARAM", " a=\"\"", "/>"), 0, 0},
        {"lanes", repeat(head + "<Gesture measures=\"2\">", "<Lane macro=\"0\" data=\"0000\"/>", "</Gesture>"), 0, 0},
        {"comments", repeat(head, "<!--", ""), 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.text.size(), kMaxPresetBytes) << c.label;
        const auto patch = parsePresetPatch(c.text);
        ASSERT_TRUE(patch) << c.label;
        EXPECT_EQ(patch->params.size(), c.params) << c.label;
        EXPECT_EQ(patch->names.size(), c.names) << c.label;
        // The preset name in the head still reads correctly from each hostile text.
        EXPECT_EQ(presetMetaFromText(c.text).name, "H") << c.label;
    }
    // Loading one with a rig whose every rename would ask the host for a
    // rescan: the load itself asks for none.
    Patch p;
    int rescans = 0;
    // Counts each time the rig reports a name change.
    p.rig.onNamesChanged = [&] { ++rescans; };
    // cases[3] is the text made of name rows.
    put(file(), cases[3].text);
    ASSERT_TRUE(loadPresetFile(p.rig, file(), &p.loop));
    EXPECT_EQ(p.rig.displayName(1000), "n");
    EXPECT_EQ(rescans, 0);
}

TEST_F(PresetFileTest, DefaultPresetPathUnderTheProductFolder) {
    // The path is built from home under the fixed folders that the test expects.
    EXPECT_EQ(defaultPresetPath(), home / "Music/Korvane/Tarnwick/Presets/User/Default.kvpreset");
    ::unsetenv("HOME");
    EXPECT_TRUE(defaultPresetPath().empty());
}

}  // namespace
}  // namespace tarnwick
