// Conversions of the parameter descriptor: curves, stepping, host values,
// text both ways, flags, refusal of non-finite values and independence from
// the process locale. Most cases use real table rows by id.
#include "tests/params/FindParam.h"

#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParamLookups.h"
#include "params/ParamTable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

// Exercises ParamDesc conversions between normalised, plain, host and text forms, mostly on real
// rows that byId fetches from the parameter table, and on hand-made rows from makeDesc for edge
// cases. The round-trip tests sweep every table row, so any new row must keep normalizedToPlain
// and plainToNormalized inverse, and its toText output readable by fromText. Non-finite input is
// checked to fall back to the row default on every path. CommaLocale switches the process locale
// inside one test and restores it in its destructor, so text formatting and parsing can be
// compared against output recorded in the C locale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Records a failure but still returns a reference, to the first table row, so the calling test
// keeps running instead of dereferencing null.
const ParamDesc& byId(std::uint32_t id) {
    if (const ParamDesc* d = findParam(id)) return *d;
    ADD_FAILURE() << "no parameter " << id;
    return parameterTable().front();
}

// The default is set to the minimum, so any fallback to the default lands on minValue in these
// hand-made rows.
ParamDesc makeDesc(double minValue, double maxValue, Curve curve, double power = 1.0, bool stepped = false) {
    ParamDesc d;
    d.minValue = minValue;
    d.maxValue = maxValue;
    d.defaultValue = minValue;
    d.curve = curve;
    d.power = power;
    d.stepped = stepped;
    return d;
}

TEST(ParamDesc, NormalisedToPlainFollowsEachCurve) {
    struct Case {
        const char* label;
        std::uint32_t id;
        double normalized, plain;
    };
    // Exponential midpoint: 20 * (20000 / 20)^0.5 = 20 * sqrt(1000) ≈ 632.456. For 1 kHz, log(1000
    // / 20) / log(1000) = log(50) / log(1000) ≈ 0.56632. The labels of the range cases give the
    // unrounded plain value, which is then rounded half away from zero.
    const Case cases[] = {
        {"filter freq, exponential midpoint", param_id::kFilterFreq, 0.5, 632.4555320336758},
        {"filter freq, exponential at 1 kHz", param_id::kFilterFreq, 0.5663233347786729, 1000.0},
        {"filter freq, bottom", param_id::kFilterFreq, 0.0, 20.0},
        {"filter freq, top", param_id::kFilterFreq, 1.0, 20000.0},
        {"portamento, power 2", param_id::kPortamento, 0.5, 500.0},
        {"seq slew, power 3", param_id::kSeqSlew, 0.5, 125.0},
        {"warp 1, linear bipolar", param_id::oscWarp(0), 0.25, -50.0},
        {"range, stepped 2.5 rounds away from zero", param_id::kRange, 0.625, 3.0},
        {"range, stepped 1.5 rounds to 2", param_id::kRange, 0.375, 2.0},
    };
    for (const Case& c : cases) {
        const ParamDesc& d = byId(c.id);
        // Relative tolerance, plus a tiny absolute term so that a plain value of zero still has a
        // non-zero bound.
        EXPECT_NEAR(d.normalizedToPlain(c.normalized), c.plain, 1e-9 * std::abs(c.plain) + 1e-12) << c.label;
        // Stepped rows are not checked in reverse, because rounding loses the exact normalised
        // value that went in.
        if (!d.stepped) {
            EXPECT_NEAR(d.plainToNormalized(c.plain), c.normalized, 1e-12) << c.label;
        }
    }
}

TEST(ParamDesc, NormalisedInputOutsideTheUnitRangeIsLimited) {
    const ParamDesc& freq = byId(param_id::kFilterFreq);
    // Normalised input is clamped to 0..1 before the curve is applied, and plain input is clamped
    // to the row range before it is normalised.
    EXPECT_EQ(freq.normalizedToPlain(-1.0), 20.0);
    EXPECT_EQ(freq.normalizedToPlain(2.0), 20000.0);
    EXPECT_EQ(freq.plainToNormalized(5.0), 0.0);
    EXPECT_EQ(freq.plainToNormalized(1e9), 1.0);
}

