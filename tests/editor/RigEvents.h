#pragma once
// What the editor handed the host: the rig's editor-to-host ring drained into a list.
#include <cstdint>
#include <vector>

#include "params/ParameterRig.h"

namespace rig_events {

struct Recorder : tarnwick::ParameterRig::UiEventSink {
    std::vector<tarnwick::ParameterRig::UiEvent> events;
    bool tryPush(const tarnwick::ParameterRig::UiEvent& e) override {
        events.push_back(e);
        return true;
    }
};

inline std::vector<tarnwick::ParameterRig::UiEvent> drain(tarnwick::ParameterRig& rig) {
    Recorder ring;
    rig.flushToHost(&ring);
    return ring.events;
}

inline int count(const std::vector<tarnwick::ParameterRig::UiEvent>& events, std::uint8_t kind, std::uint32_t id) {
    int n = 0;
    for (const auto& e : events)
        if (e.kind == kind && e.id == id) ++n;
    return n;
}

// The ids of every event of one kind, in order.
inline std::vector<std::uint32_t> ids(const std::vector<tarnwick::ParameterRig::UiEvent>& events, std::uint8_t kind) {
    std::vector<std::uint32_t> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e.id);
    return out;
}

}  // namespace rig_events
