// Tuning sources: the rig's file tuning with its three-slot publication, and
// the MTS-ESP source over our client layer with and without a master.
#include "params/MtsTuning.h"
#include "params/ParameterRig.h"
#include "platform/MtsClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tarnwick {
namespace {

using TunTuning = ParameterRig::TunTuning;

// Gives key k the offset k - 69 + semitones, so key 69 carries exactly the shift; shifted(0.5)
// puts key 69 at 0.5 and key 70 at 1.5.
TunTuning shifted(double semitones) {
    TunTuning t;
    t.name = "shifted";
    for (int k = 0; k < 128; ++k) t.semitones[static_cast<std::size_t>(k)] = k - 69 + semitones;
    t.plays.fill(1);
    return t;
}

struct Taken {
    dsp::TableTuning table;
    bool active = false;
    bool fresh = false;
};
Taken take(ParameterRig& rig) {
    Taken t;
    // fresh holds takeTuning's answer on whether a new publication was waiting, while table and
    // active hold what it wrote.
    t.fresh = rig.takeTuning(t.table, t.active);
    return t;
}

TEST(RigTuning, ReaderTakesOnlyTheNewestPublication) {
    ParameterRig rig;
    EXPECT_FALSE(take(rig).fresh);  // nothing published yet

    rig.setTunTuning(shifted(0.25));
    rig.setTunTuning(shifted(0.5));
    // Two publications before one take: the reader gets only the newer one, with key 69 at 0.5.
    Taken t = take(rig);
    ASSERT_TRUE(t.fresh);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.table.semitones(69, 0), 0.5);
    EXPECT_FALSE(take(rig).fresh);  // taken once

    // Clearing also publishes: the reader then sees an inactive tuning with every key at k - 69
    // and playing.
    rig.clearTunTuning();
    t = take(rig);
    ASSERT_TRUE(t.fresh);
    EXPECT_FALSE(t.active);
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(t.table.semitones(k, 0), k - 69.0);
        EXPECT_TRUE(t.table.plays(k, 0));
    }
    EXPECT_FALSE(rig.tunTuning().has_value());
    // Three changes were counted: two installs and one clear.
    EXPECT_EQ(rig.tuningChanges(), 3);
}

TEST(RigTuning, InstalledTuningIsSanitised) {
    ParameterRig rig;
    TunTuning t = shifted(0.0);
    t.semitones[10] = 200.0;
    t.semitones[11] = -1e300;
    t.semitones[12] = std::numeric_limits<double>::quiet_NaN();
    t.semitones[13] = std::numeric_limits<double>::infinity();
    t.plays[14] = 0;
    t.plays[15] = 7;
    t.name = std::string(255, 'n') + "\xE2\x82\xAC";  // the euro sign would straddle byte 256
    t.path = std::string(4097, 'p');
    rig.setTunTuning(t);

    const TunTuning& in = *rig.tunTuning();
    // Offsets are limited to plus or minus 128, so 200 becomes 128.0 and -1e300 becomes -128.0.
    EXPECT_EQ(in.semitones[10], 128.0);
    EXPECT_EQ(in.semitones[11], -128.0);
    // A key whose offset is not finite falls back to its equal-tempered offset, 12 - 69 = -57, and
    // is marked silent.
    EXPECT_EQ(in.semitones[12], 12 - 69.0);
    EXPECT_EQ(in.plays[12], 0);  // not finite: equal temperament, silent
    EXPECT_EQ(in.semitones[13], 13 - 69.0);
    EXPECT_EQ(in.plays[13], 0);
    EXPECT_EQ(in.plays[14], 0);
    // Any nonzero plays value is stored as 1.
    EXPECT_EQ(in.plays[15], 1);
    // With a limit of 256 bytes, the three-byte sign starting at byte 256 is dropped whole,
    // leaving 255 bytes.
    EXPECT_EQ(in.name, std::string(255, 'n'));
    // A path longer than 4096 bytes is emptied, not clipped.
    EXPECT_EQ(in.path, "");

    // The table handed to the reader carries the sanitised values, not the ones passed in.
    const Taken taken = take(rig);
    EXPECT_EQ(taken.table.semitones(10, 0), 128.0);
    EXPECT_FALSE(taken.table.plays(12, 0));
    EXPECT_FALSE(taken.table.plays(14, 0));
    EXPECT_TRUE(taken.table.plays(15, 0));
}