TEST(ParamDesc, EveryTableRowRoundTripsThroughNormalised) {
    for (const ParamDesc& d : parameterTable()) {
        SCOPED_TRACE(d.name);
        if (d.stepped) {
            // Stepped rows are walked in whole steps from min to max, and each step has to come
            // back exactly; other rows are sampled at eleven normalised points.
            for (double v = d.minValue; v <= d.maxValue; v += 1.0)
                EXPECT_EQ(d.normalizedToPlain(d.plainToNormalized(v)), v);
        } else {
            for (int i = 0; i <= 10; ++i) {
                const double n = i / 10.0;
                EXPECT_NEAR(d.plainToNormalized(d.normalizedToPlain(n)), n, 1e-9);
            }
        }
    }
}

// Curves that cannot be applied, an exponential with a minimum of 0 or 1e-6, or a power of 0 or
// below, must fall back to a straight line over the range.
TEST(ParamDesc, DegenerateCurvesBehaveLinearly) {
    struct Case {
        const char* label;
        ParamDesc desc;
    };
    const Case cases[] = {
        {"exponential, min 0", makeDesc(0.0, 100.0, Curve::Exponential)},
        {"exponential, min 1e-6", makeDesc(1e-6, 100.0, Curve::Exponential)},
        {"power 0", makeDesc(0.0, 100.0, Curve::Power, 0.0)},
        {"negative power", makeDesc(0.0, 100.0, Curve::Power, -2.0)},
    };
    for (const Case& c : cases) {
        const double lo = c.desc.minValue, span = c.desc.maxValue - lo;
        EXPECT_DOUBLE_EQ(c.desc.normalizedToPlain(0.25), lo + 0.25 * span) << c.label;
        EXPECT_DOUBLE_EQ(c.desc.plainToNormalized(lo + 0.75 * span), 0.75) << c.label;
    }
    // With min equal to max there is no span to divide by, so every plain value normalises to 0
    // and every normalised value gives the single plain value.
    const ParamDesc flat = makeDesc(5.0, 5.0, Curve::Exponential);
    EXPECT_EQ(flat.plainToNormalized(5.0), 0.0);
    EXPECT_EQ(flat.plainToNormalized(1e6), 0.0);
    EXPECT_EQ(flat.normalizedToPlain(0.7), 5.0);
}

TEST(ParamDesc, SteppedRoundingIsHalfAwayFromZero) {
    const ParamDesc d = makeDesc(-10.0, 10.0, Curve::Linear, 1.0, true);
    struct Case {
        double normalized, plain;
    };
    // On -10..10, normalised 0.475 lands on plain -0.5 and 0.525 on 0.5, both rounded away from
    // zero. 0.474 gives -0.52, which rounds to -1, and 0.476 gives -0.48, which rounds to zero.
    const Case cases[] = {{0.475, -1.0}, {0.525, 1.0}, {0.5, 0.0}, {0.474, -1.0},
                          {0.476, 0.0},  {0.0, -10.0}, {1.0, 10.0}};
    for (const Case& c : cases) EXPECT_EQ(d.normalizedToPlain(c.normalized), c.plain) << c.normalized;
}

