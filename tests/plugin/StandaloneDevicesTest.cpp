// The stand-alone host's device extension as the settings page sees it,
// against a fake host table whose answers each case sets.

#include "plugin/DeviceSettings.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using tarnwick::DeviceRow;
using tarnwick::StandaloneFeatureDevices;

// One endpoint the fake host lists; inUse becomes the in-use flag, and the rows show that endpoint
// as the selected one.
struct Endpoint {
    std::string id, name;
    uint32_t channels = 2;
    bool inUse = false;
};

// What the fake host reports and what it was asked.
struct Fake {
    // Pairs of id and display name. There is one driver by default, so the first case shows no
    // driver row and a case must add a second to get one.
    std::vector<std::pair<std::string, std::string>> drivers{{"alsa", "ALSA"}};
    std::vector<Endpoint> outputs;
    std::vector<Endpoint> midiInputs;
    bool midiAvailable = false;
    bool channelsSelectable = true;
    // Includes a 0. The expected rows list only 44100 Hz and 48000 Hz, so the settings leave a
    // zero rate out.
    std::vector<uint32_t> rates{44100, 0, 48000};
    std::vector<uint32_t> buffers{128, 256};
    bool configOk = true;
    // Handed back by the configuration callback only while configOk is true.
    clap_wrapper_standalone_configuration_t config{};
    // The request callback's return value; requests are recorded whether or not they are accepted.
    bool accept = true;
    std::vector<clap_wrapper_standalone_request_t> requests;
    // Copies of each request's driver and output ids, taken during the call; the checks compare
    // the raw input_id kept in requests only against nullptr.
    std::vector<std::string> requestOutputs, requestDrivers;
    std::vector<std::vector<std::string>> midiChoices;
    std::vector<bool> midiAll;
};
// The table's lambdas capture nothing so they can stand in as plain function pointers, so they
// read the current Fake through this global; each case sets it to its own Fake and clears it
// afterwards.
Fake* fake = nullptr;

// Zero-fills the field, then copies at most N-1 bytes, so the field always ends in a zero byte and
// a longer text is cut short.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Fills the table slots that take only the host and return a count; each one answers 0.
uint32_t zero(clap_sf_host) { return 0; }
// The MIDI input kind selects midiInputs and any other kind selects outputs.
const std::vector<Endpoint>& list(uint32_t kind) {
    return kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT ? fake->midiInputs : fake->outputs;
}

// Initialised by position, so each entry must sit at its callback's place in the struct; every
// entry reads the Fake that is current when it is called.
const clap_wrapper_standalone_features_t kTable{
    zero,
    zero,
    [](clap_sf_host) { return static_cast<uint32_t>(fake->drivers.size()); },
    [](clap_sf_host, uint32_t i, clap_wrapper_standalone_driver_t* d) {
        // Returns false for an index past the end, which is the only failure this callback
        // reports.
        if (i >= fake->drivers.size()) return false;
        put(d->id, fake->drivers[i].first);
        put(d->name, fake->drivers[i].second);
        return true;
    },
    [](clap_sf_host, uint32_t) { return true; },
    [](clap_sf_host, uint32_t kind) { return static_cast<uint32_t>(list(kind).size()); },
    [](clap_sf_host, uint32_t kind, uint32_t i, clap_wrapper_standalone_endpoint_t* e) {
        if (i >= list(kind).size()) return false;
        const Endpoint& from = list(kind)[i];
        put(e->id, from.id);
        put(e->name, from.name);
        e->channel_count = from.channels;
        e->flags = from.inUse ? CLAP_STANDALONE_ENDPOINT_IN_USE : 0;
        return true;
    },
    [](clap_sf_host, const char*, const char*) { return static_cast<uint32_t>(fake->rates.size()); },
    [](clap_sf_host, uint32_t i) { return i < fake->rates.size() ? fake->rates[i] : 0u; },
    [](clap_sf_host, const char*, const char*) { return static_cast<uint32_t>(fake->buffers.size()); },
    [](clap_sf_host, uint32_t i) { return i < fake->buffers.size() ? fake->buffers[i] : 0u; },
    [](clap_sf_host, clap_wrapper_standalone_configuration_t* out) {
        // out is left untouched when configOk is false.
        if (fake->configOk) *out = fake->config;
        return fake->configOk;
    },
    zero,
    zero,
    [](clap_sf_host, uint32_t kind) { return kind == CLAP_STANDALONE_ENDPOINT_MIDI_INPUT && fake->midiAvailable; },
    [](clap_sf_host, const clap_wrapper_standalone_request_t* r) {
        fake->requests.push_back(*r);
        // A null id is recorded as "(null)", so a check can tell null apart from the empty string
        // that the driver pick expects for the output.
        fake->requestDrivers.emplace_back(r->driver_id ? r->driver_id : "(null)");
        fake->requestOutputs.emplace_back(r->output_id ? r->output_id : "(null)");
        return fake->accept;
    },
    [](clap_sf_host, uint32_t, const char* const* ids, uint32_t count, bool all) {
        fake->midiChoices.emplace_back(ids, ids + count);
        fake->midiAll.push_back(all);
    },
    zero,
    zero,
    [](clap_sf_host) { return fake->channelsSelectable; },
};

