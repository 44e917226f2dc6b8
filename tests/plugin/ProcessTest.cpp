// The processing loop as a host drives it: events at their frames, note ends
// at the first frame of their sub-block, the patch-swap fades, outputs of
// every shape, real-time safety, and any rate and block size.

#include "tests/plugin/InstanceFixture.h"
#include "params/GestureLoop.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/support/AllocationTrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cfloat>
#include <random>
#include <set>
#include <thread>

namespace instancetest {
namespace {

using claphost::InputEvents;
using claphost::noteEvent;
using claphost::OutputEvents;

std::vector<clap_event_note_t> noteEnds(const OutputEvents& out) {
    std::vector<clap_event_note_t> ends;
    for (size_t i = 0; i < out.size(); ++i)
        if (out.at(i).type == CLAP_EVENT_NOTE_END) ends.push_back(out.as<clap_event_note_t>(i));
    return ends;
}

float peak(const std::vector<float>& x, uint32_t from, uint32_t to) {
    float p = 0.f;
    for (uint32_t i = from; i < to; ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

using ProcessTest = InstanceTest;

TEST_F(ProcessTest, EventsTakeEffectAtTheirFrame) {
    testhost::TestHost host;
    auto plugin = running(host);
    InputEvents in;
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
    in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, 60, 0.0, 1).header);  // same frame: never sounds
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 5, 64, 1.0, 2).header);
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 20, 67, 1.0, 3).header);  // at the block's end: never delivered
    OutputEvents out;
    ASSERT_EQ(plugin->process(20, in, out), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(peak(plugin->left(), 0, 5), 0.f);
    EXPECT_GT(peak(plugin->left(), 5, 20), 0.f);
    auto ends = noteEnds(out);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].note_id, 1);
    EXPECT_EQ(ends[0].header.time, 0u);

    // Choking everything ends note 2 only: note 3 never started.
    in.clear();
    out.clear();
    in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 3, -1, 0.0, -1, -1, -1).header);
    plugin->process(16, in, out);
    ends = noteEnds(out);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].note_id, 2);
    EXPECT_EQ(ends[0].header.time, 3u);
}

// Automation inside a block is heard from the frame it lands on: the
// sub-blocks after it read the parameters again, the ones before do not
// differ from a run without it.
TEST_F(ProcessTest, AutomationInsideABlockIsHeardFromItsFrame) {
    struct Case {
        clap_id param;
        double value;
    };
    for (const Case c : {Case{tarnwick::param_id::kMasterLevel, 20.0}, Case{tarnwick::param_id::oscRatio(0), 7.0},
                         Case{tarnwick::param_id::oscLevel(0), 0.0}}) {
        testhost::TestHost host;
        auto plain = running(host);
        auto automated = running(host);
        InputEvents on;
        on.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
        OutputEvents out;
        plain->process(256, on, out);
        automated->process(256, on, out);
        InputEvents none;
        InputEvents automation;
        automation.add(paramValue(100, c.param, c.value).header);
        plain->process(256, none, out);
        automated->process(256, automation, out);
        float before = 0.f, after = 0.f;
        for (uint32_t i = 0; i < 100; ++i)
            before = std::max(before, std::fabs(plain->left()[i] - automated->left()[i]));
        for (uint32_t i = 100; i < 116; ++i)
            after = std::max(after, std::fabs(plain->left()[i] - automated->left()[i]));
        EXPECT_EQ(before, 0.f) << c.param;
        EXPECT_GT(after, 0.f) << c.param;
    }
}

