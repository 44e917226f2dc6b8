// The factory library's tool: descriptions are read strictly (a typo names
// its line instead of making a different sound), a description becomes a
// preset that loads back into the rig as written, and the check's figures
// read made signals right.
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "tests/support/TempDir.h"
#include "tools/factory_library/Analysis.h"
#include "tools/factory_library/Bounds.h"
#include "tools/factory_library/Description.h"
#include "tools/factory_library/Writer.h"

#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace {

using namespace factory;

// Names all four macros and gives each at least one row, since writePreset refuses a macro without
// both; descriptions meant to be written append it.
constexpr const char* kMacros =
    "macro 1 = A\nMacro 1 > Level 2 = 0.5\n"
    "macro 2 = B\nMacro 2 > Freq = 0.25\n"
    "macro 3 = C\nMacro 3 > Halcyra Mix = 0.4\n"
    "macro 4 = D\nMacro 4 > EG Decay 1 = -0.3\n";

// Sets the name and folder that the description's text does not give. A parse failure is reported,
// but the partly filled description is still returned.
PresetDescription parsed(const std::string& text) {
    PresetDescription d;
    d.name = "Test";
    d.folder = "Keys";
    std::string error;
    EXPECT_TRUE(parseDescription(text, d, error)) << error;
    return d;
}

TEST(FactoryDescription, ReadsMetadataParametersRowsAndMacroNames) {
    const PresetDescription d = parsed(
        "# a comment line\n"
        "tags: Keys, Bright ,  Glassy\n"
        "note: Play chords.  # trailing comment\n"
        "register: 72\n"
        "effects: 5 4 3 2 1 0\n"
        "Filter Type = Ladder LP\n"
        "EG 2 > Level 1 = -0.25\n"
        "macro 3 = Space\n");
    // Tags are split at commas and trimmed; the note loses its trailing "#" comment.
    EXPECT_EQ(d.tags, (std::vector<std::string>{"Keys", "Bright", "Glassy"}));
    EXPECT_EQ(d.note, "Play chords.");
    EXPECT_EQ(d.registerKey, 72);
    EXPECT_EQ(d.effectOrder, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    ASSERT_EQ(d.params.size(), 1u);
    EXPECT_EQ(d.params[0].name, "Filter Type");
    EXPECT_EQ(d.params[0].value, "Ladder LP");
    EXPECT_EQ(d.params[0].line, 6);
    ASSERT_EQ(d.mods.size(), 1u);
    EXPECT_EQ(d.mods[0].source, "EG 2");
    EXPECT_EQ(d.mods[0].target, "Level 1");
    EXPECT_DOUBLE_EQ(d.mods[0].depth, -0.25);
    // Macros are numbered from 1 in the text but stored from index 0, so "macro 3" lands at index
    // 2.
    EXPECT_EQ(d.macroNames[2], "Space");
}

TEST(FactoryDescription, RefusesBadLinesNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"tags: Keys\ncolour: red\n", "line 2: unknown key"},
        {"register: 128\n", "line 1: the register"},
        {"register: 60x\n", "line 1: the register"},
        {"effects: 0 1 2 3 4\n", "line 1: the effect order"},
        {"effects: 0 0 1 2 3 4\n", "line 1: the effect order"},
        {"name: ../Bass\n", "line 1: a preset name"},
        {"name: .hidden\n", "line 1: a preset name"},
        {"Level 1\n", "line 1: expected"},
        {"Level 1 = \n", "line 1: a name and a value"},
        {"macro 5 = Five\n", "line 1: macros are numbered"},
        {"Wobble > Level 1 = 0.5\n", "line 1: unknown modulation source"},
        {"EG 2 > Level 1 = 1.5\n", "line 1: a modulation row"},
        {"EG 2 > Level 1 = nan\n", "line 1: a modulation row"},
        {"\n\nEG 2 > = 0.5\n", "line 3: a modulation row"},
    };
    for (const auto& c : cases) {
        PresetDescription d;
        d.name = "Kept";
        std::string error;
        EXPECT_FALSE(parseDescription(c.text, d, error)) << c.text;
        // rfind at position 0 is a prefix test: the message must start with the case's text,
        // including its line number.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
        // A refused description must leave the caller's object untouched, checked here through its
        // name.
        EXPECT_EQ(d.name, "Kept") << "a refused description changed the preset";
    }
    PresetDescription d;
    std::string error;
    // 70 KiB of '#' characters, a single comment line, is refused; no particular message is
    // expected.
    EXPECT_FALSE(parseDescription(std::string(70 * 1024, '#'), d, error));
}

