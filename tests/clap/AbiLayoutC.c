/* The ABI declarations compiled as C: their layout pins run here too, and
 * the sizes below let the C++ side check that both languages agree. */
#include "clap/Clap.h"

size_t tw_clap_c_size(int which)
{
    static const size_t sizes[] = {
        sizeof(clap_plugin_entry_t),
        sizeof(clap_plugin_t),
        sizeof(clap_host_t),
        sizeof(clap_process_t),
        sizeof(clap_event_note_t),
        sizeof(clap_event_transport_t),
        sizeof(clap_param_info_t),
        sizeof(clap_remote_controls_page_t),
        sizeof(clap_gui_resize_hints_t),
        sizeof(clap_window_t),
        sizeof(clap_preset_discovery_indexer_t),
        sizeof(clap_aax_info_t),
        offsetof(clap_remote_controls_page_t, is_for_preset),
        offsetof(clap_event_midi_t, data),
    };
    return which >= 0 && which < (int)(sizeof sizes / sizeof sizes[0]) ? sizes[which] : 0;
}
