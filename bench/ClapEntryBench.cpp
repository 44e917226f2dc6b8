// The speed report through the plug-in's CLAP entry, as a host runs it: the
// built Tarnwick.clap loaded with dlopen, its patch restored from a state (as
// a host restores a session), activated at 48 kHz with 256-frame blocks and
// processed on the calling thread with eight held notes (keys 48, 53, .. 83,
// velocity 0.9). Everything process() does is counted: events, the bridge,
// the engine, the effects (bypassed or on), fade, limiter and meters.
//
//  BM_ClapHeavy/fx:0|1  the busy patch of SubBlockPath.h at 8 times, effects
//                       bypassed or all six on at demanding settings; one
//                       256-frame block per iteration after a second of attack.
//                       Counter realtime: seconds of audio per CPU second.
//  BM_ClapPlain         the plain four-operator patch (every edge, no filter,
//                       gate, sub, noise, warp or fold, effects bypassed) at 1
//                       time: one iteration renders 20 s whose notes are held
//                       for the first 15 s. Counter ns_per_voice_op_sample:
//                       CPU time / (8 voices x 4 operators x 20 s x 48 kHz).
//
// The engine-alone rows of the same report are BM_WholeSubBlockPath (bridge,
// engine and effects, no plug-in around them) and BM_EnginePlainFm/1 (the
// engine on its own, ns per operator-sample). The whole report in one run:
//   taskset -c N build/bench/tarnwick-bench --benchmark_filter='Clap|WholeSubBlockPath/x:8/heavy:1|EnginePlainFm/1$'
// TARNWICK_BENCH_PLUGIN=PATH measures another module (an earlier build, for
// a before-and-after in one run) in place of the one built beside this program.
// Instruction counts of the measured work alone (timedBlock runs one heavy
// block, timedRender one plain render):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*timedRender*'
//     build/bench/tarnwick-bench --benchmark_filter=ClapPlain --benchmark_min_time=0.01

#include "bench/SubBlockPath.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace benchpath;

constexpr std::uint32_t kBlock = 256;

std::filesystem::path pluginPath() {
    if (const char* p = std::getenv("TARNWICK_BENCH_PLUGIN"); p && *p) return p;
    return TARNWICK_CLAP_PATH;
}

