// The host extensions of an instance and its start-up from saved settings,
// through the built module.

#include "tests/plugin/InstanceFixture.h"
#include "params/ParamIds.h"

#include <cmath>
#include <fstream>

namespace instancetest {
namespace {

using claphost::InputEvents;
using claphost::noteEvent;
using claphost::OutputEvents;
using testhost::Call;

using ExtensionsTest = InstanceTest;

// Walks every parameter the host can enumerate and checks its info, that its current value starts
// at its default, and that the default survives a text round trip. It then probes the text calls
// and value lookup with bad ids, short buffers and unparsable text.
TEST_F(ExtensionsTest, ParameterInfoValuesAndTexts) {
    testhost::TestHost host;
    auto plugin = make(host);
    const auto& params = ext<clap_plugin_params_t>(*plugin, CLAP_EXT_PARAMS);
    const uint32_t count = params.count(plugin->get());
    // More than 200 parameters are expected, so an empty or cut-short list fails here before the
    // loop starts.
    ASSERT_GT(count, 200u);

    clap_param_info_t info{};
    // Valid indexes run from 0 to count - 1, so asking for index count must fail.
    EXPECT_FALSE(params.get_info(plugin->get(), count, &info));
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(params.get_info(plugin->get(), i, &info));
        ASSERT_NE(info.cookie, nullptr);
        ASSERT_GT(std::strlen(info.name), 0u) << info.id;
        ASSERT_LE(info.min_value, info.default_value) << info.name;
        ASSERT_LE(info.default_value, info.max_value) << info.name;
        double v = 0.0;
        ASSERT_TRUE(params.get_value(plugin->get(), info.id, &v));
        // Nothing has been applied to a freshly made instance yet, so each value must equal its
        // default exactly.
        ASSERT_EQ(v, info.default_value) << info.name;
        // Text round trip of the default.
        char text[64];
        ASSERT_TRUE(params.value_to_text(plugin->get(), info.id, v, text, sizeof text));
        double back = -1.0;
        // Parsing the printed default must succeed, and the printed text goes into the failure
        // message so a format the parser cannot read shows up directly.
        ASSERT_TRUE(params.text_to_value(plugin->get(), info.id, text, &back)) << info.name << ": " << text;
        char again[64];
        ASSERT_TRUE(params.value_to_text(plugin->get(), info.id, back, again, sizeof again));
        // Only the two texts are compared, not back with v: printing may round, but the rounded
        // value must print the same way, so the display is stable after one round trip.
        ASSERT_STREQ(text, again) << info.name;
    }

