// Guard rules on modulation rows and loudness: illegal, duplicate, deep and
// excess rows, modulation that can swing a carrier or the cutoff to nothing,
// and the overall loudness against the root.
#include "genetics/Guard.h"

#include "genetics/RigValues.h"
#include "genetics/RoutingMoves.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

// Slack used when comparing a depth with its cap, with the parent's depth and with a swing floor.
// swings() also drops rows shallower than this.
constexpr double kDepthTolerance = 1e-9;
// Slack on the loudness band and on how close the rescale must come to its target before it stops.
constexpr double kTolerance = 1e-6;
// Cap on the total row count. Past it, any new row can be removed, whatever its source or target.
constexpr std::size_t kMaxRows = 40;
// A source may feed at most six rows, unless the parent already had more from it.
constexpr std::int32_t kMaxRowsFromSource = 6;
// Each pass removes at most one row, so this also bounds how many rows one call can drop.
constexpr int kMaxRowPasses = 64;
// The rescale runs a few times because clamped levels and recomputed roles can leave it short of
// the target.
constexpr int kLoudnessPasses = 4;
// Weights of the sub and noise levels in the loudness sum, applied to their percent values divided
// by 100.
constexpr double kSubWeight = 0.707;
constexpr double kNoiseWeight = 0.577;
// A level at or above this counts as full and cannot be raised.
constexpr double kFullLevel = 0.999999999;

// Matching is on source and target only, so a row the parent had at another depth still counts as
// inherited.
bool inherited(const Genome& parent, const ModAssignment& row) { return parent.row(row.source, row.target) != nullptr; }

// New rows must never switch a generator's cycling or feed the hidden
// trigger inputs: those belong to the patch's own wiring.
bool forbiddenDestination(std::uint32_t id) {
    switch (id) {
    case param_id::funcCycle(0):
    case param_id::funcCycle(1):
    case param_id::funcIn(0):
    case param_id::funcIn(1):
    case param_id::kSeqClock:
    case param_id::kSeqReset: return true;
    default: return false;
    }
}

// The cutoff may take four incoming rows; every other destination takes three.
std::int32_t rowLimitOf(std::uint32_t id) { return id == param_id::kFilterFreq ? 4 : 3; }

// A row counts in the downward swing when it can pull its destination
// below the set value: every bipolar row, and unipolar rows of negative depth.
bool swingsDown(const ModAssignment& row) { return sourceIsBipolar(row.source) || row.depth < 0.0; }

// Unipolar rows of positive depth add nothing. For example, a bipolar row of 0.2 and a unipolar
// row of -0.1 into one id give 0.3.
double downwardSwing(const Genome& g, std::uint32_t id) {
    double sum = 0.0;
    for (const ModAssignment& r : g.rows)
        if (r.target == id && swingsDown(r)) sum += std::abs(r.depth);
    return sum;
}

double loudnessOf(const Genome& g) {
    return rolesOf(g).totalLoudness + kSubWeight * g.value(param_id::kSubLevel, 0.0) / 100.0 +
           kNoiseWeight * g.value(param_id::kNoiseLevel, 0.0) / 100.0;
}

// Index of the last row that is not inherited and passes `counts`, or -1.
template <class Pred>
std::ptrdiff_t lastNewRow(const Genome& child, const Genome& parent, Pred counts) {
    // Walks backwards so the most recently added new row is picked; rows the parent already had
    // are never picked.
    for (auto i = static_cast<std::ptrdiff_t>(child.rows.size()) - 1; i >= 0; --i) {
        const ModAssignment& r = child.rows[static_cast<std::size_t>(i)];
        if (!inherited(parent, r) && counts(r)) return i;
    }
    return -1;
}

}  // namespace