TEST(ParamDesc, HostSeesPlainForLinearAndSteppedRowsAndNormalisedOtherwise) {
    // A stepped row shows the host plain values: the algorithm's 0..10 passes through unchanged.
    const ParamDesc& algorithm = byId(param_id::kAlgorithm);
    EXPECT_EQ(algorithm.plainToHost(algorithm.minValue), 0.0);
    EXPECT_EQ(algorithm.plainToHost(algorithm.maxValue), 10.0);
    EXPECT_EQ(algorithm.hostToPlain(7.0), 7.0);

    const ParamDesc& level = byId(param_id::oscLevel(0));
    EXPECT_EQ(level.plainToHost(level.maxValue), 100.0);
    // A linear row also passes plain values through, but host input is clamped to the range, so
    // 150 becomes 100.
    EXPECT_EQ(level.hostToPlain(150.0), 100.0);

    const ParamDesc& freq = byId(param_id::kFilterFreq);
    // An exponential row shows the host normalised values. Its default maps to 1.0, which puts the
    // filter default at the top of its range, and host 3.0 clamps to 20000.
    EXPECT_EQ(freq.plainToHost(freq.minValue), 0.0);
    EXPECT_EQ(freq.plainToHost(freq.maxValue), 1.0);
    EXPECT_EQ(freq.plainToHost(freq.defaultValue), 1.0);
    EXPECT_NEAR(freq.hostToPlain(0.5), 632.4555320336758, 1e-9);
    EXPECT_EQ(freq.hostToPlain(3.0), 20000.0);

    const ParamDesc& portamento = byId(param_id::kPortamento);
    EXPECT_DOUBLE_EQ(portamento.hostToPlain(0.5), 500.0);
    EXPECT_DOUBLE_EQ(portamento.plainToHost(500.0), 0.5);
}

// A value that is not finite must never reach the engine, nor be rounded to
// a whole number on the way.
TEST(ParamDesc, NonFiniteInputGivesTheDefault) {
    // A linear, an exponential, a power and a stepped row, so each curve's fallback is covered.
    const std::uint32_t ids[] = {param_id::oscLevel(0), param_id::kFilterFreq, param_id::kPortamento, param_id::kRange};
    for (const std::uint32_t id : ids) {
        const ParamDesc& d = byId(id);
        SCOPED_TRACE(d.name);
        for (const double bad : {kNaN, kInf, -kInf}) {
            EXPECT_EQ(d.clamp(bad), d.defaultValue);
            EXPECT_EQ(d.normalizedToPlain(bad), d.defaultValue);
            EXPECT_EQ(d.hostToPlain(bad), d.defaultValue);
            // The reverse directions must behave exactly as if they had been given the default.
            EXPECT_EQ(d.plainToNormalized(bad), d.plainToNormalized(d.defaultValue));
            EXPECT_EQ(d.plainToHost(bad), d.plainToHost(d.defaultValue));
            EXPECT_EQ(d.toText(bad), d.toText(d.defaultValue));
        }
    }
}

TEST(ParamDesc, ToTextFormatsByUnitAndStepping) {
    struct Case {
        std::uint32_t id;
        double plain;
        const char* text;
    };
    // Hertz values from 1000 up switch to kHz with two decimals. 999.6 stays below that form and
    // rounds to whole hertz, showing as "1000 Hz". Stepped rows with value names round to the
    // nearest name, so 1.4 shows as "Free", and out-of-range values are clamped before they are
    // formatted.
    const Case cases[] = {
        {param_id::oscFreqFixed(0), 440.0, "440 Hz"},  // Freq Fixed 1
        {param_id::oscFreqFixed(0), 1000.0, "1.00 kHz"},
        {param_id::oscFreqFixed(0), 35000.0, "35.00 kHz"},
        {param_id::oscFreqFixed(0), 12500.0, "12.50 kHz"},
        {param_id::kFilterFreq, 999.6, "1000 Hz"},  // whole hertz below 1 kHz
        {param_id::lfoRate(0), 2.0, "2.00 Hz"},     // LFO Rate 1, 2 decimals
        {param_id::oscPitch(0), 0.0, "0.00 st"},
        {param_id::envAttack(0), 5.0, "5.0 ms"},                // EG Attack 1
        {param_id::funcRise(0), 0.5000000237487257, "0.5 ms"},  // FN Rise 1 minimum
        {param_id::kBendOverrideRange, 24.0, "24 st"},
        {param_id::kSeqLength, 16.0, "16"},
        {param_id::oscFreqMode(0), 1.4, "Free"},  // Freq Mode 1 rounds to a name
        {param_id::kAlgorithm, 10.0, "Custom"},
        {param_id::oscRatio(0), 0.0, "0.5"},  // Freq Ratio 1
        {param_id::kTune, -100.0, "-100 ct"},
        {param_id::kKesAlgorithm, 13.0, "Nerd Rage"},
        {param_id::kHalTime, 5.0, "5.0 s"},
        {param_id::kEchLoCut, 100.0, "100 Hz"},
        {param_id::kLunFlangeFeedback, -6.1, "-6.1 dB"},
        {param_id::kCvAFeedback, 7.08, "7.08"},
        {param_id::kBrannockIn, 12.0, "12.0 dB"},
        {param_id::oscLevel(0), 150.0, "100 %"},  // clamped first
        {param_id::kMasterLevel, -5.0, "0 %"},
    };
    // The row name and the input go into the failure message, because several cases share an id.
    for (const Case& c : cases) EXPECT_EQ(byId(c.id).toText(c.plain), c.text) << byId(c.id).name << " at " << c.plain;
}

