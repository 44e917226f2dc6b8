/*
 * Builds the process-wide vector of ParamDesc from constant rows grouped into sections. A section
 * is either a run of fixed rows with absolute ids, or a block of rows repeated per instance, whose
 * ids are baseId + stride * instance + row offset. buildTable walks kSections in order, instance
 * by instance and row by row, so table position follows that order and not id order; for each row
 * it derives the id, name, group, default, flags and value names. parameterTable builds the vector
 * on its first call and returns the same one afterwards. Two static_asserts check at compile time
 * that the rows add up to kParamCount and that every per-instance default list fits its section.
 */
#include "params/ParamTable.h"

#include "dsp/kvsp_names.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"

#include <array>
#include <cassert>
#include <span>
#include <string>

namespace tarnwick {

namespace {

// Row shorthands: flags, curves and units as the rows below write them.
constexpr std::uint8_t kStep = 1, kMod = 2, kNote = 4, kAuto = 8, kHide = 16, kDevice = 32;
// The combinations most rows use: modulatable and automatable, and stepped and automatable;
// buildTable turns each bit into one ParamDesc flag.
constexpr std::uint8_t kModAuto = kMod | kAuto;
constexpr std::uint8_t kStepAuto = kStep | kAuto;
constexpr std::uint8_t kVoiceMod = kMod | kNote | kAuto;  // per-note modulatable

// A curve paired with its exponent, copied into ParamDesc::curve and ParamDesc::power.
struct CurveSpec {
    Curve curve;
    double power;
};
// kLin and kExp carry power 1.0, which ParamDesc::usesPower ignores because their curve is not
// Power.
constexpr CurveSpec kLin{Curve::Linear, 1.0};
constexpr CurveSpec kExp{Curve::Exponential, 1.0};
// plain = min + (max - min) * n^2: Portamento 0..2000 ms at n = 0.5 gives 2000 * 0.25 = 500 ms.
constexpr CurveSpec kPow2{Curve::Power, 2.0};
// Cubic: SQ Slew 0..1000 ms at n = 0.5 gives 1000 * 0.125 = 125 ms, so most of the knob travel
// covers short times.
constexpr CurveSpec kPow3{Curve::Power, 3.0};

constexpr Unit kNone = Unit::None, kPct = Unit::Percent, kDb = Unit::Decibels, kHz = Unit::Hertz, kSec = Unit::Seconds,
               kMs = Unit::Milliseconds, kSt = Unit::Semitones, kCt = Unit::Cents;

// Where a row's value names come from.
enum class Names : std::uint8_t {
    Listed,      // the row's own list, as written
    TitleCased,  // the row's list through titleCase (names a processor gives in capitals)
    Harmonics,   // the operator ratio labels
    Divisions,   // the tempo division names
};

using NameList = std::span<const char* const>;
using Defaults = std::span<const double>;

// One constant row; buildTable turns it into one ParamDesc for each instance of its section.
// Fields are filled in declaration order, so a row that sets source or instanceDefaults must also
// write names (as {}) and source before them, as the Freq Ratio and CC rows do.
struct Row {
    std::uint32_t id;  // absolute id, or the offset inside a repeated block
    const char* name;  // full name, or the base name inside a repeated block
    // Plain-value limits and default; a row with value names must keep min 0 and max one less than
    // the name count.
    double minValue, maxValue, defaultValue;
    CurveSpec curve;
    Unit unit;
    std::int32_t decimals;
    // A set of the k* bits above; each bit becomes one ParamDesc bool.
    std::uint8_t flags;
    // Read for Listed and TitleCased rows; Harmonics and Divisions rows leave it empty and take
    // their names elsewhere.
    NameList names = {};
    Names source = Names::Listed;
    // Indexed by instance number k, so it must hold exactly one entry per instance;
    // instanceDefaultsFit checks this.
    Defaults instanceDefaults = {};  // one default per instance where they differ
};

// Choice names.
constexpr std::array<const char*, 2> kOffOn{"Off", "On"};
// Each list below gives the names of values 0, 1, 2 ... in order, so its length must equal max + 1
// of the rows that use it.
constexpr std::array<const char*, 3> kFreqModes{"Ratio", "Free", "Fixed"};
// Eleven names for Algorithm 0..10: values 0..9 show as "1".."10" and 10 shows as "Custom".
constexpr std::array<const char*, 11> kAlgorithms{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "Custom"};
// Range 0..4 defaults to 2, shown as "8'".
constexpr std::array<const char*, 5> kRanges{"32'", "16'", "8'", "4'", "2'"};
constexpr std::array<const char*, 3> kFoldModes{"Symmetric", "Asymmetric", "Soft Clip"};
constexpr std::array<const char*, 3> kSubTypes{"-1 Octave", "-2 Octave", "-2 Oct Pulse"};
constexpr std::array<const char*, 6> kNoiseTypes{"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"};
constexpr std::array<const char*, 3> kOutputStages{"VCA", "LPG Gate", "LPG Both"};
// Twelve names for Filter Type 0..11; value 0 turns the filter off.
constexpr std::array<const char*, 12> kFilterTypes{"Off",       "SVF LP",    "SVF HP",    "SVF BP",
                                                   "Ladder LP", "Ladder BP", "Ladder HP", "Diode LP",
                                                   "SK LP",     "SK HP",     "K35 LP",    "K35 HP"};
constexpr std::array<const char*, 3> kVoiceModes{"Poly", "Mono", "Retrig"};
constexpr std::array<const char*, 2> kRetuneModes{"Note-on", "Continuous"};
// Oversampling 0..3 shows as 1x to 8x.
constexpr std::array<const char*, 4> kOversamplingFactors{"1x", "2x", "4x", "8x"};
constexpr std::array<const char*, 2> kTrigFree{"Trig", "Free"};
constexpr std::array<const char*, 4> kSeqDirections{"Fwd", "Rev", "Pend", "Rand"};
constexpr std::array<const char*, 2> kFreeSync{"Free", "Sync"};
constexpr std::array<const char*, 2> kFreeNote{"Free", "Note"};
constexpr std::array<const char*, 3> kLowMedHigh{"Low", "Med", "High"};
// Low Contour defaults to 1 ("X1"); High Contour defaults to 2, also shown as "X1" from its own
// list.
constexpr std::array<const char*, 3> kContourLow{"X.5", "X1", "X1.5"};
constexpr std::array<const char*, 3> kContourHigh{"X.25", "X.5", "X1"};
constexpr std::array<const char*, 2> kChorusModes{"Fluid", "Ensemble"};
constexpr std::array<const char*, 2> kShiftStereo{"Up", "Bi-Dir"};
constexpr std::array<const char*, 2> kGenShapes{"Square", "Sine"};
// Stage counts as names: value 0 shows "6" and value 1 shows "12".
constexpr std::array<const char*, 2> kStageCounts{"6", "12"};
constexpr std::array<const char*, 3> kBInputs{"In A", "Out A", "In B"};
constexpr std::array<const char*, 2> kSweepSources{"Gen 1", "Gen 2"};
// Value 0 is "Reverse"; the B Direction default 1 is "Normal".
constexpr std::array<const char*, 2> kSweepDirections{"Reverse", "Normal"};

// Defaults that differ between instances.
constexpr std::array<double, 4> kOscLevelDefaults{100, 0, 0, 80};
constexpr std::array<double, 2> kFuncModeDefaults{0, 1};  // generator 2 runs free
// Controller numbers for CC 1..5; the first matches the row's own default of 74.
constexpr std::array<double, 5> kCcDefaults{74, 16, 17, 18, 19};

// Group texts.
constexpr std::array<const char*, 1> kOscillatorGroup{"Oscillator"};
// A one-text group array serves every instance of its section.
constexpr std::array<const char*, 1> kGlobalGroup{"Global"};
constexpr std::array<const char*, 1> kFilterGroup{"Filter"};
// Two-entry group arrays give one group per instance: envelope index k takes entry k.
constexpr std::array<const char*, 2> kEnvModules{"Envelope 1", "Envelope 2"};
constexpr std::array<const char*, 2> kFuncModules{"Function 1", "Function 2"};
constexpr std::array<const char*, 1> kSequencerGroup{"Sequencer"};
constexpr std::array<const char*, 2> kLfoModules{"LFO 1", "LFO 2"};
constexpr std::array<const char*, 1> kMidiGroup{"MIDI"};
constexpr std::array<const char*, 1> kMacroGroup{"Macros"};

// One operator, at 2000 + 16 * operator + offset; operators 1..4 in turn.
constexpr std::array<Row, 7> kOperatorRows{{
    {param_id::osc::kRatio, "Freq Ratio", 0, 18, 1, kLin, kNone, 0, kStep | kModAuto, {}, Names::Harmonics},
    {param_id::osc::kLevel, "Level", 0, 100, 100, kLin, kPct, 0, kVoiceMod, {}, Names::Listed, kOscLevelDefaults},
    {param_id::osc::kWarp, "Warp", -100, 100, 0, kLin, kPct, 0, kVoiceMod},
    {param_id::osc::kFreqMode, "Freq Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kFreqModes},
    {param_id::osc::kFreqFree, "Freq Free", 0.5, 18, 1, kExp, kNone, 3, kVoiceMod},
    {param_id::osc::kFreqFixed, "Freq Fixed", 8, 35000, 440, kExp, kHz, 0, kVoiceMod},
    {param_id::osc::kPitch, "Pitch", -24, 24, 0, kLin, kSt, 2, kVoiceMod},
}};

// Fixed rows with absolute ids; table position follows this order, so Regen (2152) and Spread
// (2153) come before Tune (2130), and Sub Warp (2150) before Sub Type (2146).
constexpr std::array<Row, 16> kVoiceRows{{
    {param_id::kAlgorithm, "Algorithm", 0, 10, 0, kLin, kNone, 0, kStepAuto, kAlgorithms},
    {param_id::kCrossMod, "Xmod", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kRegen, "Regen", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kSpread, "Spread", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kTune, "Tune", -100, 100, 0, kLin, kCt, 0, kAuto},
    {param_id::kDetune, "Detune", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kRange, "Range", 0, 4, 2, kLin, kNone, 0, kStepAuto, kRanges},
    {param_id::kFoldMode, "Fold Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kFoldModes},
    {param_id::kFoldAmount, "Fold", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kSubLevel, "Sub Level", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kSubWarp, "Sub Warp", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kSubType, "Sub Type", 0, 2, 0, kLin, kNone, 0, kStepAuto, kSubTypes},
    {param_id::kNoiseLevel, "Noise Level", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kNoiseWidth, "Noise Width", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kNoiseColor, "Noise Color", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kNoiseType, "Noise Type", 0, 5, 0, kLin, kNone, 0, kStepAuto, kNoiseTypes},
}};

// Master (1000) sits here, under the Global group, though its id lies in the global block; Master
// and Velocity are automatable but not modulatable.
constexpr std::array<Row, 5> kOutputRows{{
    {param_id::kMasterLevel, "Master", 0, 100, 80, kLin, kPct, 0, kAuto},
    {param_id::kOutputStage, "Output Stage", 0, 2, 0, kLin, kNone, 0, kStepAuto, kOutputStages},
    {param_id::kOutputVelocity, "Velocity", 0, 100, 100, kLin, kPct, 0, kAuto},
    {param_id::kOutputResponse, "LPG Response", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kPreFxLevel, "Pre-FX Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
}};

// Freq is exponential: n = 0.5 gives 20 * 1000^0.5 ≈ 632 Hz, and its default 20000 is the top of
// the range. Being neither linear nor stepped, the host sees it normalised.
constexpr std::array<Row, 4> kFilterRows{{
    {param_id::kFilterType, "Filter Type", 0, 11, 0, kLin, kNone, 0, kStepAuto, kFilterTypes},
    {param_id::kFilterFreq, "Freq", 20, 20000, 20000, kExp, kHz, 0, kModAuto},
    {param_id::kFilterQ, "Q", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kFilterDrive, "Drive", 0, 100, 0, kLin, kPct, 0, kModAuto},
}};

// Voice mode, glide and the device settings. MPE is the only device setting
// a host may automate.
constexpr std::array<Row, 12> kGlobalRows{{
    {param_id::kVoiceMode, "Voice Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kVoiceModes},
    {param_id::kPortamento, "Portamento", 0, 2000, 0, kPow2, kMs, 0, kModAuto},
    {param_id::kMpeMode, "MPE", 0, 1, 0, kLin, kNone, 0, kStepAuto | kDevice, kOffOn},
    {param_id::kMtsEsp, "MTS-ESP", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {param_id::kTuningRetune, "Retune", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kRetuneModes},
    {param_id::kBendOverride, "Pitch Bend Override", 0, 1, 0, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {param_id::kBendOverrideRange, "Pitch Bend Range", 0, 48, 24, kLin, kSt, 0, kStep | kDevice},
    {param_id::kAftertouchSmoothing, "Aftertouch Smoothing", 0, 1, 0, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {param_id::kAftertouchAttack, "Aftertouch Attack", 0, 1000, 0, kPow2, kMs, 0, kDevice},
    {param_id::kAftertouchDecay, "Aftertouch Decay", 0, 1000, 0, kPow2, kMs, 0, kDevice},
    {param_id::kOutputLimiter, "Output Limiter", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {param_id::kOversampling, "Oversampling", 0, 3, 0, kLin, kNone, 0, kStep | kDevice, kOversamplingFactors},
}};

// One envelope, at 4000 + 16 * envelope + offset. Release (offset 3) comes
// before Sustain (offset 2).
constexpr std::array<Row, 7> kEnvelopeRows{{
    {param_id::env::kAttack, "Attack", 0.1, 10000, 5, kExp, kMs, 1, kModAuto},
    {param_id::env::kDecay, "Decay", 1, 20000, 200, kExp, kMs, 1, kModAuto},
    {param_id::env::kRelease, "Release", 1, 20000, 200, kExp, kMs, 1, kModAuto},
    {param_id::env::kSustain, "Sustain", 0, 100, 80, kLin, kPct, 0, kModAuto},
    {param_id::env::kLevel, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::env::kFallCurve, "Fall Curve", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::env::kAttackCurve, "Atk Curve", -100, 100, 0, kLin, kPct, 0, kModAuto},
}};

// One function generator, at 9000 + 16 * generator + offset. The minimum
// time is the single-precision 0.5 ms widened to double. In, Both and Trig
// are hidden trigger inputs that exist only as modulation destinations.
constexpr double kFuncMinMs = 0.5000000237487257;
// Rise and Fall run exponentially from kFuncMinMs to 30 s. Mode takes its default per generator
// from kFuncModeDefaults: generator 1 Trig (0), generator 2 Free (1). In, Both and Trig are
// modulatable only, with neither the automatable nor the stepped flag.
constexpr std::array<Row, 9> kFunctionRows{{
    {param_id::func::kRise, "Rise", kFuncMinMs, 30000, 100, kExp, kMs, 1, kModAuto},
    {param_id::func::kFall, "Fall", kFuncMinMs, 30000, 400, kExp, kMs, 1, kModAuto},
    {param_id::func::kResponse, "Response", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::func::kCycle, "Cycle", 0, 1, 0, kLin, kNone, 2, kStep | kModAuto, kOffOn},
    {param_id::func::kMode, "Mode", 0, 1, 0, kLin, kNone, 2, kStepAuto, kTrigFree, Names::Listed, kFuncModeDefaults},
    {param_id::func::kLevel, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::func::kIn, "In", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {param_id::func::kBoth, "Both", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {param_id::func::kTrig, "Trig", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
}};

// Sequencer controls. The odd limits are single-precision values widened
// to double (0.05, 2 and 2 in single precision).
constexpr std::array<Row, 11> kSequencerRows{{
    {param_id::kSeqRate, "SQ Rate", 0.05000000074505806, 50, 4, kExp, kHz, 0, kModAuto},
    {param_id::kSeqSync, "SQ Sync", 0, 1, 0, kLin, kNone, 2, kStepAuto, kOffOn},
    {param_id::kSeqDivision, "SQ Division", 0, 18, 11, kLin, kNone, 2, kStepAuto, {}, Names::Divisions},
    {param_id::kSeqLength, "SQ Length", 1, 16, 16, kLin, kNone, 2, kStepAuto},
    {param_id::kSeqDirection, "SQ Direction", 0, 3, 0, kLin, kNone, 2, kStepAuto, kSeqDirections},
    {param_id::kSeqGateLength, "SQ Gate", 1.9999999552965164, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kSeqSlew, "SQ Slew", 0, 1000, 2.0000000949949026, kPow3, kMs, 1, kModAuto},
    {param_id::kSeqLevel, "SQ Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::kSeqTrigMode, "SQ Mode", 0, 1, 0, kLin, kNone, 2, kStepAuto, kTrigFree},
    {param_id::kSeqClock, "SQ Clock", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {param_id::kSeqReset, "SQ Reset", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
}};

// One sequencer step value (10032 + s) and one step gate (10064 + s).
constexpr std::array<Row, 1> kStepValueRow{{{0, "Step", -100, 100, 0, kLin, kPct, 0, kModAuto}}};
// An Off/On gate defaulting to On; the gate section repeats it 16 times at stride 1, ids
// 10064..10079, as the step-value section does for 10032..10047.
constexpr std::array<Row, 1> kStepGateRow{{{0, "Gate", 0, 1, 1, kLin, kNone, 2, kStepAuto, kOffOn}}};

// One LFO, at 7000 + 16 * LFO + offset; Retrigger (offset 7) comes last.
constexpr std::array<Row, 10> kLfoRows{{
    {param_id::lfo::kRate, "Rate", 0.01, 50, 2, kExp, kHz, 2, kModAuto},
    {param_id::lfo::kSync, "Sync", 0, 1, 0, kLin, kNone, 2, kStepAuto, kFreeSync},
    {param_id::lfo::kDivision, "Division", 0, 18, 8, kLin, kNone, 2, kStepAuto, {}, Names::Divisions},
    {param_id::lfo::kShape, "Shape", 0, 100, 25, kLin, kPct, 0, kModAuto},
    {param_id::lfo::kSkew, "Skew", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::lfo::kWarp, "Warp", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::lfo::kPhase, "Phase", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::lfo::kLevel, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::lfo::kDelay, "Delay", 0, 5000, 0, kLin, kMs, 0, kModAuto},
    {param_id::lfo::kRetrigger, "Retrigger", 0, 1, 0, kLin, kNone, 2, kStepAuto, kFreeNote},
}};

// Every effect's bypass switch (1, the default, bypasses it) and wet mix,
// at 5000 + 32 * effect id.
constexpr std::array<Row, 2> kEffectCommonRows{{
    {param_id::fx::kBypass, "Bypass", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {param_id::fx::kMix, "Mix", 0, 100, 100, kLin, kPct, 0, kModAuto},
}};

// The effects' own parameters, effect by effect.
constexpr std::array<Row, 73> kEffectRows{{
    // Multiband compressor.
    {param_id::kBrannockIn, "Brannock In", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {param_id::kBrannockDepth, "Brannock Depth", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kBrannockTime, "Brannock Time", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kBrannockDown, "Brannock Down", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::kBrannockUp, "Brannock Up", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::kBrannockLow, "Brannock Low", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {param_id::kBrannockMid, "Brannock Mid", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {param_id::kBrannockHigh, "Brannock High", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {param_id::kBrannockOut, "Brannock Out", -12, 12, 0, kLin, kDb, 1, kModAuto},
    // Tempo delay.
    {param_id::kEchTimeL, "Ech Time L", 4, 1000, 500, kExp, kMs, 1, kModAuto},
    {param_id::kEchTimeR, "Ech Time R", 4, 1000, 500, kExp, kMs, 1, kModAuto},
    {param_id::kEchSync, "Ech Sync", 0, 1, 0, kLin, kNone, 0, kStepAuto, kFreeSync},
    {param_id::kEchDivL, "Ech Division L", 0, 18, 8, kLin, kNone, 0, kStepAuto, {}, Names::Divisions},
    {param_id::kEchDivR, "Ech Division R", 0, 18, 8, kLin, kNone, 0, kStepAuto, {}, Names::Divisions},
    {param_id::kEchRegen, "Ech Regen", -30, 0, -6, kLin, kDb, 1, kModAuto},
    {param_id::kEchLoCut, "Ech Lo Cut", 100, 1500, 100, kExp, kHz, 0, kModAuto},
    {param_id::kEchHiCut, "Ech Hi Cut", 4000, 8000, 8000, kExp, kHz, 0, kModAuto},
    {param_id::kEchSaturation, "Ech Saturation", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kEchRate, "Ech Rate", 0.01, 5, 0.5, kExp, kHz, 2, kModAuto},
    {param_id::kEchDepth, "Ech Depth", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kEchWidth, "Ech Width", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {param_id::kEchLoop, "Ech Loop", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    // Reverb.
    {param_id::kHalAlgorithm, "Verb Algorithm", 0, 2, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kHalcyraAlgorithms},
    {param_id::kHalPreDelay, "Verb Pre-Delay", 0, 200, 0, kLin, kMs, 1, kModAuto},
    {param_id::kHalTime, "Verb Time", 0.1, 9.9, 5, kLin, kSec, 1, kModAuto},
    {param_id::kHalSize, "Verb Size", 1, 99, 50, kLin, kNone, 1, kModAuto},
    {param_id::kHalDiffusion, "Verb Diffusion", 0, 2, 0, kLin, kNone, 0, kStepAuto, kLowMedHigh},
    {param_id::kHalRolloff, "Verb Rolloff", 0, 2, 0, kLin, kNone, 0, kStepAuto, kLowMedHigh},
    {param_id::kHalContourLow, "Verb Low Contour", 0, 2, 1, kLin, kNone, 0, kStepAuto, kContourLow},
    {param_id::kHalContourHigh, "Verb High Contour", 0, 2, 2, kLin, kNone, 0, kStepAuto, kContourHigh},
    // Modulation effect.
    {param_id::kLunMode, "Lun Mode", 0, 3, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kLunesseModes},
    {param_id::kLunFlangeDepth, "Flange Depth", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kLunFlangeRate, "Flange Rate", 0.02, 10, 0.067, kExp, kHz, 2, kModAuto},
    {param_id::kLunFlangeManual, "Flange Manual", -5, 5, 0, kLin, kMs, 1, kModAuto},
    {param_id::kLunFlangeOffset, "Flange Offset", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kLunFlangeFeedback, "Flange Regen", -60, -6.1, -28, kLin, kDb, 1, kModAuto},
    {param_id::kLunFlangeInvert, "Flange Invert", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    {param_id::kLunChorusDepth, "Chorus Depth", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kLunChorusRate, "Chorus Rate", 0.05, 0.5, 0.25, kExp, kHz, 2, kModAuto},
    {param_id::kLunChorusTime, "Chorus Time", 10, 40, 20, kLin, kMs, 1, kModAuto},
    {param_id::kLunChorusFeedback, "Chorus Regen", -60, -3, -60, kLin, kDb, 1, kModAuto},
    {param_id::kLunChorusMode, "Chorus Mode", 0, 1, 0, kLin, kNone, 0, kStepAuto, kChorusModes},
    {param_id::kLunVaporDepth, "Vapor Depth", 0, 100, 10, kLin, kPct, 0, kModAuto},
    {param_id::kLunVaporRate, "Vapor Rate", 0.01, 5, 0.079, kExp, kHz, 2, kModAuto},
    {param_id::kLunVaporTime, "Vapor Time", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kLunVaporDiffusion, "Vapor Diffusion", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kLunVaporLoCut, "Vapor Lo Cut", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    {param_id::kLunShiftDepth, "Shift Depth", 0, 100, 10, kLin, kPct, 0, kModAuto},
    {param_id::kLunShiftRate, "Shift Rate", 0.01, 1, 0.1, kExp, kHz, 2, kModAuto},
    {param_id::kLunShiftAmount, "Shift Amount", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kLunShiftFeedback, "Shift Regen", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {param_id::kLunShiftStereo, "Shift Stereo", 0, 1, 0, kLin, kNone, 0, kStepAuto, kShiftStereo},
    // Distortion.
    {param_id::kKesAlgorithm, "Kes Algorithm", 0, 13, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kKessanAlgorithms,
     Names::TitleCased},
    {param_id::kKesKnob1, "Kes Knob 1", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kKesKnob2, "Kes Knob 2", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kKesKnob3, "Kes Knob 3", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {param_id::kKesIn, "Kes In", -24, 24, 0, kLin, kDb, 1, kModAuto},
    {param_id::kKesOut, "Kes Out", -24, 24, 0, kLin, kDb, 1, kModAuto},
    // Phaser: rates, depths and regeneration are plain 0..10 style values.
    {param_id::kCvGen1Rate, "Z2 Gen 1 Rate", 1, 10, 1.63, kLin, kNone, 2, kModAuto},
    {param_id::kCvGen1Shape, "Z2 Gen 1 Shape", 0, 1, 1, kLin, kNone, 0, kStepAuto, kGenShapes},
    {param_id::kCvGen2Rate, "Z2 Gen 2 Rate", 1, 10, 2.65, kLin, kNone, 2, kModAuto},
    {param_id::kCvGen2Shape, "Z2 Gen 2 Shape", 0, 1, 1, kLin, kNone, 0, kStepAuto, kGenShapes},
    {param_id::kCvAActive, "Z2 A Active", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {param_id::kCvAStages, "Z2 A Stages", 0, 1, 1, kLin, kNone, 0, kStepAuto, kStageCounts},
    {param_id::kCvADepth, "Z2 A Depth", 1, 10, 10, kLin, kNone, 2, kModAuto},
    {param_id::kCvAFeedback, "Z2 A Regen", 0, 10, 7.08, kLin, kNone, 2, kModAuto},
    {param_id::kCvBActive, "Z2 B Active", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {param_id::kCvBStages, "Z2 B Stages", 0, 1, 0, kLin, kNone, 0, kStepAuto, kStageCounts},
    {param_id::kCvBInput, "Z2 B Input", 0, 2, 2, kLin, kNone, 0, kStepAuto, kBInputs},
    {param_id::kCvBDepth, "Z2 B Depth", 1, 10, 8.34, kLin, kNone, 2, kModAuto},
    {param_id::kCvBFeedback, "Z2 B Regen", 0, 10, 7.64, kLin, kNone, 2, kModAuto},
    {param_id::kCvBSweep, "Z2 B Sweep", 0, 1, 1, kLin, kNone, 0, kStepAuto, kSweepSources},
    {param_id::kCvBDirection, "Z2 B Direction", 0, 1, 1, kLin, kNone, 0, kStepAuto, kSweepDirections},
}};

// One controller-number row repeated five times at stride 1, ids 8000..8004. kCcDefaults replaces
// its default per instance, so CC 2 defaults to 16. It is a stepped device setting, 0..127, and
// carries no automatable or modulatable flag.
constexpr std::array<Row, 1> kCcRow{
    {{0, "Number", 0, 127, 74, kLin, kNone, 0, kStep | kDevice, {}, Names::Listed, kCcDefaults}}};
// Four macros, ids 6000..6003, automatable 0..100 % but without the modulatable flag.
constexpr std::array<Row, 1> kMacroRow{{{0, "Macro", 0, 100, 0, kLin, kPct, 0, kAuto}}};

// How a section names its rows.
enum class Naming : std::uint8_t {
    AsWritten,  // the row's name
    // For example, prefix "EG ", base name "Attack" and index 1 give "EG Attack 2"; operators and
    // macros have an empty prefix, giving "Level 1" or "Macro 1".
    Numbered,   // prefix + base name + " " + instance number from 1
    // For example, effect 2's Mix row becomes "Halcyra Mix".
    ByEffect,   // effect display name + " " + base name
};

// A run of table rows: fixed rows once, or a block of rows repeated per
// instance at baseId + stride * instance + row offset.
struct Section {
    // Row ids are added to baseId + stride * k; a fixed section leaves both at 0, so each row
    // keeps its absolute id.
    std::span<const Row> rows;
    // Empty only for the effects' own rows, whose group buildTable then derives from the id.
    std::span<const char* const> groups;  // one text, or one per instance
    Naming naming = Naming::AsWritten;
    const char* prefix = "";
    // Repeats of the whole row block; 1 for fixed sections.
    int instances = 1;
    std::uint32_t baseId = 0;
    std::uint32_t stride = 0;
};

// Table order, section by section: operators 28 rows (4 x 7), voice 16, output 5, filter 4, global
// 12, envelopes 14, functions 18, sequencer 11, step values 16, gates 16, LFOs 20, effect switches
// 12, effect rows 73, CCs 5, macros 4. Moving a section moves every later parameter's table
// position but no id.
constexpr std::array<Section, 15> kSections{{
    {kOperatorRows, kOscillatorGroup, Naming::Numbered, "", param_id::kNumOscs, param_id::kOscBase,
     param_id::kOscStride},
    {kVoiceRows, kOscillatorGroup},
    {kOutputRows, kGlobalGroup},
    {kFilterRows, kFilterGroup},
    {kGlobalRows, kGlobalGroup},
    {kEnvelopeRows, kEnvModules, Naming::Numbered, "EG ", param_id::kNumEnvs, param_id::kEnvBase, param_id::kEnvStride},
    {kFunctionRows, kFuncModules, Naming::Numbered, "FN ", param_id::kNumFuncs, param_id::kFuncBase,
     param_id::kFuncStride},
    {kSequencerRows, kSequencerGroup},
    {kStepValueRow, kSequencerGroup, Naming::Numbered, "SQ ", param_id::kNumSeqSteps, param_id::kSeqStepValueBase, 1},
    {kStepGateRow, kSequencerGroup, Naming::Numbered, "SQ ", param_id::kNumSeqSteps, param_id::kSeqStepGateBase, 1},
    {kLfoRows, kLfoModules, Naming::Numbered, "LFO ", param_id::kNumLfos, param_id::kLfoBase, param_id::kLfoStride},
    {kEffectCommonRows, kFxNames, Naming::ByEffect, "", param_id::kNumFx, param_id::kFxBase, param_id::kFxStride},
    {kEffectRows, {}},  // grouped by effect id, below
    {kCcRow, kMidiGroup, Naming::Numbered, "CC ", param_id::kNumCcs, param_id::kCcBase, 1},
    {kMacroRow, kMacroGroup, Naming::Numbered, "", param_id::kNumMacros, param_id::kMacroBase, 1},
}};

// Rows times instances over all sections, evaluated at compile time; 254 for the sections above,
// and the static_assert requires that to equal kParamCount.
constexpr std::size_t tableSize() {
    std::size_t n = 0;
    for (const auto& s : kSections) n += s.rows.size() * static_cast<std::size_t>(s.instances);
    return n;
}
static_assert(tableSize() == kParamCount);

// Every row with instanceDefaults needs exactly one entry per instance, so buildTable's
// instanceDefaults[k] stays in range: 4 for the 4 operators, 2 for the 2 generators, 5 for the 5
// CCs. A failure stops the build.
constexpr bool instanceDefaultsFit() {
    for (const auto& s : kSections)
        for (const auto& r : s.rows)
            if (!r.instanceDefaults.empty() && r.instanceDefaults.size() != static_cast<std::size_t>(s.instances))
                return false;
    return true;
}
static_assert(instanceDefaultsFit());

// Returns a new list of value names for one row. harmonics is passed in, so harmonicChoices runs
// once per table build and not once per Freq Ratio row; Divisions copies the shared static list;
// TitleCased converts each name, so a name in capitals comes out with only word initials upper
// case.
std::vector<std::string> valueNamesOf(const Row& row, const std::vector<std::string>& harmonics) {
    switch (row.source) {
    case Names::Harmonics: return harmonics;
    case Names::Divisions: return lfoDivisionNames();
    case Names::TitleCased: {
        std::vector<std::string> names;
        for (const char* name : row.names) names.push_back(titleCase(name));
        return names;
    }
    // Listed falls through to the final copy, which gives an empty vector for a row with no names.
    case Names::Listed: break;
    }
    return {row.names.begin(), row.names.end()};
}

std::vector<ParamDesc> buildTable() {
    // Built once here and shared by all four operators' Freq Ratio rows.
    const std::vector<std::string> harmonics = harmonicChoices();
    std::vector<ParamDesc> table;
    // The static_assert ties kParamCount to the sections, so the push_backs below fill exactly
    // this capacity.
    table.reserve(kParamCount);
    for (const Section& section : kSections) {
        // Instances outside, rows inside: every row of envelope 1 comes before any row of envelope
        // 2.
        for (int k = 0; k < section.instances; ++k) {
            for (const Row& row : section.rows) {
                ParamDesc d;
                // For example, LFO index 1's Rate is 7000 + 16 * 1 + 0 = 7016; a fixed section's 0
                // + 0 * k leaves the row id unchanged.
                d.id = section.baseId + section.stride * static_cast<std::uint32_t>(k) + row.id;
                switch (section.naming) {
                case Naming::AsWritten: d.name = row.name; break;
                case Naming::Numbered:
                    // Numbers start at 1, so step index 15 of the gate section is named "SQ Gate
                    // 16".
                    d.name = std::string(section.prefix) + row.name + " " + std::to_string(k + 1);
                    break;
                // k is the effect id here: effect 0's Bypass row is named "Evil Brannock Bypass".
                case Naming::ByEffect: d.name = std::string(fxName(k)) + " " + row.name; break;
                }
                // With no group list, the group is the name of the effect whose 32-id block holds
                // the id: 5068 gives (5068 - 5000) / 32 = 2, "Halcyra". An id outside every effect
                // block gives fxOf -1 and so an empty group.
                if (section.groups.empty())
                    d.group = fxName(param_id::fxOf(d.id));
                else
                    d.group = section.groups[section.groups.size() == 1 ? 0 : static_cast<std::size_t>(k)];
                d.minValue = row.minValue;
                d.maxValue = row.maxValue;
                // For example, operator 4 (k = 3) takes 80 from kOscLevelDefaults in place of the
                // row's 100, and operators 2 and 3 take 0.
                d.defaultValue =
                    row.instanceDefaults.empty() ? row.defaultValue : row.instanceDefaults[static_cast<std::size_t>(k)];
                d.curve = row.curve.curve;
                // Copied for every curve; it only takes effect when the curve is Power.
                d.power = row.curve.power;
                d.unit = row.unit;
                d.decimals = row.decimals;
                // Each shorthand bit maps to one flag; kModAuto rows, for instance, come out
                // modulatable and automatable but not stepped.
                d.stepped = (row.flags & kStep) != 0;
                d.modulatable = (row.flags & kMod) != 0;
                d.perNoteModulatable = (row.flags & kNote) != 0;
                d.automatable = (row.flags & kAuto) != 0;
                d.hidden = (row.flags & kHide) != 0;
                d.deviceSetting = (row.flags & kDevice) != 0;
                d.valueNames = valueNamesOf(row, harmonics);
                // Names must cover min..max one to one: Filter Type 0..11 has 12 names, and Freq
                // Ratio and every division row 0..18 have 19. The check runs only where assert is
                // active.
                assert(d.valueNames.empty() || (d.minValue == 0 && d.maxValue + 1 == double(d.valueNames.size())));
                table.push_back(std::move(d));
            }
        }
    }
    return table;
}

}  // namespace

// The first call runs buildTable, which allocates; the language makes that initialisation happen
// exactly once even when several threads call at once. Every later call returns the same vector,
// which nothing modifies afterwards.
const std::vector<ParamDesc>& parameterTable() {
    static const std::vector<ParamDesc> table = buildTable();
    return table;
}

}  // namespace tarnwick
