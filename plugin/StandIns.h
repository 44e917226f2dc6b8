#pragma once
// Temporary stand-ins for the parts of an instance that are built elsewhere
// and have not reached this branch yet: the parameter rig, the effect chain
// and its meters, the engine bridge, the gesture loop, the preset session
// and preset files, the MTS-ESP tuning. Each keeps the interface the
// instance uses of the real one and the least behaviour that lets the
// instance run; each goes away as soon as the real part arrives.

#include "clap/Clap.h"
#include "engine/Engine.h"
#include "kvclap/kv_Paths.h"
#include "plugin/params/ParamDesc.h"
#include "plugin/params/ParamTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvclap
{
struct PresetMeta
{
    std::string name, author, notes;
    std::vector<std::string> tags;
};
} // namespace kvclap

namespace tarnwick
{

class Parameter
{
public:
    Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    double modulatedValue() const { return descriptor->clamp(plain() + hostModulation.load(std::memory_order_relaxed)); }
    double plain() const { return value.load(std::memory_order_relaxed); }
    void bumpChangeCount() { changeCount.fetch_add(1, std::memory_order_relaxed); }

    const ParamDesc* descriptor = nullptr;
    std::atomic<double> value{0.0};
    std::atomic<double> hostModulation{0.0};
    std::atomic<double> modulationOffset{0.0};
    std::atomic<float> normalizedOverride{std::numeric_limits<float>::quiet_NaN()};
    std::atomic<std::int32_t> changeCount{0};
};

class ParameterRig
{
public:
    struct UiEvent
    {
        enum Kind : std::uint8_t { kGestureBegin = 0, kValue = 1, kGestureEnd = 2 };
        std::uint8_t kind = kValue;
        std::uint32_t id = 0;
        double value = 0.0;
    };
    class UiEventSink
    {
    public:
        virtual ~UiEventSink() = default;
        virtual bool tryPush(const UiEvent& event) = 0;
    };
    struct TunTuning
    {
        std::string name, path;
        std::array<double, dsp::kNumTuningKeys> semitones{};
        std::array<std::uint8_t, dsp::kNumTuningKeys> plays{};
    };
    struct StagedState
    {
        std::vector<double> values;
        std::vector<std::uint8_t> read;
    };
    class StateWriter
    {
    public:
        virtual ~StateWriter() = default;
        virtual std::int64_t write(const void* data, std::uint64_t size) = 0;
    };
    class StateReader
    {
    public:
        virtual ~StateReader() = default;
        virtual std::int64_t read(void* data, std::uint64_t size) = 0;
    };
    static constexpr std::size_t kMaxStateBytes = 4u << 20;

    ParameterRig()
    {
        const auto& table = parameterTable();
        count = table.size();
        parameters = std::make_unique<Parameter[]>(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            parameters[i].descriptor = &table[i];
            parameters[i].value.store(table[i].defaultValue, std::memory_order_relaxed);
            byIdMap.emplace(table[i].id, &parameters[i]);
        }
    }

    std::size_t size() const { return count; }
    Parameter* byIndex(std::size_t index) const { return index < count ? &parameters[index] : nullptr; }
    Parameter* byId(std::uint32_t id) const
    {
        const auto it = byIdMap.find(id);
        return it == byIdMap.end() ? nullptr : it->second;
    }
    Parameter* resolve(const void* cookie, std::uint32_t id) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (cookie == &parameters[i] && parameters[i].descriptor->id == id)
                return &parameters[i];
        return byId(id);
    }
    std::string displayName(std::uint32_t id) const
    {
        const Parameter* p = byId(id);
        return p ? p->descriptor->name : std::string();
    }

    void flushToHost(UiEventSink*) {}
    void applyHostValue(const void* cookie, std::uint32_t id, double hostValue)
    {
        if (Parameter* p = resolve(cookie, id))
        {
            p->value.store(p->descriptor->clamp(p->descriptor->hostToPlain(hostValue)), std::memory_order_relaxed);
            p->bumpChangeCount();
        }
    }
    void applyHostModulation(const void* cookie, std::uint32_t id, double amount)
    {
        if (Parameter* p = resolve(cookie, id))
        {
            p->hostModulation.store(std::isfinite(amount) ? amount : 0.0, std::memory_order_relaxed);
            p->bumpChangeCount();
        }
    }

    void setTunTuning(TunTuning) {}

    bool save(StateWriter* out) const
    {
        std::vector<std::uint8_t> bytes{'T', 'W', '2', 'P'};
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::uint32_t id = parameters[i].descriptor->id;
            const double v = parameters[i].plain();
            const auto* a = reinterpret_cast<const std::uint8_t*>(&id);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
            bytes.insert(bytes.end(), a, a + 4);
            bytes.insert(bytes.end(), b, b + 8);
        }
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const auto n = out->write(bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool parseState(StateReader* in, StagedState& staged) const
    {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        for (;;)
        {
            const auto n = in->read(chunk, sizeof chunk);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
            if (bytes.size() > kMaxStateBytes)
                return false;
        }
        if (bytes.size() < 4 || std::memcmp(bytes.data(), "TW2P", 4) != 0 || (bytes.size() - 4) % 12 != 0)
            return false;
        staged.values.assign(count, 0.0);
        staged.read.assign(count, 0);
        for (std::size_t at = 4; at < bytes.size(); at += 12)
        {
            std::uint32_t id;
            double v;
            std::memcpy(&id, bytes.data() + at, 4);
            std::memcpy(&v, bytes.data() + at + 4, 8);
            for (std::size_t i = 0; i < count; ++i)
                if (parameters[i].descriptor->id == id)
                {
                    staged.values[i] = parameters[i].descriptor->clamp(v);
                    staged.read[i] = 1;
                }
        }
        return true;
    }
    void applyState(const StagedState& staged)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            if (staged.read[i])
                parameters[i].value.store(staged.values[i], std::memory_order_relaxed);
            parameters[i].bumpChangeCount();
        }
    }
    bool load(StateReader* in)
    {
        StagedState staged;
        if (!parseState(in, staged))
            return false;
        applyState(staged);
        return true;
    }

    std::function<void()> onNamesChanged;
    std::function<void()> onDirty;
    std::function<void()> onBeforeReplace;
    std::function<void()> onAfterReplace;

