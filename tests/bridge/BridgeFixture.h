// A real rig, a real engine prepared at 48 kHz without oversampling, and a
// bridge between them at the control rate 3000 Hz, right after activation.
#pragma once

#include "engine/Denormals.h"
#include "engine/Engine.h"
#include "plugin/bridge/EngineBridge.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace tarnwick::test {

inline constexpr double kSampleRate = 48000.0;
inline constexpr double kControlRate = kSampleRate / 16.0;
inline constexpr unsigned kSubBlock = 16;

class BridgeFixture : public ::testing::Test {
protected:
    BridgeFixture() { activate(); }

    // A fresh instance: new rig, engine and bridge, activated.
    void rebuild() {
        bridge.reset();
        engine = std::make_unique<dsp::Engine>();
        rig = std::make_unique<ParameterRig>();
        bridge = std::make_unique<EngineBridge>(*rig, *engine);
        activate();
    }

    void activate() {
        engine->prepare(kSampleRate, 256, 1);
        bridge->prepare(kControlRate);
        bridge->invalidate();
        bridge->refresh(0, true);
    }

    // Stores a plain value as the editor would, without queueing host events.
    void set(std::uint32_t id, double plain) {
        Parameter* p = rig->byId(id);
        ASSERT_NE(p, nullptr) << id;
        p->value.store(plain, std::memory_order_relaxed);
    }
    Parameter& param(std::uint32_t id) { return *rig->byId(id); }

    void tick(int count = 1, unsigned frames = kSubBlock) {
        for (int i = 0; i < count; ++i) bridge->refresh(frames, i == 0);
    }

    const dsp::EngineConfig& config() const { return engine->config(); }

    dsp::ScopedFlushDenormals flushDenormals;
    std::unique_ptr<ParameterRig> rig = std::make_unique<ParameterRig>();
    std::unique_ptr<dsp::Engine> engine = std::make_unique<dsp::Engine>();
    std::unique_ptr<EngineBridge> bridge = std::make_unique<EngineBridge>(*rig, *engine);
};

}  // namespace tarnwick::test