// Runs three phases in order: legality, depth caps, then row counts. The counts are taken after
// the first two phases have dropped rows, so removed rows are not counted twice. Every breach is
// reported; rows change only when repairs are enabled.
void Guard::rowLimits() {
    const ParameterRig& rig = *context->rig;

    // Illegal or duplicate rows.
    std::vector<ModAssignment> kept;
    kept.reserve(child->rows.size());
    for (const ModAssignment& r : child->rows) {
        // Duplicates are checked against the rows already kept, so the first copy stays and later
        // copies are dropped.
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&r](const ModAssignment& k) {
            return k.source == r.source && k.target == r.target;
        });
        // Forbidden destinations reject only new rows; an inherited row into one is kept as long
        // as its routing is allowed.
        const bool bad = duplicate || !rig.routingAllowed(r.source, r.target) ||
                         (!inherited(*parent, r) && forbiddenDestination(r.target));
        if (bad)
            report(Rule::RowLegality, "illegal or duplicate row");
        else
            kept.push_back(r);
    }
    if (fix && kept.size() != child->rows.size()) child->rows = std::move(kept);

    // Depths over their caps; a row no deeper than its parent's passes.
    const Roles roles = rolesOf(*child);
    // The roles are computed once before the loop, so caps are not recomputed as earlier rows
    // shrink.
    for (ModAssignment& r : child->rows) {
        const double cap = depthCap(*child, roles, r.source, r.target);
        const double depth = std::abs(r.depth);
        if (!(depth > cap + kDepthTolerance)) continue;
        // A row the parent had at least as deep passes. With a cap of 0.3 and a child depth of
        // 0.5, a parent depth of 0.5 passes but 0.4 is reported.
        if (const ModAssignment* p = parent->row(r.source, r.target);
            p && std::abs(p->depth) >= depth - kDepthTolerance)
            continue;
        report(Rule::RowDepth, "row depth over its cap");
        // Clamping keeps the sign, so -0.5 with a cap of 0.3 becomes -0.3. A cap of zero or less
        // zeroes the row, and the erase below removes it.
        if (fix) r.depth = cap <= 0.0 ? 0.0 : std::clamp(r.depth, -cap, cap);
    }
    if (fix) std::erase_if(child->rows, [](const ModAssignment& r) { return r.depth == 0.0; });

    // Too many rows. Each pass removes the last new row that adds to the
    // breach it found (any new row for the overall count).
    for (int pass = 0; pass < kMaxRowPasses; ++pass) {
        std::ptrdiff_t victim = -1;
        bool breach = false;
        // The per-target and per-source limits are checked only once the total is within 40.
        if (child->rows.size() > kMaxRows) {
            breach = true;
            victim = lastNewRow(*child, *parent, [](const ModAssignment&) { return true; });
        } else {
            for (const ModAssignment& r : child->rows) {
                const std::int32_t into = child->rowsTo(r.target);
                // A breach counts only where the child has more rows than the parent. With 5
                // inherited rows into a level, 5 passes and 6 is reported.
                if (into > rowLimitOf(r.target) && into > parent->rowsTo(r.target)) {
                    breach = true;
                    const std::uint32_t id = r.target;
                    victim = lastNewRow(*child, *parent, [id](const ModAssignment& x) { return x.target == id; });
                    break;
                }
                const std::int32_t from = child->rowsFrom(r.source);
                if (from > kMaxRowsFromSource && from > parent->rowsFrom(r.source)) {
                    breach = true;
                    const dsp::ModSource s = r.source;
                    victim = lastNewRow(*child, *parent, [s](const ModAssignment& x) { return x.source == s; });
                    break;
                }
            }
        }
        if (!breach) return;
        report(Rule::RowLegality, "too many rows");
        // A victim of -1 means every row behind the breach is inherited; returning here stops the
        // loop from reporting the same breach again and again.
        if (!fix || victim < 0) return;
        child->rows.erase(child->rows.begin() + victim);
    }
}

