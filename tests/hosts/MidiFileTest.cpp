// The render host's MIDI file reader, tempo map and the host events it makes
// of a file. Files are written here byte by byte.

#include "tests/hosts/MidiBytes.h"

#include "hosts/render/MidiFile.h"
#include "hosts/render/Score.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

using namespace midibytes;
using render::MidiFile;
using render::readMidiFile;

// Two tracks at 96 ticks a quarter: a tempo track (120 bpm, 240 bpm from
// beat 2, 3/4 time) and a part that uses running status, note on with
// velocity 0, a program change, a system exclusive message in the middle and
// every message kind the host passes on.
std::string twoTrackSong() {
    // The second tempo follows a delta of 0x81 0x40, that is 1 × 128 + 64 = 192 ticks, two beats
    // in.
    const std::string tempoTrack = bytes({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,  // 3/4
                                          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us
                                          0x81, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // +192: 250000 us
                                          0x00, 0xFF, 0x2F, 0x00});
    // Deltas of 0x81 0x00 = 128 ticks, 0x20 = 32 and 0x60 = 96 put the later events at 224, 256,
    // 288 and 384.
    const std::string part = bytes({0x00, 0x90, 60,   100,         // tick 0: C4 on
                                    0x60, 64,   90,                // 96: E4 on (running status)
                                    0x00, 60,   0,                 // 96: C4 off as velocity 0
                                    0x00, 0xC0, 5,                 // program change: dropped
                                    0x81, 0x00, 0xB0, 1,    64,    // 224: mod wheel
                                    0x00, 0xF0, 0x02, 0x7E, 0xF7,  // system exclusive: skipped
                                    0x20, 0xE0, 0x00, 0x60,        // 256: pitch bend
                                    0x00, 0xD0, 0x50,              // channel pressure, one data byte
                                    0x00, 0xA0, 64,   0x30,        // poly pressure
                                    0x20, 0x80, 64,   0x40,        // 288: E4 off with release velocity
                                    0x60, 0xFF, 0x2F, 0x00});      // 384: end
    return smf(1, 96, {tempoTrack, part});
}

// The reader keeps channel messages as they stand: the velocity-0 note on stays 0x90, and running
// status fills in the status byte the file leaves out. Program change and sysex leave no message.
// The length comes from the end-of-track event at 384.
TEST(MidiFileTest, ReadsMessagesTempoAndMetre) {
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(twoTrackSong(), file, error)) << error;
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.ticksPerQuarter, 96);
    EXPECT_EQ(file.lengthTicks, 384u);
    EXPECT_EQ(file.beatsPerBar, 3);
    EXPECT_EQ(file.beatUnit, 4);
    ASSERT_EQ(file.tempos.size(), 2u);
    EXPECT_EQ(file.tempos[1].tick, 192u);
    EXPECT_EQ(file.tempos[1].microsPerQuarter, 250000u);

    struct Expected {
        uint64_t tick;
        uint8_t status, data1, data2;
    };
    const Expected expected[] = {
        {0, 0x90, 60, 100},   {96, 0x90, 64, 90},   {96, 0x90, 60, 0},     {224, 0xB0, 1, 64},
        {256, 0xE0, 0, 0x60}, {256, 0xD0, 0x50, 0}, {256, 0xA0, 64, 0x30}, {288, 0x80, 64, 0x40},
    };
    ASSERT_EQ(file.messages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& m = file.messages[i];
        EXPECT_EQ(m.tick, expected[i].tick) << i;
        EXPECT_EQ(m.status, expected[i].status) << i;
        EXPECT_EQ(m.data1, expected[i].data1) << i;
        EXPECT_EQ(m.data2, expected[i].data2) << i;
    }

    // At 96 ticks a quarter, 96 ticks at 500000 µs take 0.5 s, so tick 192 falls at 1.0 s. Past
    // that each tick takes 0.25/96 s, so tick 288 is at 1.25 s and tick 384 at 1.5 s. Beats count
    // quarters, so 1.25 s is beat 2 plus one 0.25 s beat, which makes beat 3.
    const auto tempo = render::TempoMap::of(file);
    struct Time {
        uint64_t tick;
        double seconds;
    };
    for (const Time& t : {Time{0, 0.0}, Time{96, 0.5}, Time{192, 1.0}, Time{224, 1.0 + 32 * 0.25 / 96}, Time{288, 1.25},
                          Time{384, 1.5}})
        EXPECT_NEAR(tempo.secondsAtTick(t.tick), t.seconds, 1e-12) << t.tick;
    // The new tempo holds from exactly 1.0 s on.
    EXPECT_DOUBLE_EQ(tempo.tempoAtSeconds(0.99), 120.0);
    EXPECT_DOUBLE_EQ(tempo.tempoAtSeconds(1.0), 240.0);
    EXPECT_NEAR(tempo.beatsAtSeconds(0.5), 1.0, 1e-12);
    EXPECT_NEAR(tempo.beatsAtSeconds(1.25), 3.0, 1e-12);
}

