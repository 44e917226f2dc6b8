// Note, MIDI and MPE input as the editor sees it: activity counters, held
// keys and the editor-note ring, on an instance made by the plug-in factory
// and driven through its CLAP record.

#include "plugin/Descriptor.h"
#include "plugin/Factory.h"
#include "plugin/TarnwickPlugin.h"

#include "tests/support/TestHost.h"
#include "hosts/claphost/PluginInstance.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

namespace {

using claphost::InputEvents;
using claphost::noteEvent;
using claphost::OutputEvents;
using tarnwick::MidiActivity;

// Builds a three-byte MIDI event at frame 0 on port 0. By the MIDI standard the status byte's high
// nibble is the message kind and its low nibble the channel index, so 0x92 is a note on at channel
// index 2 (channel 3 counted from one).
clap_event_midi_t midi(uint8_t status, uint8_t d1, uint8_t d2) {
    clap_event_midi_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = d1;
    e.data[2] = d2;
    return e;
}

// A note expression addressed to key 60, with the note id, port and channel left as wildcards
// (-1).
clap_event_note_expression_t expression(clap_note_expression id, double value) {
    clap_event_note_expression_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
    e.expression_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = 60;
    e.value = value;
    return e;
}

// A global value of 1.0 for parameter 1005, with every address field a wildcard; the cases that
// set mpe send it in a block of its own before their events.
clap_event_param_value_t mpeOn() {
    clap_event_param_value_t e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = 1005;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = 1.0;
    return e;
}

class NoteInputTest : public TempHome {
protected:
    void SetUp() override {
        // The base fixture is set up before fresh() builds the instance.
        TempHome::SetUp();
        fresh();
    }
    // A new instance, processing.
    void fresh() {
        // The old instance is destroyed before the new one is built, so two instances never exist
        // at once.
        plugin.reset();
        plugin = std::make_unique<claphost::PluginInstance>(&tarnwick::kFactory, host, tarnwick::kPluginId);
        ASSERT_TRUE(plugin->init());
        ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
        ASSERT_TRUE(plugin->startProcessing());
        // The CLAP record's plugin_data holds the clap::Plugin base; the dynamic_cast reaches the
        // Tarnwick object and yields null if it is some other type, which the next assert catches.
        instance = dynamic_cast<tarnwick::TarnwickPlugin*>(static_cast<clap::Plugin*>(plugin->get()->plugin_data));
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override {
        plugin.reset();
        TempHome::TearDown();
    }
    // Every event is copied into one list and processed as a single 32-frame block, so each event
    // lands at the frame its header gives (0 for the helpers here); output events are dropped.
    void run(const std::vector<const clap_event_header_t*>& events) {
        InputEvents in;
        for (const auto* e : events) in.add(*e);
        OutputEvents out;
        plugin->process(32, in, out);
    }
    // Only counters that moved are kept, so an expectation lists just those: a single note on
    // gives {kVelocity: 1, kNote: 1}.
    std::map<int, int> counters() const {
        std::map<int, int> c;
        for (int i = 0; i < MidiActivity::kCounters; ++i)
            if (int n = instance->midiActivity().count(i)) c[i] = n;
        return c;
    }
    // Each key maps to a 16-bit mask with one bit per channel index; a note on status 0x92 sets
    // bit 2, which is 1 << 2. Keys with no bit set are left out.
    std::map<int, uint16_t> held() const {
        std::map<int, uint16_t> h;
        for (int k = 0; k < 128; ++k)
            if (uint16_t m = instance->midiActivity().held(k)) h[k] = m;
        return h;
    }

    // Declared before plugin, so members are destroyed in reverse order and the host outlives the
    // instance.
    testhost::TestHost host;
    std::unique_ptr<claphost::PluginInstance> plugin;
    // Points into the object that plugin owns; each fresh() replaces it.
    tarnwick::TarnwickPlugin* instance = nullptr;
};

// Base index of the per-controller counters: controller n counts at kCc + n.
constexpr int kCc = MidiActivity::kController;

TEST_F(NoteInputTest, EventsCountAndHoldKeysAsTheEditorShowsThem) {
    // filter is stored in the channel filter before any event. 0 passes every channel; otherwise
    // it is a channel counted from one, so 3 passes status 0x92 and 2 drops it.
    struct Case {
        const char* label;
        bool mpe;
        int filter;
        std::vector<std::variant<clap_event_midi_t, clap_event_note_t, clap_event_note_expression_t>> events;
        std::map<int, int> counters;
        std::map<int, uint16_t> held;
    };
    // Worked expectations: controllers 1 and 74 also bump kModWheel and kSlide; 0xA0 and 0xD0 both
    // count as kPressure (2 in all); CC 123 on channel 1 releases a key held on channel 6; a CLAP
    // note on channel 20 is held in bit 0; keys 128 and -5 count nothing; a NaN pressure and the
    // volume expression count nothing; tuning counts as pitch bend; brightness counts as both
    // kSlide and kCc + 74.
    const Case cases[] = {
        {"MIDI note on channel 3 with filter 2", false, 2, {midi(0x92, 60, 100)}, {}, {}},
        {"MIDI note on channel 3 with filter 3",
         false,
         3,
         {midi(0x92, 60, 100)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}},
         {{60, 1 << 2}}},
        {"MIDI note on channel 3, every channel",
         false,
         0,
         {midi(0x92, 60, 100)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}},
         {{60, 1 << 2}}},
        {"MPE ignores the filter",
         true,
         2,
         {midi(0x92, 60, 100)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}},
         {{60, 1 << 2}}},
        {"velocity 0 releases",
         false,
         0,
         {midi(0x90, 60, 100), midi(0x90, 60, 0)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}},
         {}},
        {"note off clears only its channel",
         false,
         0,
         {midi(0x90, 60, 100), midi(0x91, 60, 100), midi(0x80, 60, 0)},
         {{MidiActivity::kVelocity, 2}, {MidiActivity::kNote, 2}},
         {{60, 1 << 1}}},
        {"controllers 1 and 74",
         false,
         0,
         {midi(0xB0, 1, 64), midi(0xB0, 74, 10)},
         {{kCc + 1, 1}, {MidiActivity::kModWheel, 1}, {kCc + 74, 1}, {MidiActivity::kSlide, 1}},
         {}},
        {"member-channel wheel still counts",
         true,
         0,
         {midi(0xB1, 1, 64)},
         {{kCc + 1, 1}, {MidiActivity::kModWheel, 1}},
         {}},
        {"all notes off",
         false,
         0,
         {midi(0x90, 60, 100), midi(0x95, 62, 100), midi(0xB0, 123, 0)},
         {{MidiActivity::kVelocity, 2}, {MidiActivity::kNote, 2}, {kCc + 123, 1}},
         {}},
        {"all sound off",
         false,
         0,
         {midi(0x90, 60, 100), midi(0xB3, 120, 0)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}, {kCc + 120, 1}},
         {}},
        {"pressure and bend",
         false,
         0,
         {midi(0xA0, 60, 5), midi(0xD0, 5, 0), midi(0xE0, 0, 0x40)},
         {{MidiActivity::kPressure, 2}, {MidiActivity::kPitchBend, 1}},
         {}},
        {"program change does nothing", false, 0, {midi(0xC0, 5, 0), midi(0xF8, 0, 0), midi(0x40, 1, 1)}, {}, {}},
        {"CLAP note on channel 20 holds bit 0",
         false,
         0,
         {noteEvent(CLAP_EVENT_NOTE_ON, 0, 64, 1.0, -1, 20)},
         {{MidiActivity::kVelocity, 1}, {MidiActivity::kNote, 1}},
         {{64, 1}}},
        {"CLAP note off with wildcards clears every bit",
         false,
         0,
         {noteEvent(CLAP_EVENT_NOTE_ON, 0, 64, 1.0, 1, 3), noteEvent(CLAP_EVENT_NOTE_ON, 0, 65, 1.0, 2, 9),
          noteEvent(CLAP_EVENT_NOTE_OFF, 0, -1, 0.0, -1, -1)},
         {{MidiActivity::kVelocity, 2}, {MidiActivity::kNote, 2}},
         {}},
        {"CLAP choke of one channel",
         false,
         0,
         {noteEvent(CLAP_EVENT_NOTE_ON, 0, 64, 1.0, 1, 3), noteEvent(CLAP_EVENT_NOTE_ON, 0, 64, 1.0, 2, 9),
          noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1, 3)},
         {{MidiActivity::kVelocity, 2}, {MidiActivity::kNote, 2}},
         {{64, 1 << 9}}},
        {"CLAP note on outside the keys is dropped",
         false,
         0,
         {noteEvent(CLAP_EVENT_NOTE_ON, 0, 128, 1.0, 1), noteEvent(CLAP_EVENT_NOTE_ON, 0, -5, 1.0, 2)},
         {},
         {}},
        {"CLAP expressions",
         false,
         0,
         {expression(CLAP_NOTE_EXPRESSION_PRESSURE, 0.5), expression(CLAP_NOTE_EXPRESSION_BRIGHTNESS, 0.5),
          expression(CLAP_NOTE_EXPRESSION_TUNING, 1.0), expression(CLAP_NOTE_EXPRESSION_VOLUME, 1.0),
          expression(CLAP_NOTE_EXPRESSION_PRESSURE, NAN)},
         {{MidiActivity::kPressure, 1}, {MidiActivity::kSlide, 1}, {kCc + 74, 1}, {MidiActivity::kPitchBend, 1}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts on a new instance, so every counter and held mask begins at zero.
        fresh();
        instance->midiChannelFilter().channel.store(c.filter);
        // The param event goes in a block before the case's events, so it is applied before any of
        // them.
        if (c.mpe) {
            const auto on = mpeOn();
            run({&on.header});
        }
        std::vector<const clap_event_header_t*> events;
        // std::visit takes the header of whichever alternative each event holds. The pointers stay
        // valid because c.events outlives the run call, which copies the events.
        for (const auto& e : c.events) events.push_back(std::visit([](const auto& x) { return &x.header; }, e));
        run(events);
        EXPECT_EQ(counters(), c.counters);
        EXPECT_EQ(held(), c.held);
    }
}

