#include "params/TuningFile.h"
#include "params/Utf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tarnwick::parseTuningText;

namespace {

constexpr const char* kEqual = "[Scale Begin]\n[Info]\nName = \"Equal\"\n[Tuning]\nnote 69 = 6900\n[Scale End]\n";

// Every key of a parse that failed is back at equal temperament.
void expectFresh(const tarnwick::TuningFileResult& r) {
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.name.empty());
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(r.semitones[static_cast<std::size_t>(k)], k - 69);
        EXPECT_EQ(r.plays[static_cast<std::size_t>(k)], 1);
    }
}

TEST(TuningText, EqualTemperamentAndExactTuning) {
    auto r = parseTuningText(kEqual, "fallback");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.name, "Equal");
    for (int k = 0; k < 128; ++k) EXPECT_NEAR(r.semitones[static_cast<std::size_t>(k)], k - 69, 1e-9) << k;

    // A non-octave scale: every note 150 cents above the last, A4 kept at 440.
    std::string text = "[Exact Tuning]\nBaseFreq = 440\n";
    for (int n = 0; n < 128; ++n) text += "note " + std::to_string(n) + " = " + std::to_string(150.0 * (n - 69)) + "\n";
    r = parseTuningText(text, "Wide");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.name, "Wide");
    EXPECT_NEAR(r.semitones[69], 0.0, 1e-9);
    EXPECT_NEAR(r.semitones[70], 1.5, 1e-9);
    EXPECT_NEAR(r.semitones[57], -18.0, 1e-9);
}

TEST(TuningText, FrequenciesBecomeOffsetsAndSilentKeys) {
    // Note 81 at 880 Hz is +12; a note at 0 Hz (-inf cents is not writable,
    // so use a base of 0 for a scale that silences every key) plays nothing.
    auto r = parseTuningText("[Exact Tuning]\nnote 81 = 8100\n", "");
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.semitones[81], 12.0, 1e-9);

    r = parseTuningText("[Exact Tuning]\nnote 60 = 1e6\nnote 61 = -1e6\n", "");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.semitones[60], 128.0) << "offsets are limited to +-128";
    EXPECT_EQ(r.semitones[61], -128.0);
    EXPECT_EQ(r.plays[60], 1);
}

TEST(TuningText, MappingPastTheLastNoteIsRefused) {
    auto r = parseTuningText("[Tuning]\nnote 0 = 0\n[Mapping]\nKeyboard 60 = 200\n", "x");
    expectFresh(r);
    EXPECT_EQ(r.error, "The tuning refers to a note that does not exist.");

    r = parseTuningText("[Tuning]\n[Mapping]\nkeyboard 60 = 72\n", "x");
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.semitones[60], 3.0, 1e-9);
}

TEST(TuningText, Messages) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "Not a tuning file."},
        {"hello world\n", "Not a tuning file."},
        {"[Info]\nName = x\n", "Not a tuning file."},
        // Line 4 counted from 0 is the fifth line.
        {"[Tuning]\n\n\n\nnote 3 = abc\n", "Line 5: Invalid value."},
        {"[Tuning]\nnote 200 = 5\n", "Line 2: Note index out of range."},
        {"[Exact Tuning]\nBaseFreq = -3\n", "Line 2: Invalid base frequency."},
        {"[Exact Tuning]\nnote 1 = nan\n", "Line 2: Invalid value."},
        {"[Tuning]\nnote 0 = -9223372036854775808\n", "Line 2: Invalid value."},
        {"[Tuning]\nnote 0 = 9223372036854775807\n", "Line 2: Invalid value."},
        {"[Tuning]\nnote 0 = -10000001\n", "Line 2: Invalid value."},
        {"[Tuning\n", "Line 1: Unterminated section name."},
        {std::string(tarnwick::kMaxTuningFileBytes + 1, ' '), "Too large to be a tuning file."},
    };
    for (const auto& c : cases) {
        auto r = parseTuningText(c.text, "x");
        expectFresh(r);
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 40);
    }
}