    char one[1] = {'x'};
    // A one-byte buffer holds only the terminator. The call still succeeds and writes an empty
    // string over the 'x'.
    EXPECT_TRUE(params.value_to_text(plugin->get(), 1000, 50.0, one, 1));
    EXPECT_EQ(one[0], '\0');
    // A zero-size buffer has no room even for the terminator and is refused, and so is an id the
    // instance does not have.
    EXPECT_FALSE(params.value_to_text(plugin->get(), 1000, 50.0, one, 0));
    EXPECT_FALSE(params.value_to_text(plugin->get(), 999999, 0.0, one, 1));
    double out = 123.0;
    // Text that is not a number is refused, and the output variable keeps its 123.
    EXPECT_FALSE(params.text_to_value(plugin->get(), 1000, "loud", &out));
    EXPECT_EQ(out, 123.0);
    EXPECT_FALSE(params.get_value(plugin->get(), 999999, &out));
}

// Values flushed while the instance is not processing take effect at once. An in-range value is
// kept as given, one far above the range is clamped, and a NaN is turned into some finite value.
TEST_F(ExtensionsTest, FlushAppliesHostValuesWhileNotProcessing) {
    testhost::TestHost host;
    auto plugin = make(host);
    flush(*plugin, {{tarnwick::param_id::kMasterLevel, 33.0},
                    {tarnwick::param_id::kFilterQ, 1e9},
                    {tarnwick::param_id::kFilterDrive, NAN}});
    EXPECT_EQ(value(*plugin, tarnwick::param_id::kMasterLevel), 33.0);
    clap_param_info_t q{};
    const auto& params = ext<clap_plugin_params_t>(*plugin, CLAP_EXT_PARAMS);
    // Scans the info list until the entry with id 3003, leaving that entry's info, including
    // max_value, in q.
    for (uint32_t i = 0; params.get_info(plugin->get(), i, &q); ++i)
        if (q.id == 3003) break;
    EXPECT_EQ(value(*plugin, tarnwick::param_id::kFilterQ), q.max_value) << "clamped";
    EXPECT_TRUE(std::isfinite(value(*plugin, tarnwick::param_id::kFilterDrive)));
}

// Saving is deterministic. Loading the saved blob into a second instance reproduces both the
// values and the exact bytes, and that instance asks its host to rescan once.
TEST_F(ExtensionsTest, StateIsDeterministicAndALoadRescans) {
    testhost::TestHost host;
    auto plugin = make(host);
    flush(*plugin, {{tarnwick::param_id::kMasterLevel, 41.0}, {tarnwick::param_id::oscLevel(0), 12.0}});
    const auto first = save(*plugin);
    // Two saves with no change between them must be byte-identical, or the byte comparisons below
    // would mean nothing.
    EXPECT_EQ(save(*plugin), first);

    testhost::TestHost otherHost;
    auto other = make(otherHost);
    ASSERT_TRUE(load(*other, first));
    EXPECT_EQ(value(*other, tarnwick::param_id::kMasterLevel), 41.0);
    // Saving again after the load gives the same bytes, so the load kept everything the save
    // writes.
    EXPECT_EQ(save(*other), first);
    ASSERT_EQ(otherHost.rescans().size(), 1u);
    // The single rescan asks the host to re-read both values and parameter info in one call.
    EXPECT_EQ(otherHost.rescans()[0], CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
}

// Each malformed blob must be refused. Afterwards the instance must save the same bytes as before,
// must have asked for no rescan, and must sound exactly like an untouched instance.
TEST_F(ExtensionsTest, AFailedStateLoadChangesNothing) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    testhost::TestHost host;
    // Made running so that the failed loads reach an active, processing instance.
    auto plugin = running(host);
    const auto good = save(*plugin);
    // The first half of a valid blob: its start is intact and its body is cut short.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> foreign = good;
    // The same blob with its first byte changed, so only the leading identification differs.
    foreign[0] = 'X';
    const Case cases[] = {
        {"empty", {}},
        {"cut in half", cut},
        {"foreign magic", foreign},
        {"noise", std::vector<uint8_t>(1000, 0xA5)},
    };
    testhost::TestHost referenceHost;
    // A second running instance that never sees a load; its output is the yardstick.
    auto reference = running(referenceHost);
    // Plays key 60 at full velocity for one 256-frame block and returns a copy of the left
    // channel, so two instances can be compared sample for sample.
    auto note = [](claphost::PluginInstance& p) {
        InputEvents in;
        in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
        OutputEvents out;
        p.process(256, in, out);
        return std::vector<float>(p.left().begin(), p.left().begin() + 256);
    };
    for (const auto& c : cases) EXPECT_FALSE(load(*plugin, c.bytes)) << c.label;
    // All four refusals together left the saved state byte-identical to the blob taken before
    // them.
    EXPECT_EQ(save(*plugin), good);
    EXPECT_TRUE(host.rescans().empty());
    // No fade and no reset were asked for: the next block sounds as usual.
    EXPECT_EQ(note(*plugin), note(*reference));
}

// On a host whose name marks it as the standalone wrapper, the first state load is accepted but
// ignored. Later loads, and the first load on any other host, apply the state.
TEST_F(ExtensionsTest, StandaloneHostSkipsItsFirstStateLoad) {
    testhost::TestHost source;
    auto edited = make(source);
    flush(*edited, {{tarnwick::param_id::kMasterLevel, 21.0}});
    const auto state = save(*edited);

    testhost::TestHost host("CLAP-Wrapper-As-Standalone");
    auto plugin = make(host);
    // The call still reports success, so the host sees no error; only the value shows that the
    // load was skipped.
    EXPECT_TRUE(load(*plugin, state));
    EXPECT_NE(value(*plugin, tarnwick::param_id::kMasterLevel), 21.0) << "the first load keeps the start-up patch";
    EXPECT_TRUE(load(*plugin, state));
    EXPECT_EQ(value(*plugin, tarnwick::param_id::kMasterLevel), 21.0);

    testhost::TestHost ordinary;
    auto other = make(ordinary);
    EXPECT_TRUE(load(*other, state));
    EXPECT_EQ(value(*other, tarnwick::param_id::kMasterLevel), 21.0);
}

// Each way a preset load can fail produces exactly one error report to the host. The report
// carries the message for that kind of failure and echoes the load key, and the patch stays as it
// was.
TEST_F(ExtensionsTest, PresetLoadErrorsAreReported) {
    put(home / "junk.kvpreset", "not a preset at all");
    // A directory that carries the preset extension, checking that a name ending in the extension
    // is not taken for a file.
    std::filesystem::create_directories(home / "folder.kvpreset");
    struct Case {
        const char* label;
        uint32_t kind;
        std::string location;  // "-" for none
        const char* message;
    };
    const Case cases[] = {
        {"plug-in location", 1, "anything", "Tarnwick presets are files"},
        {"no location", 0, "-", "Tarnwick presets are files"},
        {"missing file", 0, (home / "missing.kvpreset").string(), "Not a Tarnwick preset"},
        {"not a preset", 0, (home / "junk.kvpreset").string(), "Not a Tarnwick preset"},
        {"a folder", 0, (home / "folder.kvpreset").string(), "Not a Tarnwick preset"},
    };
    for (const auto& c : cases) {
        testhost::TestHost host;
        auto plugin = make(host);
        const auto before = save(*plugin);
        const auto& presets = ext<clap_plugin_preset_load_t>(*plugin, CLAP_EXT_PRESET_LOAD);
        // The "-" marker becomes a null location pointer, which the instance is given as is.
        const char* location = c.location == "-" ? nullptr : c.location.c_str();
        EXPECT_FALSE(presets.from_location(plugin->get(), c.kind, location, "key")) << c.label;
        const auto reports = host.presetLoadReports();
        ASSERT_EQ(reports.size(), 1u) << c.label;
        EXPECT_TRUE(reports[0].isError);
        EXPECT_EQ(reports[0].message, c.message) << c.label;
        EXPECT_EQ(reports[0].loadKey, "key");
        // Comparing the saved bytes before and after shows the failed load changed nothing.
        EXPECT_EQ(save(*plugin), before) << c.label;
    }
}

// A minimal preset file: one parameter value (42 for id 1000) and three name rows for that same
// id, of which the tests expect the last one, Volume, to be shown.
constexpr const char* kPresetText = R"(<?xml version="1.0" encoding="UTF-8"?>

<UnitSettings PresetName="Quiet Bell" Version="65536" Author="Tests">
  <Notes></Notes>
  <Tags/>
  <Names>
    <Name id="1000" text="Loudness"/>
    <Name id="1000" text="Level"/>
    <Name id="1000" text="Volume"/>
  </Names>
  <Parameters>
    <PARAM id="1000" name="Master" value="42"/>
  </Parameters>
</UnitSettings>
)";