// The fixture's SetUp has already built a processing instance.
TEST_F(NoteInputTest, EditorNoteRingHolds255AndDrainsEveryBlock) {
    auto& ring = instance->uiNoteQueue();
    using Q = tarnwick::UiNoteQueue;
    // Baseline count of process requests to the host. Each accepted push adds one request, so 255
    // pushes must add exactly 255.
    const int wakes = host.calls(testhost::Call::RequestProcess);
    // Note-offs fill the ring to 255 entries, the reserve included; the 256th push is refused.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(ring.push(Q::pack(Q::kNoteOff, i % 128), 0.f)) << i;
    EXPECT_FALSE(ring.push(Q::pack(Q::kNoteOn, 60), 1.f));
    // The refused push adds no request, so the difference is 255, not 256.
    EXPECT_EQ(host.calls(testhost::Call::RequestProcess) - wakes, 255);

    // A block with no host events drains the ring.
    run({});
    // Everything but note-offs stops short of the reserve, which still takes a note-off for every key.
    const int others = static_cast<int>(Q::kSlots - 1 - Q::kNoteOffReserve);
    for (int i = 0; i < others; ++i)
        ASSERT_TRUE(ring.push(Q::pack(i % 2 ? Q::kTimbre : Q::kPitchBend, i % 128), 0.5f)) << i;
    // With others entries queued, every kind except note-off is refused.
    EXPECT_FALSE(ring.push(Q::pack(Q::kNoteOn, 61), 1.f));
    EXPECT_FALSE(ring.push(Q::pack(Q::kPitchBend, 61), 1.f));
    // The reserve still takes a note-off for all 128 keys, after which the ring is full and
    // refuses even a note-off.
    for (int key = 0; key < 128; ++key) ASSERT_TRUE(ring.push(Q::pack(Q::kNoteOff, key), 0.f)) << key;
    EXPECT_FALSE(ring.push(Q::pack(Q::kNoteOff, 0), 0.f));
    run({});
    // push accepts key -3, because pack holds signed keys; processing then drops it.
    ASSERT_TRUE(ring.push(Q::pack(Q::kNoteOn, 60), 0.9f));
    ASSERT_TRUE(ring.push(Q::pack(Q::kNoteOn, -3), 0.9f));  // no such key: dropped
    run({});
    // Counters are cumulative since SetUp. Note-offs count nothing, so kNote is 1, from the note
    // on for key 60. The asserts pin others at 127: indices 0 to 126 give 64 even ones, each a
    // pitch bend, and 63 odd ones, each a timbre counted at kCc + 74.
    const auto c = counters();
    EXPECT_EQ(c.at(MidiActivity::kNote), 1);
    EXPECT_EQ(c.at(kCc + 74), 63);
    EXPECT_EQ(c.at(MidiActivity::kPitchBend), 64);
    // Notes from the editor ring are counted but set no held bit.
    EXPECT_TRUE(held().empty()) << "the editor's notes are not held keys";
}

TEST(UiNoteQueueTest, WordsPackKindAndSignedKey) {
    using Q = tarnwick::UiNoteQueue;
    struct Case {
        Q::Kind kind;
        int key;
    };
    // The cases cover both ends of the signed 16-bit range, -32768 and 32767, and -1, so the key
    // must survive a sign round trip through the packed word.
    for (const Case c : {Case{Q::kNoteOn, 0}, Case{Q::kNoteOff, 127}, Case{Q::kTimbre, -1}, Case{Q::kPitchBend, -32768},
                         Case{Q::kNoteOn, 32767}}) {
        const auto word = Q::pack(c.kind, c.key);
        EXPECT_EQ(Q::kindOf(word), c.kind);
        EXPECT_EQ(Q::keyOf(word), c.key);
    }
}

}  // namespace