// The library as shipped: its tags make a small vocabulary that the tag page holds on
// its rings, every tag leading to more than one preset and each folder's presets
// sharing the folder's instrument word as their first tag.
TEST(FactoryDescription, TheLibrarysTagsAreASmallSharedVocabulary) {
    // A limit on distinct tags across the whole library, not on any one preset.
    constexpr std::size_t kMostTags = 32;
    LibrarySettings settings;
    std::vector<PresetDescription> library;
    std::string error;
    ASSERT_TRUE(readLibrary(TARNWICK_FACTORY_SOURCE, settings, library, error)) << error;
    ASSERT_FALSE(library.empty());

    std::map<std::string, int> uses;
    std::map<std::string, std::string> lowered;     // lower-cased tag: as written
    std::map<std::string, std::string> instrument;  // folder: its first tag
    for (const PresetDescription& d : library) {
        ASSERT_FALSE(d.tags.empty()) << d.file;
        // emplace keeps the first preset's first tag for each folder; each later preset in that
        // folder is compared with it.
        const auto [word, fresh] = instrument.emplace(d.folder, d.tags.front());
        EXPECT_EQ(word->second, d.tags.front()) << d.file << ": the first tag is not the folder's instrument word";
        for (const std::string& tag : d.tags) {
            ++uses[tag];
            std::string low = tag;
            // The cast to unsigned char keeps std::tolower defined for bytes above 127.
            for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The first spelling seen for a lower-cased tag wins; "Bright" beside "bright" fails.
            const auto [spelt, added] = lowered.emplace(low, tag);
            EXPECT_EQ(spelt->second, tag) << d.file << ": two spellings of one tag";
        }
    }
    std::set<std::string> words;
    // Distinct folders must not share an instrument word.
    for (const auto& [folder, word] : instrument)
        EXPECT_TRUE(words.insert(word).second) << folder << " shares its instrument word " << word;
    // A tag used by only one preset fails.
    for (const auto& [tag, count] : uses) EXPECT_GE(count, 2) << "only one preset carries the tag " << tag;
    EXPECT_LE(uses.size(), kMostTags);
}

class FactoryWriterTest : public TempDir {};