// Writes `text` to `file` and loads it through the preset-load extension.
bool loadPresetText(const claphost::PluginInstance& plugin, const std::filesystem::path& file,
                    const std::string& text) {
    // Binary mode writes the text byte for byte, so multi-byte characters in names reach the file
    // unchanged.
    std::ofstream(file, std::ios::binary) << text;
    const auto* presets = plugin.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    // Returns false when the instance offers no preset-load extension. The load key is passed as
    // null.
    return presets && presets->from_location(plugin.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), nullptr);
}

// Loading a preset file applies its values and names, reports one success that carries the file's
// location, and asks for one combined values-and-info rescan.
TEST_F(ExtensionsTest, APresetFileReplacesThePatch) {
    const auto file = home / "Quiet Bell.kvpreset";
    testhost::TestHost host;
    auto plugin = make(host);
    EXPECT_TRUE(loadPresetText(*plugin, file, kPresetText));
    EXPECT_EQ(value(*plugin, tarnwick::param_id::kMasterLevel), 42.0);
    // Of the three names given for id 1000, the last row is the one that takes effect.
    EXPECT_EQ(paramName(*plugin, tarnwick::param_id::kMasterLevel), "Volume");
    const auto reports = host.presetLoadReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].isError);
    EXPECT_EQ(reports[0].location, file.string());
    ASSERT_EQ(host.rescans().size(), 1u);
    EXPECT_EQ(host.rescans()[0], CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
}

