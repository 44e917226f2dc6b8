// The bridge inside a whole instance, reached the way a host reaches it: the
// built Tarnwick.clap loaded through clap_entry, driven block by block on the
// test host's audio thread. The default patch is operator 1 at ratio 1 (with
// operator 4 also heard, at ratio 1), every effect bypassed.

#include "params/ParameterRig.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace claphost;
using namespace testhost;

constexpr const char* kModulePath = TARNWICK_CLAP_PATH;
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

// Frequency from rising zero crossings, interpolated between samples.
double measuredHz(const std::vector<float>& x) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.f && x[i] >= 0.f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

float peak(const std::vector<float>& x, size_t from, size_t to) {
    float p = 0.f;
    for (size_t i = from; i < to && i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

class EndToEndTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        module = PluginModule::load(kModulePath);
        ASSERT_TRUE(module);
        const clap_plugin_factory_t* factory = module->pluginFactory();
        ASSERT_NE(factory, nullptr);
        const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
        instance = std::make_unique<PluginInstance>(factory, host, d->id);
        ASSERT_TRUE(*instance);
        ASSERT_TRUE(instance->init());
    }
    void TearDown() override {
        instance.reset();
        module.reset();
        TempHome::TearDown();
    }

    void start() {
        ASSERT_TRUE(instance->activate(kRate, 1, 512));
        ASSERT_TRUE(instance->startProcessing());
    }

    // Plays `blocks` blocks, the events in the first one; keeps the left channel.
    std::vector<float> play(int blocks, const InputEvents& first) {
        std::vector<float> out;
        InputEvents none;
        for (int b = 0; b < blocks; ++b) {
            events.clear();
            instance->process(kBlock, b == 0 ? first : none, events);
            out.insert(out.end(), instance->left().begin(), instance->left().begin() + kBlock);
            for (size_t i = 0; i < events.size(); ++i)
                if (events.at(i).type == CLAP_EVENT_NOTE_END) noteEnds.push_back(events.as<clap_event_note_t>(i));
        }
        return out;
    }

    InputEvents noteOn(int16_t key, uint32_t time = 0) {
        InputEvents in;
        const clap_event_note_t e = noteEvent(CLAP_EVENT_NOTE_ON, time, key, 1.0, 1);
        in.add(e.header);
        return in;
    }

    // Loads a host state that carries a file tuning.
    void loadTuning(const tarnwick::ParameterRig::TunTuning& tuning) {
        tarnwick::ParameterRig rig;
        rig.setTunTuning(tuning);
        const std::vector<uint8_t> bytes = rig.saveToBuffer();
        struct Stream {
            const std::vector<uint8_t>* bytes;
            size_t at = 0;
        } stream{&bytes};
        clap_istream_t in{};
        in.ctx = &stream;
        in.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            auto& st = *static_cast<Stream*>(s->ctx);
            const size_t n = std::min<size_t>(size, st.bytes->size() - st.at);
            std::copy_n(st.bytes->data() + st.at, n, static_cast<uint8_t*>(buffer));
            st.at += n;
            return static_cast<int64_t>(n);
        };
        const auto* state = instance->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->load(instance->get(), &in));
    }

    TestHost host;
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<PluginInstance> instance;
    OutputEvents events;
    std::vector<clap_event_note_t> noteEnds;
};

TEST_F(EndToEndTest, NoteOnPlaysItsPitchAndNoteOffEndsIt) {
    start();
    const std::vector<float> tone = play(48, noteOn(69));
    const std::vector<float> held(tone.begin() + 4800, tone.end());
    EXPECT_NEAR(measuredHz(held), 440.0, 0.2);
    EXPECT_GT(peak(tone, 4800, tone.size()), 0.1f);
    EXPECT_TRUE(noteEnds.empty());

    InputEvents off;
    const clap_event_note_t e = noteEvent(CLAP_EVENT_NOTE_OFF, 0, 69, 0.0, 1);
    off.add(e.header);
    const std::vector<float> tail = play(200, off);
    ASSERT_EQ(noteEnds.size(), 1u);
    EXPECT_EQ(noteEnds[0].key, 69);
    EXPECT_EQ(noteEnds[0].note_id, 1);
    EXPECT_LT(peak(tail, tail.size() - kBlock, tail.size()), 1e-4f);
}

