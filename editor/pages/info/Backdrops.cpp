/*
 * Implements the two backdrops. Each StormView draw steps the motion from the clock and turns its
 * values into uniforms. It then renders them inline in synchronous mode, or else takes the
 * worker's latest image, publishes the new inputs and makes sure the worker and a poll timer are
 * running. The timer redraws only when the worker has a fresh frame. SandWeb is driven by its own
 * timer. A reseed places anchor nodes on a shell that avoids a random hole. The web then grows by
 * splitting edges until it reaches the tier's edge target, holds for 90 seconds, fades out over 3
 * seconds and reseeds. Every tick it also relaxes its springs and eases its view centre and
 * radius.
 */
#include "editor/pages/info/Backdrops.h"

#include <algorithm>
#include <cmath>

#include "params/MidiActivity.h"
#include "params/MeterSource.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"

namespace tarnwick {
namespace {

constexpr float kTwoPi = 6.28318530718f;

using WebVec = SandWeb::Vec3;

WebVec operator+(WebVec a, WebVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
WebVec operator-(WebVec a, WebVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
WebVec operator*(WebVec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(WebVec a, WebVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(WebVec a) { return std::sqrt(dot(a, a)); }
WebVec normalised(WebVec a) {
    const float n = length(a);
    // A zero vector maps to +z instead of dividing by zero.
    return n > 0.f ? a * (1.f / n) : WebVec{0.f, 0.f, 1.f};
}
WebVec lerp(WebVec a, WebVec b, float t) { return a + (b - a) * t; }

// Shell points lie at least this far (radians) from the hole.
constexpr float kHoleAngle = 0.96f;
// Nodes are placed at this radius with up to 16% jitter either way, so between about 0.605 and
// 0.835.
constexpr float kShellRadius = 0.72f;

}  // namespace

// ---- StormView

StormView::StormView(const MeterSource& meters, const MidiActivity& activity)
    : ScaledFrame("storm_view"), meterSource(meters), midiActivity(activity) {
    setIgnoresMouseEvents(true, false);
    // Each draw stretches an opaque frame over all of the view, or draws nothing.
    setOpaque(true);
}

// Stops the timer and the worker before the members they use are destroyed.
StormView::~StormView() { stopRendering(); }

void StormView::stopRendering() {
    stopTimer();
    worker.stop();
}

// A tier of zero stops rendering. A positive tier only asks for a draw, because draw is where the
// worker is restarted.
void StormView::setTier(int t) {
    tierCopy = t;
    motion.tier = t;
    if (t <= 0)
        stopRendering();
    else
        redraw();  // the first draw starts the worker again
}

void StormView::setSynchronous(bool on) {
    synchronous = on;
    // Draw then renders inline, so the worker and the poll timer are no longer needed.
    if (on) stopRendering();
}

void StormView::timerCallback() {
    // With no fresh frame there is no redraw, so the draw rate falls to the worker's rate.
    if (worker.hasFresh()) redraw();
}

void StormView::fastForward(double seconds) {
    // The clock is restarted before and after the synthetic timestamps, which start at 1 µs. This
    // way neither the first step nor the next real draw measures time against the other clock.
    motion.restartClock();
    std::int64_t micros = 1;
    // The step count is seconds / kMaxStep, rounded up.
    for (double done = 0.0; done < seconds; done += StormMotion::kMaxStep) {
        motion.frame(micros, midiActivity);
        micros += static_cast<std::int64_t>(StormMotion::kMaxStep * 1e6);
    }
    motion.restartClock();
}

int StormView::divisorFor(int frameHeight) {
    // About 190 buffer rows: a quarter of the editor's default height, a half of small ones.
    return std::clamp((frameHeight + 95) / 190, 2, storm::Renderer::kDivisor);
}

void StormView::visibilityChanged() {
    if (!isVisible()) {
        stopRendering();
        // Shown again, the storm goes on from where it stood instead of jumping.
        motion.restartClock();
    }
}

void StormView::draw(ui::Canvas& canvas) {
    ++draws;
    // nowMs × 1000 gives the motion a timestamp in microseconds.
    motion.frame(ui::nowMs() * 1000, midiActivity);
    const float dpi = canvas.dpiScale();
    // Size in device pixels, at least 1: a width of 400 at dpi 2 gives 800.
    const int w = std::max(1, static_cast<int>(std::lround(width() * dpi)));
    const int h = std::max(1, static_cast<int>(std::lround(height() * dpi)));
    const storm::Uniforms u = storm::uniformsFrom(motion.values(meterSource), canvas.time());
    const int divisor = divisorFor(h);

    const storm::Image* image = nullptr;
    if (synchronous) {
        inlineRenderer.render(u, w, h, divisor, inlineImage);
        image = &inlineImage;
    } else if (tierCopy > 0) {
        // Taken before the new inputs go out: a frame rendered from them (the worker may
        // finish one before this draw goes on) then waits as fresh for the timer to find,
        // where taken here it would leave the worker with nothing new to draw and the
        // timer with nothing fresh to find, and the storm would stand still.
        image = worker.latest();
        worker.publish(u, w, h, divisor);
        worker.start();
        // The poll timer is started only once and keeps running until stopRendering.
        if (!isRunning()) startTimer(kPollMs);
    }
    // This is false at tier 0 when not synchronous, and while the worker has not yet finished its
    // first frame.
    showing = image != nullptr;
    if (image) {
        canvas.setColor(0xffffffffu);
        canvas.stretch(image->pixels.data(), image->width, image->height, 0.f, 0.f, width(), height(), true);
    }
    // Rendered here, the next frame is drawn at the next display frame; from the worker,
    // when the timer finds it finished.
    if (synchronous) redraw();
}

// ---- SandWeb

SandWeb::SandWeb(const MeterSource& meters, const MidiActivity& activity)
    : ScaledFrame("sand_web"), meterSource(meters), midiActivity(activity) {
    setIgnoresMouseEvents(true, false);
    // Starts from the current note count, so notes played before construction do not trigger a
    // flash on the first tick.
    lastNotes = static_cast<std::uint32_t>(midiActivity.count(MidiActivity::kNote));
    reseed();
}

void SandWeb::setQuality(int tier) {
    tier = std::clamp(tier, 0, 2);
    // Setting the same tier does nothing. Tier 0 keeps the current web but stops the timer.
    if (tier == quality) return;
    quality = tier;
    if (quality > 0) reseed();
    restartTimer();
    redraw();
}

void SandWeb::restartTimer() {
    const int interval = kTiers[static_cast<std::size_t>(quality)].intervalMs;
    if (isVisible() && quality > 0 && interval > 0)
        startTimer(interval);
    else
        stopTimer();
}

// A xorshift generator with shifts 13, 17 and 5. A non-zero state never becomes zero, and the
// initial state is non-zero.
std::uint32_t SandWeb::nextRandom() {
    std::uint32_t x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    return x;
}

// Keeps the top 24 bits and scales them by 2^-24, giving a value in [0, 1).
float SandWeb::randomFloat() { return static_cast<float>(nextRandom() >> 8) * (1.f / 16777216.f); }

// A uniform z in [-1, 1] with a uniform azimuth gives a direction uniform over the sphere. The
// max() guards against rounding just past 1.
SandWeb::Vec3 SandWeb::randomDirection() {
    const float azimuth = kTwoPi * randomFloat();
    const float z = 2.f * randomFloat() - 1.f;
    const float ring = std::sqrt(std::max(0.f, 1.f - z * z));
    return {ring * std::cos(azimuth), ring * std::sin(azimuth), z};
}

SandWeb::Vec3 SandWeb::randomShellPoint() {
    const float cosHole = std::cos(kHoleAngle);
    for (int i = 0; i < 64; ++i) {
        const Vec3 d = randomDirection();
        // A dot product at or below cos(0.96) means the point is at least 0.96 rad from the hole.
        // There are up to 64 tries before the fallback.
        if (dot(d, hole) <= cosHole) return d * (kShellRadius * (1.f + 0.16f * (2.f * randomFloat() - 1.f)));
    }
    return hole * -kShellRadius;  // opposite the hole: always on the open shell
}

// Links the new node to its nearest existing node, with a rest length 5% short of their distance
// so the edge starts slightly taut. The very first node gets no edge.
void SandWeb::addNode(Vec3 p) {
    int nearest = -1;
    float best = 0.f;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const float d = length(nodes[i] - p);
        if (nearest < 0 || d < best) {
            nearest = static_cast<int>(i);
            best = d;
        }
    }
    nodes.push_back(p);
    if (nearest >= 0) edges.push_back({nearest, static_cast<std::int32_t>(nodes.size() - 1), 0.95f * best, webTime});
}

void SandWeb::setState(int s) {
    lifeState = s;
    stateStart = webTime;
}

// Builds a walk of seed nodes. Each step moves 0.7 along a tangent from the previous node, about
// 0.61 rad, retried 48 times to stay off the hole and otherwise jumping to a random shell point.
// Each node links to its nearest node, not necessarily the previous one. Tiers 1 and 2 give 20
// nodes and 19 edges, while tier 0 gives a single node. Every seed node counts as an anchor, so
// relax never moves them.
void SandWeb::reseed() {
    nodes.clear();
    edges.clear();
    degrees.clear();
    hole = randomDirection();
    const int seeds = kTiers[static_cast<std::size_t>(quality)].seedNodes;
    addNode(randomShellPoint());
    if (quality > 0) {
        const float cosHole = std::cos(kHoleAngle);
        const std::size_t want = static_cast<std::size_t>(std::max(seeds, 2));
        while (nodes.size() < want) {
            const Vec3 from = normalised(nodes.back());
            Vec3 direction = normalised(randomShellPoint());
            for (int i = 0; i < 48; ++i) {
                // A step of 0.7 along a random tangent of the sphere at the previous node.
                const Vec3 v = randomDirection();
                // Removes v's component along `from`, which leaves a direction in the sphere's
                // tangent plane.
                const Vec3 tangent = normalised(v - from * dot(v, from));
                const Vec3 d = normalised(from + tangent * 0.7f);
                if (dot(d, hole) <= cosHole) {
                    direction = d;
                    break;
                }
            }
            addNode(direction * (kShellRadius * (1.f + 0.16f * (2.f * randomFloat() - 1.f))));
        }
    }
    degrees.assign(nodes.size(), 0);
    for (const Edge& e : edges) {
        ++degrees[static_cast<std::size_t>(e.a)];
        ++degrees[static_cast<std::size_t>(e.b)];
    }
    forces.assign(nodes.size(), {});
    anchorCount = static_cast<int>(nodes.size());
    setState(kGrowing);
    fade = 1.f;
}

// Picks the longest of 10 random edges and a point 18–82% along it. Among 14 random edges that
// share no endpoint with it, the closest point farther than 0.045 becomes the other end of a
// bridge, which is rejected if longer than 0.6. A success adds two nodes of degree 3 and three
// edges. The old endpoints keep their degree, since each replaced edge keeps its endpoint.
bool SandWeb::splitOnce() {
    if (edges.size() < 2) return false;
    const auto randomEdge = [this] { return static_cast<std::size_t>(nextRandom() % edges.size()); };
    const auto edgeLength = [this](const Edge& e) {
        return length(nodes[static_cast<std::size_t>(e.b)] - nodes[static_cast<std::size_t>(e.a)]);
    };
    std::size_t first = randomEdge();
    for (int i = 1; i < 10; ++i) {
        const std::size_t k = randomEdge();
        if (edgeLength(edges[k]) > edgeLength(edges[first])) first = k;
    }
    const Edge e1 = edges[first];
    const float t1 = 0.18f + 0.64f * randomFloat();
    const Vec3 p1 = lerp(nodes[static_cast<std::size_t>(e1.a)], nodes[static_cast<std::size_t>(e1.b)], t1);

    std::size_t second = 0;
    float t2 = 0.f, nearest = -1.f;
    Vec3 p2;
    for (int i = 0; i < 14; ++i) {
        const std::size_t k = randomEdge();
        const Edge& e = edges[k];
        const float t = 0.18f + 0.64f * randomFloat();
        if (e.a == e1.a || e.a == e1.b || e.b == e1.a || e.b == e1.b) continue;
        const Vec3 p = lerp(nodes[static_cast<std::size_t>(e.a)], nodes[static_cast<std::size_t>(e.b)], t);
        const float d = length(p - p1);
        if (d > 0.045f && (nearest < 0.f || d < nearest)) {
            nearest = d;
            second = k;
            t2 = t;
            p2 = p;
        }
    }
    if (nearest < 0.f || nearest > 0.6f) return false;

    const Edge e2 = edges[second];
    const auto n1 = static_cast<std::int32_t>(nodes.size()), n2 = n1 + 1;
    nodes.push_back(p1);
    nodes.push_back(p2);
    // Each split edge keeps its first half in place and gains its second half.
    edges[first] = {e1.a, n1, e1.rest * t1, e1.birth};
    edges.push_back({n1, e1.b, e1.rest * (1.f - t1), e1.birth});
    edges[second] = {e2.a, n2, e2.rest * t2, e2.birth};
    edges.push_back({n2, e2.b, e2.rest * (1.f - t2), e2.birth});
    edges.push_back({n1, n2, 0.95f * nearest, webTime});
    degrees.push_back(3);
    degrees.push_back(3);
    forces.resize(nodes.size());
    return true;
}

void SandWeb::relax(float k) {
    std::fill(forces.begin(), forces.end(), Vec3{});
    for (const Edge& e : edges) {
        const Vec3 d = nodes[static_cast<std::size_t>(e.b)] - nodes[static_cast<std::size_t>(e.a)];
        const float distance = length(d);
        if (distance <= 0.f) continue;
        // The pull is a vector of length (distance − rest) along the edge, drawing a stretched
        // edge's ends together. For example, a length of 0.5 with a rest of 0.4 pulls with 0.1.
        const Vec3 pull = d * ((distance - e.rest) / distance);
        forces[static_cast<std::size_t>(e.a)] = forces[static_cast<std::size_t>(e.a)] + pull;
        forces[static_cast<std::size_t>(e.b)] = forces[static_cast<std::size_t>(e.b)] - pull;
    }
    // Steps are divided by degree + 1, so well-linked nodes move less. With k = 0.12, a pull of
    // 0.1 moves a degree-3 node by 0.003.
    for (std::size_t i = static_cast<std::size_t>(anchorCount); i < nodes.size(); ++i)
        nodes[i] = nodes[i] + forces[i] * (k / (static_cast<float>(degrees[i]) + 1.f));
}

void SandWeb::timerCallback() {
    const Tier& t = kTiers[static_cast<std::size_t>(quality)];
    const float interval = static_cast<float>(t.intervalMs) / 1000.f;
    webTime += interval;
    // The target is the larger output peak times 1.6, capped at 1. The level then rises by half
    // the gap per tick and falls by 6% of it.
    const float target = std::min(1.6f * std::max(meterSource.outputLeft.load(std::memory_order_relaxed),
                                                  meterSource.outputRight.load(std::memory_order_relaxed)),
                                  1.f);
    level += (target - level) * (target > level ? 0.5f : 0.06f);
    // At a 50 ms tick the flash shrinks by about 14% per tick.
    flash *= std::exp(-3.f * interval);
    int budget = 10;
    const auto notes = static_cast<std::uint32_t>(midiActivity.count(MidiActivity::kNote));
    if (notes != lastNotes) {
        lastNotes = notes;
        flash = 1.f;
        // New notes reset the flash to full and raise the split budget from 10 to 13 for this
        // tick.
        budget = 13;
    }

    if (lifeState == kGrowing) {
        int grown = 0;
        for (int attempt = 0; attempt < 4 * budget && grown < budget; ++attempt) {
            // Starting from 19 edges, each split adds 3, so 74 splits reach 241 and hold. That
            // takes at least 8 ticks at a budget of 10.
            if (static_cast<std::int32_t>(edges.size()) >= t.targetEdges) break;
            if (splitOnce()) ++grown;
        }
        if (static_cast<std::int32_t>(edges.size()) >= t.targetEdges) setState(kHolding);
    } else if (lifeState == kHolding) {
        if (webTime - stateStart >= 90.f) setState(kFading);
    } else {
        // The fade falls linearly to zero over 3 seconds, and a new web is seeded once it reaches
        // zero.
        fade = std::max(0.f, 1.f - (webTime - stateStart) / 3.f);
        if (fade <= 0.f) reseed();
    }
    relax(0.12f);

    // angleA turns at 0.03 rad/s plus contributions from the flash and the level. angleB turns at
    // 0.13 rad/s scaled by 1 + level.
    angleA += interval * (0.05f * flash + 0.16f * level + 0.03f);
    angleB += 0.13f * interval * (1.f + level);
    if (!nodes.empty()) {
        Vec3 mean;
        for (const Vec3& n : nodes) mean = mean + n;
        mean = mean * (1.f / static_cast<float>(nodes.size()));
        std::vector<float> distances;
        distances.reserve(nodes.size());
        for (const Vec3& n : nodes) distances.push_back(length(n - mean));
        // Takes the distance at the 88th percentile: with 40 nodes this is index 35. nth_element
        // only partially orders the vector, which is enough to find that one value.
        const std::size_t at = std::min(distances.size() - 1, distances.size() * 88 / 100);
        std::nth_element(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(at), distances.end());
        viewCentre = lerp(viewCentre, mean, 0.05f);
        // The centre and radius ease 5% toward their targets each tick, and the radius never
        // targets less than 0.05.
        viewRadius += (std::max(distances[at], 0.05f) - viewRadius) * 0.05f;
    }
    redraw();
}

}  // namespace tarnwick