TEST_F(ExtensionsTest, NamesReachTheHostCutOnACharacterBoundary) {
    // 128 two-byte characters: 256 bytes, which the rig keeps whole and the
    // host's 256-byte field (terminator included) cannot.
    std::string longName;
    for (int i = 0; i < 128; ++i) longName += "\xC3\xA9";
    std::string text = kPresetText;
    const std::string row = "<Name id=\"1000\" text=\"Volume\"/>";
    // Replaces the last name row, the one that takes effect, so the long name is the one the host
    // sees.
    text.replace(text.find(row), row.size(), "<Name id=\"1000\" text=\"" + longName + "\"/>");
    testhost::TestHost host;
    auto plugin = make(host);
    ASSERT_TRUE(loadPresetText(*plugin, home / "Long.kvpreset", text));
    // The field holds 255 bytes before its terminator, but byte 255 would be the first half of the
    // 128th character. The name is therefore cut to 254 bytes, which is 127 whole characters, so
    // no split character reaches the host.
    EXPECT_EQ(paramName(*plugin, tarnwick::param_id::kMasterLevel), longName.substr(0, 254));
}

// A Default.kvpreset in the user preset folder is applied while the instance initialises, without
// asking the host to rescan. A directory with the same name is passed over, and the ordinary
// default stays.
TEST_F(ExtensionsTest, InitLoadsTheUsersDefaultPresetQuietly) {
    put(home / "Music/Korvane/Tarnwick/Presets/User/Default.kvpreset", kPresetText);
    testhost::TestHost host;
    auto plugin = make(host);
    EXPECT_EQ(value(*plugin, tarnwick::param_id::kMasterLevel), 42.0);
    EXPECT_TRUE(host.rescans().empty());

    std::filesystem::remove(home / "Music/Korvane/Tarnwick/Presets/User/Default.kvpreset");
    // The file is replaced by a directory with the same name at the same place.
    std::filesystem::create_directories(home / "Music/Korvane/Tarnwick/Presets/User/Default.kvpreset");
    testhost::TestHost other;
    auto fallback = make(other);
    EXPECT_NE(value(*fallback, tarnwick::param_id::kMasterLevel), 42.0) << "a folder in its place is not a preset";
}