TEST_F(ProcessTest, NoteEndsCarryTheFirstFrameOfTheirSubBlock) {
    struct Case {
        const char* label;
        uint32_t frames;
        std::vector<uint32_t> eventFrames;  // a parameter event at each, splitting the block
        std::set<uint32_t> subBlockStarts;
    };
    const Case cases[] = {
        {"no events", 40, {}, {0, 16, 32}},
        {"events at 0, 0 and 5", 20, {0, 0, 5}, {0, 5}},
        {"event at 17", 40, {17}, {0, 16, 17, 33}},
        {"event past the end", 20, {20}, {0, 16}},
    };
    for (const auto& c : cases) {
        testhost::TestHost host;
        auto plugin = running(host);
        // Eight notes released one after another end at scattered frames.
        InputEvents in;
        OutputEvents out;
        for (int16_t k = 0; k < 8; ++k)
            in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, static_cast<int16_t>(48 + k), 0.9, k).header);
        plugin->process(16, in, out);
        std::set<int32_t> ended;
        for (int block = 0; block < 3000 && ended.size() < 8; ++block) {
            in.clear();
            out.clear();
            if (block % 7 == 0 && block / 7 < 8) in.add(noteEvent(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, block / 7).header);
            for (uint32_t t : c.eventFrames) in.add(paramValue(t, 6000, (block % 10) * 10.0).header);
            plugin->process(c.frames, in, out);
            for (const auto& e : noteEnds(out)) {
                ended.insert(e.note_id);
                EXPECT_TRUE(c.subBlockStarts.count(e.header.time)) << c.label << ": note end at " << e.header.time;
            }
        }
        EXPECT_EQ(ended.size(), 8u) << c.label;
    }
}

TEST_F(ProcessTest, KeysOutsideTheMidiRangeAreAnsweredAtOnce) {
    testhost::TestHost host;
    auto plugin = running(host);
    InputEvents in;
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 2, 128, 1.0, 7).header);
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 4, -1, 1.0, 8).header);
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 6, 32767, 1.0, 9).header);
    OutputEvents out;
    EXPECT_EQ(plugin->process(32, in, out), CLAP_PROCESS_SLEEP);
    EXPECT_EQ(peak(plugin->left(), 0, 32), 0.f);
    const auto ends = noteEnds(out);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].note_id, 7);
    EXPECT_EQ(ends[0].key, 128);
    EXPECT_EQ(ends[1].header.time, 4u);
    EXPECT_EQ(ends[2].key, 32767);
}

// Renders `blocks` blocks of 64 frames with a note held from the first. The
// note is quiet: at full velocity the default patch reaches the output
// limiter, whose gain would bend the fade curves these tests measure.
std::vector<float> heldNote(claphost::PluginInstance& plugin, int blocks) {
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        InputEvents in;
        if (b == 0) in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 57, 0.3, 1).header);
        OutputEvents out;
        plugin.processHere(64, in, out);
        all.insert(all.end(), plugin.left().begin(), plugin.left().begin() + 64);
    }
    return all;
}

TEST_F(ProcessTest, PatchSwapWhileStoppedFadesInOver960Frames) {
    testhost::TestHost host, referenceHost;
    auto plugin = make(host);
    auto reference = make(referenceHost);
    ASSERT_TRUE(plugin->activate(48000.0, 1, 1024));
    ASSERT_TRUE(reference->activate(48000.0, 1, 1024));
    ASSERT_TRUE(load(*plugin, save(*plugin)));  // not processing: no wait, the fade comes with the next block
    ASSERT_TRUE(plugin->startProcessing());
    ASSERT_TRUE(reference->startProcessing());

    std::vector<float> swapped, plain;
    host.runOnAudioThread([&] { swapped = heldNote(*plugin, 20); });
    referenceHost.runOnAudioThread([&] { plain = heldNote(*reference, 20); });
    for (uint32_t i = 0; i < 960; ++i)
        if (std::fabs(plain[i]) > 1e-3f) {
            ASSERT_NEAR(swapped[i] / plain[i], (i + 1) / 960.f, 1e-4f) << i;
        }
    for (uint32_t i = 960; i < plain.size(); ++i) ASSERT_EQ(swapped[i], plain[i]) << i;
}

