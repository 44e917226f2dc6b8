/*
 * Checks that the CLAP declarations agree between the C and C++ compilers, and that their string
 * ids and numeric constants hold the values pinned here. The first test pairs each entry of its
 * table with the same index in tw_clap_c_size, which is built from C, so the two lists must keep
 * the same order and length. The second test compares ids, flags and version helpers directly
 * against literals.
 */
#include "clap/Clap.h"

#include <gtest/gtest.h>

// Defined in the C translation unit. It returns the size or offset at the given index, and 0 for
// an index past the end of its table, so a case added only on the C++ side shows up as a mismatch
// against 0.
extern "C" size_t tw_clap_c_size(int which);

namespace {

// The layout pins in the headers run in every translation unit; this checks
// that a C host and this C++ module see the same records (bool, enums and
// anonymous unions are where the two languages could part).
TEST(AbiTest, CAndCppAgreeOnTheRecords) {
    struct Case {
        const char* label;
        size_t cpp;
    };
    const Case cases[] = {
        {"clap_plugin_entry", sizeof(clap_plugin_entry_t)},
        {"clap_plugin", sizeof(clap_plugin_t)},
        {"clap_host", sizeof(clap_host_t)},
        {"clap_process", sizeof(clap_process_t)},
        {"clap_event_note", sizeof(clap_event_note_t)},
        {"clap_event_transport", sizeof(clap_event_transport_t)},
        {"clap_param_info", sizeof(clap_param_info_t)},
        {"clap_remote_controls_page", sizeof(clap_remote_controls_page_t)},
        {"clap_gui_resize_hints", sizeof(clap_gui_resize_hints_t)},
        {"clap_window", sizeof(clap_window_t)},
        {"clap_preset_discovery_indexer", sizeof(clap_preset_discovery_indexer_t)},
        {"clap_aax_info", sizeof(clap_aax_info_t)},
        {"remote page is_for_preset offset", offsetof(clap_remote_controls_page_t, is_for_preset)},
        {"midi data offset", offsetof(clap_event_midi_t, data)},
    };
    // Index i must name the same record here and in the C table; inserting a case at a different
    // position on either side makes every later index compare different records.
    for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(tw_clap_c_size(i), cases[i].cpp) << cases[i].label;
}

TEST(AbiTest, IdsAndConstantsMatchThePublishedValues) {
    EXPECT_STREQ(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory");
    EXPECT_STREQ(CLAP_PRESET_DISCOVERY_FACTORY_ID, "clap.preset-discovery-factory/2");
    EXPECT_STREQ(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT, "clap.preset-discovery-factory/draft-2");
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD, "clap.preset-load/2");
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD_COMPAT, "clap.preset-load.draft/2");
    EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2");
    EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS_COMPAT, "clap.remote-controls.draft/2");
    EXPECT_EQ(CLAP_INVALID_ID, 0xFFFFFFFFu);
    EXPECT_EQ(CLAP_BEATTIME_FACTOR, int64_t{1} << 31);
    EXPECT_EQ(CLAP_PARAM_IS_ENUM, 0x10000);
    EXPECT_EQ(CLAP_PARAM_REQUIRES_PROCESS, 0x8000);
    EXPECT_EQ(CLAP_LOG_PLUGIN_MISBEHAVING, 6);
    EXPECT_EQ(CLAP_PROCESS_SLEEP, 4);
    EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
    EXPECT_EQ(CLAP_VERSION_1_2_10.revision, 10u);
    // Versions with a major of 0 are rejected and 1.0.0 is accepted, so compatibility starts at
    // the first major release.
    EXPECT_FALSE(clap_version_is_compatible({0, 9, 0}));
    EXPECT_TRUE(clap_version_is_compatible({1, 0, 0}));
}

}  // namespace