TEST(ParamDesc, ToTextOfASteppedRowWithoutANameForItsValueShowsTheNumber) {
    ParamDesc d = makeDesc(0.0, 5.0, Curve::Linear, 1.0, true);
    d.unit = Unit::Hertz;
    d.valueNames = {"a", "b"};
    EXPECT_EQ(d.toText(1.0), "b");
    // Value 4.5 rounds half away from zero to 5, beyond the two names, so it shows as a number
    // with its unit and no kHz form.
    EXPECT_EQ(d.toText(4.5), "5 Hz");  // no kHz form, no name for 5
}

TEST(ParamDesc, FromTextParsesNamesAndNumbers) {
    struct Case {
        std::uint32_t id;
        const char* text;
        bool ok;
        double plain;
    };
    // Names match whole and case-insensitively, and anything else is read as a number that may
    // have trailing text. Numbers are clamped to the range but not rounded on stepped rows. A "k"
    // suffix, with or without a space and in either case, multiplies by 1000 only on hertz rows.
    // Hex, exponents, leading blanks and a plus sign are accepted. NaN, infinities and overflowing
    // numbers are refused.
    const Case cases[] = {
        {param_id::kEchSync, "sync", true, 1.0},
        {param_id::kEchSync, "SYNC", true, 1.0},
        {param_id::kEchSync, "Free", true, 0.0},
        {param_id::kEchSync, "Syn", false, 0.0},  // no name, not a number
        {param_id::kEchSync, "1", true, 1.0},     // number path
        {param_id::kRange, "2.6", true, 2.6},     // callers make it whole
        {param_id::kFilterFreq, "2.5k", true, 2500.0},
        {param_id::kFilterFreq, "2.5 k", true, 2500.0},
        {param_id::kFilterFreq, "2.5kHz", true, 2500.0},
        {param_id::kFilterFreq, "2.5 K", true, 2500.0},
        {param_id::kFilterFreq, "12.50 kHz", true, 12500.0},
        {param_id::kFilterFreq, "1e308k", false, 0.0},  // overflows to infinity
        {param_id::oscLevel(0), "2.5k", true, 2.5},     // "k" only means kilo for Hz
        {param_id::oscLevel(0), "-5", true, 0.0},
        {param_id::oscLevel(0), "150", true, 100.0},
        {param_id::oscLevel(0), "12 dB", true, 12.0},
        {param_id::oscLevel(0), "12dB", true, 12.0},
        {param_id::oscLevel(0), "12 xyz", true, 12.0},
        {param_id::oscLevel(0), "  +12", true, 12.0},
        {param_id::oscLevel(0), "\t42", true, 42.0},
        {param_id::oscLevel(0), "0x10", true, 16.0},
        {param_id::oscLevel(0), "1e1", true, 10.0},
        {param_id::oscLevel(0), "", false, 0.0},
        {param_id::oscLevel(0), "abc", false, 0.0},
        {param_id::oscLevel(0), "nan", false, 0.0},
        {param_id::oscLevel(0), "inf", false, 0.0},
        {param_id::oscLevel(0), "-infinity", false, 0.0},
        {param_id::oscLevel(0), "1e999", false, 0.0},
    };
    for (const Case& c : cases) {
        // The sentinel shows that a failed parse leaves the output untouched, and that a
        // successful one writes exactly the expected value.
        double out = -1234.0;
        EXPECT_EQ(byId(c.id).fromText(c.text, &out), c.ok) << byId(c.id).name << " \"" << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.plain : -1234.0) << byId(c.id).name << " \"" << c.text << '"';
    }
    double out = 7.0;
    // A null text or a null output pointer is refused without any write.
    EXPECT_FALSE(byId(param_id::kEchSync).fromText(nullptr, &out));
    EXPECT_EQ(out, 7.0);
    EXPECT_FALSE(byId(param_id::kEchSync).fromText("1", nullptr));
}