// 0xE728 puts −25 in the high byte and 40 in the low one, and the delta 0x83 0x74 is 3 × 128 + 116
// = 500. A track without an end event still reads, with the length taken from its last event at
// 1000. With SMPTE timing the tempo map reports 120.
TEST(MidiFileTest, TracksMergeInTimeAndSmpteTimingCountsSeconds) {
    // Format 1 without a tempo track: two parts interleave by tick, the first
    // track's events first on a tie. 25 frames of 40 ticks: 1000 ticks a second.
    const std::string a = bytes({0x00, 0x90, 60, 1, 0x83, 0x74, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});  // 0, 500
    const std::string b = bytes({0x83, 0x74, 0x91, 62, 2, 0x83, 0x74, 0x81, 62, 0});  // 500, 1000, no end event
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(smf(1, 0xE728, {a, b}), file, error)) << error;
    ASSERT_EQ(file.messages.size(), 4u);
    EXPECT_EQ(file.messages[1].status, 0x80);  // tick 500, track 1
    EXPECT_EQ(file.messages[2].status, 0x91);  // tick 500, track 2
    EXPECT_EQ(file.lengthTicks, 1000u);
    const auto tempo = render::TempoMap::of(file);
    EXPECT_NEAR(tempo.secondsAtTick(500), 0.5, 1e-12);
    EXPECT_NEAR(tempo.secondsAtTick(1000), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(tempo.tempoAtSeconds(0.7), 120.0);
}

// Each file must be refused with an error that holds the given text. The MidiFile passed in must
// keep what it held before, format 1 and one message, so a failed read leaves its output alone.
// "byte 22" is the first byte after the 14-byte header chunk and the 8-byte track header, where
// the failing event starts. Running status does not carry past a meta event or sysex. The sysex
// length 0x83 0x00 is 384, and 0xE9 in the division's high byte is SMPTE rate 23.
TEST(MidiFileTest, RefusesBrokenAndHostileFiles) {
    const std::string eot = bytes({0x00, 0xFF, 0x2F, 0x00});
    const auto one = [&](const std::string& track) { return smf(0, 96, {track}); };
    struct Case {
        const char* label;
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "no MThd header"},
        {"other format", "RIFF\0\0\0\0WAVEfmt "s, "no MThd header"},
        {"short header chunk", "MThd"s + be32(2) + be16(0) + "MTrk"s + be32(0) + "  ",
         "header chunk of 2 bytes is too short"},
        {"header past the end", "MThd"s + be32(0xFFFFFFFF) + be16(0) + be16(1) + be16(96),
         "of 4294967295 bytes runs past the end of the file"},
        {"format 2", header(2, 1, 96) + track(eot), "format 2"},
        {"unknown format", header(7, 1, 96) + track(eot), "unknown format 7"},
        {"format 0, two tracks", header(0, 2, 96) + track(eot) + track(eot), "cannot have 2 tracks"},
        {"no tracks", header(1, 0, 96), "cannot have 0 tracks"},
        {"zero division", header(0, 1, 0) + track(eot), "division of 0"},
        {"unknown SMPTE rate", header(0, 1, 0xE928) + track(eot), "unknown SMPTE timing 23"},
        {"missing track", header(1, 2, 96) + track(eot), "ends before track 2 of 2"},
        {"absurd track length", header(0, 1, 96) + "MTrk" + be32(0xFFFFFFF0) + eot,
         "track 1 claims 4294967280 bytes but only 4 remain"},
        {"truncated message", one(bytes({0x00, 0x90, 60})),
         "track 1, byte 22: the track ends inside a channel message"},
        {"truncated delta", one(bytes({0x81})), "ends inside a delta time"},
        {"five-byte delta", one(bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})), "longer than four bytes"},
        {"data byte first", one(bytes({0x00, 60, 100}) + eot), "byte 22: data byte 0x3C without a status byte"},
        {"running status across a meta event",
         one(bytes({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 100}) + eot), "without a status byte"},
        {"running status across sysex", one(bytes({0x00, 0x90, 60, 100, 0x00, 0xF0, 0x00, 0x00, 62, 100}) + eot),
         "without a status byte"},
        {"status byte as data", one(bytes({0x00, 0x90, 0x80, 0x40}) + eot), "0x80 stands where 0x90 needs a data byte"},
        {"meta past the end", one(bytes({0x00, 0xFF, 0x01, 0x7F, 'a'})), "meta event of 127 bytes runs past"},
        {"sysex past the end", one(bytes({0x00, 0xF0, 0x83, 0x00, 0x7E})), "system exclusive message of 384 bytes"},
        {"short tempo", one(bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) + eot), "tempo event has 3 bytes, not 2"},
        {"zero tempo", one(bytes({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}) + eot), "tempo of 0"},
        {"system common byte", one(bytes({0x00, 0xF4}) + eot), "status byte 0xF4 cannot stand in a file"},
        {"too large", header(0, 1, 96) + track(std::string(render::kMaxMidiFileBytes, '\0')), "larger than"},
    };
    for (const auto& c : cases) {
        MidiFile file;
        file.format = 1;
        file.messages.push_back({7, 0x90, 1, 1});
        std::string error;
        EXPECT_FALSE(readMidiFile(c.file, file, error)) << c.label;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.label << ": " << error;
        EXPECT_EQ(file.format, 1) << c.label;
        EXPECT_EQ(file.messages.size(), 1u) << c.label;
    }
}