TEST_F(FactoryWriterTest, APresetLoadsBackAsDescribed) {
    PresetDescription d = parsed(std::string("tags: Keys, Soft\nnote: Play softly.\n"
                                             "Algorithm = 3\nFreq Ratio 1 = 14\nFreq Free 3 = 3.5\n"
                                             "Filter Type = Ladder LP\nFreq = 2.5k\nHalcyra Bypass = Off\n"
                                             "effects: 2 0 1 3 4 5\nEG 2 > Level 1 = 0.35\n") +
                                 kMacros);
    d.author = "Factory";
    // The file sits under the folder that parsed set, "Keys".
    const auto file = dir / "Keys/Test.kvpreset";
    std::string error;
    ASSERT_TRUE(writePreset(d, file, error)) << error;

    const kvclap::PresetMeta meta = tarnwick::readPresetMeta(file);
    EXPECT_EQ(meta.name, "Test");
    EXPECT_EQ(meta.author, "Factory");
    EXPECT_EQ(meta.notes, "Play softly.");
    EXPECT_EQ(meta.tags, (std::vector<std::string>{"Keys", "Soft"}));

    tarnwick::ParameterRig rig;
    ASSERT_TRUE(tarnwick::loadPresetFile(rig, file, nullptr));
    namespace id = tarnwick::param_id;
    EXPECT_EQ(rig.byId(id::kAlgorithm)->plain(), 2.0);    // the editor counts algorithms from 1
    // Description names count oscillators from 1 and ids count from 0, so "Freq Ratio 1" is
    // oscRatio(0).
    EXPECT_EQ(rig.byId(id::oscRatio(0))->plain(), 14.0);  // the index of the ratio 14
    EXPECT_DOUBLE_EQ(rig.byId(id::oscFreqFree(2))->plain(), 3.5);
    // The choice "Ladder LP" is stored as its index, 4.
    EXPECT_EQ(rig.byId(id::kFilterType)->plain(), 4.0);
    // "2.5k" reads as 2500 Hz.
    EXPECT_DOUBLE_EQ(rig.byId(id::kFilterFreq)->plain(), 2500.0);
    EXPECT_EQ(rig.byId(id::fxBypass(id::fx::kReverb))->plain(), 0.0);
    EXPECT_EQ(rig.fxOrder(), (tarnwick::FxOrder{2, 0, 1, 3, 4, 5}));
    EXPECT_EQ(rig.displayName(id::macro(0)), "A");
    EXPECT_EQ(rig.displayName(id::macro(3)), "D");
    const auto& rows = rig.modAssignments();
    // Five rows: the EG 2 row and the four macro rows. The EG 2 row comes first with source 2, and
    // Macro 4's row on EG Decay 1 comes last with source 11.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (tarnwick::ModAssignment{2, id::oscLevel(0), 0.35}));
    EXPECT_EQ(rows[4], (tarnwick::ModAssignment{11, id::envDecay(0), -0.3}));
}

TEST_F(FactoryWriterTest, RefusesWhatWouldNotSoundAsWritten) {
    const std::string meta = "tags: Keys\nnote: Play.\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {meta + "Levl 1 = 50\n" + kMacros, "line 3: no preset parameter is called \"Levl 1\""},
        {meta + "Oversampling = 8x\n" + kMacros, "line 3: no preset parameter"},  // a device setting
        {meta + "Filter Type = Moog\n" + kMacros, "line 3: Filter Type does not read \"Moog\""},
        {meta + "EG 1 > EG Attack 1 = 0.5\n" + kMacros, "line 3: EG 1 cannot modulate EG Attack 1"},
        {meta + "EG 2 > Level 1 = 0.5\nEG 2 > Level 1 = 0.2\n" + kMacros, "line 4: EG 2 cannot modulate"},
        {meta + "macro 1 = A\nMacro 1 > Level 2 = 0.5\n", "Macro 2 needs a name"},
        // Named, but moving nothing.
        {meta + "macro 1 = A\nMacro 1 > Level 2 = 0.5\nmacro 2 = B\n"
                "macro 3 = C\nMacro 3 > Halcyra Mix = 0.4\nmacro 4 = D\nMacro 4 > EG Decay 1 = -0.3\n",
         "Macro 2 needs a name (\"macro 2 = ...\") and at least one row"},
        {meta + std::string(kMacros) + "macro 2 = \n", "line "},  // an empty name is no name
        {"note: Play.\n" + std::string(kMacros), "a preset needs a note"},
    };
    for (const auto& c : cases) {
        PresetDescription d;
        d.name = "Bad";
        std::string error;
        // Some cases are refused by parseDescription and the rest by writePreset; either way the
        // expected text must appear somewhere in the error.
        if (parseDescription(c.text, d, error)) {
            EXPECT_FALSE(writePreset(d, dir / "Bad.kvpreset", error)) << c.text;
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        // A refused preset leaves no file. The remove keeps a stray file from one case from
        // failing the next.
        EXPECT_FALSE(std::filesystem::exists(dir / "Bad.kvpreset")) << c.text;
        std::filesystem::remove(dir / "Bad.kvpreset");
    }
}

