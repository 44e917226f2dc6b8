// tarnwick-render, run as the README runs it: a real process loading the
// built module, writing a WAV file.

#include "hosts/render/Render.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <sys/wait.h>

namespace
{

struct RenderRun
{
    int exitCode;
    std::string output; // stdout and stderr
};

RenderRun runRender(const std::string& arguments)
{
    const std::string command = std::string("'") + TARNWICK_RENDER_PATH + "' " + arguments + " 2>&1";
    RenderRun run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using RenderTest = TempHome;

TEST_F(RenderTest, WritesAValidStereoWav)
{
    const auto wav = home / "out.wav";
    const RenderRun run = runRender(std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --out '" + wav.string() +
                              "' --seconds 0.5 --rate 44100 --block 100");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("peak"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("rms"), std::string::npos) << run.output;

    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.frames, 22050); // 0.5 s, the last block shorter than the others
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    std::vector<float> samples(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    for (float s : samples)
        ASSERT_TRUE(std::isfinite(s));
}

TEST_F(RenderTest, RefusesWhatItCannotRun)
{
    const auto notAModule = home / "not-a-module.clap";
    put(notAModule, "plain text");
    struct Case
    {
        const char* label;
        std::string arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"no arguments", "", 2, "required"},
        {"missing value", "--plugin", 2, "missing value"},
        {"zero seconds", "--plugin x --out y --seconds 0", 2, "bad option"},
        {"unknown option", "--plugin x --out y --loud 11", 2, "bad option"},
        {"no such module", "--plugin '" + (home / "none.clap").string() + "' --out '" + (home / "o.wav").string() + "'",
         1, "dlopen failed"},
        {"not a module", "--plugin '" + notAModule.string() + "' --out '" + (home / "o.wav").string() + "'", 1,
         "dlopen failed"},
        {"unwritable output", std::string("--plugin '") + TARNWICK_CLAP_PATH + "' --seconds 0.1 --out '" +
                                  (notAModule / "o.wav").string() + "'",
         1, "cannot write"},
    };
    for (const auto& c : cases)
    {
        const RenderRun run = runRender(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.label << "\n" << run.output;
    }
    EXPECT_EQ(runRender("--help").exitCode, 0);
}

TEST(RenderMeasureTest, PeakRmsAndNonFiniteSamples)
{
    struct Case
    {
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
    for (const auto& c : cases)
    {
        render::Result r;
        r.interleaved = c.samples;
        render::measure(r);
        EXPECT_DOUBLE_EQ(r.peak, c.peak) << c.label;
        EXPECT_NEAR(r.rms, c.rms, 1e-12) << c.label;
        EXPECT_EQ(r.nonFinite, c.nonFinite) << c.label;
    }
}

} // namespace