TEST_F(ProcessTest, PatchSwapWhileProcessingFadesOutIn240FramesThenHoldsSilence) {
    testhost::TestHost host, referenceHost;
    auto plugin = running(host);
    auto reference = running(referenceHost);
    const auto state = save(*plugin);

    // The audio thread plays a held note (quiet, as in heldNote) block after
    // block while the main thread loads a state, which waits for the fade to
    // reach silence.
    std::atomic<int> blocks{0};
    std::atomic<bool> loaded{false};
    std::vector<float> swapped;
    std::thread audio([&] {
        host.becomeAudioThread();
        int after = 0;
        for (int b = 0; after < 8; ++b) {
            InputEvents in;
            if (b == 0) in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 57, 0.3, 1).header);
            OutputEvents out;
            plugin->processHere(64, in, out);
            swapped.insert(swapped.end(), plugin->left().begin(), plugin->left().begin() + 64);
            blocks.fetch_add(1);
            if (loaded.load()) ++after;
        }
    });
    while (blocks.load() < 30) std::this_thread::yield();
    EXPECT_TRUE(load(*plugin, state));
    loaded.store(true);
    audio.join();

    std::vector<float> plain;
    referenceHost.runOnAudioThread([&] { plain = heldNote(*reference, static_cast<int>(swapped.size() / 64)); });
    ASSERT_EQ(plain.size(), swapped.size());
    size_t start = 0;
    while (start < plain.size() && swapped[start] == plain[start]) ++start;
    ASSERT_LT(start + 240, plain.size()) << "no fade";
    start -= start % 64;  // the fade begins with a block
    for (size_t k = 0; k < 240; ++k)
        if (std::fabs(plain[start + k]) > 1e-2f) {
            ASSERT_NEAR(swapped[start + k] / plain[start + k], 1.f - (k + 1) / 240.f, 1e-4f) << k;
        }
    for (size_t i = start + 240; i < swapped.size(); ++i)
        ASSERT_EQ(swapped[i], 0.f) << "frame " << i - start << " after the fade began";
}

// How long the wait lasts is SilenceWaitTest's, on a clock stepped by hand;
// here: a swap completes in every state the audio side can be in.
TEST_F(ProcessTest, StateLoadCompletesWhetherTheAudioSideAnswersSleepsOrIsStopped) {
    testhost::TestHost host;
    auto plugin = running(host);
    const auto state = save(*plugin);

    // Processing, but the host sends no block: the wait gives up.
    EXPECT_TRUE(load(*plugin, state));

    // Asleep: the host calls no block until it has a reason; nothing to wait for.
    InputEvents in;
    OutputEvents out;
    for (int b = 0; b < 100 && plugin->process(64, in, out) != CLAP_PROCESS_SLEEP; ++b) {
    }
    ASSERT_EQ(plugin->process(64, in, out), CLAP_PROCESS_SLEEP);
    EXPECT_TRUE(load(*plugin, state));

    // Stopped: likewise.
    plugin->stopProcessing();
    EXPECT_TRUE(load(*plugin, state));
}

// A host that obeys "sleep" stops calling process: whatever the decimators and
// the DC blocker still hold must have died away by then. A choke cuts the note
// off at once, which leaves the most behind.
TEST_F(ProcessTest, SleepComesOnlyAfterTheOutputTailHasDecayed) {
    for (const double choice : {0.0, 1.0, 2.0, 3.0})  // 1x, 2x, 4x, 8x
    {
        testhost::TestHost host;
        auto plugin = make(host);
        flush(*plugin, {{tarnwick::param_id::kOversampling, choice}});
        ASSERT_TRUE(plugin->activate(48000.0, 1, 1024));
        ASSERT_TRUE(plugin->startProcessing());
        InputEvents in;
        OutputEvents out;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
        for (int b = 0; b < 20; ++b) {
            plugin->process(64, in, out);
            in.clear();
        }
        in.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, 60, 0.0, 1).header);
        int blocks = 0;
        while (plugin->process(64, in, out) != CLAP_PROCESS_SLEEP) {
            in.clear();
            ASSERT_LT(++blocks, 2000) << choice << ": never sleeps";
        }
        EXPECT_LT(std::fabs(plugin->left()[63]), 1e-6f) << choice;
        EXPECT_LT(std::fabs(plugin->right()[63]), 1e-6f) << choice;
        // What a host that kept calling would have heard.
        in.clear();
        plugin->process(64, in, out);
        EXPECT_LT(peak(plugin->left(), 0, 64), 1e-6f) << choice;
        EXPECT_LT(peak(plugin->right(), 0, 64), 1e-6f) << choice;
    }
}

