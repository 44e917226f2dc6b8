// The whole parameter table against its reference listing: every row's id,
// name, group, range, default, curve, unit, decimals, flags and value names,
// in table order. The listing is written out row by row on purpose, so that
// a fault in the table's compact block form cannot hide behind itself.
#include "params/ParamIds.h"
#include "params/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace tarnwick {
namespace {

// One reference row, with every descriptor field written as a plain literal or short text so that
// each can be compared directly with the built table. The text forms are produced from a
// descriptor by curveText, unitText, flagsText and joined below.
struct GoldenRow {
    // Host-facing parameter id. The ParamIds constants and the id functions are checked against
    // these same numbers further down.
    std::uint32_t id;
    // Catalogue name, compared with the descriptor's name by value.
    const char* name;
    // Group label. It is compared with EXPECT_STREQ, so the characters must match, not the
    // pointer.
    const char* group;
    // Plain-unit range and default, compared with exact equality, so each literal must carry the
    // full digits of the table's double, not a rounded form. For stepped rows the invariant test
    // below also requires all three to be whole numbers.
    double minValue, maxValue, defaultValue;
    // The text must match curveText's output exactly, including how %g prints the power, so it is
    // "pow 2" and never "pow 2.0".
    const char* curve;  // "lin", "exp" or "pow <power>"
    // Must be one of the texts in unitText's array; an enumerator outside that array prints as "?"
    // and never matches.
    const char* unit;   // "—" for none
    // Display decimals, compared as a plain integer.
    int decimals;
    // Letters must appear in the fixed order flagsText writes them, S M P A H D. Stepped,
    // modulatable and automatable is therefore "SMA"; "MSA" would fail.
    const char* flags;       // S stepped, M modulatable, P per note, A automatable, H hidden, D device setting
    // Empty when the row has no value names; otherwise there is one entry per step from minValue,
    // so "Off|On" goes with a 0..1 range.
    const char* valueNames;  // joined with '|'
};

// Index = table index.
constexpr GoldenRow kGolden[] = {
    {2000, "Freq Ratio 1", "Oscillator", 0, 18, 1, "lin", "—", 0, "SMA",
     "0.5|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18"},
    {2001, "Level 1", "Oscillator", 0, 100, 100, "lin", "%", 0, "MPA", ""},
    {2002, "Warp 1", "Oscillator", -100, 100, 0, "lin", "%", 0, "MPA", ""},
    {2003, "Freq Mode 1", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "Ratio|Free|Fixed"},
    {2004, "Freq Free 1", "Oscillator", 0.5, 18, 1, "exp", "—", 3, "MPA", ""},
    {2005, "Freq Fixed 1", "Oscillator", 8, 35000, 440, "exp", "Hz", 0, "MPA", ""},
    {2007, "Pitch 1", "Oscillator", -24, 24, 0, "lin", "st", 2, "MPA", ""},
    {2016, "Freq Ratio 2", "Oscillator", 0, 18, 1, "lin", "—", 0, "SMA",
     "0.5|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18"},
    {2017, "Level 2", "Oscillator", 0, 100, 0, "lin", "%", 0, "MPA", ""},
    {2018, "Warp 2", "Oscillator", -100, 100, 0, "lin", "%", 0, "MPA", ""},
    {2019, "Freq Mode 2", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "Ratio|Free|Fixed"},
    {2020, "Freq Free 2", "Oscillator", 0.5, 18, 1, "exp", "—", 3, "MPA", ""},
    {2021, "Freq Fixed 2", "Oscillator", 8, 35000, 440, "exp", "Hz", 0, "MPA", ""},
    {2023, "Pitch 2", "Oscillator", -24, 24, 0, "lin", "st", 2, "MPA", ""},
    {2032, "Freq Ratio 3", "Oscillator", 0, 18, 1, "lin", "—", 0, "SMA",
     "0.5|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18"},
    {2033, "Level 3", "Oscillator", 0, 100, 0, "lin", "%", 0, "MPA", ""},
    {2034, "Warp 3", "Oscillator", -100, 100, 0, "lin", "%", 0, "MPA", ""},
    {2035, "Freq Mode 3", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "Ratio|Free|Fixed"},
    {2036, "Freq Free 3", "Oscillator", 0.5, 18, 1, "exp", "—", 3, "MPA", ""},
    {2037, "Freq Fixed 3", "Oscillator", 8, 35000, 440, "exp", "Hz", 0, "MPA", ""},
    {2039, "Pitch 3", "Oscillator", -24, 24, 0, "lin", "st", 2, "MPA", ""},
    {2048, "Freq Ratio 4", "Oscillator", 0, 18, 1, "lin", "—", 0, "SMA",
     "0.5|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18"},
    {2049, "Level 4", "Oscillator", 0, 100, 80, "lin", "%", 0, "MPA", ""},
    {2050, "Warp 4", "Oscillator", -100, 100, 0, "lin", "%", 0, "MPA", ""},
    {2051, "Freq Mode 4", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "Ratio|Free|Fixed"},
    {2052, "Freq Free 4", "Oscillator", 0.5, 18, 1, "exp", "—", 3, "MPA", ""},
    {2053, "Freq Fixed 4", "Oscillator", 8, 35000, 440, "exp", "Hz", 0, "MPA", ""},
    {2055, "Pitch 4", "Oscillator", -24, 24, 0, "lin", "st", 2, "MPA", ""},
    {2128, "Algorithm", "Oscillator", 0, 10, 0, "lin", "—", 0, "SA", "1|2|3|4|5|6|7|8|9|10|Custom"},
    {2129, "Xmod", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2152, "Regen", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2153, "Spread", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2130, "Tune", "Oscillator", -100, 100, 0, "lin", "ct", 0, "A", ""},
    {2131, "Detune", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2132, "Range", "Oscillator", 0, 4, 2, "lin", "—", 0, "SA", "32'|16'|8'|4'|2'"},
    {2133, "Fold Mode", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "Symmetric|Asymmetric|Soft Clip"},
    {2134, "Fold", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2145, "Sub Level", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2150, "Sub Warp", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2146, "Sub Type", "Oscillator", 0, 2, 0, "lin", "—", 0, "SA", "-1 Octave|-2 Octave|-2 Oct Pulse"},
    {2147, "Noise Level", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2151, "Noise Width", "Oscillator", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {2148, "Noise Color", "Oscillator", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {2149, "Noise Type", "Oscillator", 0, 5, 0, "lin", "—", 0, "SA", "White|Pink|Velvet|Digital|Crackle|Metal"},
    {1000, "Master", "Global", 0, 100, 80, "lin", "%", 0, "A", ""},
    {3000, "Output Stage", "Global", 0, 2, 0, "lin", "—", 0, "SA", "VCA|LPG Gate|LPG Both"},
    {3005, "Velocity", "Global", 0, 100, 100, "lin", "%", 0, "A", ""},
    {3006, "LPG Response", "Global", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {3007, "Pre-FX Level", "Global", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {3001, "Filter Type", "Filter", 0, 11, 0, "lin", "—", 0, "SA",
     "Off|SVF LP|SVF HP|SVF BP|Ladder LP|Ladder BP|Ladder HP|Diode LP|SK LP|SK HP|K35 LP|K35 HP"},
    {3002, "Freq", "Filter", 20, 20000, 20000, "exp", "Hz", 0, "MA", ""},
    {3003, "Q", "Filter", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {3004, "Drive", "Filter", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {1002, "Voice Mode", "Global", 0, 2, 0, "lin", "—", 0, "SA", "Poly|Mono|Retrig"},
    {1003, "Portamento", "Global", 0, 2000, 0, "pow 2", "ms", 0, "MA", ""},
    {1005, "MPE", "Global", 0, 1, 0, "lin", "—", 0, "SAD", "Off|On"},
    {1006, "MTS-ESP", "Global", 0, 1, 1, "lin", "—", 0, "SD", "Off|On"},
    {1007, "Retune", "Global", 0, 1, 1, "lin", "—", 0, "SD", "Note-on|Continuous"},
    {1008, "Pitch Bend Override", "Global", 0, 1, 0, "lin", "—", 0, "SD", "Off|On"},
    {1009, "Pitch Bend Range", "Global", 0, 48, 24, "lin", "st", 0, "SD", ""},
    {1010, "Aftertouch Smoothing", "Global", 0, 1, 0, "lin", "—", 0, "SD", "Off|On"},
    {1011, "Aftertouch Attack", "Global", 0, 1000, 0, "pow 2", "ms", 0, "D", ""},
    {1012, "Aftertouch Decay", "Global", 0, 1000, 0, "pow 2", "ms", 0, "D", ""},
    {1013, "Output Limiter", "Global", 0, 1, 1, "lin", "—", 0, "SD", "Off|On"},
    {1001, "Oversampling", "Global", 0, 3, 0, "lin", "—", 0, "SD", "1x|2x|4x|8x"},
    {4000, "EG Attack 1", "Envelope 1", 0.1, 10000, 5, "exp", "ms", 1, "MA", ""},
    {4001, "EG Decay 1", "Envelope 1", 1, 20000, 200, "exp", "ms", 1, "MA", ""},
    {4003, "EG Release 1", "Envelope 1", 1, 20000, 200, "exp", "ms", 1, "MA", ""},
    {4002, "EG Sustain 1", "Envelope 1", 0, 100, 80, "lin", "%", 0, "MA", ""},
    {4004, "EG Level 1", "Envelope 1", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {4005, "EG Fall Curve 1", "Envelope 1", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {4006, "EG Atk Curve 1", "Envelope 1", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {4016, "EG Attack 2", "Envelope 2", 0.1, 10000, 5, "exp", "ms", 1, "MA", ""},
    {4017, "EG Decay 2", "Envelope 2", 1, 20000, 200, "exp", "ms", 1, "MA", ""},
    {4019, "EG Release 2", "Envelope 2", 1, 20000, 200, "exp", "ms", 1, "MA", ""},
    {4018, "EG Sustain 2", "Envelope 2", 0, 100, 80, "lin", "%", 0, "MA", ""},
    {4020, "EG Level 2", "Envelope 2", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {4021, "EG Fall Curve 2", "Envelope 2", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {4022, "EG Atk Curve 2", "Envelope 2", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {9000, "FN Rise 1", "Function 1", 0.5000000237487257, 30000, 100, "exp", "ms", 1, "MA", ""},
    {9001, "FN Fall 1", "Function 1", 0.5000000237487257, 30000, 400, "exp", "ms", 1, "MA", ""},
    {9002, "FN Response 1", "Function 1", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {9003, "FN Cycle 1", "Function 1", 0, 1, 0, "lin", "—", 2, "SMA", "Off|On"},
    {9004, "FN Mode 1", "Function 1", 0, 1, 0, "lin", "—", 2, "SA", "Trig|Free"},
    {9005, "FN Level 1", "Function 1", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {9008, "FN In 1", "Function 1", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {9009, "FN Both 1", "Function 1", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {9010, "FN Trig 1", "Function 1", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {9016, "FN Rise 2", "Function 2", 0.5000000237487257, 30000, 100, "exp", "ms", 1, "MA", ""},
    {9017, "FN Fall 2", "Function 2", 0.5000000237487257, 30000, 400, "exp", "ms", 1, "MA", ""},
    {9018, "FN Response 2", "Function 2", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {9019, "FN Cycle 2", "Function 2", 0, 1, 0, "lin", "—", 2, "SMA", "Off|On"},
    {9020, "FN Mode 2", "Function 2", 0, 1, 1, "lin", "—", 2, "SA", "Trig|Free"},
    {9021, "FN Level 2", "Function 2", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {9024, "FN In 2", "Function 2", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {9025, "FN Both 2", "Function 2", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {9026, "FN Trig 2", "Function 2", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {10000, "SQ Rate", "Sequencer", 0.05000000074505806, 50, 4, "exp", "Hz", 0, "MA", ""},
    {10001, "SQ Sync", "Sequencer", 0, 1, 0, "lin", "—", 2, "SA", "Off|On"},
    {10002, "SQ Division", "Sequencer", 0, 18, 11, "lin", "—", 2, "SA",
     "8 bars|4 bars|2 bars|1 bar|1/2.|1/2|1/4.|1/2T|1/4|1/8.|1/4T|1/8|1/16.|1/8T|1/16|1/32.|1/16T|1/32|1/32T"},
    {10003, "SQ Length", "Sequencer", 1, 16, 16, "lin", "—", 2, "SA", ""},
    {10004, "SQ Direction", "Sequencer", 0, 3, 0, "lin", "—", 2, "SA", "Fwd|Rev|Pend|Rand"},
    {10005, "SQ Gate", "Sequencer", 1.9999999552965164, 100, 50, "lin", "%", 0, "MA", ""},
    {10006, "SQ Slew", "Sequencer", 0, 1000, 2.0000000949949026, "pow 3", "ms", 1, "MA", ""},
    {10007, "SQ Level", "Sequencer", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {10008, "SQ Mode", "Sequencer", 0, 1, 0, "lin", "—", 2, "SA", "Trig|Free"},
    {10014, "SQ Clock", "Sequencer", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {10015, "SQ Reset", "Sequencer", 0, 1, 0, "lin", "—", 2, "MH", ""},
    {10032, "SQ Step 1", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10033, "SQ Step 2", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10034, "SQ Step 3", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10035, "SQ Step 4", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10036, "SQ Step 5", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10037, "SQ Step 6", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10038, "SQ Step 7", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10039, "SQ Step 8", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10040, "SQ Step 9", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10041, "SQ Step 10", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10042, "SQ Step 11", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10043, "SQ Step 12", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10044, "SQ Step 13", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10045, "SQ Step 14", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10046, "SQ Step 15", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10047, "SQ Step 16", "Sequencer", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {10064, "SQ Gate 1", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10065, "SQ Gate 2", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10066, "SQ Gate 3", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10067, "SQ Gate 4", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10068, "SQ Gate 5", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10069, "SQ Gate 6", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10070, "SQ Gate 7", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10071, "SQ Gate 8", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10072, "SQ Gate 9", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10073, "SQ Gate 10", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10074, "SQ Gate 11", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10075, "SQ Gate 12", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10076, "SQ Gate 13", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10077, "SQ Gate 14", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10078, "SQ Gate 15", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {10079, "SQ Gate 16", "Sequencer", 0, 1, 1, "lin", "—", 2, "SA", "Off|On"},
    {7000, "LFO Rate 1", "LFO 1", 0.01, 50, 2, "exp", "Hz", 2, "MA", ""},
    {7001, "LFO Sync 1", "LFO 1", 0, 1, 0, "lin", "—", 2, "SA", "Free|Sync"},
    {7002, "LFO Division 1", "LFO 1", 0, 18, 8, "lin", "—", 2, "SA",
     "8 bars|4 bars|2 bars|1 bar|1/2.|1/2|1/4.|1/2T|1/4|1/8.|1/4T|1/8|1/16.|1/8T|1/16|1/32.|1/16T|1/32|1/32T"},
    {7003, "LFO Shape 1", "LFO 1", 0, 100, 25, "lin", "%", 0, "MA", ""},
    {7004, "LFO Skew 1", "LFO 1", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {7005, "LFO Warp 1", "LFO 1", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {7006, "LFO Phase 1", "LFO 1", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {7008, "LFO Level 1", "LFO 1", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {7009, "LFO Delay 1", "LFO 1", 0, 5000, 0, "lin", "ms", 0, "MA", ""},
    {7007, "LFO Retrigger 1", "LFO 1", 0, 1, 0, "lin", "—", 2, "SA", "Free|Note"},
    {7016, "LFO Rate 2", "LFO 2", 0.01, 50, 2, "exp", "Hz", 2, "MA", ""},
    {7017, "LFO Sync 2", "LFO 2", 0, 1, 0, "lin", "—", 2, "SA", "Free|Sync"},
    {7018, "LFO Division 2", "LFO 2", 0, 18, 8, "lin", "—", 2, "SA",
     "8 bars|4 bars|2 bars|1 bar|1/2.|1/2|1/4.|1/2T|1/4|1/8.|1/4T|1/8|1/16.|1/8T|1/16|1/32.|1/16T|1/32|1/32T"},
    {7019, "LFO Shape 2", "LFO 2", 0, 100, 25, "lin", "%", 0, "MA", ""},
    {7020, "LFO Skew 2", "LFO 2", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {7021, "LFO Warp 2", "LFO 2", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {7022, "LFO Phase 2", "LFO 2", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {7024, "LFO Level 2", "LFO 2", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {7025, "LFO Delay 2", "LFO 2", 0, 5000, 0, "lin", "ms", 0, "MA", ""},
    {7023, "LFO Retrigger 2", "LFO 2", 0, 1, 0, "lin", "—", 2, "SA", "Free|Note"},
    {5000, "Evil Brannock Bypass", "Evil Brannock", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5001, "Evil Brannock Mix", "Evil Brannock", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5032, "Echomire Bypass", "Echomire", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5033, "Echomire Mix", "Echomire", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5064, "Halcyra Bypass", "Halcyra", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5065, "Halcyra Mix", "Halcyra", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5096, "Lunesse Bypass", "Lunesse", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5097, "Lunesse Mix", "Lunesse", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5128, "Kessan Bypass", "Kessan", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5129, "Kessan Mix", "Kessan", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5160, "Vellith Bypass", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5161, "Vellith Mix", "Vellith", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5002, "Brannock In", "Evil Brannock", -12, 12, 0, "lin", "dB", 1, "MA", ""},
    {5003, "Brannock Depth", "Evil Brannock", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5004, "Brannock Time", "Evil Brannock", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5005, "Brannock Down", "Evil Brannock", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5006, "Brannock Up", "Evil Brannock", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5007, "Brannock Low", "Evil Brannock", -12, 12, 0, "lin", "dB", 1, "MA", ""},
    {5008, "Brannock Mid", "Evil Brannock", -12, 12, 0, "lin", "dB", 1, "MA", ""},
    {5009, "Brannock High", "Evil Brannock", -12, 12, 0, "lin", "dB", 1, "MA", ""},
    {5010, "Brannock Out", "Evil Brannock", -12, 12, 0, "lin", "dB", 1, "MA", ""},
    {5034, "Ech Time L", "Echomire", 4, 1000, 500, "exp", "ms", 1, "MA", ""},
    {5035, "Ech Time R", "Echomire", 4, 1000, 500, "exp", "ms", 1, "MA", ""},
    {5036, "Ech Sync", "Echomire", 0, 1, 0, "lin", "—", 0, "SA", "Free|Sync"},
    {5037, "Ech Division L", "Echomire", 0, 18, 8, "lin", "—", 0, "SA",
     "8 bars|4 bars|2 bars|1 bar|1/2.|1/2|1/4.|1/2T|1/4|1/8.|1/4T|1/8|1/16.|1/8T|1/16|1/32.|1/16T|1/32|1/32T"},
    {5038, "Ech Division R", "Echomire", 0, 18, 8, "lin", "—", 0, "SA",
     "8 bars|4 bars|2 bars|1 bar|1/2.|1/2|1/4.|1/2T|1/4|1/8.|1/4T|1/8|1/16.|1/8T|1/16|1/32.|1/16T|1/32|1/32T"},
    {5040, "Ech Regen", "Echomire", -30, 0, -6, "lin", "dB", 1, "MA", ""},
    {5041, "Ech Lo Cut", "Echomire", 100, 1500, 100, "exp", "Hz", 0, "MA", ""},
    {5042, "Ech Hi Cut", "Echomire", 4000, 8000, 8000, "exp", "Hz", 0, "MA", ""},
    {5043, "Ech Saturation", "Echomire", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5044, "Ech Rate", "Echomire", 0.01, 5, 0.5, "exp", "Hz", 2, "MA", ""},
    {5045, "Ech Depth", "Echomire", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5047, "Ech Width", "Echomire", 0, 100, 100, "lin", "%", 0, "MA", ""},
    {5048, "Ech Loop", "Echomire", 0, 1, 0, "lin", "—", 0, "SA", "Off|On"},
    {5066, "Verb Algorithm", "Halcyra", 0, 2, 0, "lin", "—", 0, "SA", "Plate|Ambience|Hall"},
    {5067, "Verb Pre-Delay", "Halcyra", 0, 200, 0, "lin", "ms", 1, "MA", ""},
    {5068, "Verb Time", "Halcyra", 0.1, 9.9, 5, "lin", "s", 1, "MA", ""},
    {5069, "Verb Size", "Halcyra", 1, 99, 50, "lin", "—", 1, "MA", ""},
    {5070, "Verb Diffusion", "Halcyra", 0, 2, 0, "lin", "—", 0, "SA", "Low|Med|High"},
    {5071, "Verb Rolloff", "Halcyra", 0, 2, 0, "lin", "—", 0, "SA", "Low|Med|High"},
    {5072, "Verb Low Contour", "Halcyra", 0, 2, 1, "lin", "—", 0, "SA", "X.5|X1|X1.5"},
    {5073, "Verb High Contour", "Halcyra", 0, 2, 2, "lin", "—", 0, "SA", "X.25|X.5|X1"},
    {5098, "Lun Mode", "Lunesse", 0, 3, 0, "lin", "—", 0, "SA", "Flanger|Chorus|Diffusor|Freq Shift"},
    {5099, "Flange Depth", "Lunesse", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5100, "Flange Rate", "Lunesse", 0.02, 10, 0.067, "exp", "Hz", 2, "MA", ""},
    {5101, "Flange Manual", "Lunesse", -5, 5, 0, "lin", "ms", 1, "MA", ""},
    {5102, "Flange Offset", "Lunesse", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5103, "Flange Regen", "Lunesse", -60, -6.1, -28, "lin", "dB", 1, "MA", ""},
    {5104, "Flange Invert", "Lunesse", 0, 1, 0, "lin", "—", 0, "SA", "Off|On"},
    {5105, "Chorus Depth", "Lunesse", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5106, "Chorus Rate", "Lunesse", 0.05, 0.5, 0.25, "exp", "Hz", 2, "MA", ""},
    {5107, "Chorus Time", "Lunesse", 10, 40, 20, "lin", "ms", 1, "MA", ""},
    {5108, "Chorus Regen", "Lunesse", -60, -3, -60, "lin", "dB", 1, "MA", ""},
    {5109, "Chorus Mode", "Lunesse", 0, 1, 0, "lin", "—", 0, "SA", "Fluid|Ensemble"},
    {5110, "Vapor Depth", "Lunesse", 0, 100, 10, "lin", "%", 0, "MA", ""},
    {5111, "Vapor Rate", "Lunesse", 0.01, 5, 0.079, "exp", "Hz", 2, "MA", ""},
    {5112, "Vapor Time", "Lunesse", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5113, "Vapor Diffusion", "Lunesse", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5114, "Vapor Lo Cut", "Lunesse", 0, 1, 0, "lin", "—", 0, "SA", "Off|On"},
    {5115, "Shift Depth", "Lunesse", 0, 100, 10, "lin", "%", 0, "MA", ""},
    {5116, "Shift Rate", "Lunesse", 0.01, 1, 0.1, "exp", "Hz", 2, "MA", ""},
    {5117, "Shift Amount", "Lunesse", -100, 100, 0, "lin", "%", 0, "MA", ""},
    {5118, "Shift Regen", "Lunesse", 0, 100, 50, "lin", "%", 0, "MA", ""},
    {5119, "Shift Stereo", "Lunesse", 0, 1, 0, "lin", "—", 0, "SA", "Up|Bi-Dir"},
    {5130, "Kes Algorithm", "Kessan", 0, 13, 0, "lin", "—", 0, "SA",
     "Thru|Fuzz|Saturate|Distort|Clip|Warp|Degrade|Ringmod|X Noise|Octaver|Wavy|Rectify|Tube Clip|Nerd Rage"},
    {5131, "Kes Knob 1", "Kessan", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5132, "Kes Knob 2", "Kessan", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5133, "Kes Knob 3", "Kessan", 0, 100, 0, "lin", "%", 0, "MA", ""},
    {5134, "Kes In", "Kessan", -24, 24, 0, "lin", "dB", 1, "MA", ""},
    {5135, "Kes Out", "Kessan", -24, 24, 0, "lin", "dB", 1, "MA", ""},
    {5162, "Z2 Gen 1 Rate", "Vellith", 1, 10, 1.63, "lin", "—", 2, "MA", ""},
    {5164, "Z2 Gen 1 Shape", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Square|Sine"},
    {5165, "Z2 Gen 2 Rate", "Vellith", 1, 10, 2.65, "lin", "—", 2, "MA", ""},
    {5166, "Z2 Gen 2 Shape", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Square|Sine"},
    {5167, "Z2 A Active", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5168, "Z2 A Stages", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "6|12"},
    {5169, "Z2 A Depth", "Vellith", 1, 10, 10, "lin", "—", 2, "MA", ""},
    {5170, "Z2 A Regen", "Vellith", 0, 10, 7.08, "lin", "—", 2, "MA", ""},
    {5172, "Z2 B Active", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Off|On"},
    {5173, "Z2 B Stages", "Vellith", 0, 1, 0, "lin", "—", 0, "SA", "6|12"},
    {5174, "Z2 B Input", "Vellith", 0, 2, 2, "lin", "—", 0, "SA", "In A|Out A|In B"},
    {5175, "Z2 B Depth", "Vellith", 1, 10, 8.34, "lin", "—", 2, "MA", ""},
    {5176, "Z2 B Regen", "Vellith", 0, 10, 7.64, "lin", "—", 2, "MA", ""},
    {5177, "Z2 B Sweep", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Gen 1|Gen 2"},
    {5178, "Z2 B Direction", "Vellith", 0, 1, 1, "lin", "—", 0, "SA", "Reverse|Normal"},
    {8000, "CC Number 1", "MIDI", 0, 127, 74, "lin", "—", 0, "SD", ""},
    {8001, "CC Number 2", "MIDI", 0, 127, 16, "lin", "—", 0, "SD", ""},
    {8002, "CC Number 3", "MIDI", 0, 127, 17, "lin", "—", 0, "SD", ""},
    {8003, "CC Number 4", "MIDI", 0, 127, 18, "lin", "—", 0, "SD", ""},
    {8004, "CC Number 5", "MIDI", 0, 127, 19, "lin", "—", 0, "SD", ""},
    {6000, "Macro 1", "Macros", 0, 100, 0, "lin", "%", 0, "A", ""},
    {6001, "Macro 2", "Macros", 0, 100, 0, "lin", "%", 0, "A", ""},
    {6002, "Macro 3", "Macros", 0, 100, 0, "lin", "%", 0, "A", ""},
    {6003, "Macro 4", "Macros", 0, 100, 0, "lin", "%", 0, "A", ""},
};
// Fails the build when the table gains or loses a row without the listing following, before the
// runtime size check in the first test is ever reached.
static_assert(std::size(kGolden) == kParamCount);

// Renders a descriptor's curve as the short text used in the reference rows. For Power the power
// field is printed too, since two power curves differ only by it.
std::string curveText(const ParamDesc& d) {
    // The switch covers the three enumerators; any other value falls through to the return after
    // it.
    switch (d.curve) {
    case Curve::Linear: return "lin";
    case Curve::Exponential: return "exp";
    case Curve::Power: {
        // 32 bytes holds "pow " plus any %g number. snprintf writes no more than sizeof buffer
        // bytes, including the terminator.
        char buffer[32];
        // %g drops trailing zeros, so power 2.0 becomes "pow 2", 3.0 becomes "pow 3" and 0.5
        // becomes "pow 0.5".
        std::snprintf(buffer, sizeof buffer, "pow %g", d.power);
        return buffer;
    }
    }
    // Reached only when d.curve holds none of the three enumerators. "?" matches no reference
    // text, so such a row fails the comparison rather than passing.
    return "?";
}

// Maps a Unit to its display text by using the enumerator's numeric value as an index.
std::string unitText(Unit unit) {
    // The order here must follow the Unit enumerators' values: value 0 is the no-unit dash, 3
    // gives "Hz" and 7 gives "ct".
    constexpr const char* kTexts[] = {"—", "%", "dB", "Hz", "s", "ms", "st", "ct"};
    // The cast turns the enumerator into an array index. A value past the last text still yields
    // an index, which the bound check below catches.
    const auto i = static_cast<std::size_t>(unit);
    // An index past the array gives "?" instead of a read out of bounds; that text then fails
    // against every reference row.
    return i < std::size(kTexts) ? kTexts[i] : "?";
}

// Builds the flag letters from the descriptor's booleans in one fixed order, so the result depends
// only on which flags are set.
std::string flagsText(const ParamDesc& d) {
    std::string s;
    // Each letter is appended only when its flag is set, so a row with none of the six flags gives
    // an empty string.
    if (d.stepped) s += 'S';
    if (d.modulatable) s += 'M';
    if (d.perNoteModulatable) s += 'P';
    if (d.automatable) s += 'A';
    if (d.hidden) s += 'H';
    if (d.deviceSetting) s += 'D';
    return s;
}

// Joins value names with '|' and puts no separator at either end. {"Off","On"} gives "Off|On", a
// single name gives itself, and an empty list gives "", which matches rows without names.
std::string joined(const std::vector<std::string>& names) {
    std::string s;
    // The separator is added only once s already holds text, so the first name gets none.
    for (const auto& n : names) s += (s.empty() ? "" : "|") + n;
    return s;
}

// Compares the built table with kGolden index by index, so a reordered row fails even if every
// row's content is right.
TEST(ParamTable, MatchesReferenceRowByRow) {
    // Held by reference: the rows compared are the table's own.
    const auto& table = parameterTable();
    // ASSERT stops the test on a size mismatch before table[i] could be read past its end.
    ASSERT_EQ(table.size(), kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) {
        // d and g share index i, so this relies on the table's order being the listing's order,
        // not on finding rows by id.
        const ParamDesc& d = table[i];
        const GoldenRow& g = kGolden[i];
        // Every failure inside the loop is tagged with the index and reference name, e.g. "index
        // 32 (Tune)", since the expectations themselves print only values.
        SCOPED_TRACE(testing::Message() << "index " << i << " (" << g.name << ")");
        // A shifted row first shows up as a wrong id at the index where the shift starts.
        EXPECT_EQ(d.id, g.id);
        EXPECT_EQ(d.name, g.name);
        EXPECT_STREQ(d.group, g.group);
        // Exact double comparison: the built value and the literal must be the same double, not
        // merely close.
        EXPECT_EQ(d.minValue, g.minValue);
        EXPECT_EQ(d.maxValue, g.maxValue);
        EXPECT_EQ(d.defaultValue, g.defaultValue);
        // Curve and power are checked together through their text, so a wrong power on a Power row
        // shows as, say, "pow 3" against "pow 2".
        EXPECT_EQ(curveText(d), g.curve);
        // The unit goes through the same text mapping as the listing, so an enumerator in the
        // wrong array position shows as the wrong symbol.
        EXPECT_EQ(unitText(d.unit), g.unit);
        EXPECT_EQ(d.decimals, g.decimals);
        // A missing or extra flag changes the string, e.g. "MA" against "MPA" when per-note
        // modulation is lost.
        EXPECT_EQ(flagsText(d), g.flags);
        // Also catches a wrong count or order of value names, since either changes the joined
        // text.
        EXPECT_EQ(joined(d.valueNames), g.valueNames);
    }
}

// Checks rules every row must keep whatever its values, so it also covers rows whose reference
// line could itself be wrong.
TEST(ParamTable, RowsKeepTheirInvariants) {
    std::set<std::uint32_t> ids;
    for (const ParamDesc& d : parameterTable()) {
        // The trace names the row for every expectation in this iteration.
        SCOPED_TRACE(d.name);
        // set::insert returns false in .second when the id is already present, so each repeat of
        // an id is reported once per extra occurrence.
        EXPECT_TRUE(ids.insert(d.id).second) << "duplicate id " << d.id;
        // Checked on its own so that an inverted range is reported as such, apart from the default
        // check.
        EXPECT_LE(d.minValue, d.maxValue);
        // The default must lie inside the closed range, and the ends are allowed. For example,
        // Filter Freq's default is its maximum, 20000.
        EXPECT_TRUE(d.minValue <= d.defaultValue && d.defaultValue <= d.maxValue);
        // Stepped values are whole steps, so the range ends and the default must be integers and
        // the curve must be linear. trunc(x) == x holds only for whole numbers.
        if (d.stepped) {
            EXPECT_EQ(std::trunc(d.minValue), d.minValue);
            EXPECT_EQ(std::trunc(d.maxValue), d.maxValue);
            EXPECT_EQ(std::trunc(d.defaultValue), d.defaultValue);
            EXPECT_EQ(d.curve, Curve::Linear);
        }
        // Named steps index the name list from zero: two names need the range 0..1, and the eleven
        // Algorithm names need 0..10.
        if (!d.valueNames.empty()) {
            // A row with names but without the stepped flag fails here.
            EXPECT_TRUE(d.stepped);
            EXPECT_EQ(d.minValue, 0.0);
            // size() - 1 is evaluated only in this branch, where the list is non-empty, so it
            // cannot wrap around.
            EXPECT_EQ(d.maxValue, static_cast<double>(d.valueNames.size() - 1));
        }
        // Only Power curves use the power field; every other curve must keep it at exactly 1.0.
        if (d.curve != Curve::Power) {
            EXPECT_EQ(d.power, 1.0);
        }
        // Per-note modulation is accepted only on parameters that are also modulatable.
        if (d.perNoteModulatable) {
            EXPECT_TRUE(d.modulatable);
        }
    }
}

// parameterTable() must hand out one shared table: both the address of the returned object and its
// element storage must be the same on every call.
TEST(ParamTable, IsBuiltOnceAndShared) {
    // Compares addresses, not contents, so two separately built but equal tables would fail.
    EXPECT_EQ(&parameterTable(), &parameterTable());
    // data() checks the element storage as well, which would move if the rows were rebuilt into a
    // new buffer.
    EXPECT_EQ(parameterTable().data(), parameterTable().data());
}

// Pairs a named ParamIds constant with the literal id it must equal.
struct NamedId {
    // Value taken from the header.
    std::uint32_t constant;
    // The expected id, written as the number the reference table uses.
    std::uint32_t id;
};

// Every named constant holds the id of the row it names.
constexpr NamedId kConstants[] = {
    {param_id::kAlgorithm, 2128},
    {param_id::kCrossMod, 2129},
    {param_id::kRegen, 2152},
    {param_id::kSpread, 2153},
    {param_id::kTune, 2130},
    {param_id::kDetune, 2131},
    {param_id::kRange, 2132},
    {param_id::kFoldMode, 2133},
    {param_id::kFoldAmount, 2134},
    {param_id::kSubLevel, 2145},
    {param_id::kSubWarp, 2150},
    {param_id::kSubType, 2146},
    {param_id::kNoiseLevel, 2147},
    {param_id::kNoiseWidth, 2151},
    {param_id::kNoiseColor, 2148},
    {param_id::kNoiseType, 2149},
    {param_id::kMasterLevel, 1000},
    {param_id::kOutputStage, 3000},
    {param_id::kOutputVelocity, 3005},
    {param_id::kOutputResponse, 3006},
    {param_id::kPreFxLevel, 3007},
    {param_id::kFilterType, 3001},
    {param_id::kFilterFreq, 3002},
    {param_id::kFilterQ, 3003},
    {param_id::kFilterDrive, 3004},
    {param_id::kVoiceMode, 1002},
    {param_id::kPortamento, 1003},
    {param_id::kMpeMode, 1005},
    {param_id::kMtsEsp, 1006},
    {param_id::kTuningRetune, 1007},
    {param_id::kBendOverride, 1008},
    {param_id::kBendOverrideRange, 1009},
    {param_id::kAftertouchSmoothing, 1010},
    {param_id::kAftertouchAttack, 1011},
    {param_id::kAftertouchDecay, 1012},
    {param_id::kOutputLimiter, 1013},
    {param_id::kOversampling, 1001},
    {param_id::kSeqRate, 10000},
    {param_id::kSeqSync, 10001},
    {param_id::kSeqDivision, 10002},
    {param_id::kSeqLength, 10003},
    {param_id::kSeqDirection, 10004},
    {param_id::kSeqGateLength, 10005},
    {param_id::kSeqSlew, 10006},
    {param_id::kSeqLevel, 10007},
    {param_id::kSeqTrigMode, 10008},
    {param_id::kSeqClock, 10014},
    {param_id::kSeqReset, 10015},
    {param_id::kBrannockIn, 5002},
    {param_id::kBrannockDepth, 5003},
    {param_id::kBrannockTime, 5004},
    {param_id::kBrannockDown, 5005},
    {param_id::kBrannockUp, 5006},
    {param_id::kBrannockLow, 5007},
    {param_id::kBrannockMid, 5008},
    {param_id::kBrannockHigh, 5009},
    {param_id::kBrannockOut, 5010},
    {param_id::kEchTimeL, 5034},
    {param_id::kEchTimeR, 5035},
    {param_id::kEchSync, 5036},
    {param_id::kEchDivL, 5037},
    {param_id::kEchDivR, 5038},
    {param_id::kEchRegen, 5040},
    {param_id::kEchLoCut, 5041},
    {param_id::kEchHiCut, 5042},
    {param_id::kEchSaturation, 5043},
    {param_id::kEchRate, 5044},
    {param_id::kEchDepth, 5045},
    {param_id::kEchWidth, 5047},
    {param_id::kEchLoop, 5048},
    {param_id::kHalAlgorithm, 5066},
    {param_id::kHalPreDelay, 5067},
    {param_id::kHalTime, 5068},
    {param_id::kHalSize, 5069},
    {param_id::kHalDiffusion, 5070},
    {param_id::kHalRolloff, 5071},
    {param_id::kHalContourLow, 5072},
    {param_id::kHalContourHigh, 5073},
    {param_id::kLunMode, 5098},
    {param_id::kLunFlangeDepth, 5099},
    {param_id::kLunFlangeRate, 5100},
    {param_id::kLunFlangeManual, 5101},
    {param_id::kLunFlangeOffset, 5102},
    {param_id::kLunFlangeFeedback, 5103},
    {param_id::kLunFlangeInvert, 5104},
    {param_id::kLunChorusDepth, 5105},
    {param_id::kLunChorusRate, 5106},
    {param_id::kLunChorusTime, 5107},
    {param_id::kLunChorusFeedback, 5108},
    {param_id::kLunChorusMode, 5109},
    {param_id::kLunVaporDepth, 5110},
    {param_id::kLunVaporRate, 5111},
    {param_id::kLunVaporTime, 5112},
    {param_id::kLunVaporDiffusion, 5113},
    {param_id::kLunVaporLoCut, 5114},
    {param_id::kLunShiftDepth, 5115},
    {param_id::kLunShiftRate, 5116},
    {param_id::kLunShiftAmount, 5117},
    {param_id::kLunShiftFeedback, 5118},
    {param_id::kLunShiftStereo, 5119},
    {param_id::kKesAlgorithm, 5130},
    {param_id::kKesKnob1, 5131},
    {param_id::kKesKnob2, 5132},
    {param_id::kKesKnob3, 5133},
    {param_id::kKesIn, 5134},
    {param_id::kKesOut, 5135},
    {param_id::kCvGen1Rate, 5162},
    {param_id::kCvGen1Shape, 5164},
    {param_id::kCvGen2Rate, 5165},
    {param_id::kCvGen2Shape, 5166},
    {param_id::kCvAActive, 5167},
    {param_id::kCvAStages, 5168},
    {param_id::kCvADepth, 5169},
    {param_id::kCvAFeedback, 5170},
    {param_id::kCvBActive, 5172},
    {param_id::kCvBStages, 5173},
    {param_id::kCvBInput, 5174},
    {param_id::kCvBDepth, 5175},
    {param_id::kCvBFeedback, 5176},
    {param_id::kCvBSweep, 5177},
    {param_id::kCvBDirection, 5178},
};

// Each constant must equal its literal and must also occur as some row's id. A constant left
// pointing at a removed row is caught even if its literal was changed to match.
TEST(ParamIds, NamedConstantsHoldTheirRowsIds) {
    std::set<std::uint32_t> tableIds;
    // Collects every row id once, so each constant is looked up in a set instead of by scanning
    // the table.
    for (const ParamDesc& d : parameterTable()) tableIds.insert(d.id);
    for (const NamedId& c : kConstants) {
        // Catches a constant whose header value drifted from the listing.
        EXPECT_EQ(c.constant, c.id);
        // count on a set returns 0 or 1; the streamed value names the missing id.
        EXPECT_TRUE(tableIds.count(c.constant)) << c.constant;
    }
}

// The id functions compute per-instance ids from a base and a fixed stride, and these cases pin
// both. Oscillator slots are 16 apart: oscLevel(0) is 2001 and oscLevel(3) is 2001 + 3 * 16 =
// 2049. LFO slots are also 16 apart: lfoSkew(1) is 7004 + 16 = 7020.
TEST(ParamIds, IdFunctionsFollowTheBlockFormulas) {
    // One evaluated call, holding its label, the id it returned and the id it must return.
    struct Case {
        const char* label;
        std::uint32_t got, want;
    };
    // The calls run when the array is built; the loop only compares. The last case shows that
    // index -1 is not rejected: it yields 2001 - 16 = 1985, one stride below the first oscillator.
    const Case cases[] = {
        {"oscLevel(0)", param_id::oscLevel(0), 2001},
        {"oscLevel(3)", param_id::oscLevel(3), 2049},
        {"oscWarp(2)", param_id::oscWarp(2), 2034},
        {"oscPitch(3)", param_id::oscPitch(3), 2055},
        {"lfoShape(0)", param_id::lfoShape(0), 7003},
        {"lfoSkew(1)", param_id::lfoSkew(1), 7020},
        {"lfoWarp(1)", param_id::lfoWarp(1), 7021},
        {"lfoPhase(1)", param_id::lfoPhase(1), 7022},
        {"oscLevel(-1), no range check", param_id::oscLevel(-1), 1985},
    };
    // The label is streamed into each failure because all cases share one expectation line.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
}

}  // namespace
}  // namespace tarnwick
