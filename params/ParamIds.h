// Parameter ids: stable 32-bit numbers grouped by thousands. Hosts, presets,
// host state and the modulation matrix all name parameters by these ids,
// never by table position, so an id is never reused for something else.
// Code names an id through the constants and block functions below, never
// by its number.
//   1000 global and device settings      2000 operators (2000 + 16 * operator)
//   2128 voice-wide oscillator           3000 output and filter
//   4000 envelopes (16 each)             5000 effects (5000 + 32 * effect id:
//   6000 macros                               +0 bypass, +1 mix, +2.. own)
//   7000 LFOs (16 each)                  8000 controller numbers
//   9000 function generators (16 each)  10000 sequencer
#pragma once

#include <cstdint>

namespace tarnwick::param_id {

inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

// One block of ids: first and last inclusive.
struct IdRange {
    std::uint32_t first;
    std::uint32_t last;
    constexpr bool contains(std::uint32_t id) const { return id >= first && id <= last; }
};

// The blocks by thousands. Ids inside a block that the table does not use
// name nothing; they are kept free so that a block can grow.
inline constexpr IdRange kGlobalIds{1000, 1999};      // global and device settings
inline constexpr IdRange kOperatorIds{2000, 2127};    // the operator blocks (2000..2063 used)
inline constexpr IdRange kOscillatorIds{2128, 2999};  // voice-wide oscillator, sub and noise
inline constexpr IdRange kSubNoiseIds{2145, 2151};    // sub and noise inside the oscillator block
inline constexpr IdRange kOutputIds{3000, 3999};      // output stage and filter
inline constexpr IdRange kEnvelopeIds{4000, 4999};
inline constexpr IdRange kEffectIds{5000, 5999};
inline constexpr IdRange kMacroIds{6000, 6999};
inline constexpr IdRange kLfoIds{7000, 7999};
inline constexpr IdRange kControllerIds{8000, 8999};  // CC numbers of the MIDI page
inline constexpr IdRange kFunctionIds{9000, 9999};
inline constexpr IdRange kSequencerIds{10000, 10999};

// Repeated blocks: base + stride * instance + offset. The functions do no
// range check: oscLevel(-1) is 1985, which names nothing.
constexpr std::uint32_t blockId(std::uint32_t base, std::uint32_t stride, int instance, std::uint32_t offset) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(base) + static_cast<std::int64_t>(stride) * instance +
                                      offset);
}

// All ids of instances 0..count-1 of a repeated block, used or not.
constexpr IdRange blocksRange(std::uint32_t base, std::uint32_t stride, int count) {
    return {base, blockId(base, stride, count, 0) - 1};
}
// Instance i's ids of a repeated block, used or not.
constexpr IdRange blockRange(std::uint32_t base, std::uint32_t stride, int i) {
    return {blockId(base, stride, i, 0), blockId(base, stride, i + 1, 0) - 1};
}
// The instance whose block holds id, or -1 outside all count instances.
constexpr int instanceOf(std::uint32_t id, std::uint32_t base, std::uint32_t stride, int count) {
    return blocksRange(base, stride, count).contains(id) ? static_cast<int>((id - base) / stride) : -1;
}

// Operators 0..3 (shown as 1..4).
inline constexpr std::uint32_t kOscBase = 2000;
inline constexpr std::uint32_t kOscStride = 16;
inline constexpr int kNumOscs = 4;
namespace osc {
inline constexpr std::uint32_t kRatio = 0;
inline constexpr std::uint32_t kLevel = 1;
inline constexpr std::uint32_t kWarp = 2;
inline constexpr std::uint32_t kFreqMode = 3;
inline constexpr std::uint32_t kFreqFree = 4;
inline constexpr std::uint32_t kFreqFixed = 5;
inline constexpr std::uint32_t kPitch = 7;
}  // namespace osc
constexpr std::uint32_t oscParam(int i, std::uint32_t offset) { return blockId(kOscBase, kOscStride, i, offset); }
constexpr std::uint32_t oscRatio(int i) { return oscParam(i, osc::kRatio); }
constexpr std::uint32_t oscLevel(int i) { return oscParam(i, osc::kLevel); }
constexpr std::uint32_t oscWarp(int i) { return oscParam(i, osc::kWarp); }
constexpr std::uint32_t oscFreqMode(int i) { return oscParam(i, osc::kFreqMode); }
constexpr std::uint32_t oscFreqFree(int i) { return oscParam(i, osc::kFreqFree); }
constexpr std::uint32_t oscFreqFixed(int i) { return oscParam(i, osc::kFreqFixed); }
constexpr std::uint32_t oscPitch(int i) { return oscParam(i, osc::kPitch); }
inline constexpr IdRange kOscBlocks = blocksRange(kOscBase, kOscStride, kNumOscs);
// The operator whose block holds id (0..3), or -1.
constexpr int oscOf(std::uint32_t id) { return instanceOf(id, kOscBase, kOscStride, kNumOscs); }
// The offset of id inside its operator block; only meaningful when oscOf(id) >= 0.
constexpr std::uint32_t oscOffset(std::uint32_t id) { return (id - kOscBase) % kOscStride; }

