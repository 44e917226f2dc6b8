/*
 * Checks the module's entry points without running an instance's audio. It covers factory lookup
 * by exact id, the single descriptor returned for any index, the ids and hosts that create_plugin
 * refuses, and the AAX info records with their four-character codes.
 */
#include "plugin/AaxInfo.h"
#include "plugin/Descriptor.h"
#include "plugin/Factory.h"

#include "tests/support/TempHome.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the exact factory ids are accepted. A change of case, a trailing space, a suffix, a
// cut-short id or a different version number all return null, while the final and draft-2 preset
// discovery ids return the same factory.
TEST(FactoryTest, FactoryIdsAreComparedByteForByte) {
    struct Case {
        const char* id;
        const void* want;
    };
    const Case cases[] = {
        {"clap.plugin-factory", &tarnwick::kFactory},
        {"clap.plugin-factory-info-as-aax/1", &tarnwick::kAaxFactory},
        {"clap.preset-discovery-factory/2", tarnwick::presetDiscoveryFactory()},
        {"clap.preset-discovery-factory/draft-2", tarnwick::presetDiscoveryFactory()},
        {"", nullptr},
        {"clap.plugin-factory-info-as-vst3", nullptr},
        {"CLAP.PLUGIN-FACTORY", nullptr},
        {"clap.plugin-factory ", nullptr},
        {"clap.plugin-factory/1", nullptr},
        {"clap.plugin-factor", nullptr},
        {"clap.plugin-factory-info-as-aax/2", nullptr},
        {"clap.preset-discovery-factory/draft-1", nullptr},
        {"clap.preset-discovery-factory/3", nullptr},
        {"clap.preset-discovery-factory", nullptr},
    };
    // Guards the cases whose expected pointer is this call's result; a null result would let those
    // cases pass by matching the null answers.
    ASSERT_NE(tarnwick::presetDiscoveryFactory(), nullptr);
    for (const auto& c : cases) EXPECT_EQ(tarnwick_entry_get_factory(c.id), c.want) << '"' << c.id << '"';
    // A null id returns null rather than being compared.
    EXPECT_EQ(tarnwick_entry_get_factory(nullptr), nullptr);
    EXPECT_TRUE(tarnwick_entry_init("/any/path"));
    // init succeeds for any path, null included.
    EXPECT_TRUE(tarnwick_entry_init(nullptr));
    tarnwick_entry_deinit();
}

TEST(FactoryTest, OneDescriptorForEveryIndex) {
    const auto* f = &tarnwick::kFactory;
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    // The count is one, yet every index tried, even UINT32_MAX, returns the same descriptor rather
    // than null.
    for (uint32_t index : {0u, 1u, 5u, UINT32_MAX})
        EXPECT_EQ(f->get_plugin_descriptor(f, index), &tarnwick::kDescriptor) << index;

    const auto& d = tarnwick::kDescriptor;
    EXPECT_EQ(d.clap_version.major, 1u);
    EXPECT_EQ(d.clap_version.minor, 2u);
    // The descriptor declares CLAP version 1.2.10.
    EXPECT_EQ(d.clap_version.revision, 10u);
    EXPECT_STREQ(d.id, "com.korvane.tarnwick");
    EXPECT_STREQ(d.name, "Tarnwick");
    EXPECT_STREQ(d.vendor, "Korvane, Inc.");
    EXPECT_STREQ(d.version, "1.0.0");
    EXPECT_STREQ(d.description, "Tarnwick Synthesizer");
    EXPECT_STREQ(d.url, d.manual_url);
    EXPECT_STREQ(d.url, d.support_url);
    EXPECT_EQ(std::string(d.url).rfind("https://", 0), 0u);
    std::vector<std::string> features;
    // features is a null-terminated array, so the loop stops at the null entry.
    for (auto* f = d.features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
}

using CreateTest = TempHome;

// create_plugin returns null for any id that differs from the plugin id in case, by a suffix or
// trailing space, by a missing last character, or by being empty. It also returns null for a null
// id, a null host, or a host that reports CLAP 0.9.0.
TEST_F(CreateTest, OnlyTheExactIdCreatesAnInstance) {
    testhost::TestHost host;
    const auto* f = &tarnwick::kFactory;
    const std::string id = tarnwick::kPluginId;
    for (const std::string& wrong : {std::string("COM.KORVANE.TARNWICK"), std::string("com.korvane.Tarnwick"), id + "x",
                                     id + " ", id + ".presets", id.substr(0, id.size() - 1), std::string()})
        EXPECT_EQ(f->create_plugin(f, host.clapHost(), wrong.c_str()), nullptr) << '"' << wrong << '"';
    EXPECT_EQ(f->create_plugin(f, host.clapHost(), nullptr), nullptr);
    EXPECT_EQ(f->create_plugin(f, nullptr, id.c_str()), nullptr);

    clap_host_t draftHost = *host.clapHost();
    draftHost.clap_version = {0, 9, 0};
    EXPECT_EQ(f->create_plugin(f, &draftHost, id.c_str()), nullptr);
}

TEST_F(CreateTest, EachCallMakesAnIndependentInstance) {
    testhost::TestHost host;
    const auto* f = &tarnwick::kFactory;
    const clap_plugin_t* a = f->create_plugin(f, host.clapHost(), tarnwick::kPluginId);
    // Two calls give two distinct plugins with distinct plugin_data, and both point at the one
    // descriptor.
    const clap_plugin_t* b = f->create_plugin(f, host.clapHost(), tarnwick::kPluginId);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->plugin_data, b->plugin_data);
    EXPECT_EQ(a->desc, &tarnwick::kDescriptor);
    EXPECT_EQ(b->desc, &tarnwick::kDescriptor);

    // Driving one leaves the other where it was.
    ASSERT_TRUE(a->init(a));
    ASSERT_TRUE(a->activate(a, 48000.0, 1, 256));
    ASSERT_TRUE(b->init(b));
    // b is destroyed right after init while a stays active, and a is deactivated before it is
    // destroyed.
    b->destroy(b);
    a->deactivate(a);
    a->destroy(a);
}

