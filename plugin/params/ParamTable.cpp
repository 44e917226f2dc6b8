/*
 * Builds the parameter descriptor table from constexpr row arrays and returns it from a cache that
 * is filled once. Rows are grouped into sections. A section is either fixed rows whose ids are
 * absolute, or a block of rows repeated per instance at baseId + stride * instance + row offset.
 * buildTable walks the sections in declaration order, then each instance, then each row. For every
 * entry it works out the id, the display name, the group, the default, the flags and the value
 * names, so the finished table follows section order, not id order. Static asserts check at
 * compile time that the row count matches kParamCount and that every per-instance default list has
 * one entry per instance.
 */
#include "plugin/params/ParamTable.h"

#include "effects/kvsp/kvsp_names.h"
#include "plugin/params/ParamLookups.h"

#include <array>
#include <cassert>
#include <span>
#include <string>

namespace tarnwick {

namespace {

// Row shorthands: flags, curves and units as the rows below write them.
constexpr std::uint8_t kStep = 1, kMod = 2, kNote = 4, kAuto = 8, kHide = 16, kDevice = 32;
constexpr std::uint8_t kModAuto = kMod | kAuto;
constexpr std::uint8_t kStepAuto = kStep | kAuto;
// Value 2 | 4 | 8 = 14: modulatable, per-note modulatable and automatable, without stepping.
constexpr std::uint8_t kVoiceMod = kMod | kNote | kAuto;  // per-note modulatable

// Curve kind plus its exponent. buildTable copies both fields into ParamDesc unchanged.
struct CurveSpec {
    Curve curve;
    double power;
};
constexpr CurveSpec kLin{Curve::Linear, 1.0};
constexpr CurveSpec kExp{Curve::Exponential, 1.0};
// Power curves carry their exponent here; kPow2 and kPow3 differ only in the power copied to
// ParamDesc.
constexpr CurveSpec kPow2{Curve::Power, 2.0};
constexpr CurveSpec kPow3{Curve::Power, 3.0};

constexpr Unit kNone = Unit::None, kPct = Unit::Percent, kDb = Unit::Decibels, kHz = Unit::Hertz,
               kSec = Unit::Seconds, kMs = Unit::Milliseconds, kSt = Unit::Semitones, kCt = Unit::Cents;

// Where a row's value names come from.
enum class Names : std::uint8_t {
    // An empty list yields no value names, which marks a continuous parameter.
    Listed,      // the row's own list, as written
    TitleCased,  // the row's list through titleCase (names a processor gives in capitals)
    Harmonics,   // the operator ratio labels
    // Rows using Harmonics or Divisions leave names empty; valueNamesOf ignores the row list for
    // them.
    Divisions,   // the tempo division names
};

using NameList = std::span<const char* const>;
using Defaults = std::span<const double>;

struct Row {
    // Sections with baseId 0 and stride 0 add nothing, so the id stays absolute there.
    std::uint32_t id;  // absolute id, or the offset inside a repeated block
    const char* name;  // full name, or the base name inside a repeated block
    double minValue, maxValue, defaultValue;
    CurveSpec curve;
    Unit unit;
    std::int32_t decimals;
    // Any OR of the k-flags above.
    std::uint8_t flags;
    NameList names = {};
    Names source = Names::Listed;
    // Must be empty or hold exactly one value per instance of its section; instanceDefaultsFit
    // enforces this at compile time.
    Defaults instanceDefaults = {};  // one default per instance where they differ
};

// Choice names.
constexpr std::array<const char*, 2> kOffOn{"Off", "On"};
constexpr std::array<const char*, 3> kFreqModes{"Ratio", "Free", "Fixed"};
constexpr std::array<const char*, 11> kAlgorithms{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "Custom"};
constexpr std::array<const char*, 5> kRanges{"32'", "16'", "8'", "4'", "2'"};
constexpr std::array<const char*, 3> kFoldModes{"Symmetric", "Asymmetric", "Soft Clip"};
constexpr std::array<const char*, 3> kSubTypes{"-1 Octave", "-2 Octave", "-2 Oct Pulse"};
constexpr std::array<const char*, 6> kNoiseTypes{"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"};
constexpr std::array<const char*, 3> kOutputStages{"VCA", "LPG Gate", "LPG Both"};
constexpr std::array<const char*, 12> kFilterTypes{"Off",       "SVF LP", "SVF HP", "SVF BP", "Ladder LP", "Ladder BP",
                                                   "Ladder HP", "Diode LP", "SK LP", "SK HP", "K35 LP",   "K35 HP"};
constexpr std::array<const char*, 3> kVoiceModes{"Poly", "Mono", "Retrig"};
constexpr std::array<const char*, 2> kRetuneModes{"Note-on", "Continuous"};
constexpr std::array<const char*, 4> kOversamplingFactors{"1x", "2x", "4x", "8x"};
constexpr std::array<const char*, 2> kTrigFree{"Trig", "Free"};
constexpr std::array<const char*, 4> kSeqDirections{"Fwd", "Rev", "Pend", "Rand"};
constexpr std::array<const char*, 2> kFreeSync{"Free", "Sync"};
constexpr std::array<const char*, 2> kFreeNote{"Free", "Note"};
constexpr std::array<const char*, 3> kLowMedHigh{"Low", "Med", "High"};
constexpr std::array<const char*, 3> kContourLow{"X.5", "X1", "X1.5"};
constexpr std::array<const char*, 3> kContourHigh{"X.25", "X.5", "X1"};
constexpr std::array<const char*, 2> kChorusModes{"Fluid", "Ensemble"};
constexpr std::array<const char*, 2> kShiftStereo{"Up", "Bi-Dir"};
constexpr std::array<const char*, 2> kGenShapes{"Square", "Sine"};
constexpr std::array<const char*, 2> kStageCounts{"6", "12"};
constexpr std::array<const char*, 3> kBInputs{"In A", "Out A", "In B"};
constexpr std::array<const char*, 2> kSweepSources{"Gen 1", "Gen 2"};
constexpr std::array<const char*, 2> kSweepDirections{"Reverse", "Normal"};

// Defaults that differ between instances.
constexpr std::array<double, 4> kOscLevelDefaults{100, 0, 0, 80};
constexpr std::array<double, 2> kFuncModeDefaults{0, 1};  // generator 2 runs free
// CC 1 to CC 5 default to 74, 16, 17, 18 and 19. The row's own 74 is never read, because this list
// is not empty.
constexpr std::array<double, 5> kCcDefaults{74, 16, 17, 18, 19};

// Group texts.
constexpr std::array<const char*, 1> kOscillatorGroup{"Oscillator"};
constexpr std::array<const char*, 1> kGlobalGroup{"Global"};
constexpr std::array<const char*, 1> kFilterGroup{"Filter"};
constexpr std::array<const char*, 2> kEnvModules{"Envelope 1", "Envelope 2"};
constexpr std::array<const char*, 2> kFuncModules{"Function 1", "Function 2"};
constexpr std::array<const char*, 1> kSequencerGroup{"Sequencer"};
constexpr std::array<const char*, 2> kLfoModules{"LFO 1", "LFO 2"};
constexpr std::array<const char*, 1> kMidiGroup{"MIDI"};
constexpr std::array<const char*, 1> kMacroGroup{"Macros"};

// One operator, at 2000 + 16 * operator + offset; operators 1..4 in turn.
constexpr std::array<Row, 7> kOperatorRows{{
    {0, "Freq Ratio", 0, 18, 1, kLin, kNone, 0, kStep | kModAuto, {}, Names::Harmonics},
    {1, "Level", 0, 100, 100, kLin, kPct, 0, kVoiceMod, {}, Names::Listed, kOscLevelDefaults},
    {2, "Warp", -100, 100, 0, kLin, kPct, 0, kVoiceMod},
    {3, "Freq Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kFreqModes},
    {4, "Freq Free", 0.5, 18, 1, kExp, kNone, 3, kVoiceMod},
    {5, "Freq Fixed", 8, 35000, 440, kExp, kHz, 0, kVoiceMod},
    {7, "Pitch", -24, 24, 0, kLin, kSt, 2, kVoiceMod},
}};

// Fixed rows with absolute ids, in display order rather than id order; Regen and Spread follow
// Xmod here.
constexpr std::array<Row, 16> kVoiceRows{{
    {2128, "Algorithm", 0, 10, 0, kLin, kNone, 0, kStepAuto, kAlgorithms},
    {2129, "Xmod", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2152, "Regen", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2153, "Spread", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2130, "Tune", -100, 100, 0, kLin, kCt, 0, kAuto},
    {2131, "Detune", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2132, "Range", 0, 4, 2, kLin, kNone, 0, kStepAuto, kRanges},
    {2133, "Fold Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kFoldModes},
    {2134, "Fold", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2145, "Sub Level", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2150, "Sub Warp", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2146, "Sub Type", 0, 2, 0, kLin, kNone, 0, kStepAuto, kSubTypes},
    {2147, "Noise Level", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2151, "Noise Width", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {2148, "Noise Color", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {2149, "Noise Type", 0, 5, 0, kLin, kNone, 0, kStepAuto, kNoiseTypes},
}};

// Master (1000) is listed here with the output-stage ids and shares the Global group with them.
constexpr std::array<Row, 5> kOutputRows{{
    {1000, "Master", 0, 100, 80, kLin, kPct, 0, kAuto},
    {3000, "Output Stage", 0, 2, 0, kLin, kNone, 0, kStepAuto, kOutputStages},
    {3005, "Velocity", 0, 100, 100, kLin, kPct, 0, kAuto},
    {3006, "LPG Response", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {3007, "Pre-FX Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
}};

// The cutoff defaults to its maximum, 20000 Hz, so the filter starts fully open.
constexpr std::array<Row, 4> kFilterRows{{
    {3001, "Filter Type", 0, 11, 0, kLin, kNone, 0, kStepAuto, kFilterTypes},
    {3002, "Freq", 20, 20000, 20000, kExp, kHz, 0, kModAuto},
    {3003, "Q", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {3004, "Drive", 0, 100, 0, kLin, kPct, 0, kModAuto},
}};

// Voice mode, glide and the device settings. MPE is the only device setting
// a host may automate.
constexpr std::array<Row, 12> kGlobalRows{{
    {1002, "Voice Mode", 0, 2, 0, kLin, kNone, 0, kStepAuto, kVoiceModes},
    {1003, "Portamento", 0, 2000, 0, kPow2, kMs, 0, kModAuto},
    {1005, "MPE", 0, 1, 0, kLin, kNone, 0, kStepAuto | kDevice, kOffOn},
    {1006, "MTS-ESP", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {1007, "Retune", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kRetuneModes},
    {1008, "Pitch Bend Override", 0, 1, 0, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {1009, "Pitch Bend Range", 0, 48, 24, kLin, kSt, 0, kStep | kDevice},
    {1010, "Aftertouch Smoothing", 0, 1, 0, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {1011, "Aftertouch Attack", 0, 1000, 0, kPow2, kMs, 0, kDevice},
    {1012, "Aftertouch Decay", 0, 1000, 0, kPow2, kMs, 0, kDevice},
    {1013, "Output Limiter", 0, 1, 1, kLin, kNone, 0, kStep | kDevice, kOffOn},
    {1001, "Oversampling", 0, 3, 0, kLin, kNone, 0, kStep | kDevice, kOversamplingFactors},
}};

// One envelope, at 4000 + 16 * envelope + offset. Release (offset 3) comes
// before Sustain (offset 2).
constexpr std::array<Row, 7> kEnvelopeRows{{
    {0, "Attack", 0.1, 10000, 5, kExp, kMs, 1, kModAuto},
    {1, "Decay", 1, 20000, 200, kExp, kMs, 1, kModAuto},
    {3, "Release", 1, 20000, 200, kExp, kMs, 1, kModAuto},
    {2, "Sustain", 0, 100, 80, kLin, kPct, 0, kModAuto},
    {4, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {5, "Fall Curve", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {6, "Atk Curve", -100, 100, 0, kLin, kPct, 0, kModAuto},
}};

// One function generator, at 9000 + 16 * generator + offset. The minimum
// time is the single-precision 0.5 ms widened to double. In, Both and Trig
// are hidden trigger inputs that exist only as modulation destinations.
constexpr double kFuncMinMs = 0.5000000237487257;
// Two instances of nine rows give 18 entries: 9000 to 9010 and 9016 to 9026, with offsets 6 and 7
// unused. Mode takes its default per generator, Trig (0) for generator 1 and Free (1) for
// generator 2. The hidden inputs lack kAuto, so hosts cannot automate them.
constexpr std::array<Row, 9> kFunctionRows{{
    {0, "Rise", kFuncMinMs, 30000, 100, kExp, kMs, 1, kModAuto},
    {1, "Fall", kFuncMinMs, 30000, 400, kExp, kMs, 1, kModAuto},
    {2, "Response", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {3, "Cycle", 0, 1, 0, kLin, kNone, 2, kStep | kModAuto, kOffOn},
    {4, "Mode", 0, 1, 0, kLin, kNone, 2, kStepAuto, kTrigFree, Names::Listed, kFuncModeDefaults},
    {5, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {8, "In", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {9, "Both", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {10, "Trig", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
}};

// Sequencer controls. The odd limits are single-precision values widened
// to double (0.05, 2 and 2 in single precision).
constexpr std::array<Row, 11> kSequencerRows{{
    {10000, "SQ Rate", 0.05000000074505806, 50, 4, kExp, kHz, 0, kModAuto},
    {10001, "SQ Sync", 0, 1, 0, kLin, kNone, 2, kStepAuto, kOffOn},
    {10002, "SQ Division", 0, 18, 11, kLin, kNone, 2, kStepAuto, {}, Names::Divisions},
    {10003, "SQ Length", 1, 16, 16, kLin, kNone, 2, kStepAuto},
    {10004, "SQ Direction", 0, 3, 0, kLin, kNone, 2, kStepAuto, kSeqDirections},
    {10005, "SQ Gate", 1.9999999552965164, 100, 50, kLin, kPct, 0, kModAuto},
    {10006, "SQ Slew", 0, 1000, 2.0000000949949026, kPow3, kMs, 1, kModAuto},
    {10007, "SQ Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {10008, "SQ Mode", 0, 1, 0, kLin, kNone, 2, kStepAuto, kTrigFree},
    {10014, "SQ Clock", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
    {10015, "SQ Reset", 0, 1, 0, kLin, kNone, 2, kMod | kHide},
}};

// One sequencer step value (10032 + s) and one step gate (10064 + s).
constexpr std::array<Row, 1> kStepValueRow{{{0, "Step", -100, 100, 0, kLin, kPct, 0, kModAuto}}};
// Default 1 is On, so every gate starts open. With 16 instances at stride 1, these become "SQ Gate
// 1" to "SQ Gate 16" at 10064 to 10079.
constexpr std::array<Row, 1> kStepGateRow{{{0, "Gate", 0, 1, 1, kLin, kNone, 2, kStepAuto, kOffOn}}};

// One LFO, at 7000 + 16 * LFO + offset; Retrigger (offset 7) comes last.
constexpr std::array<Row, 10> kLfoRows{{
    {0, "Rate", 0.01, 50, 2, kExp, kHz, 2, kModAuto},
    {1, "Sync", 0, 1, 0, kLin, kNone, 2, kStepAuto, kFreeSync},
    {2, "Division", 0, 18, 8, kLin, kNone, 2, kStepAuto, {}, Names::Divisions},
    {3, "Shape", 0, 100, 25, kLin, kPct, 0, kModAuto},
    {4, "Skew", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5, "Warp", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {6, "Phase", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {8, "Level", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {9, "Delay", 0, 5000, 0, kLin, kMs, 0, kModAuto},
    {7, "Retrigger", 0, 1, 0, kLin, kNone, 2, kStepAuto, kFreeNote},
}};

// Every effect's bypass switch (1, the default, bypasses it) and wet mix,
// at 5000 + 32 * effect id.
constexpr std::array<Row, 2> kEffectCommonRows{{
    {0, "Bypass", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {1, "Mix", 0, 100, 100, kLin, kPct, 0, kModAuto},
}};

// The effects' own parameters, effect by effect.
constexpr std::array<Row, 73> kEffectRows{{
    // Multiband compressor.
    {5002, "Brannock In", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {5003, "Brannock Depth", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5004, "Brannock Time", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5005, "Brannock Down", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {5006, "Brannock Up", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {5007, "Brannock Low", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {5008, "Brannock Mid", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {5009, "Brannock High", -12, 12, 0, kLin, kDb, 1, kModAuto},
    {5010, "Brannock Out", -12, 12, 0, kLin, kDb, 1, kModAuto},
    // Tempo delay.
    {5034, "Ech Time L", 4, 1000, 500, kExp, kMs, 1, kModAuto},
    {5035, "Ech Time R", 4, 1000, 500, kExp, kMs, 1, kModAuto},
    {5036, "Ech Sync", 0, 1, 0, kLin, kNone, 0, kStepAuto, kFreeSync},
    {5037, "Ech Division L", 0, 18, 8, kLin, kNone, 0, kStepAuto, {}, Names::Divisions},
    {5038, "Ech Division R", 0, 18, 8, kLin, kNone, 0, kStepAuto, {}, Names::Divisions},
    {5040, "Ech Regen", -30, 0, -6, kLin, kDb, 1, kModAuto},
    {5041, "Ech Lo Cut", 100, 1500, 100, kExp, kHz, 0, kModAuto},
    {5042, "Ech Hi Cut", 4000, 8000, 8000, kExp, kHz, 0, kModAuto},
    {5043, "Ech Saturation", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5044, "Ech Rate", 0.01, 5, 0.5, kExp, kHz, 2, kModAuto},
    {5045, "Ech Depth", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5047, "Ech Width", 0, 100, 100, kLin, kPct, 0, kModAuto},
    {5048, "Ech Loop", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    // Reverb.
    {5066, "Verb Algorithm", 0, 2, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kHalcyraAlgorithms},
    {5067, "Verb Pre-Delay", 0, 200, 0, kLin, kMs, 1, kModAuto},
    {5068, "Verb Time", 0.1, 9.9, 5, kLin, kSec, 1, kModAuto},
    {5069, "Verb Size", 1, 99, 50, kLin, kNone, 1, kModAuto},
    {5070, "Verb Diffusion", 0, 2, 0, kLin, kNone, 0, kStepAuto, kLowMedHigh},
    {5071, "Verb Rolloff", 0, 2, 0, kLin, kNone, 0, kStepAuto, kLowMedHigh},
    {5072, "Verb Low Contour", 0, 2, 1, kLin, kNone, 0, kStepAuto, kContourLow},
    {5073, "Verb High Contour", 0, 2, 2, kLin, kNone, 0, kStepAuto, kContourHigh},
    // Modulation effect.
    {5098, "Lun Mode", 0, 3, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kLunesseModes},
    {5099, "Flange Depth", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5100, "Flange Rate", 0.02, 10, 0.067, kExp, kHz, 2, kModAuto},
    {5101, "Flange Manual", -5, 5, 0, kLin, kMs, 1, kModAuto},
    {5102, "Flange Offset", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5103, "Flange Regen", -60, -6.1, -28, kLin, kDb, 1, kModAuto},
    {5104, "Flange Invert", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    {5105, "Chorus Depth", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5106, "Chorus Rate", 0.05, 0.5, 0.25, kExp, kHz, 2, kModAuto},
    {5107, "Chorus Time", 10, 40, 20, kLin, kMs, 1, kModAuto},
    {5108, "Chorus Regen", -60, -3, -60, kLin, kDb, 1, kModAuto},
    {5109, "Chorus Mode", 0, 1, 0, kLin, kNone, 0, kStepAuto, kChorusModes},
    {5110, "Vapor Depth", 0, 100, 10, kLin, kPct, 0, kModAuto},
    {5111, "Vapor Rate", 0.01, 5, 0.079, kExp, kHz, 2, kModAuto},
    {5112, "Vapor Time", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5113, "Vapor Diffusion", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5114, "Vapor Lo Cut", 0, 1, 0, kLin, kNone, 0, kStepAuto, kOffOn},
    {5115, "Shift Depth", 0, 100, 10, kLin, kPct, 0, kModAuto},
    {5116, "Shift Rate", 0.01, 1, 0.1, kExp, kHz, 2, kModAuto},
    {5117, "Shift Amount", -100, 100, 0, kLin, kPct, 0, kModAuto},
    {5118, "Shift Regen", 0, 100, 50, kLin, kPct, 0, kModAuto},
    {5119, "Shift Stereo", 0, 1, 0, kLin, kNone, 0, kStepAuto, kShiftStereo},
    // Distortion.
    {5130, "Kes Algorithm", 0, 13, 0, kLin, kNone, 0, kStepAuto, kvsp_names::kKessanAlgorithms, Names::TitleCased},
    {5131, "Kes Knob 1", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5132, "Kes Knob 2", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5133, "Kes Knob 3", 0, 100, 0, kLin, kPct, 0, kModAuto},
    {5134, "Kes In", -24, 24, 0, kLin, kDb, 1, kModAuto},
    {5135, "Kes Out", -24, 24, 0, kLin, kDb, 1, kModAuto},
    // Phaser: rates, depths and regeneration are plain 0..10 style values.
    {5162, "Z2 Gen 1 Rate", 1, 10, 1.63, kLin, kNone, 2, kModAuto},
    {5164, "Z2 Gen 1 Shape", 0, 1, 1, kLin, kNone, 0, kStepAuto, kGenShapes},
    {5165, "Z2 Gen 2 Rate", 1, 10, 2.65, kLin, kNone, 2, kModAuto},
    {5166, "Z2 Gen 2 Shape", 0, 1, 1, kLin, kNone, 0, kStepAuto, kGenShapes},
    {5167, "Z2 A Active", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {5168, "Z2 A Stages", 0, 1, 1, kLin, kNone, 0, kStepAuto, kStageCounts},
    {5169, "Z2 A Depth", 1, 10, 10, kLin, kNone, 2, kModAuto},
    {5170, "Z2 A Regen", 0, 10, 7.08, kLin, kNone, 2, kModAuto},
    {5172, "Z2 B Active", 0, 1, 1, kLin, kNone, 0, kStepAuto, kOffOn},
    {5173, "Z2 B Stages", 0, 1, 0, kLin, kNone, 0, kStepAuto, kStageCounts},
    {5174, "Z2 B Input", 0, 2, 2, kLin, kNone, 0, kStepAuto, kBInputs},
    {5175, "Z2 B Depth", 1, 10, 8.34, kLin, kNone, 2, kModAuto},
    {5176, "Z2 B Regen", 0, 10, 7.64, kLin, kNone, 2, kModAuto},
    {5177, "Z2 B Sweep", 0, 1, 1, kLin, kNone, 0, kStepAuto, kSweepSources},
    {5178, "Z2 B Direction", 0, 1, 1, kLin, kNone, 0, kStepAuto, kSweepDirections},
}};

// Five instances at stride 1 give "CC Number 1" to "CC Number 5" at 8000 to 8004. These are device
// settings without kAuto, so they are not automatable.
constexpr std::array<Row, 1> kCcRow{{{0, "Number", 0, 127, 74, kLin, kNone, 0, kStep | kDevice, {}, Names::Listed, kCcDefaults}}};
// Four instances give "Macro 1" to "Macro 4" at 6000 to 6003. The flags make macros automatable
// but not modulatable.
constexpr std::array<Row, 1> kMacroRow{{{0, "Macro", 0, 100, 0, kLin, kPct, 0, kAuto}}};

// How a section names its rows.
enum class Naming : std::uint8_t {
    // Used by fixed sections, whose row names are already complete.
    AsWritten,  // the row's name
    // For example, "EG " + "Attack" + " " + "1" gives "EG Attack 1". The operator section's empty
    // prefix gives "Level 2".
    Numbered,   // prefix + base name + " " + instance number from 1
    // The instance index is the effect id, so effect 4's bypass is named fxName(4) + " Bypass".
    ByEffect,   // effect display name + " " + base name
};

// A run of table rows: fixed rows once, or a block of rows repeated per
// instance at baseId + stride * instance + row offset.
struct Section {
    // Rows emitted in order for each instance.
    std::span<const Row> rows;
    // An empty list makes buildTable derive the group from the effect id instead.
    std::span<const char* const> groups;  // one text, or one per instance
    Naming naming = Naming::AsWritten;
    const char* prefix = "";
    // Number of repeats of the row block; 1 for fixed sections.
    int instances = 1;
    // Fixed sections keep 0 here so row ids stay absolute.
    std::uint32_t baseId = 0;
    // Id distance between consecutive instances; 16 for module blocks, 32 for effects, 1 for
    // single-row lists.
    std::uint32_t stride = 0;
};

// Section order fixes table order. As an id example, operator 2 Level is 2000 + 16 * 1 + 1 = 2017.
// Only the effect-rows section has no groups; its group comes from the id.
constexpr std::array<Section, 15> kSections{{
    {kOperatorRows, kOscillatorGroup, Naming::Numbered, "", 4, 2000, 16},
    {kVoiceRows, kOscillatorGroup},
    {kOutputRows, kGlobalGroup},
    {kFilterRows, kFilterGroup},
    {kGlobalRows, kGlobalGroup},
    {kEnvelopeRows, kEnvModules, Naming::Numbered, "EG ", 2, 4000, 16},
    {kFunctionRows, kFuncModules, Naming::Numbered, "FN ", 2, 9000, 16},
    {kSequencerRows, kSequencerGroup},
    {kStepValueRow, kSequencerGroup, Naming::Numbered, "SQ ", 16, 10032, 1},
    {kStepGateRow, kSequencerGroup, Naming::Numbered, "SQ ", 16, 10064, 1},
    {kLfoRows, kLfoModules, Naming::Numbered, "LFO ", 2, 7000, 16},
    {kEffectCommonRows, kFxNames, Naming::ByEffect, "", 6, 5000, 32},
    {kEffectRows, {}},  // grouped by effect id, below
    {kCcRow, kMidiGroup, Naming::Numbered, "CC ", 5, 8000, 1},
    {kMacroRow, kMacroGroup, Naming::Numbered, "", 4, 6000, 1},
}};

// Counts rows times instances: 28 + 16 + 5 + 4 + 12 + 14 + 18 + 11 + 16 + 16 + 20 + 12 + 73 + 5 +
// 4 = 254 entries.
constexpr std::size_t tableSize() {
    std::size_t n = 0;
    for (const auto& s : kSections) n += s.rows.size() * static_cast<std::size_t>(s.instances);
    return n;
}
// Adding or removing a row or instance without updating kParamCount fails the build here.
static_assert(tableSize() == kParamCount);

// Guards buildTable's instanceDefaults[k] lookup, which would otherwise read past a list shorter
// than the instance count.
constexpr bool instanceDefaultsFit() {
    for (const auto& s : kSections)
        for (const auto& r : s.rows)
            if (!r.instanceDefaults.empty() && r.instanceDefaults.size() != static_cast<std::size_t>(s.instances))
                return false;
    return true;
}
static_assert(instanceDefaultsFit());

// The harmonic labels are passed in, so they are built once per table rather than once per row.
std::vector<std::string> valueNamesOf(const Row& row, const std::vector<std::string>& harmonics) {
    switch (row.source) {
        case Names::Harmonics: return harmonics;
        case Names::Divisions: return lfoDivisionNames();
        // Each listed name is copied through titleCase, leaving the row's original strings
        // untouched.
        case Names::TitleCased: {
            std::vector<std::string> names;
            for (const char* name : row.names) names.push_back(titleCase(name));
            return names;
        }
        case Names::Listed: break;
    }
    // Listed rows copy their own list; an empty list returns an empty vector.
    return {row.names.begin(), row.names.end()};
}

// Walks sections, then instances, then rows, so entry order matches kSections exactly.
std::vector<ParamDesc> buildTable() {
    const std::vector<std::string> harmonics = harmonicChoices();
    std::vector<ParamDesc> table;
    // kParamCount equals the exact entry count by the static assert, so no reallocation occurs.
    table.reserve(kParamCount);
    for (const Section& section : kSections) {
        for (int k = 0; k < section.instances; ++k) {
            for (const Row& row : section.rows) {
                ParamDesc d;
                // For LFO 2 Phase this is 7000 + 16 * 1 + 6 = 7022, matching lfoPhase(1).
                d.id = section.baseId + section.stride * static_cast<std::uint32_t>(k) + row.id;
                switch (section.naming) {
                    case Naming::AsWritten: d.name = row.name; break;
                    case Naming::Numbered:
                        d.name = std::string(section.prefix) + row.name + " " + std::to_string(k + 1);
                        break;
                    case Naming::ByEffect: d.name = std::string(fxName(k)) + " " + row.name; break;
                }
                // Only the effect-rows section reaches this branch, and its ids are all at least
                // 5000. For example, 5130 gives 130 / 32 = 4.
                if (section.groups.empty())
                    d.group = fxName(static_cast<std::int32_t>((d.id - 5000) / 32));
                else
                    d.group = section.groups[section.groups.size() == 1 ? 0 : static_cast<std::size_t>(k)];
                d.minValue = row.minValue;
                d.maxValue = row.maxValue;
                // Per-instance defaults win over the row default whenever they exist.
                d.defaultValue = row.instanceDefaults.empty() ? row.defaultValue
                                                              : row.instanceDefaults[static_cast<std::size_t>(k)];
                d.curve = row.curve.curve;
                d.power = row.curve.power;
                d.unit = row.unit;
                d.decimals = row.decimals;
                // Each flag bit is tested on its own, so rows may combine them freely.
                d.stepped = (row.flags & kStep) != 0;
                d.modulatable = (row.flags & kMod) != 0;
                d.perNoteModulatable = (row.flags & kNote) != 0;
                d.automatable = (row.flags & kAuto) != 0;
                d.hidden = (row.flags & kHide) != 0;
                d.deviceSetting = (row.flags & kDevice) != 0;
                d.valueNames = valueNamesOf(row, harmonics);
                // Choice parameters must run from 0 to count - 1; Kes Algorithm's range of 0..13
                // needs 14 names. The check runs only when assert is enabled.
                assert(d.valueNames.empty() || (d.minValue == 0 && d.maxValue + 1 == double(d.valueNames.size())));
                table.push_back(std::move(d));
            }
        }
    }
    return table;
}

}  // namespace

// The function-local static is built by the first call, with initialisation guaranteed thread-safe
// by C++11. Every later call returns the same vector, which lives until program exit.
const std::vector<ParamDesc>& parameterTable() {
    static const std::vector<ParamDesc> table = buildTable();
    return table;
}

}  // namespace tarnwick