// The fixed seed makes every run try the same 20000 files. Each one has one to four bytes
// overwritten, and one in four is also cut short. A read that fails must still say why.
TEST(MidiFileTest, MutatedFilesAreReadOrRefusedNeverOverrun) {
    // Random byte changes and cuts of a valid file; the reader runs on an
    // exact-size copy so that a sanitizer build sees any read past the end.
    const std::string song = twoTrackSong();
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        std::string mutated = song;
        for (unsigned n = 1 + random() % 4; n > 0; --n)
            mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        if (random() % 4 == 0) mutated.resize(random() % mutated.size());
        // A heap buffer of exactly the data's size, so any read past the end leaves the
        // allocation.
        const std::unique_ptr<char[]> exact(new char[mutated.size()]);
        std::copy(mutated.begin(), mutated.end(), exact.get());
        MidiFile file;
        std::string error;
        const bool read = readMidiFile(std::string_view(exact.get(), mutated.size()), file, error);
        ASSERT_TRUE(read || !error.empty()) << i;
    }
}

TEST(ScoreTest, MidiMessagesBecomeNoteAndMidiEventsOnTheirFrames) {
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(twoTrackSong(), file, error)) << error;
    const auto score = render::midiScore(file);
    EXPECT_NEAR(score.lengthSeconds, 1.5, 1e-12);

    // Played in blocks of 1000 frames at 8 kHz, the way the render loop does.
    constexpr double kRate = 8000.0;
    struct Seen {
        int64_t frame;
        uint16_t type;
        int key;
        double velocity;
        std::array<uint8_t, 3> midi;
    };
    std::vector<Seen> seen;
    size_t next = 0;
    for (int64_t first = 0; first < 16000; first += 1000) {
        claphost::InputEvents events;
        render::addBlockEvents(score, kRate, next, first, 1000, events);
        for (uint32_t i = 0; i < events.size(); ++i) {
            const auto* h = events.list()->get(events.list(), i);
            // Each event's time is relative to the start of its block.
            ASSERT_LT(h->time, 1000u);
            Seen s{first + h->time, h->type, -1, 0.0, {}};
            if (h->type == CLAP_EVENT_MIDI) {
                const auto* m = reinterpret_cast<const clap_event_midi_t*>(h);
                std::copy(std::begin(m->data), std::end(m->data), s.midi.begin());
            } else {
                const auto* n = reinterpret_cast<const clap_event_note_t*>(h);
                s.key = n->key;
                s.velocity = n->velocity;
                EXPECT_EQ(n->note_id, -1);
                EXPECT_EQ(n->channel, 0);
            }
            seen.push_back(s);
        }
    }
    // Ticks 96, 224, 256 and 288 fall at 0.5 s, 1 + 1/12 s, 1 + 1/6 s and 1.25 s.
    const Seen expected[] = {
        {0, CLAP_EVENT_NOTE_ON, 60, 100 / 127.0, {}},       {4000, CLAP_EVENT_NOTE_ON, 64, 90 / 127.0, {}},
        {4000, CLAP_EVENT_NOTE_OFF, 60, 0.0, {}},           {8667, CLAP_EVENT_MIDI, -1, 0.0, {0xB0, 1, 64}},
        {9333, CLAP_EVENT_MIDI, -1, 0.0, {0xE0, 0, 0x60}},  {9333, CLAP_EVENT_MIDI, -1, 0.0, {0xD0, 0x50, 0}},
        {9333, CLAP_EVENT_MIDI, -1, 0.0, {0xA0, 64, 0x30}}, {10000, CLAP_EVENT_NOTE_OFF, 64, 0x40 / 127.0, {}},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, expected[i].frame) << i;
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_DOUBLE_EQ(seen[i].velocity, expected[i].velocity) << i;
        EXPECT_EQ(seen[i].midi, expected[i].midi) << i;
    }
}