TEST(RigTuning, RepublishingSendsTheInstalledState) {
    ParameterRig rig;
    rig.setTunTuning(shifted(1.0));
    take(rig);
    // Republishing after the earlier take hands the reader the installed tuning again.
    rig.publishTuning();
    Taken t = take(rig);
    ASSERT_TRUE(t.fresh);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.table.semitones(69, 0), 1.0);
}

// A master that tunes every key a quarter tone sharp, filters key 61 and
// answers a frequency that is not finite for key 0.
class FakeMaster final : public platform::mts::Master {
public:
    bool hasMaster() const override { return true; }
    bool shouldFilterNote(int key, int) const override { return key == 61; }
    double noteFrequencyHz(int key, int) const override {
        // Key 60 gives 440 * 2^(-8.5 / 12), which the tuning reads back as -8.5 semitones.
        return key == 0 ? std::numeric_limits<double>::infinity() : 440.0 * std::exp2((key - 69 + 0.5) / 12.0);
    }
    const char* scaleName() const override { return "Quarter sharp"; }
};

TEST(MtsTuning, WithoutClientItIsEqualTemperament) {
    MtsTuning mts(nullptr);
    EXPECT_TRUE(MtsTuning::available());
    // With no client, key 60 is plain equal temperament: 60 - 69 = -9.
    EXPECT_EQ(mts.semitones(60, 0), -9.0);
    EXPECT_TRUE(mts.plays(60, 0));
    EXPECT_FALSE(mts.connected());
    EXPECT_FALSE(mts.hasMaster());
    EXPECT_EQ(mts.scaleName(), "");
    const std::uint8_t octave[] = {0xF0, 0x7E, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F, 64, 64,  64,
                                   64,   64,   64,   64,   64,   64,   64,   64,   64, 0xF7};
    // With no client the message is ignored, so receivedSysex stays false.
    mts.parseSysex(octave, sizeof octave);
    EXPECT_FALSE(mts.receivedSysex.load());
}

TEST(MtsTuning, FollowsAMasterAndFiltersKeys) {
    platform::mts::setMasterForTesting(std::make_shared<FakeMaster>());
    MtsTuning mts;
    // The master is cleared right after construction, yet the tuning still reports it, so it is
    // bound when MtsTuning is constructed.
    platform::mts::setMasterForTesting(nullptr);
    EXPECT_TRUE(mts.connected());
    EXPECT_TRUE(mts.hasMaster());
    EXPECT_NEAR(mts.semitones(60, 3), -8.5, 1e-9);
    EXPECT_FALSE(mts.plays(61, 3));  // the master filters it: the key does not play
    EXPECT_TRUE(mts.plays(62, 3));
    // For key 0 the frequency is not finite, so its offset stays at 0 - 69.
    EXPECT_EQ(mts.semitones(0, -1), -69.0);  // a frequency that is not finite: no retuning
    EXPECT_EQ(mts.scaleName(), "Quarter sharp");
}

TEST(MtsTuning, SysexRetunesWithoutAMaster) {
    MtsTuning mts(new platform::mts::Client(nullptr));
    EXPECT_FALSE(mts.connected());

    const std::uint8_t octave[] = {0xF0, 0x7E, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F,  // all channels
                                   114,  64,   64,   64,   64,   64,   64,   64,
                                   64,   64,   64,   64,   0xF7};  // C +50 cents
    // A null buffer, a zero length and a length that is negative as a signed value are each
    // refused without marking receivedSysex or retuning.
    mts.parseSysex(nullptr, 5);
    mts.parseSysex(octave, 0);
    mts.parseSysex(octave, 0x80000000u);  // negative as a signed length
    EXPECT_FALSE(mts.receivedSysex.load());
    EXPECT_EQ(mts.semitones(60, 0), -9.0);

    // A whole message retunes without a master and also makes the tuning report itself as
    // connected.
    mts.parseSysex(octave, sizeof octave);
    EXPECT_TRUE(mts.receivedSysex.load());
    EXPECT_TRUE(mts.connected());
    EXPECT_NEAR(mts.semitones(60, 0), -8.5, 1e-9);
    // Key 61 keeps its equal-tempered offset, 61 - 69 = -8.
    EXPECT_NEAR(mts.semitones(61, 0), -8.0, 1e-9);
}

}  // namespace
}  // namespace tarnwick
