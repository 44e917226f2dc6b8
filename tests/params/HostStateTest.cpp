// The host state stream: the exact bytes of the default patch, a full round
// trip, the versions read, what a loaded stream repairs, and that any bad
// stream (cut, oversized, foreign) is refused with the patch untouched.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace src = dsp::source;
// NaN is written as a parameter value and as a mod depth; the repair test expects the first to
// load as the default and the second as depth 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Little-endian stream builder, written apart from the rig's own writer so
// that the two check each other.
struct Stream {
    // The bytes written so far; each writer appends and returns the stream, so a whole patch is
    // built as one chain of calls.
    Bytes b;
    Stream& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Stream& u32(std::uint32_t v) {
        // Least significant byte first: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Stream& f64(double v) {
        // The double's exact bit pattern, little-endian, so NaN and signed zeros reach the reader
        // unchanged.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    Stream& text(const std::string& s) {
        // A 32-bit byte count, then the raw bytes with no terminator; an empty string is four zero
        // bytes.
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Stream& head(std::uint32_t version, std::uint32_t count) {
        // The four magic bytes, then the version and the number of parameter records: 12 bytes in
        // all.
        b.insert(b.end(), {'T', 'W', '2', 'P'});
        return u32(version).u32(count);
    }
    // Every table parameter at its default.
    Stream& defaults() {
        // Version 9 with one record per table row; each record is a 4-byte id and an 8-byte value,
        // 12 bytes.
        head(9, static_cast<std::uint32_t>(parameterTable().size()));
        for (const ParamDesc& d : parameterTable()) u32(d.id).f64(d.defaultValue);
        return *this;
    }
    // Edge mask, carrier mask, then two zero bytes: four bytes per graph.
    Stream& graph(std::uint8_t edges, std::uint8_t carriers) { return u8(edges).u8(carriers).u8(0).u8(0); }
    Stream& fx(std::initializer_list<std::uint8_t> ids) {
        for (std::uint8_t id : ids) u8(id);
        // Two zero bytes always follow the ids, so six ids make an eight-byte section.
        return u8(0).u8(0);
    }
    Stream& views(std::int32_t panel, std::int32_t modules, std::int32_t effects, std::int32_t eyeCandy) {
        // Each view is a 32-bit word; -1 goes out as 0xFFFFFFFF through the cast.
        for (std::int32_t v : {panel, modules, effects, eyeCandy}) u32(static_cast<std::uint32_t>(v));
        return *this;
    }
    // The tail of a default patch after the parameter records.
    Stream& emptyTail() { return u32(0).u32(0).graph(0, 0x0F).fx({0, 1, 2, 3, 4, 5}).views(-1, -1, -1, -1).u32(0); }
};

// A patch with something in every section.
void fillPatch(ParameterRig& rig) {
    // Puts a non-default entry in every section the stream carries, so a round trip that drops any
    // of them shows up as different bytes.
    rig.setFromUi(param_id::kMasterLevel, 55.5);
    rig.setFromUi(param_id::kFilterFreq, 1234.5);
    rig.setFromUi(param_id::kMpeMode, 1.0);  // a device setting travels too
    rig.rename(param_id::kMasterLevel, "Loud");
    // The name holds a three-byte UTF-8 character, so the load's UTF-8 check must accept whole
    // multi-byte characters.
    rig.rename(param_id::kFilterQ, "Bite \xE2\x80\x94 Q");
    rig.addModAssignment(src::kEnv2, param_id::kFilterFreq);
    rig.setModDepth(src::kEnv2, param_id::kFilterFreq, -0.75);
    rig.addModAssignment(src::kVelocity, param_id::oscLevel(2));
    rig.customGraph.store({0x29, 0x08});
    rig.setFxOrder({3, 5, 0, 1, 4, 2});
    rig.panel = 2;
    rig.openModules = 0x15;
    rig.openEffects = 0x3;
    rig.eyeCandy = 1;
    ParameterRig::TunTuning t;
    t.name = "Seven \xC2\xB7 equal";
    t.path = "/home/me/tunings/seven.tun";
    for (int k = 0; k < 128; ++k) {
        // Seven equal steps per octave, with key 69 at 0: key 76 lies at 12 semitones.
        t.semitones[static_cast<std::size_t>(k)] = (k - 69) * 12.0 / 7.0;
        // Every key with k % 12 == 1, such as 61, is marked as not playing; the round trip checks
        // key 61.
        t.plays[static_cast<std::size_t>(k)] = k % 12 != 1;
    }
    rig.setTunTuning(t);
}

// Everything observable about a patch, as bytes, plus its change counts.
struct Snapshot {
    Bytes state;
    // Each parameter's change count, so a refused load that touched a value and then restored it
    // still fails the comparison.
    std::vector<std::int32_t> changes;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const ParameterRig& rig) {
    Snapshot s{rig.saveToBuffer(), {}};
    for (std::size_t i = 0; i < rig.size(); ++i) s.changes.push_back(rig.byIndex(i)->changeCount.load());
    return s;
}

TEST(HostState, DefaultPatchBytes) {
    ParameterRig rig;
    const Bytes bytes = rig.saveToBuffer();
    // 12 head bytes, 8 for the name and route counts, 4 graph, 8 effects, 16 views and 4 for the
    // tuning flag make 52, plus 12 per parameter record.
    EXPECT_EQ(bytes.size(), 52 + 12 * parameterTable().size());
    // The count bytes 254, 0, 0, 0 tie the head to a 254-row parameter table.
    const Bytes head = {'T', 'W', '2', 'P', 9, 0, 0, 0, 254, 0, 0, 0};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The rig's writer and the separate builder must agree byte for byte.
    EXPECT_EQ(bytes, Stream{}.defaults().emptyTail().b);
}

TEST(HostState, RoundTripRestoresTheWholePatch) {
    ParameterRig a;
    fillPatch(a);
    const Bytes saved = a.saveToBuffer();

    ParameterRig b;
    ASSERT_TRUE(b.loadFromBuffer(saved));
    // Saving what was loaded gives back the same bytes, so every section survived the load
    // unchanged.
    EXPECT_EQ(b.saveToBuffer(), saved);
    EXPECT_EQ(b.byId(param_id::kMpeMode)->plain(), 1.0);
    EXPECT_EQ(b.displayName(param_id::kFilterQ), "Bite \xE2\x80\x94 Q");
    EXPECT_EQ(b.modAssignments(), a.modAssignments());
    EXPECT_EQ(b.customGraph.load(), (dsp::AlgoGraph{0x29, 0x08}));
    EXPECT_EQ(b.fxOrder(), (FxOrder{3, 5, 0, 1, 4, 2}));
    EXPECT_EQ(b.openModules, 0x15);
    ASSERT_TRUE(b.tunTuning().has_value());
    EXPECT_EQ(b.tunTuning()->path, "/home/me/tunings/seven.tun");
    EXPECT_EQ(b.byIndex(0)->changeCount.load(), 1);

    // The audio side sees the loaded routes and tuning.
    EXPECT_EQ(b.latestModulation().matrix.count, 2);
    dsp::TableTuning table;
    bool active = false;
    // The loaded file tuning is also queued for the audio side, and it arrives marked active.
    ASSERT_TRUE(b.takeTuning(table, active));
    EXPECT_TRUE(active);
    EXPECT_EQ(table.keySemitones, a.tunTuning()->semitones);
    EXPECT_FALSE(table.plays(61, 0));
}

TEST(HostState, UnlistedParametersResetButDeviceSettingsStay) {
    ParameterRig rig;
    rig.setFromUi(param_id::kMasterLevel, 10.0);
    rig.setFromUi(param_id::kMpeMode, 1.0);
    rig.rename(param_id::kMasterLevel, "Gone");
    rig.addModAssignment(src::kVelocity, param_id::kFilterFreq);
    // A version-9 stream with no records, names or routes: the patch parameters fall back to their
    // defaults, and names and routes empty.
    ASSERT_TRUE(rig.loadFromBuffer(Stream{}.head(9, 0).emptyTail().b));
    EXPECT_EQ(rig.byId(param_id::kMasterLevel)->plain(), rig.byId(param_id::kMasterLevel)->descriptor->defaultValue);
    // The MPE mode is a device setting, so a stream that leaves it out keeps the value already
    // set.
    EXPECT_EQ(rig.byId(param_id::kMpeMode)->plain(), 1.0);
    EXPECT_TRUE(rig.userNames().empty());
    EXPECT_TRUE(rig.modAssignments().empty());
    EXPECT_EQ(rig.latestModulation().matrix.count, 0);
}

TEST(HostState, LoadRepairsWhatDoesNotFit) {
    ParameterRig rig;
    // Four value records, five names and six routes, each with a case the load must clamp,
    // default, skip or drop.
    const Bytes bytes = Stream{}
                            .head(9, 4)
                            .u32(param_id::kMasterLevel)
                            .f64(250.0)  // clamped to 100
                            .u32(param_id::kFilterQ)
                            .f64(kNaN)  // not finite: the default
                            .u32(424242)
                            .f64(1.0)  // unknown: skipped
                            .u32(param_id::kAlgorithm)
                            .f64(10.0)
                            .u32(5)
                            .u32(param_id::kFilterQ)
                            .text("")  // empty: skipped
                            .u32(424242)
                            .text("nobody")  // unknown: skipped
                            .u32(param_id::kMasterLevel)
                            .text("Out")
                            .u32(param_id::kFilterFreq)
                            .text("Cut\xC3")  // ends inside a character: skipped
                            .u32(param_id::kFilterDrive)
                            .text("\xFF\xFEx")  // not UTF-8: skipped
                            .u32(6)
                            .u32(src::kEnv1)
                            .u32(4000)
                            .f64(0.5)  // self-modulation: dropped
                            .u32(0x100 | src::kEnv2)
                            .u32(param_id::kFilterFreq)
                            .f64(1.5)  // low byte is the source; depth 0
                            .u32(src::kEnv2)
                            .u32(param_id::kFilterFreq)
                            .f64(0.2)  // duplicate pair: dropped
                            .u32(src::kLfo1)
                            .u32(param_id::kFilterQ)
                            .f64(kNaN)  // depth 0
                            .u32(src::kVelocity)
                            .u32(param_id::kMasterLevel)
                            .f64(0.5)  // not modulatable: dropped
                            .u32(src::kLfo2)
                            .u32(param_id::kFilterDrive)
                            .f64(-1.0)
                            .graph(0xFF, 0xFF)
                            .fx({4, 3, 2, 1, 0, 7})  // five effects: the sixth joins at the end
                            .views(57, 0x7, 0x3, 9)
                            .u32(0)
                            .b;
    ASSERT_TRUE(rig.loadFromBuffer(bytes));
    EXPECT_EQ(rig.byId(param_id::kMasterLevel)->plain(), 100.0);
    EXPECT_EQ(rig.byId(param_id::kFilterQ)->plain(), rig.byId(param_id::kFilterQ)->descriptor->defaultValue);
    EXPECT_EQ(rig.userNames(), (std::map<std::uint32_t, std::string>{{param_id::kMasterLevel, "Out"}}));
    // Three of the six routes survive, in stream order: the self-modulation, the duplicate pair
    // and the unmodulatable target are gone.
    EXPECT_EQ(rig.modAssignments(), (std::vector<ModAssignment>{{src::kEnv2, param_id::kFilterFreq, 0.0},
                                                                {src::kLfo1, param_id::kFilterQ, 0.0},
                                                                {src::kLfo2, param_id::kFilterDrive, -1.0}}));
    // Bytes 0xFF, 0xFF keep only the six edge bits (0x3F) and the four carrier bits (0x0F).
    EXPECT_EQ(rig.customGraph.load(), (dsp::AlgoGraph{0x3F, 0x0F}));
    EXPECT_EQ(rig.activeGraph(), rig.customGraph.load());
    // 7 is no effect id, so the first five ids stand and the missing 5 is appended.
    EXPECT_EQ(rig.fxOrder(), (FxOrder{4, 3, 2, 1, 0, 5}));
    // The saved 0x3 gains bit 5 (0x20) for the appended sixth effect, giving 0x23.
    EXPECT_EQ(rig.openEffects, 0x23);
    // Panel 57 and eye-candy tier 9 are out of range and load as -1, while the module bits 0x7 are
    // kept as given.
    EXPECT_EQ(rig.panel, -1);     // no such page
    EXPECT_EQ(rig.eyeCandy, -1);  // no such tier
    EXPECT_EQ(rig.openModules, 0x7);
}

TEST(HostState, EffectOrderBytes) {
    struct Case {
        const char* label;
        std::initializer_list<std::uint8_t> bytes;
        FxOrder order;
        bool opensSixth;
    };
    // A five-id list whose sixth byte is the missing id is already whole and opens nothing;
    // repeated or unknown ids fall back to the order 0..5.
    const Case cases[] = {
        {"six effects", {5, 0, 1, 2, 3, 4}, {5, 0, 1, 2, 3, 4}, false},
        {"five effects", {4, 3, 2, 1, 0, 7}, {4, 3, 2, 1, 0, 5}, true},
        {"five effects, sixth byte 5", {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, false},
        {"repeated id", {0, 1, 2, 3, 5, 5}, {0, 1, 2, 3, 4, 5}, false},
        {"garbage", {9, 9, 9, 9, 9, 9}, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        ParameterRig rig;
        ASSERT_TRUE(
            rig.loadFromBuffer(Stream{}.head(8, 0).u32(0).u32(0).graph(0, 0x0F).fx(c.bytes).views(-1, -1, 0, -1).b))
            << c.label;
        EXPECT_EQ(rig.fxOrder(), c.order) << c.label;
        EXPECT_EQ(rig.openEffects, c.opensSixth ? 0x20 : 0) << c.label;
    }
}

TEST(HostState, VersionEightKeepsTheInstalledTuning) {
    ParameterRig rig;
    fillPatch(rig);
    const auto tuning = rig.tunTuning();
    // A version-8 stream has no tuning section, so the tuning that fillPatch installed must
    // survive the load.
    ASSERT_TRUE(rig.loadFromBuffer(
        Stream{}.head(8, 0).u32(0).u32(0).graph(0, 0x0F).fx({0, 1, 2, 3, 4, 5}).views(-1, -1, -1, -1).b));
    ASSERT_TRUE(rig.tunTuning().has_value());
    EXPECT_EQ(rig.tunTuning()->semitones, tuning->semitones);
    // A version-9 stream without a file tuning clears it.
    ASSERT_TRUE(rig.loadFromBuffer(Stream{}.head(9, 0).emptyTail().b));
    EXPECT_FALSE(rig.tunTuning().has_value());
}

TEST(HostState, RefusedStreamsChangeNothing) {
    ParameterRig src;
    fillPatch(src);
    const Bytes good = src.saveToBuffer();

    auto withVersion = [&](std::uint8_t v) {
        Bytes b = good;
        // Byte 4 is the low byte of the version word, so these cases only change the version.
        b[4] = v;
        return b;
    };
    auto withU32At = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    // The names start after the 12-byte head and 12 bytes per record; the name count and the first
    // name's id take 8 more bytes before its length.
    const std::size_t namesAt = 12 + 12 * src.size();
    const std::size_t firstNameLengthAt = namesAt + 8;
    Bytes foreign = good;
    foreign[0] = 'X';
    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"foreign magic", foreign},
        {"version 7", withVersion(7)},
        {"version 10", withVersion(10)},
        {"name of 257 bytes", withU32At(firstNameLengthAt, 257)},
        {"4097 rows", Stream{}.head(9, 0).u32(0).u32(4097).b},
        {"tuning table of 127 keys", Stream{}
                                         .head(9, 0)
                                         .u32(0)
                                         .u32(0)
                                         .graph(0, 0x0F)
                                         .fx({0, 1, 2, 3, 4, 5})
                                         .views(-1, -1, -1, -1)
                                         .u32(1)
                                         .text("x")
                                         .text("")
                                         .u32(127)
                                         .b},
        {"tuning path over 4096 bytes", Stream{}
                                            .head(9, 0)
                                            .u32(0)
                                            .u32(0)
                                            .graph(0, 0x0F)
                                            .fx({0, 1, 2, 3, 4, 5})
                                            .views(-1, -1, -1, -1)
                                            .u32(1)
                                            .text("x")
                                            .text(std::string(4097, 'p'))
                                            .b},
    };
    ParameterRig rig;
    fillPatch(rig);
    rig.setFromUi(param_id::kMasterLevel, 12.0);  // differs from src
    const Snapshot before = snapshot(rig);
    for (const Case& c : cases) {
        // Validation must refuse exactly what loading refuses.
        EXPECT_FALSE(rig.validateState(c.bytes)) << c.label;
        EXPECT_FALSE(rig.loadFromBuffer(c.bytes)) << c.label;
        // After each refused stream, the saved bytes and the change counts are the same as before
        // any load.
        EXPECT_TRUE(snapshot(rig) == before) << c.label;
    }
    // Every cut of a good stream, at every byte.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(rig.loadFromBuffer(cut)) << "cut at " << n;
    }
    EXPECT_TRUE(snapshot(rig) == before);
    EXPECT_TRUE(rig.validateState(good));
    // A passing validation still applies nothing to the rig.
    EXPECT_TRUE(snapshot(rig) == before);  // validating applies nothing
}