TEST(ParamDesc, NameMatchingIgnoresOnlyAsciiCase) {
    ParamDesc d = makeDesc(0.0, 1.0, Curve::Linear, 1.0, true);
    // Case folding covers ASCII letters only: the upper-case two-byte accented letter does not
    // match its lower-case bytes, and a trailing space fails because names must match in full.
    d.valueNames = {"\xC3\xA9t\xC3\xA9", "Tube Clip"};  // "été"
    double out = -1.0;
    EXPECT_TRUE(d.fromText("tUBE cLIP", &out));
    EXPECT_EQ(out, 1.0);
    EXPECT_TRUE(d.fromText("\xC3\xA9T\xC3\xA9", &out));
    EXPECT_EQ(out, 0.0);
    EXPECT_FALSE(d.fromText("\xC3\x89t\xC3\xA9", &out));  // "Été" differs outside ASCII
    EXPECT_FALSE(d.fromText("Tube Clip ", &out));         // length differs
}

// What every row shows reads back as the value it shows.
TEST(ParamDesc, EveryTableRowReadsBackItsOwnText) {
    for (const ParamDesc& d : parameterTable()) {
        // Beyond the three fixed points, 0.37 normalised adds an interior value on each row's own
        // curve.
        for (const double v : {d.minValue, d.defaultValue, d.maxValue, d.normalizedToPlain(0.37)}) {
            const std::string text = d.toText(v);
            SCOPED_TRACE(d.name + " \"" + text + "\"");
            double back = kNaN;
            ASSERT_TRUE(d.fromText(text.c_str(), &back));
            // The tolerance is half a unit in the last shown decimal: 2 decimals give 0.005.
            // Stepped rows must read back exactly. Hertz below 1 kHz shows whole hertz, so the
            // bound is 0.5. "12.50 kHz" resolves to 10 Hz, so the bound from 1 kHz up is 5.
            double tolerance = 0.5 * std::pow(10.0, -d.decimals) + 1e-9;
            if (d.stepped)
                tolerance = 0.0;
            else if (d.unit == Unit::Hertz)
                tolerance = v >= 1000.0 ? 5.0 : std::max(tolerance, 0.5);
            EXPECT_NEAR(back, v, tolerance);
        }
    }
}