// Envelopes 0..1. Release (offset 3) comes before Sustain in the table.
inline constexpr std::uint32_t kEnvBase = 4000;
inline constexpr std::uint32_t kEnvStride = 16;
inline constexpr int kNumEnvs = 2;
namespace env {
inline constexpr std::uint32_t kAttack = 0;
inline constexpr std::uint32_t kDecay = 1;
inline constexpr std::uint32_t kSustain = 2;
inline constexpr std::uint32_t kRelease = 3;
inline constexpr std::uint32_t kLevel = 4;
inline constexpr std::uint32_t kFallCurve = 5;
inline constexpr std::uint32_t kAttackCurve = 6;
}  // namespace env
constexpr std::uint32_t envParam(int i, std::uint32_t offset) { return blockId(kEnvBase, kEnvStride, i, offset); }
constexpr std::uint32_t envAttack(int i) { return envParam(i, env::kAttack); }
constexpr std::uint32_t envDecay(int i) { return envParam(i, env::kDecay); }
constexpr std::uint32_t envSustain(int i) { return envParam(i, env::kSustain); }
constexpr std::uint32_t envRelease(int i) { return envParam(i, env::kRelease); }
constexpr std::uint32_t envLevel(int i) { return envParam(i, env::kLevel); }
constexpr std::uint32_t envFallCurve(int i) { return envParam(i, env::kFallCurve); }
constexpr std::uint32_t envAttackCurve(int i) { return envParam(i, env::kAttackCurve); }
constexpr IdRange envBlock(int i) { return blockRange(kEnvBase, kEnvStride, i); }

// LFOs 0..1. Retrigger (offset 7) comes last in the table.
inline constexpr std::uint32_t kLfoBase = 7000;
inline constexpr std::uint32_t kLfoStride = 16;
inline constexpr int kNumLfos = 2;
namespace lfo {
inline constexpr std::uint32_t kRate = 0;
inline constexpr std::uint32_t kSync = 1;
inline constexpr std::uint32_t kDivision = 2;
inline constexpr std::uint32_t kShape = 3;
inline constexpr std::uint32_t kSkew = 4;
inline constexpr std::uint32_t kWarp = 5;
inline constexpr std::uint32_t kPhase = 6;
inline constexpr std::uint32_t kRetrigger = 7;
inline constexpr std::uint32_t kLevel = 8;
inline constexpr std::uint32_t kDelay = 9;
}  // namespace lfo
constexpr std::uint32_t lfoParam(int i, std::uint32_t offset) { return blockId(kLfoBase, kLfoStride, i, offset); }
constexpr std::uint32_t lfoRate(int i) { return lfoParam(i, lfo::kRate); }
constexpr std::uint32_t lfoSync(int i) { return lfoParam(i, lfo::kSync); }
constexpr std::uint32_t lfoDivision(int i) { return lfoParam(i, lfo::kDivision); }
constexpr std::uint32_t lfoShape(int i) { return lfoParam(i, lfo::kShape); }
constexpr std::uint32_t lfoSkew(int i) { return lfoParam(i, lfo::kSkew); }
constexpr std::uint32_t lfoWarp(int i) { return lfoParam(i, lfo::kWarp); }
constexpr std::uint32_t lfoPhase(int i) { return lfoParam(i, lfo::kPhase); }
constexpr std::uint32_t lfoRetrigger(int i) { return lfoParam(i, lfo::kRetrigger); }
constexpr std::uint32_t lfoLevel(int i) { return lfoParam(i, lfo::kLevel); }
constexpr std::uint32_t lfoDelay(int i) { return lfoParam(i, lfo::kDelay); }
constexpr IdRange lfoBlock(int i) { return blockRange(kLfoBase, kLfoStride, i); }
inline constexpr IdRange kLfoBlocks = blocksRange(kLfoBase, kLfoStride, kNumLfos);
// The LFO whose block holds id (0..1), or -1.
constexpr int lfoOf(std::uint32_t id) { return instanceOf(id, kLfoBase, kLfoStride, kNumLfos); }

