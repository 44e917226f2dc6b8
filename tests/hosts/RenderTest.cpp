// tarnwick-render, run as the README runs it: a real process loading the
// built module, writing a WAV file.

#include "hosts/render/Render.h"

#include "tests/hosts/MidiBytes.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace midibytes;

// This holds the result of one run of the render host. exitCode is -1 when the pipe could not be
// opened or the process did not exit normally.
struct RenderRun {
    int exitCode;
    std::string output;  // stdout and stderr
};

// Runs the render host; `environment` (for example "A=b") goes before the command.
RenderRun runRender(const std::string& arguments, const std::string& environment = "") {
    // The command is a single shell string. The environment assignment applies only to this
    // command, and 2>&1 puts stderr into the same captured text. The arguments go in unquoted, so
    // callers wrap paths with quoted().
    const std::string command = environment + " '" + TARNWICK_RENDER_PATH + "' " + arguments + " 2>&1";
    RenderRun run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A process ended by a signal maps to -1, which the tests never expect from any case.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The path is wrapped in single quotes so that the shell passes it as one word.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved stereo
};

// When the file cannot be opened, this returns zeroed info and no samples, so the checks on the
// frame count fail instead of reading garbage. After a read, frames is overwritten with the number
// of frames actually read.
Wav readWav(const std::filesystem::path& path) {
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (!file) return wav;
    wav.samples.resize(static_cast<size_t>(wav.info.frames) * wav.info.channels);
    wav.info.frames = sf_readf_float(file, wav.samples.data(), wav.info.frames);
    sf_close(file);
    return wav;
}

// The first frame at which either channel leaves silence, or -1.
int64_t firstSound(const std::vector<float>& samples, int64_t from = 0) {
    // Indices step over interleaved samples starting at frame `from`, and i / 2 maps a sample back
    // to its frame: index 7 is frame 3. The threshold of 1e-4 counts tiny residue as silence.
    for (size_t i = static_cast<size_t>(from) * 2; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 1e-4f) return static_cast<int64_t>(i / 2);
    return -1;
}

double rms(const Wav& wav) {
    double sum = 0.0;
    for (float s : wav.samples) sum += double(s) * s;
    // With no samples, the divisor is clamped to 1, so an empty render gives 0 instead of dividing
    // by zero.
    return std::sqrt(sum / double(std::max<size_t>(1, wav.samples.size())));
}

// The first frame at which two renders differ, or -1.
int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Only the shared prefix is compared. Two renders that differ only in length give -1.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f) return static_cast<int64_t>(i / 2);
    return -1;
}

class RenderTest : public TempHome {
protected:
    // Renders with the given extra options into `name` and reads it back.
    Wav renderTo(const std::string& name, const std::string& options) {
        const auto wav = home / name;
        const RenderRun run =
            runRender("--plugin '" + std::string(TARNWICK_CLAP_PATH) + "' --out " + quoted(wav) + " " + options);
        // This is an EXPECT rather than an ASSERT, so the helper still returns whatever could be
        // read. A failed run then shows up as an empty Wav in the caller's checks too.
        EXPECT_EQ(run.exitCode, 0) << options << "\n" << run.output;
        return readWav(wav);
    }

    // The bytes are written under home and the full path is returned, ready for quoted().
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
        put(home / name, bytes);
        return home / name;
    }

    // A preset at half the default master level.
    std::filesystem::path quietPreset() {
        return writeFile("Quiet.kvpreset",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<UnitSettings PresetName=\"Quiet\" Version=\"65536\" Author=\"\">\n"
                         "  <Parameters>\n"
                         "    <PARAM id=\"1000\" name=\"Master\" value=\"40\"/>\n"
                         "  </Parameters>\n"
                         "</UnitSettings>\n");
    }
};

