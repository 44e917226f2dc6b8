#include "params/ModDestLookup.h"

#include "params/ParamIds.h"

#include <array>

namespace tarnwick {

namespace {

constexpr unsigned kDestinationCount = dsp::dest::kCount;

struct DestinationRow {
    std::uint32_t (*idFunction)(int);  // per-instance id, or null
    std::uint32_t paramId;             // when there is no id function
    std::int32_t instance;             // argument of the id function
    float depthScale;                  // engine units for a depth of 1
    float plainScale;                  // engine units per plain unit; 0: not proportional
};

constexpr std::uint32_t kNoId = param_id::kInvalid;

// Row d describes ModDest d. 0.01f turns percent into a fraction.
constexpr std::array<DestinationRow, kDestinationCount> kDestinations{{
    {param_id::oscLevel, kNoId, 0, 1.0f, 0.01f},        // 0  Level 1
    {param_id::oscLevel, kNoId, 1, 1.0f, 0.01f},        // 1  Level 2
    {param_id::oscLevel, kNoId, 2, 1.0f, 0.01f},        // 2  Level 3
    {param_id::oscLevel, kNoId, 3, 1.0f, 0.01f},        // 3  Level 4
    {param_id::oscWarp, kNoId, 0, 2.0f, 0.01f},         // 4  Warp 1 (bipolar: depth 1 spans -1..1)
    {param_id::oscWarp, kNoId, 1, 2.0f, 0.01f},         // 5  Warp 2
    {param_id::oscWarp, kNoId, 2, 2.0f, 0.01f},         // 6  Warp 3
    {param_id::oscWarp, kNoId, 3, 2.0f, 0.01f},         // 7  Warp 4
    {param_id::oscPitch, kNoId, 0, 48.0f, 1.0f},        // 8  Pitch 1, semitones
    {param_id::oscPitch, kNoId, 1, 48.0f, 1.0f},        // 9  Pitch 2
    {param_id::oscPitch, kNoId, 2, 48.0f, 1.0f},        // 10 Pitch 3
    {param_id::oscPitch, kNoId, 3, 48.0f, 1.0f},        // 11 Pitch 4
    {nullptr, param_id::kCrossMod, 0, 1.0f, 0.01f},     // 12 Xmod
    {nullptr, param_id::kDetune, 0, 1.0f, 0.01f},       // 13 Detune
    {nullptr, param_id::kFoldAmount, 0, 1.0f, 0.01f},   // 14 Fold
    {nullptr, param_id::kSubLevel, 0, 1.0f, 0.01f},     // 15 Sub Level
    {nullptr, param_id::kSubWarp, 0, 1.0f, 0.01f},      // 16 Sub Warp
    {nullptr, param_id::kNoiseLevel, 0, 1.0f, 0.01f},   // 17 Noise Level
    {nullptr, param_id::kNoiseColor, 0, 1.0f, 0.01f},   // 18 Noise Color
    {nullptr, param_id::kNoiseWidth, 0, 1.0f, 0.01f},   // 19 Noise Width
    {nullptr, param_id::kFilterFreq, 0, 1.0f, 0.0f},    // 20 Freq (exponential: no plain scale)
    {nullptr, param_id::kFilterQ, 0, 1.0f, 0.01f},      // 21 Q
    {nullptr, param_id::kFilterDrive, 0, 1.0f, 0.01f},  // 22 Drive
    {nullptr, param_id::funcIn(0), 0, 1.0f, 1.0f},      // 23 FN In 1
    {nullptr, param_id::funcRise(0), 0, 1.0f, 0.0f},    // 24 FN Rise 1
    {nullptr, param_id::funcFall(0), 0, 1.0f, 0.0f},    // 25 FN Fall 1
    {nullptr, param_id::funcBoth(0), 0, 5.0f, 5.0f},    // 26 FN Both 1
    {nullptr, param_id::funcTrig(0), 0, 1.0f, 1.0f},    // 27 FN Trig 1
    {nullptr, param_id::funcCycle(0), 0, 1.0f, 1.0f},   // 28 FN Cycle 1
    {nullptr, param_id::funcIn(1), 0, 1.0f, 1.0f},      // 29 FN In 2
    {nullptr, param_id::funcRise(1), 0, 1.0f, 0.0f},    // 30 FN Rise 2
    {nullptr, param_id::funcFall(1), 0, 1.0f, 0.0f},    // 31 FN Fall 2
    {nullptr, param_id::funcBoth(1), 0, 5.0f, 5.0f},    // 32 FN Both 2
    {nullptr, param_id::funcTrig(1), 0, 1.0f, 1.0f},    // 33 FN Trig 2
    {nullptr, param_id::funcCycle(1), 0, 1.0f, 1.0f},   // 34 FN Cycle 2
    {nullptr, param_id::kSeqClock, 0, 1.0f, 1.0f},      // 35 SQ Clock
    {nullptr, param_id::kSeqReset, 0, 1.0f, 1.0f},      // 36 SQ Reset
    {nullptr, param_id::kSeqRate, 0, 4.0f, 0.0f},       // 37 SQ Rate
    {nullptr, param_id::kRegen, 0, 1.0f, 0.01f},        // 38 Regen
    {nullptr, param_id::kSpread, 0, 1.0f, 0.01f},       // 39 Spread
}};

constexpr std::uint32_t rowId(const DestinationRow& row) {
    return row.idFunction != nullptr ? row.idFunction(row.instance) : row.paramId;
}

unsigned index(dsp::ModDest dest) { return dest; }

}  // namespace

dsp::ModDest destinationForParam(std::uint32_t paramId) {
    if (paramId != param_id::kInvalid)
        for (unsigned d = 0; d < kDestinationCount; ++d)
            if (rowId(kDestinations[d]) == paramId) return static_cast<dsp::ModDest>(d);
    static_assert(dsp::dest::kNone == kDestinationCount);
    return dsp::dest::kNone;
}

std::uint32_t paramForDestination(dsp::ModDest dest) {
    return index(dest) < kDestinationCount ? rowId(kDestinations[index(dest)]) : param_id::kInvalid;
}

float depthToEngineUnits(dsp::ModDest dest, double depth) {
    return index(dest) < kDestinationCount ? static_cast<float>(depth) * kDestinations[index(dest)].depthScale : 0.0f;
}

float plainToEngineUnits(dsp::ModDest dest, double plain) {
    return index(dest) < kDestinationCount ? static_cast<float>(plain) * kDestinations[index(dest)].plainScale : 0.0f;
}

double engineUnitsToPlain(dsp::ModDest dest, double value) {
    if (index(dest) >= kDestinationCount) return 0.0;
    const float scale = kDestinations[index(dest)].plainScale;
    return scale != 0.0f ? value / static_cast<double>(scale) : 0.0;
}

}  // namespace tarnwick