// Function generators 0..1. In, Both and Trig are hidden trigger inputs that
// exist only as modulation destinations.
inline constexpr std::uint32_t kFuncBase = 9000;
inline constexpr std::uint32_t kFuncStride = 16;
inline constexpr int kNumFuncs = 2;
namespace func {
inline constexpr std::uint32_t kRise = 0;
inline constexpr std::uint32_t kFall = 1;
inline constexpr std::uint32_t kResponse = 2;
inline constexpr std::uint32_t kCycle = 3;
inline constexpr std::uint32_t kMode = 4;
inline constexpr std::uint32_t kLevel = 5;
inline constexpr std::uint32_t kIn = 8;
inline constexpr std::uint32_t kBoth = 9;
inline constexpr std::uint32_t kTrig = 10;
}  // namespace func
constexpr std::uint32_t funcParam(int i, std::uint32_t offset) { return blockId(kFuncBase, kFuncStride, i, offset); }
constexpr std::uint32_t funcRise(int i) { return funcParam(i, func::kRise); }
constexpr std::uint32_t funcFall(int i) { return funcParam(i, func::kFall); }
constexpr std::uint32_t funcResponse(int i) { return funcParam(i, func::kResponse); }
constexpr std::uint32_t funcCycle(int i) { return funcParam(i, func::kCycle); }
constexpr std::uint32_t funcMode(int i) { return funcParam(i, func::kMode); }
constexpr std::uint32_t funcLevel(int i) { return funcParam(i, func::kLevel); }
constexpr std::uint32_t funcIn(int i) { return funcParam(i, func::kIn); }
constexpr std::uint32_t funcBoth(int i) { return funcParam(i, func::kBoth); }
constexpr std::uint32_t funcTrig(int i) { return funcParam(i, func::kTrig); }
inline constexpr IdRange kFuncBlocks = blocksRange(kFuncBase, kFuncStride, kNumFuncs);
// The function generator whose block holds id (0..1), or -1.
constexpr int funcOf(std::uint32_t id) { return instanceOf(id, kFuncBase, kFuncStride, kNumFuncs); }

// Sequencer steps 0..15: a value and a gate each.
inline constexpr int kNumSeqSteps = 16;
inline constexpr std::uint32_t kSeqStepValueBase = 10032;
inline constexpr std::uint32_t kSeqStepGateBase = 10064;
constexpr std::uint32_t seqStepValue(int s) { return blockId(kSeqStepValueBase, 1, s, 0); }
constexpr std::uint32_t seqStepGate(int s) { return blockId(kSeqStepGateBase, 1, s, 0); }

// Macros 0..3 and the MIDI page's controller numbers 0..4.
inline constexpr std::uint32_t kMacroBase = 6000;
inline constexpr int kNumMacros = 4;
constexpr std::uint32_t macro(int i) { return blockId(kMacroBase, 1, i, 0); }
inline constexpr std::uint32_t kCcBase = 8000;
inline constexpr int kNumCcs = 5;
constexpr std::uint32_t ccNumber(int i) { return blockId(kCcBase, 1, i, 0); }

// Effect blocks by effect id 0..5: bypass (1 bypasses), wet mix, then the
// effect's own parameters from offset 2 (named below, effect by effect).
inline constexpr std::uint32_t kFxBase = 5000;
inline constexpr std::uint32_t kFxStride = 32;
inline constexpr int kNumFx = 6;
namespace fx {
inline constexpr std::uint32_t kBypass = 0;
inline constexpr std::uint32_t kMix = 1;
// Effect ids (kFxNames gives their display names).
inline constexpr int kCompressor = 0;  // Evil Brannock
inline constexpr int kDelay = 1;       // Echomire
inline constexpr int kReverb = 2;      // Halcyra
inline constexpr int kModulation = 3;  // Lunesse
inline constexpr int kDistortion = 4;  // Kessan
inline constexpr int kPhaser = 5;      // Vellith
}  // namespace fx
constexpr std::uint32_t fxParam(int e, std::uint32_t offset) { return blockId(kFxBase, kFxStride, e, offset); }
constexpr std::uint32_t fxBypass(int e) { return fxParam(e, fx::kBypass); }
constexpr std::uint32_t fxMix(int e) { return fxParam(e, fx::kMix); }
inline constexpr IdRange kFxBlocks = blocksRange(kFxBase, kFxStride, kNumFx);
// The effect whose block holds id (0..5), or -1.
constexpr int fxOf(std::uint32_t id) { return instanceOf(id, kFxBase, kFxStride, kNumFx); }
// The offset of id inside its effect block; only meaningful when fxOf(id) >= 0.
constexpr std::uint32_t fxOffset(std::uint32_t id) { return (id - kFxBase) % kFxStride; }

