#pragma once
// A temporary stand-in for the engine bridge, which is built elsewhere and
// has not reached this branch yet. It keeps the interface the instance uses
// of the real one and the least behaviour that lets the instance run: the
// master level, the output stage and the pitch bend reach the engine, and
// oversampling and MPE are read from their parameters. It goes away as soon
// as the real bridge arrives.

#include "clap/Clap.h"
#include "engine/Engine.h"
#include "plugin/params/MtsTuning.h"
#include "plugin/params/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnwick
{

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

} // namespace tarnwick