// The floor is the lower of the parent's own low point and a fixed value (0.1 for a level, 0.2 for
// the cutoff), so the child is never held to more than its parent reached.
void Guard::swings() {
    const ParameterRig& rig = *context->rig;
    const Roles r = rolesOf(*child);

    // Shrinks the last new row into id that swings it down, by the amount
    // the floor is missed; when that is not enough (or there is no such
    // row), `raise` lifts the set value to floor + the swing that remains.
    const auto mend = [&](std::uint32_t id, double setValue, double floor, double low, auto raise) {
        const std::ptrdiff_t i =
            lastNewRow(*child, *parent, [id](const ModAssignment& x) { return x.target == id && swingsDown(x); });
        if (i >= 0) {
            ModAssignment& row = child->rows[static_cast<std::size_t>(i)];
            // The row shrinks by the shortfall. For example, level 0.3, swing 0.35, floor 0.1: low
            // is -0.05, the shortfall is 0.15, the depth becomes 0.2 and 0.3 - 0.2 meets the
            // floor. A row shallower than the shortfall goes to 0.
            const double shrunk = std::max(0.0, std::abs(row.depth) - (floor - low));
            row.depth = std::copysign(shrunk, row.depth);
            if (setValue - downwardSwing(*child, id) >= floor - kDepthTolerance) return;
        }
        // For example, with 0.2 of swing left and a floor of 0.1, the set value is raised to 0.3.
        raise(std::clamp(floor + downwardSwing(*child, id), 0.0, 1.0));
    };

    for (int k = 0; k < 4; ++k) {
        // Uses the roles taken at entry; a carrier that also modulates is skipped.
        if (!r.isCarrier[k] || r.isModulator[k]) continue;
        bool otherLoud = false;
        // The operator is left alone when another carrier at level 0.25 or more keeps the patch
        // sounding.
        for (int o = 0; o < 4; ++o) otherLoud = otherLoud || (o != k && r.isCarrier[o] && r.level[o] >= 0.25);
        if (otherLoud) continue;
        const std::uint32_t id = param_id::oscLevel(k);
        // For example, a parent level of 50 with a swing of 0.6 gives a floor of -0.1; a parent
        // with no swing is capped at 0.1.
        const double floor = std::min(parent->value(id, 0.0) / 100.0 - downwardSwing(*parent, id), 0.1);
        const double low = r.level[k] - downwardSwing(*child, id);
        if (!(low < floor - kDepthTolerance)) continue;
        report(Rule::CarrierSwing, opName(k) + " can swing to silence");
        if (!fix) continue;
        mend(id, r.level[k], floor, low, [&](double level) { set(id, 100.0 * level); });
    }

    const std::int32_t type = roundedInt(child->value(param_id::kFilterType, 0.0), 0);
    // These are the low-pass types. The cutoff is compared in normalized units and written back
    // through plainOf.
    if (type == 1 || type == 4 || type == 7 || type == 8 || type == 10) {
        const std::uint32_t id = param_id::kFilterFreq;
        const double c = normOf(rig, id, child->value(id, 0.0));
        const double p = normOf(rig, id, parent->value(id, 0.0));
        const double floor = std::min(p - downwardSwing(*parent, id), 0.2);
        const double low = c - downwardSwing(*child, id);
        if (low < floor - kDepthTolerance) {
            report(Rule::CutoffSwing, "cutoff can swing shut");
            if (fix) mend(id, c, floor, low, [&](double n) { set(id, plainOf(rig, id, n)); });
        }
    }
    // Shrunk rows are dropped below the tolerance rather than only at exact zero.
    if (fix) std::erase_if(child->rows, [](const ModAssignment& x) { return std::abs(x.depth) < kDepthTolerance; });
}