// The instance exposes eight remote-control pages. Sampled pages are checked for section, name, id
// and their first and last slots; each filled slot on every page must be a known parameter; and
// index 8 or a null page is refused.
TEST_F(ExtensionsTest, RemoteControlPages) {
    testhost::TestHost host;
    auto plugin = make(host);
    const auto& remote = ext<clap_plugin_remote_controls_t>(*plugin, CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_EQ(remote.count(plugin->get()), 8u);
    struct Case {
        uint32_t index;
        const char* section;
        const char* name;
        clap_id first, last;
    };
    const Case cases[] = {
        {0, "Main", "Main", 6000, 1000},
        {1, "Oscillators", "Freq & Level", 2000, tarnwick::param_id::oscLevel(3)},
        {3, "Oscillators", "Sub, Noise, Output", tarnwick::param_id::kSubLevel, tarnwick::param_id::kOutputVelocity},
        {5, "Envelopes", "Envelope 2", tarnwick::param_id::envAttack(1), CLAP_INVALID_ID},
        {7, "Effects", "FX Mix", tarnwick::param_id::fxMix(0), tarnwick::param_id::kHalTime},
    };
    for (const auto& c : cases) {
        clap_remote_controls_page_t page;
        // Fills the page with a non-zero pattern, so any field the instance leaves unwritten fails
        // the string and id checks.
        std::memset(&page, 0x5A, sizeof page);
        ASSERT_TRUE(remote.get(plugin->get(), c.index, &page));
        EXPECT_STREQ(page.section_name, c.section);
        EXPECT_STREQ(page.page_name, c.name);
        // Page ids equal their index.
        EXPECT_EQ(page.page_id, c.index);
        EXPECT_FALSE(page.is_for_preset);
        EXPECT_EQ(page.param_ids[0], c.first);
        EXPECT_EQ(page.param_ids[7], c.last);
    }
    // Every slot names a parameter the host knows, except the one empty slot.
    for (uint32_t p = 0; p < 8; ++p) {
        clap_remote_controls_page_t page{};
        ASSERT_TRUE(remote.get(plugin->get(), p, &page));
        for (clap_id id : page.param_ids) {
            // value() expects get_value to succeed, so each filled slot must be an id the params
            // extension knows, and its value must be finite.
            if (id != CLAP_INVALID_ID) {
                EXPECT_TRUE(std::isfinite(value(*plugin, id))) << "page " << p << ", id " << id;
            }
        }
    }
    clap_remote_controls_page_t page{};
    EXPECT_FALSE(remote.get(plugin->get(), 8, &page));
    EXPECT_FALSE(remote.get(plugin->get(), 0, nullptr));
}

// Each oversampling choice sets the latency reported after activate (0, 32, 37 and 39 samples for
// choices 0 to 3), and the tail is longer than that latency each time. A change made while
// processing waits for reactivation, so the instance requests a restart.
TEST_F(ExtensionsTest, LatencyFollowsOversamplingAndChangesNeedARestart) {
    struct Case {
        double choice;  // parameter 1001: 0..3 = 1x, 2x, 4x, 8x
        uint32_t latency;
    };
    const Case cases[] = {{0, 0}, {1, 32}, {2, 37}, {3, 39}};
    testhost::TestHost host;
    auto plugin = make(host);
    const auto& latency = ext<clap_plugin_latency_t>(*plugin, CLAP_EXT_LATENCY);
    const auto& tail = ext<clap_plugin_tail_t>(*plugin, CLAP_EXT_TAIL);
    EXPECT_EQ(tail.get(plugin->get()), latency.get(plugin->get())) << "before any activate";
    for (const auto& c : cases) {
        flush(*plugin, {{tarnwick::param_id::kOversampling, c.choice}});
        // Counts the latency-changed notices before this activate, so the check after deactivate
        // allows at most one notice per activation.
        const int changes = host.calls(Call::LatencyChanged);
        ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
        EXPECT_EQ(latency.get(plugin->get()), c.latency) << c.choice;
        // The tail is the release time plus the latency (see VoiceInfoAndTail), so it exceeds the
        // latency for every choice.
        EXPECT_GT(tail.get(plugin->get()), c.latency);
        plugin->deactivate();
        EXPECT_LE(host.calls(Call::LatencyChanged) - changes, 1);
    }

    // While processing, a new factor is asked for with a restart on every
    // block until the host activates again.
    ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
    ASSERT_TRUE(plugin->startProcessing());
    InputEvents in;
    OutputEvents out;
    // A block with no parameter change requests no restart.
    plugin->process(64, in, out);
    EXPECT_EQ(host.calls(Call::RequestRestart), 0);
    in.add(paramValue(0, tarnwick::param_id::kOversampling, 1).header);
    // The change to choice 1 arrives in this block, and the next block has no events. Each block
    // requests a restart, giving two, because the new factor stays pending until the host
    // activates again.
    plugin->process(64, in, out);
    in.clear();
    plugin->process(64, in, out);
    EXPECT_EQ(host.calls(Call::RequestRestart), 2);
    plugin->stopProcessing();
    plugin->deactivate();
    // Activating again applies the pending factor: one latency-changed notice, and the latency for
    // choice 1, which is 32 samples.
    const int changes = host.calls(Call::LatencyChanged);
    ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
    EXPECT_EQ(host.calls(Call::LatencyChanged), changes + 1);
    EXPECT_EQ(latency.get(plugin->get()), 32u);
}

// Reports eight voices with a capacity of eight and flags 1, refuses a null info pointer, and once
// active gives a tail equal to the release time plus the latency.
TEST_F(ExtensionsTest, VoiceInfoAndTail) {
    testhost::TestHost host;
    auto plugin = make(host);
    const auto& voices = ext<clap_plugin_voice_info_t>(*plugin, CLAP_EXT_VOICE_INFO);
    clap_voice_info_t info{};
    ASSERT_TRUE(voices.get(plugin->get(), &info));
    EXPECT_EQ(info.voice_count, 8u);
    EXPECT_EQ(info.voice_capacity, 8u);
    EXPECT_EQ(info.flags, 1u);
    EXPECT_FALSE(voices.get(plugin->get(), nullptr));

    // Release 200 ms at 48 kHz, plus the decimators' latency.
    ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
    const auto& tail = ext<clap_plugin_tail_t>(*plugin, CLAP_EXT_TAIL);
    const auto& latency = ext<clap_plugin_latency_t>(*plugin, CLAP_EXT_LATENCY);
    // 200 ms at 48000 Hz is 0.2 × 48000 = 9600 samples of release, and the current latency is
    // added to that.
    EXPECT_EQ(tail.get(plugin->get()), 9600u + latency.get(plugin->get()));
}

// The settings file as another instance (or an earlier session) left it.
void writeSettings(const std::filesystem::path& file, const std::string& attributes) {
    // Creates the parent folders first, since the private home does not contain them. The
    // attributes are inserted verbatim into a single element.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<TarnwickGlobals " << attributes << "/>\n";
}

// Each case writes one attribute to the settings file, then makes an instance and checks the
// start-up value. Values out of range are clamped, while -1 or unparsable text leaves the
// parameter at its default.
TEST_F(ExtensionsTest, SavedSettingsSetTheStartUpDefaults) {
    struct Case {
        const char* label;
        std::string attributes;
        clap_id id;
        double expected;  // NAN: the parameter's default
    };
    const Case cases[] = {
        {"oversampling above the range clamps", "oversampling=\"9\"", tarnwick::param_id::kOversampling, 3.0},
        {"oversampling -1 keeps the default", "oversampling=\"-1\"", tarnwick::param_id::kOversampling, NAN},
        {"unparsable keeps the default", "oversampling=\"lots\"", tarnwick::param_id::kOversampling, NAN},
        {"limiter on", "outputLimiter=\"1\"", tarnwick::param_id::kOutputLimiter, 1.0},
        {"mpe on", "mpe=\"1\"", tarnwick::param_id::kMpeMode, 1.0},
        {"controller number", "cc3=\"74\"", tarnwick::param_id::ccNumber(2), 74.0},
    };
    for (const auto& c : cases) {
        // Reads the default from an instance made before any settings file exists. The inner scope
        // destroys that instance and its host before the file is written.
        double fallback = 0.0;
        {
            testhost::TestHost host;
            auto plugin = make(host);
            fallback = value(*plugin, c.id);
        }
        writeSettings(settingsFile(), c.attributes);
        testhost::TestHost host;
        auto plugin = make(host);
        // For oversampling="9" the expected value is 3, the highest choice; the NaN cases compare
        // against the default read above.
        EXPECT_EQ(value(*plugin, c.id), std::isnan(c.expected) ? fallback : c.expected) << c.label;
        // Removing the file keeps each case from seeing the previous case's settings.
        std::filesystem::remove(settingsFile());
    }
}

// A stored MIDI channel from 1 to 16 limits note input to that channel, so stored 16 is 0-based
// channel 15. Stored 0, 17, negative or unparsable values leave every channel playing.
TEST_F(ExtensionsTest, SavedMidiChannelFiltersNotes) {
    struct Case {
        const char* stored;
        int playingChannel;  // 0-based channel that plays; -1: every channel plays
    };
    const Case cases[] = {{"16", 15}, {"3", 2}, {"0", -1}, {"17", -1}, {"-3", -1}, {"abc", -1}};
    for (const auto& c : cases) {
        writeSettings(settingsFile(), std::string("midiChannel=\"") + c.stored + "\"");
        testhost::TestHost host;
        auto plugin = running(host);
        for (int channel : {0, 2, 15}) {
            OutputEvents out;
            InputEvents on;
            // 0x90 | channel is a MIDI note-on status for that 0-based channel, here with key 60
            // and velocity 100.
            on.add(midi(0, static_cast<uint8_t>(0x90 | channel), 60, 100).header);
            plugin->process(128, on, out);
            float peak = 0.f;
            for (uint32_t i = 0; i < 128; ++i) peak = std::max(peak, std::fabs(plugin->left()[i]));
            const bool plays = c.playingChannel < 0 || c.playingChannel == channel;
            // A peak above 0.001 in the first 128 frames counts as sounding.
            EXPECT_EQ(peak > 1e-3f, plays) << "stored " << c.stored << ", channel " << channel + 1;
            InputEvents off;
            // A choke with every selector at -1 silences all voices, so the check for the next
            // channel starts from silence.
            off.add(noteEvent(CLAP_EVENT_NOTE_CHOKE, 0, -1, 0.0, -1, -1, -1).header);
            plugin->process(16, off, out);
        }
        std::filesystem::remove(settingsFile());
    }
}

// With the log, thread-check, params, state, latency, tail, preset-load, GUI, timer and fd host
// extensions withdrawn, the instance still builds, processes, saves and loads. It sends no rescan
// and no preset error, and its restart requests still reach the host.
TEST_F(ExtensionsTest, AHostWithoutExtensionsStillGetsAWorkingInstance) {
    testhost::TestHost host;
    for (const char* id :
         {CLAP_EXT_LOG, CLAP_EXT_THREAD_CHECK, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_TAIL,
          CLAP_EXT_PRESET_LOAD, CLAP_EXT_GUI, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT})
        host.withdraw(id);
    auto plugin = make(host);
    flush(*plugin, {{tarnwick::param_id::kOversampling, 1}});
    ASSERT_TRUE(plugin->activate(44100.0, 1, 512));
    ASSERT_TRUE(plugin->startProcessing());
    InputEvents in;
    in.add(noteEvent(CLAP_EVENT_NOTE_ON, 0, 60, 1.0, 1).header);
    // An oversampling change in the middle of a block while processing makes the instance request
    // a restart, which is counted at the end.
    in.add(paramValue(10, tarnwick::param_id::kOversampling, 3).header);
    OutputEvents out;
    EXPECT_EQ(plugin->process(512, in, out), CLAP_PROCESS_CONTINUE);
    plugin->stopProcessing();
    EXPECT_TRUE(load(*plugin, save(*plugin)));
    const auto& presets = ext<clap_plugin_preset_load_t>(*plugin, CLAP_EXT_PRESET_LOAD);
    // The missing file makes the load fail, but with no preset-load host extension there is
    // nowhere to report the failure.
    EXPECT_FALSE(presets.from_location(plugin->get(), 0, (home / "none.kvpreset").c_str(), ""));
    EXPECT_EQ(host.calls(Call::ParamsRescan), 0);
    EXPECT_EQ(host.calls(Call::PresetLoadError), 0);
    EXPECT_GT(host.calls(Call::RequestRestart), 0);
}

}  // namespace
}  // namespace instancetest