TEST(HostState, EndlessStreamIsRefusedAtTheSizeCap) {
    // A hostile stream that claims four billion records and never ends.
    struct Endless final : ParameterRig::StateReader {
        std::uint64_t served = 0;
        std::int64_t read(void* data, std::uint64_t size) override {
            const Bytes head = Stream{}.head(9, 0xFFFFFFFFu).b;
            auto* out = static_cast<std::uint8_t*>(data);
            // Serves the 12-byte head that claims 0xFFFFFFFF records, then zeros for as long as it
            // is asked, and always reports a full read.
            for (std::uint64_t i = 0; i < size; ++i, ++served) out[i] = served < head.size() ? head[served] : 0;
            return static_cast<std::int64_t>(size);
        }
    } endless;
    ParameterRig rig;
    const Snapshot before = snapshot(rig);
    EXPECT_FALSE(rig.load(&endless));
    // The load must give up at the size cap rather than try to read about 48 GB of records.
    EXPECT_LE(endless.served, ParameterRig::kMaxStateBytes);
    EXPECT_TRUE(snapshot(rig) == before);
}

TEST(HostState, SaveReportsAFailedWrite) {
    struct FailsAfter final : ParameterRig::StateWriter {
        std::uint64_t room;
        explicit FailsAfter(std::uint64_t n) : room(n) {}
        std::int64_t write(const void*, std::uint64_t size) override {
            // Returns -1 once room is used up; until then it accepts at most what is left.
            if (room == 0) return -1;
            const std::uint64_t n = std::min(room, size);  // short writes are resumed
            room -= n;
            return static_cast<std::int64_t>(n);
        }
    };
    ParameterRig rig;
    const std::size_t size = rig.saveToBuffer().size();
    // One writer has room for one byte less than the default patch, the other for exactly all of
    // it.
    FailsAfter shortOne(size - 1), exact(size);
    EXPECT_FALSE(rig.save(&shortOne));
    EXPECT_TRUE(rig.save(&exact));
    // A null writer is reported as a failed save.
    EXPECT_FALSE(rig.save(nullptr));
}

TEST(HostState, OverLongTuningPathIsDropped) {
    ParameterRig rig;
    ParameterRig::TunTuning t;
    t.name = "long";
    t.path = std::string(4097, 'p');
    rig.setTunTuning(t);
    ParameterRig back;
    ASSERT_TRUE(back.loadFromBuffer(rig.saveToBuffer()));
    ASSERT_TRUE(back.tunTuning().has_value());
    EXPECT_EQ(back.tunTuning()->name, "long");
    // The path over 4096 bytes does not survive the round trip while the name does; loading
    // refuses such a path, so the saved stream stays loadable.
    EXPECT_EQ(back.tunTuning()->path, "");
}

}  // namespace
}  // namespace tarnwick