TEST_F(ProcessTest, OutputsOfAnyShapeGetTheStereoSignal) {
    struct Case {
        const char* label;
        uint32_t channels;
        bool doubles;
    };
    const Case cases[] = {
        {"mono, 32-bit", 1, false},  {"three channels, 32-bit", 3, false},
        {"stereo, 64-bit", 2, true}, {"three channels, 64-bit", 3, true},
        {"mono, 64-bit", 1, true},
    };
    constexpr uint32_t kFrames = 256;

    testhost::TestHost referenceHost;
    auto reference = running(referenceHost);
    InputEvents in;
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 67, 1.0, 2).header);
    OutputEvents out;
    reference->process(kFrames, in, out);
    const std::vector<float> left(reference->left().begin(), reference->left().begin() + kFrames);
    const std::vector<float> right(reference->right().begin(), reference->right().begin() + kFrames);
    ASSERT_GT(peak(left, 0, kFrames), 0.f);

    for (const auto& c : cases) {
        testhost::TestHost host;
        auto plugin = running(host);
        std::vector<std::vector<float>> f32(c.channels, std::vector<float>(kFrames, 7.f));
        std::vector<std::vector<double>> f64(c.channels, std::vector<double>(kFrames, 7.0));
        std::vector<float*> p32;
        std::vector<double*> p64;
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            p32.push_back(f32[ch].data());
            p64.push_back(f64[ch].data());
        }
        clap_audio_buffer_t buffer{};
        buffer.channel_count = c.channels;
        if (c.doubles)
            buffer.data64 = p64.data();
        else
            buffer.data32 = p32.data();
        clap_process_t p{};
        p.frames_count = kFrames;
        p.audio_outputs = &buffer;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        OutputEvents sink;
        p.out_events = sink.list();
        host.runOnAudioThread([&] { EXPECT_EQ(plugin->get()->process(plugin->get(), &p), CLAP_PROCESS_CONTINUE); });

        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (uint32_t i = 0; i < kFrames; ++i) {
                const float want = c.channels == 1 ? 0.5f * (left[i] + right[i]) : ch == 0 ? left[i] : right[i];
                const double got = c.doubles ? f64[ch][i] : f32[ch][i];
                ASSERT_NEAR(got, want, 1e-7) << c.label << ", channel " << ch << ", frame " << i;
            }
    }
}

// At the default oversampling, and without: the voices then run their
// operators side by side.
class AudioThreadTrap : public ProcessTest, public ::testing::WithParamInterface<double> {};