private:
    std::unique_ptr<Parameter[]> parameters;
    std::size_t count = 0;
    std::unordered_map<std::uint32_t, Parameter*> byIdMap;
};

struct MeterSource
{
    std::atomic<std::int32_t> sequencerStep{0};
    std::atomic<float> outputLeft{0.f};
    std::atomic<float> outputRight{0.f};
    std::atomic<float> bandLow{0.f};
    std::atomic<float> bandMid{0.f};
    std::atomic<float> bandHigh{0.f};
    std::atomic<float> sweepA{0.f};
    std::atomic<float> sweepB{0.f};
    std::atomic<double> sampleRate{48000.0};

    void clearLevels()
    {
        sequencerStep.store(0, std::memory_order_relaxed);
        for (std::atomic<float>* f : {&outputLeft, &outputRight, &bandLow, &bandMid, &bandHigh, &sweepA, &sweepB})
            f->store(0.f, std::memory_order_relaxed);
    }
};

class FxChain
{
public:
    explicit FxChain(ParameterRig&) {}
    void setMeterSource(MeterSource*) {}
    void prepare(double, unsigned) {}
    void invalidate() {}
    void reset() {}
    void setTransport(bool, double) {}
    void refresh() {}
    void process(float*, float*, int) {}
    bool anyActive() const { return false; }
};

class MtsTuning
{
public:
    void parseSysex(const std::uint8_t*, std::uint32_t) {}
};

class EngineBridge
{
public:
    EngineBridge(ParameterRig& rig, dsp::Engine& engine) : rig(rig), engine(engine) {}
    void prepare(double) {}
    void invalidate() {}
    void refresh(unsigned, bool)
    {
        auto& c = engine.config();
        c.masterLevel = static_cast<float>(value(1000, 80.0) / 100.0);
        c.outputStage = static_cast<std::int32_t>(std::lround(value(3000, 0.0)));
        c.bend = static_cast<float>(bend);
    }
    void setPitchBend(double v) { bend = std::clamp(v, -1.0, 1.0); }
    void setPressure(double) {}
    void setTimbre(double) {}
    void setModWheel(double) {}
    void setControlChange(int, double) {}
    void setMtsTuning(MtsTuning*) {}
    void setTransport(const clap_event_transport_t* t)
    {
        playing = t && (t->flags & CLAP_TRANSPORT_IS_PLAYING);
        if (t && (t->flags & CLAP_TRANSPORT_HAS_TEMPO) && t->tempo > 0.0)
            tempoBpm = t->tempo;
    }
    void applyPerNoteMod(const clap_event_param_mod_t&) {}
    bool mpeEnabled() const { return std::lround(value(1005, 0.0)) != 0; }
    int oversamplingFactor() const
    {
        static constexpr int kFactors[] = {1, 2, 4, 8};
        const Parameter* p = rig.byId(1001);
        if (!p)
            return 1;
        return kFactors[std::clamp<long>(std::lround(p->modulatedValue()), 0, 3)];
    }
    double pitchBend() const { return bend; }
    double tempo() const { return tempoBpm; }
    bool following() const { return false; }
    double songPosition() const { return 0.0; }
    double barStart() const { return 0.0; }
    int beatsPerBar() const { return 4; }
    std::int32_t sequencerStep() const { return 0; }

private:
    double value(std::uint32_t id, double fallback) const
    {
        const Parameter* p = rig.byId(id);
        return p ? p->modulatedValue() : fallback;
    }
    ParameterRig& rig;
    dsp::Engine& engine;
    double bend = 0.0;
    double tempoBpm = 120.0;
    bool playing = false;
};

class GestureLoop
{
public:
    explicit GestureLoop(ParameterRig&) {}
    void process(std::uint32_t, double, double, bool, double, double, int) {}
    bool isBusy() const { return false; }
    std::function<void()> wake;
};

struct PresetSession
{
    std::string name = "Init";
    std::filesystem::path path;
    std::string patch;
    std::int32_t changes = 0;
};

inline std::filesystem::path defaultPresetPath()
{
    const auto root = kvclap::presetRoot("Tarnwick");
    return root.empty() ? root : root / "User" / "Default.kvpreset";
}
inline bool loadPresetFile(ParameterRig&, const std::filesystem::path&, GestureLoop*)
{
    return false;
}
inline std::string presetPatchXml(const ParameterRig&, const GestureLoop*)
{
    return {};
}
inline kvclap::PresetMeta readPresetMeta(const std::filesystem::path&)
{
    return {};
}

} // namespace tarnwick