// A private, empty HOME while an instance lives, so saved device settings
// (oversampling, limiter) neither change the figures nor get written.
class PrivateHome {
public:
    PrivateHome() {
        if (const char* h = std::getenv("HOME")) saved = h;
        path = std::filesystem::temp_directory_path() / ("tw-bench-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        ::setenv("HOME", path.c_str(), 1);
    }
    ~PrivateHome() {
        if (saved.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", saved.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

private:
    std::string saved;
    std::filesystem::path path;
};

// One instance of the module, set up from a rig's state and processing.
class Session {
public:
    Session(const claphost::PluginModule& module, const ParameterRig& patch) {
        const clap_plugin_factory_t* factory = module.pluginFactory();
        instance =
            std::make_unique<claphost::PluginInstance>(factory, host, factory->get_plugin_descriptor(factory, 0)->id);
        ok = *instance && instance->init();
        const auto* stateExt = ok ? instance->extension<clap_plugin_state_t>(CLAP_EXT_STATE) : nullptr;
        claphost::StateStream stream;
        const std::vector<std::uint8_t> bytes = patch.saveToBuffer();
        stream.bytes.assign(bytes.begin(), bytes.end());
        ok = ok && stateExt && stateExt->load(instance->get(), &stream.in) && instance->activate(kRate, 1, kBlock);
        if (!ok) return;
        host.becomeAudioThread();
        ok = instance->startProcessingHere();
        out.reserve(256);
        process(none);  // the state's fade and reset
    }
    ~Session() {
        if (ok) instance->stopProcessingHere();
    }

    void process(const claphost::InputEvents& events) {
        out.clear();
        instance->processHere(kBlock, events, out);
    }
    void notes(std::uint16_t type, std::uint32_t time, claphost::InputEvents& events) const {
        for (int k = 0; k < dsp::kNumVoices; ++k)
            events.add(claphost::noteEvent(type, time, static_cast<std::int16_t>(48 + 5 * k), 0.9, k).header);
    }
    const std::vector<float>& left() const { return instance->left(); }

    bool ok = false;
    claphost::InputEvents none;

private:
    claphost::Host host{"Tarnwick Bench", "1.0"};
    std::unique_ptr<claphost::PluginInstance> instance;
    claphost::OutputEvents out;
};

[[gnu::noinline]] void timedBlock(Session& session) {
    session.process(session.none);
    benchmark::DoNotOptimize(session.left().data());
}

[[gnu::noinline]] void timedRender(Session& session, const claphost::InputEvents& on, const claphost::InputEvents& off,
                                   std::uint64_t total, std::uint64_t release) {
    for (std::uint64_t at = 0; at < total; at += kBlock) {
        const bool releases = at <= release && release < at + kBlock;
        session.process(at == 0 ? on : releases ? off : session.none);
    }
    benchmark::DoNotOptimize(session.left().data());
}

std::unique_ptr<claphost::PluginModule> loadModule(benchmark::State& state) {
    std::string error;
    auto module = claphost::PluginModule::load(pluginPath(), &error);
    if (!module) state.SkipWithError(("cannot load " + pluginPath().string() + ": " + error).c_str());
    return module;
}

void BM_ClapHeavy(benchmark::State& state) {
    const PrivateHome home;
    const auto module = loadModule(state);
    if (!module) return;
    ParameterRig patch;
    store(patch, pid::kOversampling, 3);  // 8 times
    setBusyPatch(patch);
    if (state.range(0) != 0) setDemandingRack(patch);
    Session session(*module, patch);
    if (!session.ok) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    claphost::InputEvents on;
    session.notes(CLAP_EVENT_NOTE_ON, 0, on);
    session.process(on);
    for (int i = 0; i < 188; ++i) session.process(session.none);  // a second: past the attacks, tails filled
    for (auto _ : state) timedBlock(session);
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    using C = benchmark::Counter;
    state.counters["realtime"] = C(frames / kRate, C::kIsRate);
    state.counters["ns_per_frame"] = C(frames * 1e-9, C::kIsRate | C::kInvert);
}
BENCHMARK(BM_ClapHeavy)->ArgName("fx")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ClapPlain(benchmark::State& state) {
    constexpr double kSeconds = 20.0, kHeldSeconds = 15.0;
    const auto total = static_cast<std::uint64_t>(kSeconds * kRate);
    const auto release = static_cast<std::uint64_t>(kHeldSeconds * kRate);
    const PrivateHome home;
    const auto module = loadModule(state);
    if (!module) return;
    ParameterRig patch;
    setPlainPatch(patch);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session session(*module, patch);
            if (!session.ok) {
                state.SkipWithError("the plug-in did not start");
                return;
            }
            claphost::InputEvents on, off;
            session.notes(CLAP_EVENT_NOTE_ON, 0, on);
            session.notes(CLAP_EVENT_NOTE_OFF, static_cast<std::uint32_t>(release % kBlock), off);
            state.ResumeTiming();
            timedRender(session, on, off, total, release);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    const double samples =
        static_cast<double>(state.iterations()) * kSeconds * kRate * dsp::kNumVoices * dsp::kNumOperators;
    using C = benchmark::Counter;
    state.counters["ns_per_voice_op_sample"] = C(samples * 1e-9, C::kIsRate | C::kInvert);
    state.counters["realtime"] = C(static_cast<double>(state.iterations()) * kSeconds, C::kIsRate);
}
BENCHMARK(BM_ClapPlain)->Unit(benchmark::kMillisecond);

}  // namespace
