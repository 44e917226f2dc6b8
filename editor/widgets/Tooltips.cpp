/*
 * Maps parameter ids, modulation sources and device-setting labels to the title and body shown in
 * the help bubble. makeEntries lists the parameter texts once, filling a fixed array in build
 * order. table turns that array into a hash map the first time a lookup needs it, and forParameter
 * and parameterCount both read that map. forSource switches on the source value and forDeviceRow
 * scans a small static list by label, so neither uses the map. Every text is a string literal, so
 * the pointers handed out stay valid for as long as the program runs.
 */
#include "editor/widgets/Tooltips.h"

#include <array>
#include <unordered_map>

#include "params/ParamIds.h"

namespace tarnwick::tooltips {

namespace detail {
// A non-const variable at namespace scope, so it has external linkage and other translation units
// can reach it. It starts at -1, and nothing in this file reads or writes it.
std::int32_t g_enabled = -1;
}  // namespace detail

namespace {

namespace id = param_id;

// ---- Texts shared by repeated controls ------------------------------------------------

constexpr TooltipText kOpFreq{
    "Freq",
    "The operator's frequency. In RATIO mode it picks a harmonic of the played note, in FREE mode any "
    "multiplier from 0.5 to 18, in FIXED mode an absolute pitch from 8 Hz to 35 kHz."};
// A shared text like this one is named once and passed to add for every instance of its control.
// Editing it here changes the bubble for that control on every operator.
constexpr TooltipText kOpLevel{
    "Level",
    "How loud the operator is, 0 to 100%. For a carrier that is its share of the output; for a modulator it "
    "is the modulation index, so higher settings add brighter, denser overtones."};
constexpr TooltipText kOpWarp{
    "Warp",
    "Bends the operator's sine wave, from -100 to 100. Small amounts add a few harmonics; large ones push the "
    "wave towards a buzzier, more pulse-like shape."};
// This text covers the mode selector. The three frequency controls the mode picks between all
// share kOpFreq instead.
constexpr TooltipText kOpFreqMode{
    "Freq Mode",
    "RATIO tracks the keyboard at a whole-number harmonic of the note. FREE tracks it at any multiplier from "
    "0.5 to 18, which is where bell-like and metallic sounds live. FIXED stops tracking and sits at an absolute "
    "frequency."};

// One text serves every macro slot. The macro loop in makeEntries adds it once for each macro id.
constexpr TooltipText kMacro{
    "Macro",
    "One knob that can move many things at once. Drag its token onto any control to connect it, then set each "
    "connection's depth."};

// The four stage texts are shared by every envelope. The envelope loop gives each envelope the
// same attack, decay, sustain and release wording.
constexpr TooltipText kEnvAttack{"Attack",
                                 "Time from the start of the note to the envelope's peak, from 0.1 ms to 10 seconds."};
constexpr TooltipText kEnvDecay{
    "Decay", "Time the envelope takes to fall from its peak to the sustain level, from 1 ms to 20 seconds."};
constexpr TooltipText kEnvSustain{
    "Sustain", "The level the envelope holds for as long as the key is down, 0 to 100% of its peak."};
constexpr TooltipText kEnvRelease{
    "Release", "Time the envelope takes to fall back to zero once the key is let go, from 1 ms to 20 seconds."};
// ENV 1 and ENV 2 differ only in their Level text. The envelope loop picks between this text and
// kEnv2Level by index.
constexpr TooltipText kEnv1Level{
    "Level",
    "Scales the envelope's whole output. ENV 1 is wired to the output stage, so this changes the overall "
    "volume of the voice."};
constexpr TooltipText kEnv2Level{
    "Level",
    "Scales the envelope's whole output, which makes it the depth control for every connection you've made "
    "from ENV 2."};
constexpr TooltipText kEnvAtkCurve{
    "Atk Curve",
    "The shape of the attack. Negative values rise quickly and ease into the peak, positive values start slow "
    "and snap up at the end; 0 is a straight line."};
constexpr TooltipText kEnvFallCurve{
    "Fall Curve",
    "The shape of the decay and release. Negative values drop fast and then linger, positive values hold on "
    "longer before they fall; 0 is a straight line."};

// Rate and Division are both listed for every LFO id. A bubble is therefore found for the
// free-running rate and for the synced division alike.
constexpr TooltipText kLfoRate{"Rate", "How fast the LFO cycles while it runs free, from 0.01 Hz to 50 Hz."};
constexpr TooltipText kLfoDivision{
    "Division",
    "The length of one cycle in note values while the LFO is synced to the host's tempo, from eight bars "
    "down to a thirty-second triplet."};
constexpr TooltipText kLfoShape{
    "Shape", "Morphs the waveform through the LFO's shapes. The drawing above shows the result as you turn it."};
constexpr TooltipText kLfoSkew{
    "Skew",
    "Moves the wave's midpoint earlier or later in the cycle, turning a triangle into a ramp up or down. 50% "
    "is symmetric."};
constexpr TooltipText kLfoWarp{
    "Warp", "Bends the wave's curve, rounding it out or pinching it in. 50% leaves the shape as it is."};
constexpr TooltipText kLfoPhase{
    "Phase", "Where in its cycle the LFO starts when it is retriggered by a note, 0 to 100% of one cycle."};
constexpr TooltipText kLfoDelay{
    "Delay",
    "How long the LFO waits after a note starts before it fades in, up to 5 seconds. Handy for vibrato that "
    "arrives late."};
constexpr TooltipText kLfoLevel{
    "Level", "Scales the LFO's whole output, so it sets the depth of every connection made from this LFO at once."};
constexpr TooltipText kLfoSync{
    "Sync", "FREE runs the LFO at its own rate in hertz; SYNC locks it to the host's tempo in note values."};
constexpr TooltipText kLfoRetrigger{
    "Retrigger", "FREE lets the LFO run on across notes; NOTE restarts it at its start phase with every new note."};

constexpr TooltipText kFnRise{
    "Rise", "Time the function generator takes to climb from zero to full, from 0.5 ms to 30 seconds."};
constexpr TooltipText kFnFall{"Fall",
                              "Time the function generator takes to fall back to zero, from 0.5 ms to 30 seconds."};
constexpr TooltipText kFnResponse{
    "Response",
    "The curve of rise and fall, from -100 to 100: negative is logarithmic, positive exponential, 0 linear."};
constexpr TooltipText kFnLevel{
    "Level", "Scales the output, so it sets the depth of everything this function generator modulates."};
// Cycle and Mode are switches rather than knobs, but they are looked up by parameter id in the
// same way.
constexpr TooltipText kFnCycle{
    "Cycle",
    "On, the generator starts a new rise as soon as it has fallen, which turns it into an LFO whose speed is "
    "set by Rise and Fall."};
constexpr TooltipText kFnMode{
    "Mode", "TRIG starts a rise with every note; FREE runs for the whole instrument, ignoring the keyboard."};
// In, Both and Trig are jacks, yet each has its own parameter id. forParameter finds them like any
// other control.
constexpr TooltipText kFnIn{
    "In",
    "A jack for a modulation source whose value the generator follows, slewed by Rise and Fall. Drag a source "
    "here to patch it."};
constexpr TooltipText kFnBoth{
    "Both",
    "A jack that modulates Rise and Fall together. Drag a source here to speed the generator up or slow it "
    "down."};
constexpr TooltipText kFnTrig{
    "Trig",
    "A jack that starts a new rise whenever the source patched into it goes high, such as a gate or the other "
    "generator's EOR."};

// Power and Mix are shared by every effect slot through the fxBypass and fxMix loop.
constexpr TooltipText kFxPower{"Power", "Takes the effect out of the chain altogether."};
constexpr TooltipText kFxMix{
    "Mix", "The balance between the signal that went in and the signal that came out, from fully dry to fully wet."};

// Every assignable controller's number shares this text through the ccNumber loop.
constexpr TooltipText kCcNumber{
    "Controller Number",
    "The MIDI continuous controller this assignable controller listens to, 0 to 127. Its token in the "
    "modulation strip then carries that controller."};

// These three texts are shared across the modulation effect's modes. Depth and rate serve each of
// the four modes, and regen serves three of the feedback ids.
constexpr TooltipText kLunDepth{"Depth", "How far the effect's modulation swings, 0 to 100%."};
constexpr TooltipText kLunRate{"Rate", "How fast the effect's modulation moves, in hertz."};
constexpr TooltipText kLunRegen{
    "Regen", "How much of the effect's output is fed back into it. More gives a stronger, more resonant colour."};
// All three algorithm-dependent knob ids get this one text, because their meaning is not fixed.
constexpr TooltipText kKesKnob{
    "Algorithm Knob", "What this knob does depends on the distortion algorithm chosen; its label changes with it."};
// Phasor A and phasor B share the stages, depth and regen texts.
constexpr TooltipText kCvStages{
    "Stages", "How many all-pass stages the phasor uses: 6 gives gentle notches, 12 deeper and more of them."};
constexpr TooltipText kCvDepth{"Depth", "How wide the phasor's sweep reaches, from 1 to 10."};
constexpr TooltipText kCvRegen{
    "Regen", "Feedback around the phasor, from 0 to 10. Higher settings make the notches sharper and more vocal."};
// Both sweep generators' shape ids use this text.
constexpr TooltipText kCvSweepShape{
    "Sweep Shape", "The waveform of the sweep generator: SQUARE jumps between two settings, SINE glides between them."};

// A row of the build list, pairing an id with its text. Entry exists only to carry rows from
// makeEntries into the map.
struct Entry {
    std::uint32_t id;
    TooltipText text;
};

// Every row in build order: 218 of them, each id once.
std::array<Entry, 218> makeEntries() {
    // e{} value-initialises all 218 rows before any of them is written.
    std::array<Entry, 218> e{};
    // n is the next free slot. The fixed size 218 has to equal the number of add calls. That
    // number grows with kNumOscs, kNumMacros, kNumEnvs, kNumLfos, kNumFuncs, kNumFx and kNumCcs.
    std::size_t n = 0;
    // add writes the row at slot n and then advances n. It captures the array and the counter by
    // reference, so each call below appends in order.
    auto add = [&](std::uint32_t pid, TooltipText text) { e[n++] = {pid, text}; };

    // Operators.
    for (int k = 0; k < id::kNumOscs; ++k) {
        // Each operator gives six rows. All three frequency ids share kOpFreq, whose text covers
        // all three modes, so the bubble reads the same for each of them.
        add(id::oscRatio(k), kOpFreq);
        add(id::oscFreqFree(k), kOpFreq);
        add(id::oscFreqFixed(k), kOpFreq);
        add(id::oscLevel(k), kOpLevel);
        add(id::oscWarp(k), kOpWarp);
        add(id::oscFreqMode(k), kOpFreqMode);
    }

    // Voice.
    add(id::kAlgorithm,
        {"Algorithm",
         "How the four operators modulate each other and which of them you hear. Pick one of the ten factory "
         "routings, or click the connections to make your own."});
    // Texts written inline like this one belong to a single id. The braced title and body become a
    // TooltipText at the call.
    add(id::kCrossMod,
        {"XMod",
         "The depth of every modulation connection in the algorithm at once, 0 to 100%. It is the master FM "
         "amount: at 0 the operators only add up; turned up, the tone grows brighter and more complex."});
    add(id::kRegen,
        {"Regen",
         "Feeds operator 4 back into itself, 0 to 100%. It turns the sine into a brighter, saw-like tone and, "
         "pushed hard, into noise. It works while operator 4 is heard."});
    add(id::kDetune,
        {"Detune",
         "Pulls the voice's operators slightly apart in pitch, 0 to 100%, for a slow beating or a wide chorus."});
    add(id::kSpread,
        {"Spread", "Fans the carriers out across the stereo field, 0 to 100%. At 0 everything sits in the centre."});
    add(id::kFoldAmount,
        {"Fold",
         "Wavefolding after the operators, 0 to 100%. The wave is folded back on itself as it grows, adding "
         "bright, hollow overtones."});
    // Fold Type and Fold are separate ids with their own rows: the amount and the folding curve
    // each have a bubble.
    add(id::kFoldMode,
        {"Fold Type",
         "How the folder bends the wave: SYMMETRIC folds both halves alike, ASYMMETRIC adds even harmonics, SOFT "
         "CLIP rounds the peaks off instead of folding them."});
    add(id::kSubType,
        {"Sub Type",
         "The sub oscillator's pitch and wave: a sine one or two octaves below the note, or a pulse two octaves "
         "below."});
    add(id::kSubWarp,
        {"Sub Warp", "Bends the sub oscillator's wave, 0 to 100%, from a pure tone towards a rounder, buzzier one."});
    add(id::kSubLevel,
        {"Sub Level",
         "How loud the sub oscillator is, 0 to 100%. It adds weight under the FM tone without muddying it."});
    add(id::kNoiseType, {"Noise Type", "The kind of noise: WHITE, PINK, VELVET, DIGITAL, CRACKLE or METAL."});
    add(id::kNoiseColor, {"Noise Color", "Tilts the noise from dark to bright, 0 to 100%. 50% leaves it as it is."});
    add(id::kNoiseWidth,
        {"Noise Width", "How different the noise is in the left and right channels, 0 to 100%. At 0 it is mono."});
    add(id::kNoiseLevel,
        {"Noise Level", "How loud the noise is, 0 to 100%. A little noise adds breath to the attack of a sound."});

    // Filter and output.
    add(id::kFilterType,
        {"Filter Type",
         "The voice filter's model and mode: state-variable, ladder, diode, Sallen-Key and K35 designs in low-, "
         "high- and band-pass flavours, or OFF."});
    // The filter's frequency, resonance and drive rows follow the type row, in build order.
    add(id::kFilterFreq, {"Filter Freq", "The filter's cutoff frequency, from 20 Hz to 20 kHz."});
    add(id::kFilterQ,
        {"Filter Q",
         "Resonance at the cutoff, 0 to 100%. High settings ring and, with some models, whistle on their own."});
    add(id::kFilterDrive,
        {"Filter Drive",
         "How hard the signal is pushed into the filter, 0 to 100%. More drive adds warmth and saturation."});
    add(id::kOutputStage,
        {"Output Stage",
         "What shapes each note's volume: a VCA, or a low-pass gate that closes its tone along with its level "
         "(LPG GATE) or uses both (LPG BOTH) for a plucked, organic decay."});
    add(id::kOutputVelocity,
        {"Velocity",
         "How much the note's velocity sets its loudness, 0 to 100%. At 0 every note plays at full level."});
    add(id::kOutputResponse,
        {"Response",
         "The low-pass gate's character, from -100 to 100: negative values close it slowly and softly, positive "
         "values snap shut."});
    add(id::kPreFxLevel,
        {"Pre-FX Level",
         "The voice level going into the effects, 0 to 100%. Lower it when the compressor or distortion work "
         "too hard."});

    // Macros.
    for (int m = 0; m < id::kNumMacros; ++m) add(id::macro(m), kMacro);

    // Global.
    add(id::kPortamento,
        {"Portamento",
         "Glide time from one note's pitch to the next, up to 2 seconds. At 0 notes jump straight to their "
         "pitch."});
    // Global rows name one id each. None of them comes from a loop.
    add(id::kVoiceMode,
        {"Voice Mode",
         "POLY plays up to eight notes at once. MONO plays one, gliding between held notes without restarting "
         "the envelopes; RETRIG plays one and restarts them with every note."});
    add(id::kRange, {"Range", "Shifts the whole instrument by octaves, from 32' (lowest) to 2' (highest)."});
    add(id::kTune, {"Tune", "Fine tuning of the whole instrument, from -100 to +100 cents."});
    add(id::kMasterLevel, {"Master", "The instrument's output level, 0 to 100%."});

    // Envelopes.
    for (int k = 0; k < id::kNumEnvs; ++k) {
        add(id::envAttack(k), kEnvAttack);
        add(id::envDecay(k), kEnvDecay);
        add(id::envSustain(k), kEnvSustain);
        add(id::envRelease(k), kEnvRelease);
        // Index 0 takes kEnv1Level and every other index takes kEnv2Level, so any envelope past
        // the first gets the ENV 2 wording.
        add(id::envLevel(k), k == 0 ? kEnv1Level : kEnv2Level);
        add(id::envAttackCurve(k), kEnvAtkCurve);
        add(id::envFallCurve(k), kEnvFallCurve);
    }

    // LFOs.
    for (int k = 0; k < id::kNumLfos; ++k) {
        // Each LFO gives ten rows, all from shared texts, so every LFO reads the same.
        add(id::lfoRate(k), kLfoRate);
        add(id::lfoDivision(k), kLfoDivision);
        add(id::lfoShape(k), kLfoShape);
        add(id::lfoSkew(k), kLfoSkew);
        add(id::lfoWarp(k), kLfoWarp);
        add(id::lfoPhase(k), kLfoPhase);
        add(id::lfoDelay(k), kLfoDelay);
        add(id::lfoLevel(k), kLfoLevel);
        add(id::lfoSync(k), kLfoSync);
        add(id::lfoRetrigger(k), kLfoRetrigger);
    }

    // Function generators.
    for (int k = 0; k < id::kNumFuncs; ++k) {
        // Each function generator gives nine rows, including the three jack ids.
        add(id::funcRise(k), kFnRise);
        add(id::funcFall(k), kFnFall);
        add(id::funcResponse(k), kFnResponse);
        add(id::funcLevel(k), kFnLevel);
        add(id::funcCycle(k), kFnCycle);
        add(id::funcMode(k), kFnMode);
        add(id::funcIn(k), kFnIn);
        add(id::funcBoth(k), kFnBoth);
        add(id::funcTrig(k), kFnTrig);
    }

    // Sequencer.
    add(id::kSeqRate, {"Rate", "How fast the sequencer steps while it runs free, from 0.05 Hz to 50 Hz."});
    add(id::kSeqDivision,
        {"Division", "The length of one step in note values while the sequencer is synced to the host's tempo."});
    add(id::kSeqSync,
        {"Sync", "On, the sequencer follows the host's tempo in note values; off, it runs at its own rate in hertz."});
    add(id::kSeqLength, {"Steps", "How many of the sixteen steps the sequence plays before it starts over."});
    add(id::kSeqDirection,
        {"Direction",
         "The order of the steps: forward (FWD), backward (REV), back and forth (PEND) or at random (RAND)."});
    add(id::kSeqGateLength, {"Gate", "How long the gate stays high on each step, from 2 to 100% of the step."});
    add(id::kSeqSlew, {"Slew", "Glide from one step's value to the next, up to one second. At 0 the value jumps."});
    add(id::kSeqLevel,
        {"Level", "Scales the sequencer's output, so it sets the depth of everything the sequence modulates."});
    add(id::kSeqTrigMode,
        {"Mode", "TRIG restarts the sequence from its first step with every new note; FREE lets it run on."});
    add(id::kSeqClock,
        {"Clock",
         "A jack that advances the sequence one step each time the source patched into it goes high, in place "
         "of the sequencer's own rate."});
    add(id::kSeqReset,
        {"Reset",
         "A jack that sends the sequence back to its first step whenever the source patched into it goes high."});

    // Effect power and mix.
    for (int k = 0; k < id::kNumFx; ++k) {
        // Each effect slot gives two rows. Power and mix read the same for every effect.
        add(id::fxBypass(k), kFxPower);
        add(id::fxMix(k), kFxMix);
    }

    // Multiband compressor.
    add(id::kBrannockIn, {"In", "Gain into the compressor, from -12 to +12 dB. More input means more squash."});
    add(id::kBrannockOut, {"Out", "Gain after the compressor, from -12 to +12 dB, to match the level."});
    add(id::kBrannockDepth,
        {"Depth",
         "How strongly all three bands are compressed, 0 to 100%. Push it for the loud, dense sound of heavy "
         "multiband squashing."});
    add(id::kBrannockTime,
        {"Time", "How fast the compressor reacts and lets go, 0 to 100%. Short times pump; long ones smooth."});
    add(id::kBrannockDown, {"Down", "The amount of downward compression, which pulls loud signals down, 0 to 100%."});
    add(id::kBrannockUp, {"Up", "The amount of upward compression, which lifts quiet details up, 0 to 100%."});
    add(id::kBrannockLow, {"Low", "The low band's output level, from -12 to +12 dB."});
    add(id::kBrannockMid, {"Mid", "The middle band's output level, from -12 to +12 dB."});
    add(id::kBrannockHigh, {"High", "The high band's output level, from -12 to +12 dB."});

    // Delay.
    add(id::kEchTimeL, {"Time L", "The left delay time while the delay runs free, from 4 ms to one second."});
    add(id::kEchTimeR, {"Time R", "The right delay time while the delay runs free, from 4 ms to one second."});
    add(id::kEchSync,
        {"Sync", "SYNC sets the delay times in note values of the host's tempo; FREE sets them in milliseconds."});
    add(id::kEchDivL, {"Div L", "The left delay time in note values while the delay is synced."});
    add(id::kEchDivR, {"Div R", "The right delay time in note values while the delay is synced."});
    add(id::kEchRegen,
        {"Regen",
         "How loud each repeat is compared with the one before, from -30 dB (one faint echo) to 0 dB (repeats "
         "that never fade)."});
    add(id::kEchLoCut,
        {"Lo Cut", "Removes lows from the repeats, from 100 Hz to 1.5 kHz, so they thin out as they go."});
    add(id::kEchHiCut,
        {"Hi Cut", "Removes highs from the repeats, from 8 kHz down to 4 kHz, for darker, tape-like echoes."});
    add(id::kEchSaturation,
        {"Saturation",
         "Drives the repeats into gentle saturation, 0 to 100%, so they grow warmer and rougher as they "
         "circle."});
    add(id::kEchRate, {"Rate", "The speed of the delay-time wobble, from 0.01 Hz to 5 Hz."});
    add(id::kEchDepth,
        {"Depth", "How far the delay time wobbles, 0 to 100%, for the pitch drift of a worn tape machine."});
    add(id::kEchWidth, {"Width", "How far apart the repeats sit in the stereo field, 0 to 100%."});
    add(id::kEchLoop,
        {"Loop", "On, the delay stops taking new input and keeps repeating what it holds, like a looper."});

    // Reverb.
    add(id::kHalAlgorithm, {"Algorithm", "The kind of space: PLATE, AMBIENCE or HALL."});
    add(id::kHalPreDelay,
        {"Pre-Delay",
         "A gap between the dry sound and the start of the reverb, up to 200 ms. It keeps the attack clear."});
    add(id::kHalTime, {"Time", "How long the reverb takes to die away, from 0.1 to 9.9 seconds."});
    add(id::kHalSize, {"Size", "The size of the space, from 1 to 99."});
    add(id::kHalDiffusion,
        {"Diffusion",
         "How quickly the echoes blur into a smooth wash: LOW keeps them distinct, HIGH melts them together."});
    add(id::kHalRolloff, {"Rolloff", "How much the reverb's highs are damped: LOW, MED or HIGH."});
    add(id::kHalContourLow,
        {"Low", "How long the lows ring compared with the reverb time: half, the same or one and a half times."});
    add(id::kHalContourHigh,
        {"High", "How long the highs ring compared with the reverb time: a quarter, half or the same."});

    // Modulation effect.
    add(id::kLunMode, {"Mode", "What the modulation effect is: FLANGER, CHORUS, DIFFUSOR or FREQ SHIFT."});
    // The four modulation-effect modes have separate ids for depth and rate. All of them point at
    // the same two shared texts.
    add(id::kLunFlangeDepth, kLunDepth);
    add(id::kLunFlangeRate, kLunRate);
    add(id::kLunFlangeManual,
        {"Manual", "Moves the centre of the flanger's sweep, from -5 to +5 ms, which sets where its notches sit."});
    add(id::kLunFlangeOffset,
        {"Offset", "Shifts the right channel's sweep against the left, 0 to 100%, for a wider flange."});
    add(id::kLunFlangeFeedback, kLunRegen);
    add(id::kLunFlangeInvert,
        {"Invert",
         "Inverts the feedback's polarity, which moves the flanger's peaks to where its notches were for a "
         "hollower sound."});
    add(id::kLunChorusDepth, kLunDepth);
    add(id::kLunChorusRate, kLunRate);
    add(id::kLunChorusTime, {"Time", "The chorus's base delay, from 10 to 40 ms. Longer times sound wider."});
    add(id::kLunChorusFeedback, kLunRegen);
    add(id::kLunChorusMode,
        {"Mode",
         "FLUID is a smooth, single chorus; ENSEMBLE layers several voices for a lush string-machine shimmer."});
    add(id::kLunVaporDepth, kLunDepth);
    add(id::kLunVaporRate, kLunRate);
    add(id::kLunVaporTime, {"Time", "The diffusor's length, 0 to 100%: short smears, long ones blur."});
    add(id::kLunVaporDiffusion, {"Diffusion", "How densely the diffusor scatters the sound, 0 to 100%."});
    add(id::kLunVaporLoCut, {"Lo Cut", "On, the diffusor leaves the lows alone so the bass stays firm."});
    add(id::kLunShiftDepth, kLunDepth);
    add(id::kLunShiftRate, kLunRate);
    add(id::kLunShiftAmount,
        {"Amount",
         "How far the frequency shifter moves every frequency, from -100 to 100. Small amounts beat and swirl; "
         "large ones sound metallic."});
    add(id::kLunShiftFeedback, kLunRegen);
    add(id::kLunShiftStereo,
        {"Stereo",
         "UP shifts both channels the same way; BI-DIR shifts them in opposite directions for a wide, "
         "spinning image."});

    // Distortion.
    add(id::kKesAlgorithm,
        {"Algorithm",
         "The kind of distortion, from gentle saturation and tube clipping to fuzz, ring modulation, rectifying "
         "and bit degradation."});
    // The three knob ids repeat one shared text.
    add(id::kKesKnob1, kKesKnob);
    add(id::kKesKnob2, kKesKnob);
    add(id::kKesKnob3, kKesKnob);
    add(id::kKesIn, {"In", "Gain into the distortion, from -24 to +24 dB. More input, more distortion."});
    add(id::kKesOut, {"Out", "Gain after the distortion, from -24 to +24 dB, to bring the level back."});

    // Phaser.
    add(id::kCvGen1Rate, {"Gen 1 Rate", "The speed of sweep generator 1, from 1 to 10."});
    add(id::kCvGen2Rate, {"Gen 2 Rate", "The speed of sweep generator 2, from 1 to 10."});
    add(id::kCvGen1Shape, kCvSweepShape);
    add(id::kCvGen2Shape, kCvSweepShape);
    add(id::kCvAActive, {"Phasor A", "Switches phasor A on or off."});
    add(id::kCvAStages, kCvStages);
    add(id::kCvADepth, kCvDepth);
    add(id::kCvAFeedback, kCvRegen);
    add(id::kCvBActive, {"Phasor B", "Switches phasor B on or off."});
    add(id::kCvBStages, kCvStages);
    add(id::kCvBDepth, kCvDepth);
    add(id::kCvBFeedback, kCvRegen);
    add(id::kCvBInput,
        {"Input",
         "What phasor B processes: the input of phasor A (the two in parallel), its output (in series), or its "
         "own input."});
    add(id::kCvBSweep, {"Sweep", "Which sweep generator moves phasor B: GEN 1 or GEN 2."});
    add(id::kCvBDirection,
        {"Direction",
         "NORMAL sweeps phasor B with its generator; REVERSE sweeps it the opposite way, so the two phasors "
         "move against each other."});

    // Settings.
    add(id::kMpeMode,
        {"MPE",
         "On, Tarnwick reads MIDI Polyphonic Expression: each note gets its own channel, pitch bend, pressure "
         "and slide. Turn it on when you play an MPE controller."});
    // The override switch and its range are separate ids, each with its own row.
    add(id::kBendOverride,
        {"Pitch Bend Override", "On, the pitch wheel bends by the range set here instead of the patch's own."});
    add(id::kBendOverrideRange, {"Range", "The pitch-bend range the override uses, 0 to 48 semitones each way."});
    add(id::kAftertouchSmoothing,
        {"Aftertouch Smoothing",
         "On, pressure is smoothed by the attack and decay times below, which tames jumpy controllers."});
    add(id::kAftertouchAttack, {"Attack", "How quickly smoothed pressure follows a firmer touch, up to one second."});
    add(id::kAftertouchDecay, {"Decay", "How quickly smoothed pressure follows a lighter touch, up to one second."});
    // Each assignable controller gives one row, all sharing kCcNumber.
    for (int cc = 0; cc < id::kNumCcs; ++cc) add(id::ccNumber(cc), kCcNumber);
    // Oversampling and the rows after it are the last single-id settings before the array is
    // returned.
    add(id::kOversampling,
        {"Oversampling",
         "Runs the voices at 1, 2, 4 or 8 times the sample rate. Higher settings keep bright FM sounds free of "
         "aliasing at the cost of more work for your computer."});
    add(id::kMtsEsp, {"MTS-ESP", "On, Tarnwick connects to an MTS-ESP master plugin once one is present in your DAW."});
    add(id::kTuningRetune,
        {"Retune",
         "When a new tuning takes effect: NOTE-ON applies it to new notes only, CONTINUOUS retunes the notes "
         "already sounding too."});
    add(id::kOutputLimiter,
        {"Output Limiter", "On, a limiter at the very end keeps the output from clipping, whatever the patch does."});
    // The array is returned by value. table reads it only once, while it builds the map.
    return e;
}

const std::unordered_map<std::uint32_t, TooltipText>& table() {
    // A function-local static: built once on first use, thread-safe by the language.
    static const std::unordered_map<std::uint32_t, TooltipText> map = [] {
        std::unordered_map<std::uint32_t, TooltipText> m;
        // Assigning through operator[] means a repeated id keeps the text of its later row. Each
        // repeat also leaves the map one entry smaller than the array.
        for (const Entry& entry : makeEntries()) m[entry.id] = entry.text;
        return m;
    }();
    return map;
}

}  // namespace

// An id with no row returns a default TooltipText instead of throwing. TooltipView::show wants a
// text with a body, so the caller has to test the result before showing it.
TooltipText forParameter(std::uint32_t pid) {
    const auto& map = table();
    const auto it = map.find(pid);
    return it != map.end() ? it->second : TooltipText{};
}

// Gives the number of distinct ids in the map and builds the map on first call. It equals the 218
// rows of makeEntries only when no id repeats.
std::size_t parameterCount() { return table().size(); }

// Switches on the source's value directly, so only the listed values have a text. Any other value
// reaches the default and returns TooltipText{}.
TooltipText forSource(dsp::ModSource source) {
    switch (source) {
    case 5: return {"Velocity", "How hard the note was struck."};
    case 6: return {"Note", "Key tracking: the note's pitch, as a modulation value."};
    case 7: return {"Modulation", "The mod wheel."};
    case 16:
        return {"Pressure",
                "Aftertouch: how hard you lean on held keys. With MPE on, it belongs to each note individually."};
    case 17:
        return {"Pitch Bend",
                "The pitch wheel, as a modulation source in its own right, separate from the bend the instrument "
                "applies to the note anyway."};
    // The five values 18 to 22 fall through to one shared text, so every assignable controller
    // reads alike.
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return {"Controller",
                "An assignable continuous controller. You choose the number it listens to on the Settings page."};
    // Values 25 and 26 share the EOR text.
    case 25:
    case 26:
        return {"EOR",
                "End Of Rise: high for as long as the channel is falling. Patch it into the other channel's TRIG "
                "jack and you have two function generators chasing each other."};
    case 28:
        return {"Gate",
                "The gate lane's output. A step with its gate off is a rest here, while the value lane still "
                "lands on that step."};
    default: return {};
    }
}

// Compares the label exactly, case and spacing included, against the seven rows, and stops at the
// first match. An unknown label returns TooltipText{}.
TooltipText forDeviceRow(const std::string& label) {
    struct Row {
        const char* label;
        const char* body;
    };
    // Being static constexpr, the table is built at compile time and is not rebuilt on each call.
    static constexpr Row kRows[] = {
        {"Driver", "The audio system. It appears only on computers that offer more than one."},
        {"Output", "The audio device."},
        {"Channels",
         "Which pair of the device's outputs Tarnwick plays through, which is handy with an interface "
         "that has more than two."},
        {"MIDI Input", "The MIDI device Tarnwick listens to, or ALL of them."},
        {"Sample Rate", "Does what it says."},
        {"Buffer Size",
         "A smaller buffer gives you a quicker response to what you play in exchange for more work "
         "for your computer."},
        {"MIDI Channel",
         "Whether Tarnwick listens to all sixteen channels (OMNI) or just one. MPE needs all "
         "sixteen, so this is ignored while MPE is on."},
    };
    for (const Row& row : kRows) {
        // Returns the table's own label pointer rather than the argument's characters. The
        // std::string argument may not outlive the returned text.
        if (label == row.label) return {row.label, row.body};
    }
    return {};
}

// Indexed 0 to 7 in the order listed. Every body ends by saying the change waits until the next
// time a tree grows.
const std::array<TooltipText, 8> kGeneticsCategories = {{
    {"Operators",
     "Lets Genetics change the operators. Turn it off to leave them alone. The change takes effect the next "
     "time a tree grows."},
    {"Oscillator",
     "Lets Genetics change the algorithm and the section controls. Turn it off to leave them alone. The change "
     "takes effect the next time a tree grows."},
    {"Sub & Noise",
     "Lets Genetics change the sub oscillator and the noise. Turn it off to leave them alone. The change takes "
     "effect the next time a tree grows."},
    {"Filter",
     "Lets Genetics change the filter. Turn it off to leave it alone. The change takes effect the next time a "
     "tree grows."},
    {"Envelopes",
     "Lets Genetics change the envelopes. Turn it off to leave them alone. The change takes effect the next "
     "time a tree grows."},
    {"Modulation",
     "Lets Genetics change the modulators and their routings. Turn it off to leave them alone. The change "
     "takes effect the next time a tree grows."},
    {"Effects",
     "Lets Genetics change the effects and switch them in and out. Turn it off to leave them alone. The "
     "change takes effect the next time a tree grows."},
    {"Voice",
     "Lets Genetics change the voice mode, the portamento and the output stage. Turn it off to leave them "
     "alone. The change takes effect the next time a tree grows."},
}};

}  // namespace tarnwick::tooltips