// The tempo event gives 0xFFFFFF µs a quarter at one tick a quarter. The delta 0xFF 0xFF 0xFF 0x7F
// is 268435455 ticks, about 4.5e9 s. The first block plays only the note on at frame 0, and the
// second leaves next at 1, so the note off waits.
TEST(ScoreTest, EventsFarPastTheRenderStayUnplayed) {
    // A delta of 2^28 - 1 ticks at the slowest tempo: about 140 years.
    const std::string far =
        bytes({0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0});
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(smf(0, 1, {far}), file, error)) << error;
    const auto score = render::midiScore(file);
    EXPECT_GT(score.lengthSeconds, 4e9);
    claphost::InputEvents events;
    size_t next = 0;
    render::addBlockEvents(score, 48000.0, next, 0, 512, events);
    EXPECT_EQ(events.size(), 1u);
    render::addBlockEvents(score, 48000.0, next, 512, 512, events);
    EXPECT_EQ(next, 1u);
}

TEST(ScoreTest, TheBarNumberStopsAtTheLargest32BitOne) {
    // The fastest tempo a MIDI file can set (1 microsecond a quarter) in
    // bars of 1/32: ten minutes hold 4.8e9 bars.
    render::Score score;
    // 6e7 beats a minute is one beat a microsecond, and a 1/32 bar is an eighth of a beat. So one
    // second at 48 kHz is 1e6 beats, or 8e6 bars. At that rate 600 s would be 4.8e9 bars, past
    // INT32_MAX of about 2.1e9.
    score.tempo = render::TempoMap::steady(6e7);
    score.beatsPerBar = 1;
    score.beatUnit = 32;
    const auto early = render::transportAt(score, 48000, 48000.0);
    EXPECT_EQ(early.bar_number, 8000000);
    const auto late = render::transportAt(score, int64_t{600} * 48000, 48000.0);
    EXPECT_EQ(late.bar_number, std::numeric_limits<int32_t>::max());
    EXPECT_GT(late.bar_start, 0);
}

// At 1000 Hz each frame is a millisecond. song_pos and bar_start use CLAP's fixed-point beat and
// second units, rounded to the nearest. Bar 0 starts at beat 0 and bar 1 at beat 3.
TEST(ScoreTest, TransportFollowsTheTempoMapAndMetre) {
    MidiFile file;
    std::string error;
    ASSERT_TRUE(readMidiFile(twoTrackSong(), file, error)) << error;
    const auto score = render::midiScore(file);
    struct Case {
        int64_t frame;
        double tempo, beats;
        int32_t bar;
        double barStart;
    };
    // At 1000 Hz: 1.25 s is beat 3 (the start of bar 1 in 3/4), 1.5 s beat 4.
    for (const Case& c :
         {Case{0, 120, 0, 0, 0}, Case{500, 120, 1, 0, 0}, Case{1250, 240, 3, 1, 3}, Case{1500, 240, 4, 1, 3}}) {
        const auto t = render::transportAt(score, c.frame, 1000.0);
        EXPECT_DOUBLE_EQ(t.tempo, c.tempo) << c.frame;
        EXPECT_EQ(t.song_pos_beats, std::llround(c.beats * CLAP_BEATTIME_FACTOR)) << c.frame;
        EXPECT_EQ(t.song_pos_seconds, std::llround(c.frame / 1000.0 * CLAP_SECTIME_FACTOR)) << c.frame;
        EXPECT_EQ(t.bar_number, c.bar) << c.frame;
        EXPECT_EQ(t.bar_start, std::llround(c.barStart * CLAP_BEATTIME_FACTOR)) << c.frame;
        EXPECT_EQ(t.tsig_num, 3);
        EXPECT_EQ(t.tsig_denom, 4);
    }
}

// The 18 events hold the notes' ons and offs. Only the first four note ons are checked: they sit
// at even indices with ids 0 to 3.
TEST(ScoreTest, ThePhrasePlaysItsNineNotesAtOneHundredTwentyBeatsPerMinute) {
    const auto score = render::phraseScore();
    ASSERT_EQ(score.events.size(), 18u);
    EXPECT_DOUBLE_EQ(score.lengthSeconds, 3.25);
    // The arpeggio's notes start every half beat (a quarter second).
    for (int i = 0; i < 4; ++i) {
        const auto& on = score.events[2 * i];
        EXPECT_EQ(on.kind, render::HostEvent::Kind::NoteOn);
        EXPECT_DOUBLE_EQ(on.seconds, 0.25 * i);
        EXPECT_EQ(on.noteId, i);
    }
}

}  // namespace
