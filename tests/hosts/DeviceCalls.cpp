/*
 * Stands in for JACK, ALSA and PulseAudio entry points. Each one looks up the next definition of
 * its own symbol with dlsym(RTLD_NEXT), bumps a shared counter and passes its arguments on;
 * count() reads that counter. The counter rises on every call, whether or not a real function is
 * found. With no later definition, the ALSA functions return −1, the PulseAudio ones return null,
 * and jack_client_open returns null with a failure status.
 */
#include "tests/hosts/DeviceCalls.h"

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

namespace {

// Relaxed ordering is enough, because only the total is read, never its order against other
// memory.
std::atomic<int> calls{0};

// The lookup is repeated on every call, and the count is taken before it, so calls that find
// nothing still count.
template <typename Fn>
Fn next(const char* name) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

int devicecalls::count() { return calls.load(std::memory_order_relaxed); }

// The real signatures, with the libraries' own types as opaque pointers.
extern "C" {

void* jack_client_open(const char* name, int options, int* status, ...) {
    using Fn = void* (*)(const char*, int, int*, ...);
    const Fn real = next<Fn>("jack_client_open");
    constexpr int kServerName = 0x04;  // JackServerName: a server name follows
    if (!real) {
        if (status) *status = 0x01;  // JackFailure
        return nullptr;
    }
    // A server name is read from the variable arguments only when this bit is set; otherwise there
    // may be no such argument to read.
    if (options & kServerName) {
        va_list rest;
        va_start(rest, status);
        const char* server = va_arg(rest, const char*);
        va_end(rest);
        return real(name, options, status, server);
    }
    return real(name, options, status);
}

int snd_card_next(int* card) {
    using Fn = int (*)(int*);
    const Fn real = next<Fn>("snd_card_next");
    return real ? real(card) : -1;
}

int snd_ctl_open(void** ctl, const char* name, int mode) {
    using Fn = int (*)(void**, const char*, int);
    const Fn real = next<Fn>("snd_ctl_open");
    return real ? real(ctl, name, mode) : -1;
}

int snd_pcm_open(void** pcm, const char* name, int stream, int mode) {
    using Fn = int (*)(void**, const char*, int, int);
    const Fn real = next<Fn>("snd_pcm_open");
    return real ? real(pcm, name, stream, mode) : -1;
}

int snd_seq_open(void** seq, const char* name, int streams, int mode) {
    using Fn = int (*)(void**, const char*, int, int);
    const Fn real = next<Fn>("snd_seq_open");
    return real ? real(seq, name, streams, mode) : -1;
}

void* pa_simple_new(const char* server, const char* name, int dir, const char* dev, const char* stream,
                    const void* spec, const void* map, const void* attr, int* error) {
    using Fn =
        void* (*)(const char*, const char*, int, const char*, const char*, const void*, const void*, const void*, int*);
    const Fn real = next<Fn>("pa_simple_new");
    return real ? real(server, name, dir, dev, stream, spec, map, attr, error) : nullptr;
}

void* pa_context_new(void* api, const char* name) {
    using Fn = void* (*)(void*, const char*);
    const Fn real = next<Fn>("pa_context_new");
    return real ? real(api, name) : nullptr;
}

}  // extern "C"
