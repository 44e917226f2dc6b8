#pragma once
// The two animated page backdrops. StormView is the cloud of soft particles behind the
// Genetics and Info pages: it steps its motion on every drawn frame, hands the values to
// a worker thread that renders the cloud on the CPU, and stretches the newest finished
// image over the page. It redraws when the worker has finished a frame (a display-rate
// timer looks), so the window is composited at the worker's rate, not the display's. SandWeb is a web of strands grown
// on a spherical shell; the editor keeps it hidden on every page and uses it only as the holder of the eye-candy tier,
// so its simulation runs but it draws nothing. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "editor/pages/info/StormMotion.h"
#include "editor/pages/info/StormRenderer.h"
#include "editor/pages/info/StormWorker.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/EventTimer.h"

namespace tarnwick {

struct MeterSource;
struct MidiActivity;

class StormView final : public ScaledFrame, public ui::EventTimer {
public:
    StormView(const MeterSource& meters, const MidiActivity& activity);
    ~StormView() override;

    // The eye-candy tier (2 at construction): 0 stops the renderer, 1 thins the cloud.
    void setTier(int t);
    int tier() const { return tierCopy; }

    // Envelopes and orientation for a step of dt seconds.
    void listen(float dt) { motion.listen(dt, midiActivity); }
    // The twelve values the cloud is drawn with this frame.
    StormMotion::Values shaderValues() const { return motion.values(meterSource); }
    const StormMotion& stormMotion() const { return motion; }

    // Renders on the main thread inside draw instead of on the worker, so that a frame
    // depends only on the clock and the seed (screenshots, tests).
    void setSynchronous(bool on);
    // Restarts the motion from a fixed seed.
    void setSeed(std::uint32_t seed) { motion = StormMotion(seed); }
    // Moves the motion on by `seconds` without drawing, in frames of a tenth of a second
    // (screenshots of a storm that has run for hours).
    void fastForward(double seconds);

    static constexpr int kPollMs = 16;

    // Whether the worker thread runs (isRunning: whether the view looks for its frames);
    // frames drawn so far.
    bool workerRunning() const { return worker.running(); }
    std::int64_t tickCount() const { return draws; }
    // Whether the last draw showed a finished image (the worker's first may still be coming).
    bool showsFrame() const { return showing; }
    // The buffer's fraction of the frame's resolution for a frame this many pixels high.
    static int divisorFor(int frameHeight);

    void draw(ui::Canvas& canvas) override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    void stopRendering();

    const MeterSource& meterSource;
    const MidiActivity& midiActivity;
    StormMotion motion;
    int tierCopy = 2;
    bool synchronous = false;
    std::int64_t draws = 0;
    bool showing = false;
    storm::Worker worker;
    storm::Renderer inlineRenderer;
    storm::Image inlineImage;
};

class SandWeb final : public ScaledFrame, public ui::EventTimer {
public:
    struct Vec3 {
        float x = 0.f, y = 0.f, z = 0.f;
    };
    struct Edge {
        std::int32_t a = 0, b = 0;
        float rest = 0.f;
        float birth = 0.f;
    };
    struct Tier {
        std::int32_t targetEdges;
        float grainSpacing;
        std::int32_t intervalMs;
        std::int32_t seedNodes;
    };
    static constexpr std::array<Tier, 3> kTiers = {{{0, 1.0f, 0, 0}, {240, 1.6f, 50, 20}, {240, 1.6f, 50, 20}}};
    enum State { kGrowing = 0, kHolding = 1, kFading = 2 };

    SandWeb(const MeterSource& meters, const MidiActivity& activity);

    // Limits the tier to 0..2; a new tier above 0 starts a new web.
    void setQuality(int tier);
    int tier() const { return quality; }

    void restartTimer();
    void visibilityChanged() override { restartTimer(); }
    void timerCallback() override;
    // Never shown: the editor keeps the web hidden on every page, so it has no look.
    void draw(ui::Canvas&) override {}

    std::uint32_t nextRandom();
    float randomFloat();
    Vec3 randomShellPoint();
    void reseed();
    bool splitOnce();
    void relax(float k);

    const std::vector<Vec3>& webNodes() const { return nodes; }
    const std::vector<Edge>& webEdges() const { return edges; }
    const std::vector<std::uint16_t>& nodeDegrees() const { return degrees; }
    int anchors() const { return anchorCount; }
    Vec3 holeDirection() const { return hole; }
    int state() const { return lifeState; }
    float fadeLevel() const { return fade; }
    float webSeconds() const { return webTime; }

private:
    Vec3 randomDirection();
    void addNode(Vec3 p);
    void setState(int s);

    const MeterSource& meterSource;
    const MidiActivity& midiActivity;
    int quality = 2;
    std::vector<Vec3> nodes;
    std::vector<Edge> edges;
    std::vector<Vec3> forces;
    std::vector<std::uint16_t> degrees;
    Vec3 hole{0.f, 0.f, 1.f};
    int anchorCount = 0;
    int lifeState = kGrowing;
    float stateStart = 0.f;
    float fade = 1.f;
    Vec3 viewCentre;
    float viewRadius = 0.72f;
    float angleA = 0.f, angleB = 0.f;
    float webTime = 0.f;
    float level = 0.f;
    float flash = 0.f;
    std::uint32_t lastNotes = 0;
    std::uint32_t randomState = 0x1234abcdu;
};

}  // namespace tarnwick