TEST_P(AudioThreadTrap, NeverAllocatesLocksOrWaits) {
    testhost::TestHost host;
    auto plugin = make(host);
    if (GetParam() >= 0.0) flush(*plugin, {{tarnwick::param_id::kOversampling, GetParam()}});
    ASSERT_TRUE(plugin->activate(48000.0, 1, 512));
    ASSERT_TRUE(plugin->startProcessing());
    const auto state = save(*plugin);
    OutputEvents out;
    out.reserve(4096);

    std::mt19937 random(7);
    int armedBlocks = 0;
    auto block = [&](const InputEvents& in, uint32_t frames) {
        clap_process_status status = CLAP_PROCESS_ERROR;
        host.runOnAudioThread([&] {
            const testhost::AllocationTrap::Scope trap;
            status = plugin->processHere(frames, in, out);
        });
        ++armedBlocks;
        out.clear();
        return status;
    };

    const auto before = testhost::AllocationTrap::counts();
    {
        // A held chord: every voice busy, so that they run side by side.
        InputEvents chord;
        for (int k = 0; k < 8; ++k)
            chord.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, static_cast<int16_t>(48 + 3 * k), 0.7, 100 + k).header);
        block(chord, 512);
        block(InputEvents{}, 512);
    }
    for (int b = 0; b < 40; ++b) {
        InputEvents in;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, random() % 500, static_cast<int16_t>(40 + random() % 40), 0.8, b).header);
        in.add(noteEvent(CLAP_EVENT_NOTE_OFF, random() % 500, -1, 0.0, b - 3).header);
        in.add(paramValue(random() % 500, tarnwick::param_id::kFilterFreq, 200.0 + random() % 5000)
                   .header);                                                                   // filter automation
        in.add(paramValue(random() % 500, tarnwick::param_id::kOutputLimiter, b % 2).header);  // limiter on and off
        // VCA and both gate stages; every effect woken, then switched off again
        // to fade out and fall asleep in the tail.
        in.add(paramValue(random() % 500, tarnwick::param_id::kOutputStage, b % 3).header);
        in.add(paramValue(random() % 500, tarnwick::param_id::fxBypass(b % 6), b < 24 ? 0 : 1).header);
        in.add(midi(random() % 500, 0xB0, 1, random() % 128).header);
        in.add(midi(random() % 500, 0xE0, 0, random() % 128).header);
        in.add(midi(random() % 500, 0x92, 64, 100).header);
        block(in, 512);
        // Sub-blocks without an event only move what time moves.
        if (b % 4 == 3) block(InputEvents{}, 512);
        if (b == 20) {
            EXPECT_TRUE(load(*plugin, state));  // a swap: the fade and the reset run in the next blocks
        }
    }
    InputEvents none;
    InputEvents allOff;
    allOff.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1, -1, -1).header);
    block(allOff, 512);
    // The output's tail decays first (well under two seconds), then the instance sleeps.
    int tailBlocks = 0;
    while (block(none, 512) != CLAP_PROCESS_SLEEP && tailBlocks < 200) ++tailBlocks;
    EXPECT_LT(tailBlocks, 200);
    EXPECT_EQ(block(none, 512), CLAP_PROCESS_SLEEP);

    const auto after = testhost::AllocationTrap::counts();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.locks, before.locks);
    EXPECT_EQ(after.waits, before.waits);
    EXPECT_GT(armedBlocks, 40);

    // The trap itself works: an allocation inside a scope is seen.
    {
        const testhost::AllocationTrap::Scope trap;
        auto* leak = new std::vector<int>(3);
        delete leak;
    }
    EXPECT_GT(testhost::AllocationTrap::counts().allocations, after.allocations);
}

INSTANTIATE_TEST_SUITE_P(Oversampling, AudioThreadTrap, ::testing::Values(-1.0, 0.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param < 0.0 ? std::string("Default") : std::string("None");
                         });

TEST(GestureLoopAudioSide, NeverAllocatesLocksOrWaits) {
    // The perform surface's loop on its own (the module's copy cannot be reached from
    // here): every audio-side path under the trap, with the surface's writes between
    // blocks: record, play, overdub, a length arriving while the loop runs (handed back),
    // stop, clear, a length while stopped, and a loaded loop's hand-over.
    tarnwick::ParameterRig rig;
    tarnwick::GestureLoop loop(&rig);
    for (int lane = 0; lane < 4; ++lane) loop.setTarget(lane, tarnwick::param_id::macro(lane));
    tarnwick::GestureLoop::Snapshot loaded;
    loaded.bars = 1;
    loaded.lanes[3].assign(96, 0.4f);

    const auto before = testhost::AllocationTrap::counts();
    double position = 0.0;
    auto block = [&](bool following) {
        const testhost::AllocationTrap::Scope trap;
        loop.process(512, 48000.0, 120.0, following, position, 0.0, 4.0);
        position += 512 / 48000.0 * 2.0;
    };
    auto blocks = [&](int n, bool following) {
        for (int i = 0; i < n; ++i) block(following);
    };

    loop.requestBars(1);
    loop.requestArm();
    loop.touch(0, 0.25f);
    blocks(200, false);  // records one bar, then plays
    loop.touch(0, 0.75f);
    loop.requestArm();  // overdub
    blocks(20, false);
    loop.release(0);
    loop.requestedBars.store(5);  // a length that raced with the loop leaving idle
    blocks(20, true);
    EXPECT_EQ(loop.requestedBars.load(), 1);
    loop.requestStop();
    blocks(5, true);
    loop.requestBars(3);
    loop.requestArm();
    blocks(5, true);
    loop.requestClear();
    blocks(5, false);
    loop.load(loaded);
    loop.requestArm();
    blocks(20, false);
    EXPECT_EQ(loop.published.recordedMask.load(), 0b1000u);

    const auto after = testhost::AllocationTrap::counts();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.locks, before.locks);
    EXPECT_EQ(after.waits, before.waits);
}

