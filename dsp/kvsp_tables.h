#pragma once

#include <array>

// Computed tables come from provider objects: a provider is a fixed array (or
// a few) that its constructor fills, and kvsp_shared<Provider>() hands out the
// one instance, built the first time an owner asks for it. A function-local
// static is built once and thread-safely, from an owner's constructor (never
// on the audio thread), and does not depend on the order in which globals are
// initialised at start-up. Owners keep a pointer or a span to the values.
template <class Provider>
const Provider& kvsp_shared() {
    static const Provider provider;
    return provider;
}

// One cycle of sine over 512 entries, sin(2 pi i / 512) in single precision,
// which the effects' LFOs and oscillators read with linear interpolation.
struct kvsp_sine_table {
    static constexpr int kSize = 512;

    kvsp_sine_table();

    std::array<float, kSize> values;
};
