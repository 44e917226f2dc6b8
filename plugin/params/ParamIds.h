// Parameter ids: stable 32-bit numbers grouped by thousands. Hosts, presets,
// host state and the modulation matrix all name parameters by these ids,
// never by table position, so an id is never reused for something else.
//   1000 global and device settings      2000 operators (2000 + 16 * operator)
//   2128 voice-wide oscillator           3000 output and filter
//   4000 envelopes (16 each)             5000 effects (5000 + 32 * effect id:
//   6000 macros                               +0 bypass, +1 mix, +2.. own)
//   7000 LFOs (16 each)                  8000 controller numbers
//   9000 function generators (16 each)  10000 sequencer
#pragma once

#include <cstdint>

namespace tarnwick::param_id {

// The largest 32-bit value, above every range in the id map, so it cannot collide with a real id.
inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

// Per-instance ids. No range check: oscLevel(-1) is 1985, which names nothing.
constexpr std::uint32_t oscLevel(int i) { return static_cast<std::uint32_t>(2001 + 16 * i); }
// Each operator owns a 16-id block, counted from i = 0: operator 1 Warp is 2002 and operator 4
// Warp is 2002 + 48 = 2050. Offsets 1, 2 and 7 match the operator rows in the parameter table.
constexpr std::uint32_t oscWarp(int i) { return static_cast<std::uint32_t>(2002 + 16 * i); }
// Offset 7, not 3: in the table, offsets 3 to 5 are the frequency-mode rows and offset 6 names no
// parameter.
constexpr std::uint32_t oscPitch(int i) { return static_cast<std::uint32_t>(2007 + 16 * i); }
// LFO blocks are also 16 wide, so LFO 2 Shape is 7003 + 16 = 7019. Offsets 3 to 6 match the LFO
// rows in the table.
constexpr std::uint32_t lfoShape(int i) { return static_cast<std::uint32_t>(7003 + 16 * i); }
constexpr std::uint32_t lfoSkew(int i) { return static_cast<std::uint32_t>(7004 + 16 * i); }
constexpr std::uint32_t lfoWarp(int i) { return static_cast<std::uint32_t>(7005 + 16 * i); }
constexpr std::uint32_t lfoPhase(int i) { return static_cast<std::uint32_t>(7006 + 16 * i); }

// Voice-wide oscillator.
inline constexpr std::uint32_t kAlgorithm = 2128;
// kAlgorithm's 2128 is 2000 + 16 * 8, the first id past eight operator blocks. oscLevel(8) would
// return 2129, which is already kCrossMod, so the operator helpers only name distinct ids for
// indexes 0 to 7.
inline constexpr std::uint32_t kCrossMod = 2129;
inline constexpr std::uint32_t kTune = 2130;
inline constexpr std::uint32_t kDetune = 2131;
inline constexpr std::uint32_t kRange = 2132;
inline constexpr std::uint32_t kFoldMode = 2133;
inline constexpr std::uint32_t kFoldAmount = 2134;
// Ids 2135 to 2144 are left unused between the fold and sub-oscillator ids.
inline constexpr std::uint32_t kSubLevel = 2145;
inline constexpr std::uint32_t kSubType = 2146;
inline constexpr std::uint32_t kNoiseLevel = 2147;
inline constexpr std::uint32_t kNoiseColor = 2148;
inline constexpr std::uint32_t kNoiseType = 2149;
inline constexpr std::uint32_t kSubWarp = 2150;
inline constexpr std::uint32_t kNoiseWidth = 2151;
// Regen and Spread sit at the end of the voice block by id, although the table lists them right
// after Xmod. Only the id ties a stored value to its parameter.
inline constexpr std::uint32_t kRegen = 2152;
inline constexpr std::uint32_t kSpread = 2153;

// Output and filter.
inline constexpr std::uint32_t kOutputStage = 3000;
// The table shows these next to Master (1000) in its Global group, even though Master's id lies in
// the settings range.
inline constexpr std::uint32_t kFilterType = 3001;
inline constexpr std::uint32_t kFilterFreq = 3002;
inline constexpr std::uint32_t kFilterQ = 3003;
inline constexpr std::uint32_t kFilterDrive = 3004;
inline constexpr std::uint32_t kOutputVelocity = 3005;
inline constexpr std::uint32_t kOutputResponse = 3006;
inline constexpr std::uint32_t kPreFxLevel = 3007;

// Global, voice mode and device settings.
inline constexpr std::uint32_t kMasterLevel = 1000;
// 1004 names no parameter; the table carries 1000 to 1003 and 1005 to 1013.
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
// With 16 steps, step values take 10032 to 10047 and step gates 10064 to 10079. Ids 10009 to 10013
// are unused.
inline constexpr std::uint32_t kSeqSync = 10001;
inline constexpr std::uint32_t kSeqDivision = 10002;
inline constexpr std::uint32_t kSeqLength = 10003;
inline constexpr std::uint32_t kSeqDirection = 10004;
inline constexpr std::uint32_t kSeqGateLength = 10005;
inline constexpr std::uint32_t kSeqSlew = 10006;
inline constexpr std::uint32_t kSeqLevel = 10007;
inline constexpr std::uint32_t kSeqTrigMode = 10008;
// The table marks Clock and Reset hidden and modulatable only, so they are modulation
// destinations, not host controls.
inline constexpr std::uint32_t kSeqClock = 10014;
inline constexpr std::uint32_t kSeqReset = 10015;

// Multiband compressor (effect 0).
inline constexpr std::uint32_t kBrannockIn = 5002;
// Effect 0's block starts at 5000, with bypass at 5000 and mix at 5001. Its own parameters
// therefore run from 5002 to 5010.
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
// Effect 1's block starts at 5032 (5000 + 32), so 5034 is its first own offset, +2. Ids 5039 and
// 5046 are skipped.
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
// Effect 2's block starts at 5064; its own parameters use offsets 2 to 9.
inline constexpr std::uint32_t kHalPreDelay = 5067;
inline constexpr std::uint32_t kHalTime = 5068;
inline constexpr std::uint32_t kHalSize = 5069;
inline constexpr std::uint32_t kHalDiffusion = 5070;
inline constexpr std::uint32_t kHalRolloff = 5071;
inline constexpr std::uint32_t kHalContourLow = 5072;
inline constexpr std::uint32_t kHalContourHigh = 5073;

// Modulation effect (effect 3).
inline constexpr std::uint32_t kLunMode = 5098;
// Effect 3's block starts at 5096. Its 22 parameters, 5098 to 5119, use offsets 2 to 23 and stay
// inside the 32-id block.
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
// Effect 4's block starts at 5128, with bypass at 5128, mix at 5129 and its own parameters at 5130
// to 5135.
inline constexpr std::uint32_t kKesKnob1 = 5131;
inline constexpr std::uint32_t kKesKnob2 = 5132;
inline constexpr std::uint32_t kKesKnob3 = 5133;
inline constexpr std::uint32_t kKesIn = 5134;
inline constexpr std::uint32_t kKesOut = 5135;

// Phaser (effect 5).
inline constexpr std::uint32_t kCvGen1Rate = 5162;
// Effect 5's block starts at 5160, and 5163 and 5171 are skipped. The table finds an effect row's
// group as (id - 5000) / 32, so 5162 gives (162) / 32 = 5.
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