bool usable(float x) {
    const float a = std::fabs(x);
    return x == 0.f || (a >= FLT_MIN && a <= 1.f);
}

TEST_F(ProcessTest, AnyRateAndBlockSizeWithRandomEventsStaysFinite) {
    const double rates[] = {1000.0, 1234.5678, 8000.0, 22050.0, 48000.0, 192000.0, 768000.0};
    const uint32_t sizes[] = {1, 2, 15, 16, 17, 4096, 16384};
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0.0};

    for (double rate : rates) {
        testhost::TestHost host;
        auto plugin = running(host, rate, 16384);
        const auto& params = ext<clap_plugin_params_t>(*plugin, CLAP_EXT_PARAMS);
        const uint32_t paramCount = params.count(plugin->get());
        for (uint32_t size : sizes)
            for (int round = 0; round < 2; ++round) {
                InputEvents in;
                for (int e = 0; e < 24; ++e) {
                    const auto t = static_cast<uint32_t>(random() % (size + 1));
                    switch (random() % 6) {
                    case 0:
                        in.add(noteEvent(CLAP_EVENT_NOTE_ON, t, static_cast<int16_t>(random() % 140 - 6),
                                         unit(random) * 1.2, static_cast<int32_t>(random() % 16),
                                         static_cast<int16_t>(random() % 18 - 1))
                                   .header);
                        break;
                    case 1:
                        in.add(noteEvent(CLAP_EVENT_NOTE_OFF, t, static_cast<int16_t>(random() % 130 - 1), 0.0,
                                         static_cast<int32_t>(random() % 17) - 1)
                                   .header);
                        break;
                    case 2: {
                        clap_param_info_t info{};
                        params.get_info(plugin->get(), static_cast<uint32_t>(random() % paramCount), &info);
                        const double v = random() % 5 == 0
                                             ? specials[random() % 6]
                                             : info.min_value + unit(random) * (info.max_value - info.min_value);
                        in.add(paramValue(t, info.id, v).header);
                        break;
                    }
                    case 3:
                        in.add(midi(t, static_cast<uint8_t>(0x80 + random() % 0x70), random() % 128, random() % 128)
                                   .header);
                        break;
                    case 4: {
                        clap_event_note_expression_t x{};
                        x.header = {sizeof x, t, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
                        x.expression_id = static_cast<clap_note_expression>(random() % 7);
                        x.note_id = -1;
                        x.port_index = -1;
                        x.channel = -1;
                        x.key = -1;
                        x.value = random() % 4 == 0 ? specials[random() % 6] : unit(random) * 4.0 - 2.0;
                        in.add(x.header);
                        break;
                    }
                    default: {
                        clap_event_param_mod_t m{};
                        m.header = {sizeof m, t, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
                        m.param_id = 3002;
                        m.note_id = -1;
                        m.port_index = -1;
                        m.channel = -1;
                        m.key = random() % 2 ? -1 : 60;
                        m.amount = random() % 4 == 0 ? specials[random() % 6] : unit(random);
                        in.add(m.header);
                        break;
                    }
                    }
                }
                OutputEvents out;
                ASSERT_NE(plugin->process(size, in, out), CLAP_PROCESS_ERROR) << rate << " Hz, " << size;
                for (uint32_t i = 0; i < size; ++i)
                    ASSERT_TRUE(usable(plugin->left()[i]) && usable(plugin->right()[i]))
                        << rate << " Hz, block " << size << ", frame " << i << ": " << plugin->left()[i] << ", "
                        << plugin->right()[i];
            }
    }
}

// A host that breaks its promise and sends more frames than it activated
// for still gets every frame, computed as if the block had been allowed.
TEST_F(ProcessTest, BlockLongerThanTheActivatedMaximumIsProcessedInPieces) {
    const ScopedPolicy policy("log");
    auto render = [&](uint32_t maxFrames) {
        testhost::TestHost host;
        auto plugin = running(host, 48000.0, maxFrames);
        InputEvents in;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, 5, 60, 0.9).header);
        in.add(noteEvent(CLAP_EVENT_NOTE_OFF, 1500, 60, 0.0).header);
        OutputEvents out;
        EXPECT_NE(plugin->process(2000, in, out), CLAP_PROCESS_ERROR);
        return std::make_pair(plugin->left(), plugin->right());
    };
    const auto allowed = render(4096);
    const auto oversized = render(64);
    ASSERT_GE(oversized.first.size(), 2000u);
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(oversized.first[i], allowed.first[i]) << "frame " << i;
        ASSERT_EQ(oversized.second[i], allowed.second[i]) << "frame " << i;
    }
}