// Voice-wide oscillator.
inline constexpr std::uint32_t kAlgorithm = 2128;
inline constexpr std::uint32_t kCrossMod = 2129;
inline constexpr std::uint32_t kTune = 2130;
inline constexpr std::uint32_t kDetune = 2131;
inline constexpr std::uint32_t kRange = 2132;
inline constexpr std::uint32_t kFoldMode = 2133;
inline constexpr std::uint32_t kFoldAmount = 2134;
inline constexpr std::uint32_t kSubLevel = 2145;
inline constexpr std::uint32_t kSubType = 2146;
inline constexpr std::uint32_t kNoiseLevel = 2147;
inline constexpr std::uint32_t kNoiseColor = 2148;
inline constexpr std::uint32_t kNoiseType = 2149;
inline constexpr std::uint32_t kSubWarp = 2150;
inline constexpr std::uint32_t kNoiseWidth = 2151;
inline constexpr std::uint32_t kRegen = 2152;
inline constexpr std::uint32_t kSpread = 2153;

// Output and filter.
inline constexpr std::uint32_t kOutputStage = 3000;
inline constexpr std::uint32_t kFilterType = 3001;
inline constexpr std::uint32_t kFilterFreq = 3002;
inline constexpr std::uint32_t kFilterQ = 3003;
inline constexpr std::uint32_t kFilterDrive = 3004;
inline constexpr std::uint32_t kOutputVelocity = 3005;
inline constexpr std::uint32_t kOutputResponse = 3006;
inline constexpr std::uint32_t kPreFxLevel = 3007;

// Global, voice mode and device settings.
inline constexpr std::uint32_t kMasterLevel = 1000;
inline constexpr std::uint32_t kOversampling = 1001;
inline constexpr std::uint32_t kVoiceMode = 1002;
inline constexpr std::uint32_t kPortamento = 1003;
inline constexpr std::uint32_t kMpeMode = 1005;
inline constexpr std::uint32_t kMtsEsp = 1006;
inline constexpr std::uint32_t kTuningRetune = 1007;
inline constexpr std::uint32_t kBendOverride = 1008;
inline constexpr std::uint32_t kBendOverrideRange = 1009;
inline constexpr std::uint32_t kAftertouchSmoothing = 1010;
inline constexpr std::uint32_t kAftertouchAttack = 1011;
inline constexpr std::uint32_t kAftertouchDecay = 1012;
inline constexpr std::uint32_t kOutputLimiter = 1013;

// Step sequencer controls; step values are 10032 + s, step gates 10064 + s.
inline constexpr std::uint32_t kSeqRate = 10000;
inline constexpr std::uint32_t kSeqSync = 10001;
inline constexpr std::uint32_t kSeqDivision = 10002;
inline constexpr std::uint32_t kSeqLength = 10003;
inline constexpr std::uint32_t kSeqDirection = 10004;
inline constexpr std::uint32_t kSeqGateLength = 10005;
inline constexpr std::uint32_t kSeqSlew = 10006;
inline constexpr std::uint32_t kSeqLevel = 10007;
inline constexpr std::uint32_t kSeqTrigMode = 10008;
inline constexpr std::uint32_t kSeqClock = 10014;
inline constexpr std::uint32_t kSeqReset = 10015;

// Multiband compressor (effect 0).
inline constexpr std::uint32_t kBrannockIn = 5002;
inline constexpr std::uint32_t kBrannockDepth = 5003;
inline constexpr std::uint32_t kBrannockTime = 5004;
inline constexpr std::uint32_t kBrannockDown = 5005;
inline constexpr std::uint32_t kBrannockUp = 5006;
inline constexpr std::uint32_t kBrannockLow = 5007;
inline constexpr std::uint32_t kBrannockMid = 5008;
inline constexpr std::uint32_t kBrannockHigh = 5009;
inline constexpr std::uint32_t kBrannockOut = 5010;