// A pitch bend carries its 14-bit value low byte first: value = low + 128 x
// high, centre 8192. 0x50 high and 0x7F low is 10367, a bend of 2175 / 8192,
// which the two-semitone global bend range turns into 0.531 semitones. The
// bytes the other way round would bend down by almost 1.5 semitones, and a
// lost low byte would leave 0.5.
TEST_F(EndToEndTest, PitchBendReadsItsLowByteFirst) {
    start();
    InputEvents first = noteOn(69);
    clap_event_midi_t bend{};
    bend.header = {sizeof bend, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    bend.data[0] = 0xE0;
    bend.data[1] = 0x7F;  // low seven bits
    bend.data[2] = 0x50;  // high seven bits
    first.add(bend.header);
    const std::vector<float> tone = play(48, first);
    const double semitones = 2.0 * (0x50 * 128 + 0x7F - 8192) / 8192.0;
    EXPECT_NEAR(measuredHz(std::vector<float>(tone.begin() + 4800, tone.end())), 440.0 * std::exp2(semitones / 12.0),
                0.2)
        << "a bend of " << semitones << " semitones";
}

TEST_F(EndToEndTest, FileTuningMovesThePitchAndSilencesKeysItDoesNotPlay) {
    tarnwick::ParameterRig::TunTuning tuning;
    tuning.name = "fifths";
    for (int k = 0; k < 128; ++k) {
        tuning.semitones[static_cast<size_t>(k)] = k - 69.0;
        tuning.plays[static_cast<size_t>(k)] = 1;
    }
    tuning.semitones[69] = 7.0;  // A4 sounds E5
    tuning.plays[70] = 0;
    loadTuning(tuning);
    start();

    const std::vector<float> tone = play(48, noteOn(69));
    EXPECT_NEAR(measuredHz(std::vector<float>(tone.begin() + 4800, tone.end())), 440.0 * std::exp2(7.0 / 12.0), 0.3);

    // A key the tuning does not play ends at once and stays silent.
    noteEnds.clear();
    InputEvents silent;
    const clap_event_note_t off = noteEvent(CLAP_EVENT_NOTE_OFF, 0, 69, 0.0, 1);
    silent.add(off.header);
    const clap_event_note_t on = noteEvent(CLAP_EVENT_NOTE_ON, 0, 70, 1.0, 2);
    silent.add(on.header);
    play(1, silent);
    ASSERT_FALSE(noteEnds.empty());
    EXPECT_EQ(noteEnds[0].key, 70);
}

TEST_F(EndToEndTest, AutomationTakesEffectAtItsOwnSubBlock) {
    // A 20 Hz low-pass that the filter type switches in: silence from the event on.
    InputEvents setup;
    clap_event_param_value_t freq{};
    freq.header = {sizeof freq, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    freq.param_id = 3002;
    freq.note_id = -1;
    freq.port_index = freq.channel = freq.key = -1;
    freq.value = 0.0;  // normalised: 20 Hz
    setup.add(freq.header);
    start();
    play(1, setup);

    play(20, noteOn(69));
    InputEvents automation;
    clap_event_param_value_t type = freq;
    type.header.time = 40;  // not on a 16-frame boundary
    type.param_id = 3001;
    type.value = 1;  // SVF low-pass
    automation.add(type.header);
    const std::vector<float> out = play(1, automation);
    EXPECT_GT(peak(out, 24, 40), 0.1f);
    EXPECT_LT(peak(out, 40, 56), 0.02f);
}

}  // namespace