// The child's loudness must stay within 30% of the root's; otherwise adjustable levels are scaled
// toward a point just inside that band.
void Guard::loudness() {
    const double lc = loudnessOf(*child);
    const double lr = loudnessOf(*ancestor);
    // A silent child, or a root at 0.05 or below, is not checked.
    if (!(lc > 0.0) || lr <= 0.05) return;
    const double lo = 0.7 * lr;
    const double hi = 1.3 * lr;
    if (lc >= lo - kTolerance && lc <= hi + kTolerance) return;

    const Roles roles = rolesOf(*child);
    std::array<bool, 4> adjustable = {};
    bool anySounding = false;
    for (int k = 0; k < 4; ++k) {
        // Only pure carriers are adjustable at first.
        adjustable[k] = roles.isCarrier[k] && !roles.isModulator[k];
        anySounding = anySounding || (adjustable[k] && roles.loudness[k] > 0.0);
    }
    const double sub = child->value(param_id::kSubLevel, 0.0);
    const double noise = child->value(param_id::kNoiseLevel, 0.0);
    // Only carriers that also modulate are left: they carry the sound.
    if (!anySounding && sub <= 0.0 && noise <= 0.0)
        for (int k = 0; k < 4; ++k) adjustable[k] = roles.isCarrier[k];

    double carriers = 0.0;
    // Headroom means something can still rise; a child that is too quiet with no headroom is left
    // unreported.
    bool headroom = (sub > 0.0 && sub < 100.0) || (noise > 0.0 && noise < 100.0);
    for (int k = 0; k < 4; ++k) {
        if (!adjustable[k]) continue;
        carriers += roles.loudness[k];
        headroom = headroom || roles.level[k] < kFullLevel;
    }
    const double total = carriers + kSubWeight * sub / 100.0 + kNoiseWeight * noise / 100.0;
    if (total <= 0.0 || (lc < lo && !headroom)) return;
    report(Rule::Loudness, "loudness " + number(lc) + " outside [" + number(lo) + ", " + number(hi) + "]");

    // For a root loudness of 1.0 the band is 0.7 to 1.3. A child at 0.5 targets 0.714; a child at
    // 1.5 targets 1.274.
    const double target = lc < 1.02 * lo ? 1.02 * lo : std::min(0.98 * hi, lc);
    for (int pass = 0; pass < kLoudnessPasses; ++pass) {
        const Roles now = rolesOf(*child);
        const double l = loudnessOf(*child);
        if (std::abs(l - target) < kTolerance) return;
        const bool down = l >= target;
        const double s = child->value(param_id::kSubLevel, 0.0);
        const double n = child->value(param_id::kNoiseLevel, 0.0);
        std::array<bool, 4> counted = {};
        double a = 0.0;
        for (int k = 0; k < 4; ++k) {
            // When raising, full carriers are left out, and so are sub and noise at 100, since
            // they cannot grow. When lowering, everything sounding counts.
            counted[k] = adjustable[k] && now.loudness[k] > 0.0 && (down || now.level[k] < kFullLevel);
            if (counted[k]) a += now.loudness[k];
        }
        const bool subCounted = s > 0.0 && (s < 100.0 || down);
        const bool noiseCounted = n > 0.0 && (n < 100.0 || down);
        if (subCounted) a += kSubWeight * s / 100.0;
        if (noiseCounted) a += kNoiseWeight * n / 100.0;
        if (a <= 1e-9) return;
        // Levels enter loudness to the power 1.4, sub and noise linearly.
        const double m = std::max(0.0, (target - (l - a)) / a);
        // m scales the movable part a so that (l - a) + m * a hits the target. For example, l 0.5,
        // a 0.4 and target 0.714 give m 1.535, and levels use m to the power 1/1.4.
        const double q = std::pow(m, 1.0 / 1.4);
        // Levels clamp at full, which can leave the target short; the next pass recomputes and
        // tries again.
        for (int k = 0; k < 4; ++k)
            if (counted[k]) set(param_id::oscLevel(k), 100.0 * std::clamp(now.level[k] * q, 0.0, 1.0));
        if (subCounted) set(param_id::kSubLevel, std::min(100.0, s * m));
        if (noiseCounted) set(param_id::kNoiseLevel, std::min(100.0, n * m));
    }
}

}  // namespace tarnwick::genetics::detail