TEST(ParamDesc, ClapFlagsFollowTheDescriptorFlags) {
    struct Case {
        std::uint32_t id;
        std::uint32_t flags;
    };
    // Each expected value is the whole mask that clapFlags returns, so adding or dropping one flag
    // on a row changes the number compared here.
    const Case cases[] = {
        {param_id::oscRatio(0), 0x10421},     // Freq Ratio 1: stepped, enum, modulatable, automatable
        {param_id::funcTrig(0), 0x404},       // FN Trig 1: hidden, modulatable
        {param_id::oscLevel(0), 0xC20},       // per-note modulatable
        {param_id::kMpeMode, 0x10021},        // device setting has no flag of its own
        {param_id::kBendOverrideRange, 0x1},  // stepped without names: no enum
        {param_id::kAftertouchAttack, 0x0},  {param_id::kTune, 0x20},
    };
    for (const Case& c : cases) EXPECT_EQ(byId(c.id).clapFlags(), c.flags) << byId(c.id).name;
}

// Makes a comma-decimal locale the process locale for one test, building it
// into a temporary folder when the system has none installed.
class CommaLocale {
public:
    // setlocale returns storage that later calls overwrite, so the previous locale name is copied
    // into a string before it is changed.
    CommaLocale() {
        previous = std::setlocale(LC_ALL, nullptr);
        if (tryLocale("de_DE.UTF-8") || tryLocale("de_DE.utf8")) return;
        // The folder name carries the process id, so concurrent test runs do not share or delete
        // each other's locale files.
        folder = std::filesystem::temp_directory_path() / ("tw-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + (folder / "de_DE").string() + "' >/dev/null 2>&1";
        // localedef compiles the locale into the folder, and LOCPATH points the C library at it
        // before the short name is tried.
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", folder.c_str(), 1);
            tryLocale("de_DE");
        }
    }
    ~CommaLocale() {
        // Restores the saved locale, clears LOCPATH and removes any compiled locale, so later
        // tests run unaffected.
        std::setlocale(LC_ALL, previous.c_str());
        ::unsetenv("LOCPATH");
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    bool active() const { return isActive; }

private:
    // A locale that loads but does not print 1.5 as "1,5" is not accepted, so active() reports
    // true only when the comma decimal really takes effect.
    bool tryLocale(const char* name) {
        if (std::setlocale(LC_ALL, name) == nullptr) return false;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        isActive = std::string(buffer) == "1,5";
        return isActive;
    }
    std::string previous;
    std::filesystem::path folder;
    bool isActive = false;
};

TEST(ParamDesc, TextIgnoresTheProcessLocale) {
    struct Sample {
        std::uint32_t id;
        double plain;
    };
    const Sample samples[] = {{param_id::oscFreqFixed(0), 12500.0}, {param_id::lfoRate(0), 2.0},
                              {param_id::envAttack(0), 5.0},        {param_id::kCvAFeedback, 7.08},
                              {param_id::oscPitch(0), -1.25},       {param_id::kLunFlangeFeedback, -6.1}};
    std::vector<std::string> inC;
    // The expected texts are recorded before the locale changes, so they are the C-locale forms.
    for (const Sample& s : samples) inC.push_back(byId(s.id).toText(s.plain));

    CommaLocale locale;
    // The test is skipped rather than failed when no comma locale is installed and none can be
    // built.
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef missing?)";
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const ParamDesc& d = byId(samples[i].id);
        EXPECT_EQ(d.toText(samples[i].plain), inC[i]) << d.name;
        double back = 0.0;
        ASSERT_TRUE(d.fromText(inC[i].c_str(), &back));
        EXPECT_NEAR(back, samples[i].plain, 0.01) << d.name;
    }
    double out = 0.0;
    // Parsing stops at the comma, so "1,5" reads as 1.
    ASSERT_TRUE(byId(param_id::oscLevel(0)).fromText("1,5", &out));
    EXPECT_EQ(out, 1.0);  // a comma ends the number, as in the C locale
    // The harmonic labels keep a point decimal under the comma locale.
    EXPECT_EQ(harmonicChoices().front(), "0.5");

    // The process locale itself is left as the host set it.
    char buffer[16];
    // The process locale must still be the comma one, showing that formatting and parsing never
    // switched it back.
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5");
}

}  // namespace
}  // namespace tarnwick
