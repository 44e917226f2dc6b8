/*
 * Tests the MTS tuning client, which answers per-key retuning, note filtering and the scale name.
 * Those answers come from a master while one is present and connected, and otherwise from tuning
 * SysEx messages the client has parsed. setMasterForTesting installs a fake master, and
 * registerClient then hands out a client backed by it. Clients built directly with nullptr test
 * the parsing path, where unknown or malformed input must leave every key at zero retuning.
 */
#include "platform/MtsClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace platform::mts;

namespace {

// A master that tunes every key a quarter tone sharp and filters key 61.
class FakeMaster : public Master {
public:
    // Set to false to make the master disappear without replacing it.
    bool connected = true;
    bool hasMaster() const override { return connected; }
    bool shouldFilterNote(int key, int) const override { return key == 61; }
    // For key 60 this gives 440·2^(−8.5/12) ≈ 269.3 Hz against the equal-tempered 261.6 Hz, which
    // the client must report as +0.5 semitones.
    double noteFrequencyHz(int key, int) const override { return 440.0 * std::exp2((key - 69 + 0.5) / 12.0); }
    const char* scaleName() const override { return "Quarter sharp"; }
};

// Deregisters the client and removes the fake master even when an ASSERT ends the test early.
struct ClientGuard {
    Client* c;
    ~ClientGuard() {
        deregisterClient(c);
        setMasterForTesting(nullptr);
    }
};

TEST(MtsClient, MasterAnswersRetuningFilteringAndName) {
    auto master = std::make_shared<FakeMaster>();
    setMasterForTesting(master);
    ClientGuard g{registerClient()};
    ASSERT_NE(g.c, nullptr);
    EXPECT_TRUE(g.c->hasMaster());
    EXPECT_NEAR(g.c->retuningInSemitones(60, 0), 0.5, 1e-9);
    EXPECT_TRUE(g.c->shouldFilterNote(61, 3));
    EXPECT_FALSE(g.c->shouldFilterNote(60, 3));
    EXPECT_STREQ(g.c->scaleName(), "Quarter sharp");

    master->connected = false;
    // Once the master is disconnected every answer falls back, and scaleName gives null rather
    // than an empty string.
    EXPECT_EQ(g.c->retuningInSemitones(60, 0), 0.0);
    EXPECT_FALSE(g.c->shouldFilterNote(61, 0));
    EXPECT_EQ(g.c->scaleName(), nullptr);
}

TEST(MtsClient, WithoutMasterNothingIsRetuned) {
    // The system path does not exist on a test machine.
    Client c(nullptr);
    EXPECT_FALSE(c.hasMaster());
    EXPECT_EQ(c.retuningInSemitones(60, 0), 0.0);
    EXPECT_FALSE(c.shouldFilterNote(60, 0));
    EXPECT_FALSE(c.hasReceivedSysex());
}

TEST(MtsClient, SingleNoteTuningChange) {
    Client c(nullptr);
    // Key 60 to 61.5 semitones (fraction 0x2000 = half), key 62 unchanged.
    const std::vector<std::uint8_t> msg = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 60,
                                           61,   0x40, 0x00, 62,   0x7F, 0x7F, 0x7F, 0xF7};
    c.parseMidiData(msg.data(), static_cast<int>(msg.size()));
    EXPECT_TRUE(c.hasReceivedSysex());
    EXPECT_NEAR(c.retuningInSemitones(60, 0), 1.5, 1e-9);
    // Channel 9 gets the same 1.5, so a single-note change is not tied to one channel.
    EXPECT_NEAR(c.retuningInSemitones(60, 9), 1.5, 1e-9);
    EXPECT_EQ(c.retuningInSemitones(62, 0), 0.0);
}

TEST(MtsClient, OctaveTuningOnMaskedChannels) {
    Client c(nullptr);
    // One-byte form on channel 1 only: C +10 cents, A -64 cents.
    std::vector<std::uint8_t> msg = {0xF0, 0x7E, 0x7F, 0x08, 0x08, 0x00, 0x00, 0x01};
    for (int pc = 0; pc < 12; ++pc) msg.push_back(pc == 0 ? 74 : pc == 9 ? 0 : 64);
    msg.push_back(0xF7);
    c.parseMidiData(msg.data(), static_cast<int>(msg.size()));
    EXPECT_NEAR(c.retuningInSemitones(60, 0), 0.10, 1e-9);
    // Key 72 has the same pitch class as 60, one octave up, and gets the same offset.
    EXPECT_NEAR(c.retuningInSemitones(72, 0), 0.10, 1e-9);
    EXPECT_NEAR(c.retuningInSemitones(69, 0), -0.64, 1e-9);
    EXPECT_EQ(c.retuningInSemitones(60, 1), 0.0) << "channel 2 is not in the mask";
}

TEST(MtsClient, MalformedMessagesChangeNothing) {
    Client c(nullptr);
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {0xF0},
        {0xF0, 0x7F, 0x7F, 0x08},
        {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x05, 60, 61, 0, 0, 0xF7},  // count past the end
        {0xF0, 0x43, 0x10, 0x08, 0x02, 0x00, 0x01, 60, 61, 0, 0, 0xF7},  // not universal
        {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00, 0xF7},                      // short bulk dump
        {0xF0, 0x7F, 0x7F, 0x08, 0x55, 0x00, 0xF7},                      // unknown kind
    };
    // Each malformed message must be dropped whole. hasReceivedSysex staying false shows that none
    // of them was counted as received.
    for (const auto& m : bad) c.parseMidiData(m.data(), static_cast<int>(m.size()));
    // A null pointer with a non-zero length must also be ignored.
    c.parseMidiData(nullptr, 10);
    EXPECT_FALSE(c.hasReceivedSysex());
    for (int k = 0; k < 128; ++k) EXPECT_EQ(c.retuningInSemitones(k, 0), 0.0);
}

}  // namespace
