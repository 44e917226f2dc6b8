// The storm backdrop's motion: what notes and controllers do to its envelopes, the turns
// of the cloud, the frame step and the values its renderer reads.
#include "editor/pages/info/StormMotion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <string>

#include "editor/pages/info/StormRenderer.h"
#include "params/MidiActivity.h"
#include "params/MeterSource.h"

namespace {

using namespace tarnwick;

float length(const StormMotion::Quat& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

void bump(MidiActivity& m, int index, int times) {
    for (int i = 0; i < times; ++i) m.bump(index);
}

TEST(StormMotion, NotesAndControllersRaiseTheEnvelopesWithinTheirCaps) {
    MidiActivity midi;
    bump(midi, MidiActivity::kNote, 3);  // before the first look: nothing fires
    StormMotion m(7);
    m.listen(0.f, midi);
    EXPECT_EQ(m.activityEnvelope(), 0.f);
    EXPECT_EQ(m.noteFlash(), 0.f);

    bump(midi, MidiActivity::kNote, 10);
    m.listen(0.f, midi);
    EXPECT_FLOAT_EQ(m.activityEnvelope(), 0.88f);
    EXPECT_FLOAT_EQ(m.noteFlash(), 1.f);
    EXPECT_FLOAT_EQ(m.densityEnvelope(), 0.36f);  // six notes at most

    // Controllers of every kind count, eight at most per frame; the envelope stops at 1.
    bump(midi, MidiActivity::kController + 74, 20);
    m.listen(0.f, midi);
    EXPECT_FLOAT_EQ(m.activityEnvelope(), 1.f);
    // Decay: the flash over 0.9 s, the activity over 1.6 s.
    m.listen(0.9f, midi);
    EXPECT_NEAR(m.noteFlash(), std::exp(-1.f), 1e-5);
    EXPECT_NEAR(m.activityEnvelope(), std::exp(-0.9f / 1.6f), 1e-5);

    StormMotion c(7);
    c.listen(0.f, midi);
    bump(midi, MidiActivity::kPitchBend, 1);
    bump(midi, MidiActivity::kModWheel, 1);
    bump(midi, MidiActivity::kPressure, 1);
    c.listen(0.f, midi);
    EXPECT_FLOAT_EQ(c.activityEnvelope(), 0.09f);
    EXPECT_EQ(c.noteFlash(), 0.f);
}

TEST(StormMotion, FrameStepsStartAtZeroAndAreClampedToATenth) {
    MidiActivity midi;
    StormMotion m(1);
    m.frame(5'000'000, midi);
    EXPECT_EQ(m.elapsedSeconds(), 0.0);
    m.frame(5'016'000, midi);
    EXPECT_NEAR(m.elapsedSeconds(), 0.016, 1e-9);
    m.frame(12'000'000, midi);  // a stalled display
    EXPECT_NEAR(m.elapsedSeconds(), 0.116, 1e-9);
    EXPECT_NEAR(m.phase(), 0.35 * 0.116, 1e-6);
    m.restartClock();  // hidden and shown again
    m.frame(60'000'000, midi);
    EXPECT_NEAR(m.elapsedSeconds(), 0.116, 1e-9);
}

TEST(StormMotion, IdleCloudTurnsHomeOnceOver14Seconds) {
    MidiActivity midi;
    StormMotion m(3);
    m.listen(0.f, midi);
    m.setOrientation({0.3f, 0.2f, 0.1f, 0.9f});
    for (int i = 0; i < 99; ++i) m.listen(0.1f, midi);
    EXPECT_FALSE(m.rotating()) << "not before 10 s";
    m.listen(0.2f, midi);
    ASSERT_TRUE(m.rotating());
    EXPECT_EQ(m.rotationSeconds(), 14.f);
    // Notes during the turn start no other rotation.
    for (int i = 0; i < 130; ++i) {
        bump(midi, MidiActivity::kNote, 1);
        m.listen(0.1f, midi);
        EXPECT_EQ(m.rotationSeconds(), 14.f);
        EXPECT_NEAR(length(m.orientation()), 1.f, 1e-5);
    }
    m.listen(1.f, midi);  // past the 14 s, without notes
    EXPECT_FALSE(m.rotating());
    EXPECT_NEAR(std::fabs(m.orientation().w), 1.f, 1e-5);
}

TEST(StormMotion, NotesNowAndThenTurnTheCloudKeepingItAUnitQuaternion) {
    MidiActivity midi;
    StormMotion m(11);
    m.listen(0.f, midi);
    int started = 0;
    bool was = false;
    for (int i = 0; i < 3000; ++i) {
        bump(midi, MidiActivity::kNote, 1);
        m.listen(0.05f, midi);
        if (m.rotating() && !was) {
            ++started;
            EXPECT_GE(m.rotationSeconds(), 5.f);
            EXPECT_LE(m.rotationSeconds(), 9.f);
        }
        was = m.rotating();
        EXPECT_NEAR(length(m.orientation()), 1.f, 1e-5);
    }
    EXPECT_GT(started, 3);
    EXPECT_EQ(m.idleSeconds(), 0.f);
    EXPECT_NE(m.orientation().w, 1.f);
}

TEST(StormMotion, ValuesCarryPhaseOrientationLevelAndTierDensity) {
    MidiActivity midi;
    MeterSource meters;
    meters.outputLeft = 0.4f;
    meters.outputRight = 1.7f;
    StormMotion m(5);
    m.frame(1'000'000, midi);
    m.frame(1'100'000, midi);
    auto v = m.values(meters);
    EXPECT_NEAR(v[0], 0.035f, 1e-6);
    EXPECT_EQ(v[1], 0.f);
    EXPECT_NEAR(v[2], std::sin(0.1 * 0.13) * 2.5 + 8.0, 1e-5);
    EXPECT_EQ(v[7], 1.f);
    EXPECT_EQ(v[8], 1.f);  // the louder side, clamped
    EXPECT_NEAR(v[9], 0.22f, 1e-6);
    m.tier = 1;
    EXPECT_NEAR(m.values(meters)[9], 0.22f * 0.55f, 1e-6);
    meters.outputRight = -2.f;
    EXPECT_NEAR(m.values(meters)[8], 0.4f, 1e-6);
}

// The cloud is drawn as two copies half a cycle apart, each living one cycle with its own
// set of particles. Over several wraps of the swirl phase, every cycle of every copy must
// bring a field that neither copy showed in the last 7.5 cycles (the sixteen fields the
// seeds allow), and a copy's field may change only where its cycle restarts. A field is
// told by the particles' random numbers in a few cells.
TEST(StormMotion, EachCycleOfEachCopyBringsAFieldNotShownForManyCycles) {
    MidiActivity midi;
    MeterSource meters;
    StormMotion motion(3);
    using Field = std::array<float, 9>;
    const auto fieldOf = [](int seed) {
        Field f{};
        const int cells[3][4] = {{0, 0, 0, 0}, {2, -1, 3, 1}, {-3, 2, 1, 0}};
        for (int k = 0; k < 3; ++k) {
            const storm::CellHash h = storm::cellHash(cells[k][0], cells[k][1], cells[k][2], cells[k][3], seed);
            f[static_cast<std::size_t>(3 * k)] = h.hx;
            f[static_cast<std::size_t>(3 * k + 1)] = h.hy;
            f[static_cast<std::size_t>(3 * k + 2)] = h.hz;
        }
        return f;
    };
    constexpr std::size_t kFreshFor = storm::kCycleSeeds - 1;  // cycle starts of both copies
    std::deque<Field> recent;
    std::array<ui::ShaderCycle, 2> last{};
    int starts = 0, problems = 0;
    std::string first;
    const auto problem = [&](const std::string& what) {
        if (problems++ == 0) first = what;
    };
    // Three and a half wraps of the phase at 20 frames a second.
    const std::int64_t frames = static_cast<std::int64_t>(3.5 * storm::kPhaseWrap / 0.35 * 20.0);
    for (std::int64_t i = 0; i <= frames; ++i) {
        motion.frame(1 + i * 50'000, midi);
        const storm::Uniforms u = storm::uniformsFrom(motion.values(meters), static_cast<double>(i) * 0.05);
        for (int copy = 0; copy < 2; ++copy) {
            const ui::ShaderCycle now = storm::cloudCopy(u, copy);
            ui::ShaderCycle& before = last[static_cast<std::size_t>(copy)];
            if (i > 0) {
                const bool restarted = now.phase < before.phase - 0.5 * storm::kCyclePhase;
                const Field field = fieldOf(now.seed);
                if (!restarted) {
                    if (field != fieldOf(before.seed))
                        problem("copy " + std::to_string(copy) + " changed its field mid-cycle at frame " +
                                std::to_string(i));
                } else {
                    ++starts;
                    for (std::size_t k = 0; k < recent.size(); ++k)
                        if (field == recent[recent.size() - 1 - k])
                            problem("copy " + std::to_string(copy) + " at frame " + std::to_string(i) +
                                    " brings back the field of the cycle start " + std::to_string(k + 1) + " before");
                    recent.push_back(field);
                    if (recent.size() > kFreshFor) recent.pop_front();
                }
            }
            before = now;
        }
    }
    EXPECT_EQ(problems, 0) << "first: " << first;
    EXPECT_GE(starts, static_cast<int>(2 * 3.5 * storm::kPhaseWrap / storm::kCyclePhase) - 2);
}

}  // namespace