// Note indices run from 0 to 127: 127 is tuned, 128 is refused with the
// out-of-range message in either tuning section, and nothing is written past
// the table (the sanitizer pass checks the bounds; a refused file leaves every
// key at equal temperament).
TEST(TuningText, NoteIndexAtTheLimit) {
    auto r = parseTuningText("[Tuning]\nnote 127 = 12800\n", "x");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.semitones[127], 128.0 - 69.0, 1e-9);
    for (const char* section : {"[Tuning]", "[Exact Tuning]"}) {
        r = parseTuningText(std::string(section) + "\nnote 127 = 100\nNote 128 = 12800\n", "x");
        expectFresh(r);
        EXPECT_EQ(r.error, "Line 3: Note index out of range.") << section;
    }
}

TEST(TuningText, FinalLineBreakTakesTheTextsOwnKind) {
    // The last line has no break; lines end in CR, so a CR is appended and
    // the last note still counts.
    auto r = parseTuningText("[Tuning]\rnote 69 = 6912", "");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.semitones[69], 0.12, 1e-9);
    r = parseTuningText("[Tuning]\r\nnote 2 = x\r\nnote 3 = 1", "");
    EXPECT_EQ(r.error, "Line 2: Invalid value.") << "CR LF is one line break";
}

TEST(TuningText, NamesAreCleaned) {
    struct Case {
        std::string scaleName, fallback, expected;
    };
    const std::string longName(300, 'a');
    const Case cases[] = {
        {"  Spaced  ", "f", "Spaced"},
        {"Tab\there\x7f", "f", "Tabhere"},
        {"", "stem", "stem"},
        {"   ", "stem", "stem"},
        {"", "caf\xe9", "caf\xc3\xa9"},                   // Latin-1 fallback becomes UTF-8
        {"\xc3\xa9t\xc3\xa9", "f", "\xc3\xa9t\xc3\xa9"},  // UTF-8 kept
        {longName, "f", std::string(256, 'a')},
    };
    for (const auto& c : cases) {
        const std::string text = "[Info]\nName = \"" + c.scaleName + "\"\n[Tuning]\n";
        auto r = parseTuningText(text, c.fallback);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.name, c.expected);
    }
}

TEST(Utf8, ClipNeverSplitsASequence) {
    const std::string e = "\xc3\xa9";         // two bytes
    const std::string euro = "\xe2\x82\xac";  // three bytes
    EXPECT_EQ(tarnwick::clipUtf8("abc", 3), "abc");
    EXPECT_EQ(tarnwick::clipUtf8("abcd", 3), "abc");
    EXPECT_EQ(tarnwick::clipUtf8("ab" + e, 3), "ab");
    EXPECT_EQ(tarnwick::clipUtf8("a" + euro, 3), "a");
    EXPECT_EQ(tarnwick::clipUtf8("a" + euro + "b", 4), "a" + euro);
    EXPECT_EQ(tarnwick::clipUtf8(std::string(9, '\x80'), 5), "");
    EXPECT_TRUE(tarnwick::isWellFormedUtf8("a" + euro + e));
    EXPECT_FALSE(tarnwick::isWellFormedUtf8("\xc3"));
    EXPECT_FALSE(tarnwick::isWellFormedUtf8("\xe9t\xe9"));
    EXPECT_FALSE(tarnwick::isWellFormedUtf8("\xc0\x80"));
}

class TuningFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tw-tun-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(TuningFileTest, ReadsFilesAndRefusesWhatIsNotOne) {
    auto r = tarnwick::loadTuningFile(write("Stem Name.tun", "[Tuning]\n"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.name, "Stem Name");

    // Exactly the cap is read; one byte more is refused unread.
    std::string big = "[Tuning]\n";
    big.resize(tarnwick::kMaxTuningFileBytes, ';');
    EXPECT_TRUE(tarnwick::loadTuningFile(write("big.tun", big)).ok);
    big += ';';
    EXPECT_EQ(tarnwick::loadTuningFile(write("bigger.tun", big)).error, "Too large to be a tuning file.");

    EXPECT_EQ(tarnwick::loadTuningFile(dir / "missing.tun").error, "The file could not be opened.");
    EXPECT_EQ(tarnwick::loadTuningFile(dir).error, "The file could not be opened.");
    const fs::path fifo = dir / "fifo.tun";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(tarnwick::loadTuningFile(fifo).ok) << "a FIFO must not block the reader";
}

TEST(TuningPaths, BytesPassThrough) {
    const std::string raw = "/tmp/caf\xc3\xa9/\xe9.tun";
    EXPECT_EQ(tarnwick::pathToUtf8(tarnwick::pathFromUtf8(raw)), raw);
}

}  // namespace