// setUp prepares the Fake before the host is built. Rows and status are compared next, and act and
// check run after that, while the devices object is still alive.
struct Case {
    const char* name;
    std::function<void(Fake&)> setUp;
    // Then: the rows' labels with their choices and selection, "label: a|b|*c" (* = selected).
    std::vector<std::string> rows;
    std::string status;
    std::function<void(StandaloneFeatureDevices&, Fake&)> act = nullptr;
    std::function<void(const Fake&, StandaloneFeatureDevices&)> check = nullptr;
};

// Builds "label: a|*b". For example, the label Sample Rate with choices 44100 Hz and 48000 Hz and
// selected 1 gives "Sample Rate: 44100 Hz|*48000 Hz". A selected value that matches no index marks
// no choice.
std::string describe(const DeviceRow& row) {
    std::string s = row.label + (row.wide ? " (wide)" : "") + ":";
    for (size_t i = 0; i < row.choices.size(); ++i)
        s += std::string(i ? "|" : " ") + (static_cast<int>(i) == row.selected ? "*" : "") + row.choices[i];
    return s;
}

// Marks the configuration as running on the alsa driver; the status then reads, for example,
// "48000 Hz / 256 samples".
void running(Fake& f, uint32_t rate, uint32_t buffer) {
    f.config.running = 1;
    put(f.config.driver_id, "alsa");
    f.config.sample_rate = rate;
    f.config.buffer_size = buffer;
}

// The display name is "Card " followed by the id, e.g. "Card a".
Endpoint output(const char* id, uint32_t channels, bool inUse) {
    return {id, std::string("Card ") + id, channels, inUse};
}