TEST_F(FactoryWriterTest, AFailedLibraryLeavesThePreviousOneWhole) {
    PresetDescription good = parsed(std::string("tags: Keys\nnote: Play.\n") + kMacros);
    std::string error;
    const auto out = dir / "Factory";
    ASSERT_TRUE(writeLibrary({good}, out, error)) << error;
    const std::string before = slurp(out / "Keys/Test.kvpreset");
    ASSERT_FALSE(before.empty());

    PresetDescription bad = good;
    bad.name = "Broken";
    // The line number comes from the struct itself, 9, and the error must repeat it.
    bad.params.push_back({"No Such Knob", "1", 9});
    EXPECT_FALSE(writeLibrary({good, bad}, out, error));
    EXPECT_NE(error.find("line 9"), std::string::npos) << error;
    // The earlier library's preset must be byte for byte unchanged after the failed rewrite.
    EXPECT_EQ(slurp(out / "Keys/Test.kvpreset"), before);
    EXPECT_FALSE(std::filesystem::exists(out / "Keys/Broken.kvpreset"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Factory.new"));
}

// The check's verdicts right at its bounds: a figure just past a bound
// breaks it, and only it; one just inside every bound passes. A chord that
// peaks between -1 and 0 dBFS clips, at 1x or 8x, though the note does not.
TEST(FactoryBounds, VerdictsAtTheEdges) {
    // The library's reference loudness; the cases show a window of 4 around it, with 3.9 passing
    // and 4.1 failing on either side.
    constexpr double kLibrary = -16.0;
    // Each figure sits just inside its bound: RMS above -40, DC below -50, onset below 8, and the
    // peaks below -1.
    Figures inside;
    inside.rmsDb = -39.9;
    inside.loudness = kLibrary + 3.9;
    inside.peakDb = {-1.05, -1.01, -1.05, -1.01};
    inside.dcDb = -50.1;
    inside.onset = 7.9;
    struct Case {
        const char* label;
        void (*change)(Figures&);
        const char* broken;  // null: passes
    };
    const Case cases[] = {
        {"just inside every bound", [](Figures&) {}, nullptr},
        {"loudness just inside the window from below", [](Figures& f) { f.loudness = kLibrary - 3.9; }, nullptr},
        {"chord at 1x peaks at -0.99 dBFS", [](Figures& f) { f.peakDb[1] = -0.99; }, "clips"},
        {"chord at 8x peaks at -0.5 dBFS", [](Figures& f) { f.peakDb[3] = -0.5; }, "clips"},
        {"note at 1x peaks at -0.01 dBFS", [](Figures& f) { f.peakDb[0] = -0.01; }, "clips"},
        {"RMS just under -40 dBFS", [](Figures& f) { f.rmsDb = -40.1; }, "silent"},
        {"loudness just over the window", [](Figures& f) { f.loudness = kLibrary + 4.1; }, "loudness"},
        {"loudness just under the window", [](Figures& f) { f.loudness = kLibrary - 4.1; }, "loudness"},
        {"DC just over -50 dBFS", [](Figures& f) { f.dcDb = -49.9; }, "DC"},
        {"one subnormal sample", [](Figures& f) { f.subnormal = 1; }, "subnormal samples"},
        {"one non-finite sample", [](Figures& f) { f.nonFinite = 1; }, "non-finite samples"},
        {"a release that rings on", [](Figures& f) { f.releaseEnds = false; }, "release does not end"},
        {"onset right at its limit", [](Figures& f) { f.onset = 8.0; }, nullptr},
        {"onset just over its limit", [](Figures& f) { f.onset = 8.1; }, "steps at a note-on"},
    };
    for (const Case& c : cases) {
        Figures f = inside;
        c.change(f);
        const std::vector<std::string> want =
            c.broken ? std::vector<std::string>{c.broken} : std::vector<std::string>{};
        // brokenBounds lists the bounds a figure set breaks: exactly one for each broken case, and
        // none for the rest.
        EXPECT_EQ(brokenBounds(f, kLibrary), want) << c.label;
    }
}

// Figures of made signals.
Stereo sine(double hz, double amplitude, double seconds, double attack = 0.0) {
    Stereo s;
    // The frame count is seconds times the sample rate, truncated. The attack ramps the amplitude
    // linearly from 0 to full over `attack` seconds.
    const auto n = static_cast<std::size_t>(seconds * kSampleRate);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double ramp = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
        const auto x = static_cast<float>(amplitude * ramp * std::sin(2.0 * std::numbers::pi * hz * t));
        s.left.push_back(x);
        s.right.push_back(x);
    }
    return s;
}

Stereo mix(const Stereo& a, const Stereo& b) {
    Stereo s = a;
    // Takes its length from `a`, so `b` must be at least as long.
    for (std::size_t i = 0; i < s.frames(); ++i) {
        s.left[i] += b.left[i];
        s.right[i] += b.right[i];
    }
    return s;
}

TEST(FactoryAnalysis, LevelsOfASine) {
    const Stereo s = sine(997.0, 0.5, 1.0);
    // An amplitude of 0.5 peaks at 20·log10(0.5) = -6.02 dB; a sine's RMS is its amplitude over
    // √2, giving -9.03 dB.
    EXPECT_NEAR(peakDb(s), -6.02, 0.01);
    EXPECT_NEAR(maxWindowRmsDb(s), -9.03, 0.02);
    // A full-scale 997 Hz sine in both channels reads 0 LUFS; this one is 6 dB down.
    EXPECT_NEAR(maxMomentaryLoudness(s), -6.02, 0.15);
    EXPECT_LT(dcDb(s), -80.0);
    Stereo offset = s;
    for (float& x : offset.left) x += 0.01f;
    // An offset of 0.01 is 20·log10(0.01) = -40 dB, even though only the left channel carries it.
    EXPECT_NEAR(dcDb(offset), -40.0, 0.1);
}

TEST(FactoryAnalysis, BadSamplesAreCounted) {
    Stereo s = sine(440.0, 0.5, 0.1);
    // 1e-40 is below float's smallest normal value of about 1.18e-38, so it is subnormal; the NaN
    // and the infinity are both counted as non-finite.
    s.left[10] = 1e-40f;
    s.right[20] = std::numeric_limits<float>::quiet_NaN();
    s.right[30] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(countSubnormal(s), 1u);
    EXPECT_EQ(countNonFinite(s), 2u);
}

TEST(FactoryAnalysis, AttackDropAndTail) {
    Stereo s = sine(440.0, 0.5, 2.0, 0.5);
    EXPECT_NEAR(attackSeconds(s), 0.36, 0.02);  // -3 dB of the top: 0.708 of the ramp
    EXPECT_NEAR(dropDb(s, 0.25), 6.0, 0.3);
    // Silence after 1.2 s: the tail from 1 s is 0.2 s; a signal that runs
    // to the end has no tail.
    for (std::size_t i = static_cast<std::size_t>(1.2 * kSampleRate); i < s.frames(); ++i) s.left[i] = s.right[i] = 0.f;
    // From the 1 s frame, the signal stays above -90 dB for 0.2 s more; the second check shows
    // that a negative result means no tail.
    EXPECT_NEAR(tailSeconds(s, static_cast<std::size_t>(kSampleRate), -90.0), 0.2, 0.001);
    EXPECT_LT(tailSeconds(sine(440.0, 0.5, 2.0), static_cast<std::size_t>(kSampleRate), -90.0), 0.0);
}

TEST(FactoryAnalysis, SpectrumFigures) {
    const double f0 = 261.63;
    // 3·f0 is a harmonic, so its share is near 0. The bell's 3.5·f0 partial has the same amplitude
    // as the fundamental, so it carries half the energy: 0.5.
    const Stereo harmonic = mix(sine(f0, 0.5, 1.0), sine(3.0 * f0, 0.25, 1.0));
    const Stereo bell = mix(sine(f0, 0.5, 1.0), sine(3.5 * f0, 0.5, 1.0));
    EXPECT_LT(inharmonicShare(harmonic, f0, 0.0, 0.7), 0.01);
    EXPECT_NEAR(inharmonicShare(bell, f0, 0.0, 0.7), 0.5, 0.02);
    // Energies go as amplitude squared: 0.25 against 0.01, so 0.25/0.26 ≈ 0.96 lies below 500 Hz.
    EXPECT_GT(energyShareBelow(mix(sine(65.4, 0.5, 1.0), sine(1000.0, 0.1, 1.0)), 500.0, 0.0, 1.0), 0.95);
    EXPECT_LT(energyShareBelow(sine(1000.0, 0.5, 1.0), 500.0, 0.0, 1.0), 0.01);
    EXPECT_NEAR(spectralDistanceDb(harmonic, harmonic), 0.0, 1e-9);
    Stereo quieter = harmonic;
    for (float& x : quieter.left) x *= 0.5f;
    for (float& x : quieter.right) x *= 0.5f;
    // Halving every sample lowers the spectrum by 20·log10(2) = 6.02 dB.
    EXPECT_NEAR(spectralDistanceDb(harmonic, quieter), 6.02, 1.0);
}

// A 200 Hz tone whose gain changes at a crest: smoothly over 5 ms it reads
// a few at most, as a one-sample step of 15 % far more, in either channel
// alone as in both.
TEST(FactoryAnalysis, OnsetJumpSeesAStepAtANoteOn) {
    // The gain changes 60 samples past half a second; onsetJump is asked about that one frame.
    const auto at = static_cast<std::size_t>(0.5 * kSampleRate) + 60;
    const std::size_t onsets[] = {at};
    struct Case {
        const char* label;
        double ramp;  // seconds, 0 for a step
        bool left, right;
        bool steps;
    };
    const Case cases[] = {
        {"smooth in both channels", 0.005, true, true, false},
        {"a step in both channels", 0.0, true, true, true},
        {"a step in the left channel only", 0.0, true, false, true},
        {"a step in the right channel only", 0.0, false, true, true},
    };
    for (const Case& c : cases) {
        Stereo s = sine(200.0, 0.5, 1.0);
        for (std::size_t i = at; i < s.frames(); ++i) {
            const double t = double(i - at) / kSampleRate;
            // The gain falls by 15 %, either all at once or linearly over `ramp` seconds.
            const auto g = static_cast<float>(1.0 - 0.15 * (c.ramp > 0.0 ? std::min(1.0, t / c.ramp) : 1.0));
            if (c.left) s.left[i] *= g;
            if (c.right) s.right[i] *= g;
        }
        if (c.steps)
            EXPECT_GT(onsetJump(s, onsets), 100.0) << c.label;
        else
            EXPECT_LT(onsetJump(s, onsets), 3.0) << c.label;
    }
}

// The check's phrase strikes notes while the last one still rings out (at
// most 50 ms after its note-off), each at another velocity than that one,
// softer and louder: a velocity gain that steps at a re-strike shows only so.
TEST(FactoryAnalysis, ThePhraseStrikesNotesWhileTheLastRingsAtOtherVelocities) {
    int softer = 0, louder = 0;
    for (const PhraseNote& n : kPhrase) {
        // Searches the whole phrase, so kPhrase need not be sorted by start.
        const PhraseNote* last = nullptr;  // the latest struck before it
        for (const PhraseNote& m : kPhrase)
            if (m.start < n.start && (!last || m.start > last->start)) last = &m;
        // The gap is measured from the last note's note-off. A negative gap means the notes
        // overlap and is checked; a gap over 50 ms is skipped.
        if (!last || n.start - (last->start + last->length) > 0.05) continue;
        EXPECT_NE(n.velocity, last->velocity) << "the note at " << n.start << " s";
        // Each comparison adds 1 when true; the phrase must step both ways at least once.
        softer += n.velocity < last->velocity;
        louder += n.velocity > last->velocity;
    }
    EXPECT_GT(softer, 0);
    EXPECT_GT(louder, 0);
}

}  // namespace