// Tempo delay (effect 1).
inline constexpr std::uint32_t kEchTimeL = 5034;
inline constexpr std::uint32_t kEchTimeR = 5035;
inline constexpr std::uint32_t kEchSync = 5036;
inline constexpr std::uint32_t kEchDivL = 5037;
inline constexpr std::uint32_t kEchDivR = 5038;
inline constexpr std::uint32_t kEchRegen = 5040;
inline constexpr std::uint32_t kEchLoCut = 5041;
inline constexpr std::uint32_t kEchHiCut = 5042;
inline constexpr std::uint32_t kEchSaturation = 5043;
inline constexpr std::uint32_t kEchRate = 5044;
inline constexpr std::uint32_t kEchDepth = 5045;
inline constexpr std::uint32_t kEchWidth = 5047;
inline constexpr std::uint32_t kEchLoop = 5048;

// Reverb (effect 2).
inline constexpr std::uint32_t kHalAlgorithm = 5066;
inline constexpr std::uint32_t kHalPreDelay = 5067;
inline constexpr std::uint32_t kHalTime = 5068;
inline constexpr std::uint32_t kHalSize = 5069;
inline constexpr std::uint32_t kHalDiffusion = 5070;
inline constexpr std::uint32_t kHalRolloff = 5071;
inline constexpr std::uint32_t kHalContourLow = 5072;
inline constexpr std::uint32_t kHalContourHigh = 5073;

// Modulation effect (effect 3).
inline constexpr std::uint32_t kLunMode = 5098;
inline constexpr std::uint32_t kLunFlangeDepth = 5099;
inline constexpr std::uint32_t kLunFlangeRate = 5100;
inline constexpr std::uint32_t kLunFlangeManual = 5101;
inline constexpr std::uint32_t kLunFlangeOffset = 5102;
inline constexpr std::uint32_t kLunFlangeFeedback = 5103;
inline constexpr std::uint32_t kLunFlangeInvert = 5104;
inline constexpr std::uint32_t kLunChorusDepth = 5105;
inline constexpr std::uint32_t kLunChorusRate = 5106;
inline constexpr std::uint32_t kLunChorusTime = 5107;
inline constexpr std::uint32_t kLunChorusFeedback = 5108;
inline constexpr std::uint32_t kLunChorusMode = 5109;
inline constexpr std::uint32_t kLunVaporDepth = 5110;
inline constexpr std::uint32_t kLunVaporRate = 5111;
inline constexpr std::uint32_t kLunVaporTime = 5112;
inline constexpr std::uint32_t kLunVaporDiffusion = 5113;
inline constexpr std::uint32_t kLunVaporLoCut = 5114;
inline constexpr std::uint32_t kLunShiftDepth = 5115;
inline constexpr std::uint32_t kLunShiftRate = 5116;
inline constexpr std::uint32_t kLunShiftAmount = 5117;
inline constexpr std::uint32_t kLunShiftFeedback = 5118;
inline constexpr std::uint32_t kLunShiftStereo = 5119;

// Distortion (effect 4).
inline constexpr std::uint32_t kKesAlgorithm = 5130;
inline constexpr std::uint32_t kKesKnob1 = 5131;
inline constexpr std::uint32_t kKesKnob2 = 5132;
inline constexpr std::uint32_t kKesKnob3 = 5133;
inline constexpr std::uint32_t kKesIn = 5134;
inline constexpr std::uint32_t kKesOut = 5135;

// Phaser (effect 5).
inline constexpr std::uint32_t kCvGen1Rate = 5162;
inline constexpr std::uint32_t kCvGen1Shape = 5164;
inline constexpr std::uint32_t kCvGen2Rate = 5165;
inline constexpr std::uint32_t kCvGen2Shape = 5166;
inline constexpr std::uint32_t kCvAActive = 5167;
inline constexpr std::uint32_t kCvAStages = 5168;
inline constexpr std::uint32_t kCvADepth = 5169;
inline constexpr std::uint32_t kCvAFeedback = 5170;
inline constexpr std::uint32_t kCvBActive = 5172;
inline constexpr std::uint32_t kCvBStages = 5173;
inline constexpr std::uint32_t kCvBInput = 5174;
inline constexpr std::uint32_t kCvBDepth = 5175;
inline constexpr std::uint32_t kCvBFeedback = 5176;
inline constexpr std::uint32_t kCvBSweep = 5177;
inline constexpr std::uint32_t kCvBDirection = 5178;

}  // namespace tarnwick::param_id