// Every finite rate from 1,000 to 768,000 Hz activates, the odd ones a
// validator tries included. Past the top the delay and the reverbs would
// allocate gigabytes: refused with a log line, and the instance stays ready.
TEST_F(ProcessTest, RatesOutsideOneKilohertzTo768kAreRefusedWithoutPreparingAnything) {
    const ScopedPolicy policy("log");  // an infinite rate is also the host's slip
    struct Case {
        double rate;
        bool accepted;
    };
    const Case cases[] = {
        {999.99, false},    {1000.0, true},    {1234.5678, true}, {2748.0, true},
        {7806.0, true},     {8000.0, true},    {12345.678, true}, {22050.0, true},
        {45678.901, true},  {123456.78, true}, {384000.0, true},  {768000.0, true},
        {768000.01, false}, {1e9, false},      {2e9, false},      {std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases) {
        testhost::TestHost host;
        auto plugin = make(host);
        EXPECT_EQ(plugin->activate(c.rate, 1, 256), c.accepted) << c.rate;
        if (c.accepted) continue;
        EXPECT_TRUE(host.logged(CLAP_LOG_ERROR, "is outside 1000 to 768000 Hz")) << c.rate;
        // Still inactive, so a usable rate takes.
        ASSERT_TRUE(plugin->activate(48000.0, 1, 256)) << c.rate;
        ASSERT_TRUE(plugin->startProcessing());
        InputEvents in;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 69, 1.0, 1).header);
        OutputEvents out;
        plugin->process(256, in, out);
        EXPECT_GT(peak(plugin->left(), 0, 256), 0.f) << c.rate;
    }

    // Without a host log to tell, the refusal allocates nothing at all.
    testhost::TestHost quiet;
    quiet.withdraw(CLAP_EXT_LOG);
    auto plugin = make(quiet);
    const auto before = testhost::AllocationTrap::counts();
    {
        const testhost::AllocationTrap::Scope trap;
        EXPECT_FALSE(plugin->get()->activate(plugin->get(), 1e9, 1, 256));
    }
    EXPECT_EQ(testhost::AllocationTrap::counts().allocations, before.allocations);
}

TEST_F(ProcessTest, ARateThatIsNotPositiveRunsAt48k) {
    const ScopedPolicy policy("log");  // the base reports the host's slip and carries on
    testhost::TestHost host;
    auto plugin = make(host);
    ASSERT_TRUE(plugin->activate(0.0, 1, 256));
    ASSERT_TRUE(plugin->startProcessing());
    InputEvents in;
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 69, 1.0, 1).header);
    OutputEvents out;
    plugin->process(256, in, out);
    EXPECT_GT(peak(plugin->left(), 0, 256), 0.f);
    for (float x : plugin->left()) ASSERT_TRUE(std::isfinite(x));
    // The tail has no rate to count in: the latency alone.
    const auto& tail = ext<clap_plugin_tail_t>(*plugin, CLAP_EXT_TAIL);
    const auto& latency = ext<clap_plugin_latency_t>(*plugin, CLAP_EXT_LATENCY);
    EXPECT_EQ(tail.get(plugin->get()), latency.get(plugin->get()));
}

}  // namespace
}  // namespace instancetest