const std::vector<Case> kCases = {
    {"one driver gives no driver row",
     [](Fake& f) { running(f, 48000, 256); },
     {"Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples"},
    {"two drivers give a driver row",
     [](Fake& f) {
         f.drivers.push_back({"jack", "JACK"});
         running(f, 44100, 128);
     },
     {"Driver: *ALSA|JACK", "Sample Rate: *44100 Hz|48000 Hz", "Buffer Size: *128|256"},
     "44100 Hz / 128 samples"},
    {"five channels give 1/2 and 3/4",
     [](Fake& f) {
         running(f, 48000, 256);
         // first_output_channel 2 selects the second pair, 3/4. Five channels give only two whole
         // pairs, so the odd fifth channel is not offered.
         f.config.first_output_channel = 2;
         f.outputs = {output("a", 5, true), output("b", 2, false)};
     },
     {"Output (wide): *Card a|Card b", "Channels: 1/2|*3/4", "Sample Rate: 44100 Hz|*48000 Hz",
      "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples"},
    {"one channel gives no channels row",
     [](Fake& f) {
         running(f, 48000, 256);
         f.outputs = {output("mono", 1, true)};
     },
     {"Output (wide): *Card mono", "Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples"},
    {"nothing in use gives no selection and no channels row",
     [](Fake& f) {
         // No output is in use and the config is not running, so no output is selected, no
         // channels row appears and the status is "No audio device".
         f.outputs = {output("a", 4, false), output("b", 2, false)};
     },
     {"Output (wide): Card a|Card b", "Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256"},
     "No audio device"},
    {"a single MIDI input shows All",
     [](Fake& f) {
         f.midiAvailable = true;
         // With a single input the choices are All then Keys, and All stays selected even though
         // Keys is in use.
         f.midiInputs = {{"k1", "Keys", 0, true}};
     },
     {"Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256", "MIDI Input: *All|Keys"},
     "No audio device"},
    {"one of two MIDI inputs in use is selected",
     [](Fake& f) {
         f.midiAvailable = true;
         f.midiInputs = {{"k1", "Keys", 0, false}, {"k2", "Pads", 0, true}};
     },
     {"Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256", "MIDI Input: All|Keys|*Pads"},
     "No audio device"},
    {"opening",
     [](Fake& f) { f.config.state = CLAP_STANDALONE_STATE_OPENING; },
     {"Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256"},
     "Opening..."},
    {"error text wins",
     [](Fake& f) {
         running(f, 48000, 256);
         std::memset(f.config.error, 'x', sizeof f.config.error);  // unterminated: read to the field's end
     },
     {"Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     std::string(1024, 'x')},
    {"no configuration gives no status",
     [](Fake& f) { f.configOk = false; },
     {"Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256"},
     ""},
    {"picking a driver sends an empty output and rate 0 and keeps the buffer",
     [](Fake& f) {
         f.drivers.push_back({"jack", "JACK"});
         running(f, 48000, 256);
         f.config.first_output_channel = 2;
         f.outputs = {output("a", 4, true)};
     },
     {"Driver: *ALSA|JACK", "Output (wide): *Card a", "Channels: 1/2|*3/4", "Sample Rate: 44100 Hz|*48000 Hz",
      "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples",
     [](StandaloneFeatureDevices& d, Fake& f) {
         // Row 0 is Driver and choice 1 is JACK. The request sends an empty output, rate 0 and
         // channel 0 but keeps buffer 256, and current() then reports jack.
         d.pick(0, 1);
         f.config.state = CLAP_STANDALONE_STATE_OPENING;  // the host is reopening: the request is reported
     },
     [](const Fake& f, StandaloneFeatureDevices& d) {
         ASSERT_EQ(f.requests.size(), 1u);
         EXPECT_EQ(f.requestDrivers[0], "jack");
         EXPECT_EQ(f.requestOutputs[0], "");
         EXPECT_EQ(f.requests[0].input_id, nullptr);
         EXPECT_EQ(f.requests[0].sample_rate, 0u);
         EXPECT_EQ(f.requests[0].buffer_size, 256u);
         EXPECT_EQ(f.requests[0].first_output_channel, 0u);
         EXPECT_EQ(d.current().driverId, "jack");
         EXPECT_EQ(d.current().bufferSize, 256u);
     }},
    {"picking a channel pair and a rate send them with the rest kept",
     [](Fake& f) {
         running(f, 48000, 256);
         f.outputs = {output("a", 6, true)};
     },
     {"Output (wide): *Card a", "Channels: *1/2|3/4|5/6", "Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples",
     [](StandaloneFeatureDevices& d, Fake&) {
         // Row 1 is Channels, and choice 2 (5/6) sends first_output_channel 4, that is, the pair
         // index times 2. Row 2 is Sample Rate, and choice 0 sends 44100. Each pick is its own
         // request and keeps the other values.
         d.pick(1, 2);
         d.pick(2, 0);
     },
     [](const Fake& f, StandaloneFeatureDevices&) {
         ASSERT_EQ(f.requests.size(), 2u);
         EXPECT_EQ(f.requests[0].first_output_channel, 4u);
         EXPECT_EQ(f.requestOutputs[0], "a");
         EXPECT_EQ(f.requests[1].sample_rate, 44100u);
         EXPECT_EQ(f.requests[1].buffer_size, 256u);
     }},
    {"a refused request changes nothing",
     [](Fake& f) {
         running(f, 48000, 256);
         // Rows here are Sample Rate (0) and Buffer Size (1), so the pick below asks for buffer
         // 128, which the host refuses.
         f.accept = false;
         f.config.state = CLAP_STANDALONE_STATE_OPENING;
     },
     {"Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     "Opening...",
     [](StandaloneFeatureDevices& d, Fake&) { d.pick(1, 0); },
     [](const Fake& f, StandaloneFeatureDevices& d) {
         EXPECT_EQ(f.requests.size(), 1u);
         EXPECT_EQ(d.current().bufferSize, 256u);  // the host's, not the refused 128
     }},
    {"out-of-range picks are ignored",
     [](Fake& f) { running(f, 48000, 256); },
     {"Sample Rate: 44100 Hz|*48000 Hz", "Buffer Size: 128|*256"},
     "48000 Hz / 256 samples",
     [](StandaloneFeatureDevices& d, Fake&) {
         // Only rows 0 and 1 exist, each with two choices, so a negative or too-large row or
         // choice sends no request and no MIDI choice.
         d.pick(-1, 0);
         d.pick(2, 0);
         d.pick(0, 2);
         d.pick(0, -1);
     },
     [](const Fake& f, StandaloneFeatureDevices&) {
         EXPECT_TRUE(f.requests.empty());
         EXPECT_TRUE(f.midiChoices.empty());
     }},
    {"MIDI picks choose all inputs or one",
     [](Fake& f) {
         f.midiAvailable = true;
         f.midiInputs = {{"k1", "Keys", 0, false}, {"k2", "Pads", 0, false}};
     },
     {"Sample Rate: 44100 Hz|48000 Hz", "Buffer Size: 128|256", "MIDI Input: *All|Keys|Pads"},
     "No audio device",
     [](StandaloneFeatureDevices& d, Fake&) {
         // Row 2 is MIDI Input. Choice 2 (Pads) sends just k2 with all set to false, and choice 0
         // (All) sends an empty list with all set to true; neither pick sends an audio request.
         d.pick(2, 2);
         d.pick(2, 0);
     },
     [](const Fake& f, StandaloneFeatureDevices&) {
         EXPECT_TRUE(f.requests.empty());
         ASSERT_EQ(f.midiChoices.size(), 2u);
         EXPECT_EQ(f.midiChoices[0], std::vector<std::string>{"k2"});
         EXPECT_FALSE(f.midiAll[0]);
         EXPECT_TRUE(f.midiChoices[1].empty());
         EXPECT_TRUE(f.midiAll[1]);
     }},
};

TEST(StandaloneDevicesTest, RowsStatusAndPicksAgainstAFakeHost) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fake f;
        fake = &f;
        c.setUp(f);
        // The host takes the stand-alone wrapper's name and offers kTable under the extension id;
        // the test below, with a default host offering nothing, finds no features.
        testhost::TestHost host("CLAP-Wrapper-As-Standalone", "");
        host.offer(CLAP_EXT_STANDALONE_FEATURES, &kTable);
        clap::HostProxy proxy(host.clapHost(), clap::MisbehaviourPolicy::LogAndIgnore);
        proxy.init();
        {
            StandaloneFeatureDevices devices(proxy);
            ASSERT_TRUE(devices.foundFeatures());
            ASSERT_EQ(tarnwick::deviceSettings(), devices.settings());
            const auto rows = devices.settings()->rows();
            std::vector<std::string> shown;
            for (const auto& row : rows) shown.push_back(describe(row));
            EXPECT_EQ(shown, c.rows);
            EXPECT_EQ(devices.settings()->status(), c.status);
            if (c.act) c.act(devices, f);
            if (c.check) c.check(f, devices);
        }
        EXPECT_EQ(tarnwick::deviceSettings(), nullptr);
        // Cleared so that no table callback can reach the Fake after it has gone out of scope.
        fake = nullptr;
    }
}

TEST(StandaloneDevicesTest, AnyOtherHostPublishesNothing) {
    testhost::TestHost host;
    clap::HostProxy proxy(host.clapHost(), clap::MisbehaviourPolicy::LogAndIgnore);
    proxy.init();
    StandaloneFeatureDevices devices(proxy);
    EXPECT_FALSE(devices.foundFeatures());
    EXPECT_EQ(devices.settings(), nullptr);
    EXPECT_EQ(tarnwick::deviceSettings(), nullptr);
    // Without features, the devices object itself gives no rows and an empty status.
    EXPECT_TRUE(devices.rows().empty());
    EXPECT_EQ(devices.status(), "");
}

}  // namespace