TEST_F(RenderTest, WritesAValidStereoWav) {
    const auto wav = home / "out.wav";
    // 0.5 s at 44100 Hz is 22050 frames. With 100-frame blocks that is 220 full blocks and a last
    // block of 50.
    const RenderRun run = runRender(std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --out '" + wav.string() +
                                    "' --seconds 0.5 --rate 44100 --block 100");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("peak"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("rms"), std::string::npos) << run.output;

    const Wav read = readWav(wav);
    EXPECT_EQ(read.info.channels, 2);
    EXPECT_EQ(read.info.samplerate, 44100);
    EXPECT_EQ(read.info.frames, 22050);  // 0.5 s, the last block shorter than the others
    EXPECT_EQ(read.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    // 22050 frames times 2 channels gives 44100 interleaved samples.
    ASSERT_EQ(read.samples.size(), 44100u);
    for (float s : read.samples) ASSERT_TRUE(std::isfinite(s));
}

// Exit code 2 marks errors in the arguments themselves. Exit code 1 marks failures with the files
// named or with the plug-in. Each case must also print a given phrase.
TEST_F(RenderTest, RefusesWhatItCannotRun) {
    const auto notAModule = writeFile("not-a-module.clap", "plain text");
    const auto midiGarbage = writeFile("garbage.mid", "RIFF and then nothing useful");
    const auto midiTruncated = writeFile("truncated.mid", smf(0, 96, {bytes({0x00, 0x90, 60, 100, 0x60, 0x80})}));
    // One note on, then a note off 2^28 - 1 quarters later at 120 bpm.
    const auto midiEndless =
        writeFile("endless.mid", smf(0, 1, {bytes({0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0})}));
    const auto fifo = home / "fifo.kvpreset";
    // One FIFO serves as the module, the output, the preset and the state file in different cases.
    // Each use must be refused with the message given for it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This is the shared prefix for cases that need the real module and an output file, so that
    // only the later option is at fault.
    const std::string plugin = std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --out " + quoted(home / "o.wav");
    struct Case {
        const char* label;
        std::string arguments;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {"no arguments", "", 2, "required"},
        {"missing value", "--plugin", 2, "missing value"},
        {"zero seconds", "--plugin x --out y --seconds 0", 2, "bad option"},
        {"unknown option", "--plugin x --out y --loud 11", 2, "bad option"},
        {"empty path", "--plugin x --out y --midi ''", 2, "bad option"},
        {"preset and state", "--plugin x --out y --preset a --state b", 2, "give one of them"},
        {"no such module", "--plugin " + quoted(home / "none.clap") + " --out " + quoted(home / "o.wav"), 1,
         "cannot load the plug-in " + (home / "none.clap").string() + ": No such file or directory"},
        {"module is a FIFO", "--plugin " + quoted(fifo) + " --out " + quoted(home / "o.wav"), 1,
         "cannot load the plug-in " + fifo.string() + ": not a regular file"},
        {"output is a FIFO", std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --out " + quoted(fifo), 1,
         "cannot write the output " + fifo.string() + ": not a regular file"},
        {"state goes to a device", plugin + " --save-state /dev/full", 1,
         "cannot write the state file /dev/full: not a regular file"},
        {"fractional rate", "--plugin x --out y --rate 44100.5", 2, "bad option or value: --rate 44100.5"},
        {"fractional block", "--plugin x --out y --block 1.5", 2, "bad option or value: --block 1.5"},
        {"less than a frame", "--plugin x --out y --seconds 1e-9", 2, "shorter than one frame at 48000 Hz"},
        {"not a module", "--plugin " + quoted(notAModule) + " --out " + quoted(home / "o.wav"), 1,
         "is not a plug-in module this computer can load"},
        {"unwritable output",
         std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --seconds 0.1 --out " + quoted(notAModule / "o.wav"), 1,
         "cannot write"},
        {"missing preset", plugin + " --preset " + quoted(home / "none.kvpreset"), 1, "cannot read the preset"},
        {"preset is a FIFO", plugin + " --preset " + quoted(fifo), 1, "cannot read the preset"},
        {"preset is a folder", plugin + " --preset " + quoted(home), 1, "cannot read the preset"},
        {"missing state", plugin + " --state " + quoted(home / "none.state"), 1, "cannot read the state"},
        {"missing MIDI file", plugin + " --midi " + quoted(home / "none.mid"), 1, "cannot read the MIDI file"},
        {"not a MIDI file", plugin + " --midi " + quoted(midiGarbage), 1, "no MThd header"},
        {"truncated MIDI file", plugin + " --midi " + quoted(midiTruncated), 1, "track 1, byte 26: the track ends"},
        {"endless MIDI file", plugin + " --midi " + quoted(midiEndless), 1, "longer than a render may (600 s)"},
    };
    for (const auto& c : cases) {
        const RenderRun run = runRender(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.label << "\n" << run.output;
    }
    // A bare module name is a file in the current folder, never one found
    // on the library path.
    const std::string folder = std::filesystem::path(TARNWICK_CLAP_PATH).parent_path().string();
    const auto bare = runRender("--plugin Tarnwick.clap --seconds 0.1 --out " + quoted(home / "o.wav"),
                                "LD_LIBRARY_PATH='" + folder + "'");
    EXPECT_EQ(bare.exitCode, 1) << bare.output;
    EXPECT_NE(bare.output.find("cannot load the plug-in Tarnwick.clap: No such file or directory"), std::string::npos)
        << bare.output;
    // Many cases above name o.wav as the output, and none of them may leave it behind.
    EXPECT_FALSE(std::filesystem::exists(home / "o.wav"));
    EXPECT_EQ(runRender("--help").exitCode, 0);
}

// The fake module is driven by TW_FAKE_MODE. In "bare" it lacks the preset-load and state
// extensions, in "refuse" it turns down each request, and in "nan" it produces samples that end
// the run with exit code 3.
TEST_F(RenderTest, APlugInLackingOrRefusingAnExtensionIsReportedClearly) {
    const auto preset = quietPreset();
    const auto state = writeFile("some.state", "state bytes");
    const auto saved = home / "saved.state";
    struct Case {
        const char* mode;
        std::string options;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {"bare", "", 0, "peak 0.000000"},
        {"bare", "--preset " + quoted(preset), 1,
         "the plug-in cannot load preset files (it offers no clap.preset-load)"},
        {"bare", "--state " + quoted(state), 1, "it offers no clap.state"},
        {"bare", "--save-state " + quoted(saved), 1, "it offers no clap.state"},
        {"refuse", "--preset " + quoted(preset), 1, "the plug-in could not load the preset " + preset.string()},
        {"refuse", "--state " + quoted(state), 1, "the plug-in refused the state in " + state.string()},
        {"refuse", "--save-state " + quoted(saved), 1, "the plug-in could not save its state"},
        {"nan", "", 3, "samples were not finite"},
    };
    for (const auto& c : cases) {
        const RenderRun run = runRender(std::string("--plugin '") + TARNWICK_FAKE_CLAP_PATH + "' --seconds 0.1 --out " +
                                            quoted(home / "o.wav") + " " + c.options,
                                        std::string("TW_FAKE_MODE=") + c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.mode << " " << c.options << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.mode << " " << c.options << "\n" << run.output;
    }
    // The save-state case fails in both the bare and the refuse modes, and neither may leave a
    // state file behind.
    EXPECT_FALSE(std::filesystem::exists(saved));
}

// In log mode the fake logs one message at each severity. Only warning and above are printed, each
// with a tarnwick-render prefix. Every expected line ends with its newline right after "second
// line", so each message must come out as one output line.
TEST_F(RenderTest, ThePlugInsWarningsAndErrorsArePrintedOneLineEach) {
    const RenderRun run = runRender(std::string("--plugin '") + TARNWICK_FAKE_CLAP_PATH + "' --seconds 0.1 --out " +
                                        quoted(home / "o.wav"),
                                    "TW_FAKE_MODE=log");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line :
         {"tarnwick-render: warning: fake warning second line\n", "tarnwick-render: error: fake error second line\n",
          "tarnwick-render: fatal: fake fatal second line\n",
          "tarnwick-render: host misbehaving: fake host misbehaving second line\n",
          "tarnwick-render: plug-in misbehaving: fake plug-in misbehaving second line\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("fake debug"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("fake info"), std::string::npos) << run.output;
}

TEST_F(RenderTest, AMidiFilePlaysToItsEndAndThenItsRelease) {
    // One second at 120 bpm and 480 ticks a quarter: A4 for a beat, then rest.
    const auto midi =
        writeFile("one.mid",
                  smf(0, 480, {bytes({0x00, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0, 0x83, 0x60, 0xFF, 0x2F, 0x00})}));
    // At 8000 Hz the render covers the one second of MIDI plus a release between the host's
    // minimum and maximum release lengths.
    const Wav full = renderTo("full.wav", "--rate 8000 --midi " + quoted(midi));
    EXPECT_GE(full.info.frames, (1.0 + render::kMinReleaseSeconds) * 8000);
    EXPECT_LE(full.info.frames, (1.0 + render::kMaxReleaseSeconds) * 8000);
    // --seconds overrides the file's length: 0.25 s times 8000 Hz is 2000 frames.
    EXPECT_EQ(renderTo("cut.wav", "--rate 8000 --seconds 0.25 --midi " + quoted(midi)).info.frames, 2000);

    // A file far longer than any render still plays its start.
    const auto endless =
        writeFile("endless.mid", smf(0, 1, {bytes({0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0})}));
    // 0.5 s times 8000 Hz is 4000 frames, even though the file runs far longer.
    EXPECT_EQ(renderTo("start.wav", "--rate 8000 --seconds 0.5 --midi " + quoted(endless)).info.frames, 4000);
}

TEST_F(RenderTest, PresetFilesLoadThroughThePlugIn) {
    // The plug-in reports a file it cannot read as a preset through the host's preset-load.
    const auto notAPreset = writeFile("plain.kvpreset", "just some text, long enough to be looked at");
    const RenderRun refused = runRender(std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --out " +
                                        quoted(home / "o.wav") + " --preset " + quoted(notAPreset));
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    // The host puts its own prefix and the path before the plug-in's reason, which is kept after
    // the colon.
    EXPECT_NE(refused.output.find("could not load the preset " + notAPreset.string() + ": Not a Tarnwick preset"),
              std::string::npos)
        << refused.output;

    const Wav plain = renderTo("plain.wav", "--seconds 1");
    const Wav quiet = renderTo("quiet.wav", "--seconds 1 --preset " + quoted(quietPreset()));
    // Equal lengths mean the two RMS values cover the same duration.
    ASSERT_EQ(plain.samples.size(), quiet.samples.size());
    EXPECT_GT(rms(plain), 0.01);
    // The plain render must be audible, and the preset must lower its RMS by at least a fifth.
    EXPECT_LT(rms(quiet), 0.8 * rms(plain));
}

TEST_F(RenderTest, ASavedStateRendersTheSameAudio) {
    // The preset brings a sound apart from the default, so the state must carry it.
    const auto state = home / "quiet.state";
    const Wav saved =
        renderTo("saved.wav", "--seconds 1 --preset " + quoted(quietPreset()) + " --save-state " + quoted(state));
    ASSERT_TRUE(std::filesystem::is_regular_file(state));
    const Wav loaded = renderTo("loaded.wav", "--seconds 1 --state " + quoted(state));
    ASSERT_EQ(saved.samples.size(), loaded.samples.size());
    // The render saved alongside the state and the render loaded from that state must agree on
    // every sample within 1e-4.
    EXPECT_EQ(firstDifference(saved.samples, loaded.samples), -1);
    // The plain render must differ from the loaded one, which shows that the state carries the
    // preset's setting.
    EXPECT_NE(firstDifference(renderTo("plain.wav", "--seconds 1").samples, loaded.samples), -1);
}

TEST_F(RenderTest, MidiNotesAndControllersSoundAtTheirTimes) {
    // 480 ticks a quarter, 120 bpm, then 60 bpm from beat 1 (0.5 s): the
    // note at beat 2 sounds from 1.5 s to 2 s. Each variant adds one event;
    // the render first departs from the plain one where that event falls.
    const std::vector<TimedBytes> base = {
        {0, bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})},
        {480, bytes({0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40})},
        {960, bytes({0x90, 57, 110})},
        {1200, bytes({0x80, 57, 0})},
    };
    const auto render = [&](const std::string& name, const std::vector<TimedBytes>& extra) {
        auto timed = base;
        timed.insert(timed.end(), extra.begin(), extra.end());
        // The sort is stable, so extra events at the same tick as a base event keep their place
        // after it.
        std::stable_sort(timed.begin(), timed.end(),
                         [](const TimedBytes& a, const TimedBytes& b) { return a.tick < b.tick; });
        const auto midi = writeFile(name + ".mid", smf(0, 480, {events(timed, 1920)}));
        return renderTo(name + ".wav", "--rate 8000 --seconds 3 --midi " + quoted(midi));
    };
    const Wav plain = render("plain", {});
    // The tolerance is 40 frames (0.005 s at 8000 Hz) around frame 12000.
    EXPECT_NEAR(firstSound(plain.samples), 1.5 * 8000, 0.005 * 8000);

    struct Case {
        const char* name;
        std::vector<TimedBytes> extra;
        double seconds;
    };
    // At 8000 Hz, a first difference at 2.5 s is frame 20000 and one at 1.75 s is frame 14000.
    const Case cases[] = {
        {"note-at-beat-3", {{1440, bytes({0x90, 69, 110})}, {1680, bytes({0x80, 69, 0})}}, 2.5},
        {"bend-at-beat-2.25", {{1080, bytes({0xE0, 0x00, 0x60})}}, 1.75},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(firstDifference(plain.samples, render(c.name, c.extra).samples), c.seconds * 8000, 0.005 * 8000)
            << c.name;
}

// measure takes the peak and the RMS over the finite samples only, yet divides the sum of squares
// by the full count. In the last case, (0.0625 + 0.0625) / 4 gives sqrt(0.125 / 4), and the two
// non-finite samples are counted. An empty input gives 0 for all three values.
TEST(RenderMeasureTest, PeakRmsAndNonFiniteSamples) {
    struct Case {
        const char* label;
        std::vector<float> samples;
        double peak, rms;
        size_t nonFinite;
    };
    const Case cases[] = {
        {"silence", {0.f, 0.f, 0.f, 0.f}, 0.0, 0.0, 0},
        {"nothing", {}, 0.0, 0.0, 0},
        {"full scale square", {1.f, -1.f, 1.f, -1.f}, 1.0, 1.0, 0},
        {"negative peak", {0.f, -0.5f}, 0.5, std::sqrt(0.125), 0},
        {"non-finite skipped", {NAN, INFINITY, 0.25f, -0.25f}, 0.25, std::sqrt(0.125 / 4.0), 2},
    };
    for (const auto& c : cases) {
        render::Result r;
        r.interleaved = c.samples;
        render::measure(r);
        EXPECT_DOUBLE_EQ(r.peak, c.peak) << c.label;
        EXPECT_NEAR(r.rms, c.rms, 1e-12) << c.label;
        EXPECT_EQ(r.nonFinite, c.nonFinite) << c.label;
    }
}

}  // namespace