TEST(AaxInfoTest, RecordsCarryTheAaxIdentity) {
    const auto& f = tarnwick::kAaxFactory;
    EXPECT_STREQ(f.package_name, "Tarnwick");
    EXPECT_STREQ(f.manufacturer_name, "Korvane, Inc.");
    EXPECT_EQ(f.package_version, 1u);
    // There is one info record, at index 0; higher indexes return null.
    EXPECT_EQ(f.get_info(&f, 0), &tarnwick::kInfo);
    EXPECT_EQ(f.get_info(&f, 1), nullptr);
    EXPECT_EQ(f.get_info(&f, UINT32_MAX), nullptr);

    const auto& info = tarnwick::kInfo;
    EXPECT_EQ(info.category, 0u);
    EXPECT_EQ(info.manufacturer_id, 0x4B6F5661u);  // 'K' 'o' 'V' 'a', first character on top
    EXPECT_EQ(info.product_id, 0x54726E77u);       // 'T' 'r' 'n' 'w'
    EXPECT_EQ(info.reserved, 0u);
    EXPECT_STREQ(info.midi_input_node_name, "Note Input");
    EXPECT_EQ(info.midi_output_node_name, nullptr);
    EXPECT_EQ(info.midi_input_channel_mask, 0xFFFFu);
    EXPECT_EQ(info.midi_output_channel_mask, 0u);
    // There is one stem configuration, the stereo one.
    EXPECT_EQ(info.get_stem_config_count(), 1u);
    EXPECT_EQ(info.get_stem_config(0), &tarnwick::kStereo);
    EXPECT_EQ(info.get_stem_config(1), nullptr);

    const auto& stem = tarnwick::kStereo;
    EXPECT_STREQ(stem.name, "Stereo");
    EXPECT_EQ(stem.input_stem_format, 0x00010002u);
    EXPECT_EQ(stem.output_stem_format, 0x00010002u);
    EXPECT_EQ(stem.native_plugin_type_id, 0x54775374u);  // 'T' 'w' 'S' 't'
}

// fourCharCode packs the first character into the top byte, so "ABCD" gives 0x41424344.
TEST(AaxInfoTest, FourCharacterCodesPutTheFirstCharacterOnTop) {
    struct Case {
        const char code[5];
        uint32_t want;
    };
    constexpr Case cases[] = {
        {"ABCD", 0x41424344u},
        {"\xff\x01\x80\x7f", 0xFF01807Fu},  // bytes above 0x7F must not sign-extend
        {"    ", 0x20202020u},
    };
    for (const auto& c : cases) EXPECT_EQ(tarnwick::fourCharCode(c.code), c.want) << c.code;
}

}  // namespace
