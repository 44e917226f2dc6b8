#pragma once
// The two animated page backdrops (SandWeb behind no page today, StormView behind the
// Genetics and Info pages). The storm's motion is real (StormMotion); drawing either one
// is still a STAND-IN. Until the renderers land
// each keeps the timer rule the editor relies on: a backdrop animates only while it is
// shown with a tier above 0, so a hidden page runs no timers. Main thread only.
#include <algorithm>
#include <cstdint>

#include "editor/pages/StormMotion.h"
#include "editor/widgets/ScaledFrame.h"
#include "ui/Clock.h"
#include "ui/EventTimer.h"

namespace tarnwick {

struct MeterSource;
struct MidiActivity;

// A backdrop's animation timer, started and stopped by visibility and tier.
class BackdropStandIn : public ScaledFrame, public ui::EventTimer {
public:
    static constexpr int kFrameMs = 16;

    BackdropStandIn(std::string name, const MeterSource& meters, const MidiActivity& activity)
        : ScaledFrame(std::move(name)), meterSource(meters), midiActivity(activity) {
        setIgnoresMouseEvents(true, false);
    }

    void visibilityChanged() override { updateTimer(); }
    void timerCallback() override {
        ++ticks;
        redraw();
    }
    // Animation ticks so far (tests read it).
    std::int64_t tickCount() const { return ticks; }

protected:
    void updateTimer(int tier) {
        const bool run = tier > 0 && isVisible();
        if (run && !isRunning())
            startTimer(kFrameMs);
        else if (!run && isRunning())
            stopTimer();
    }
    virtual void updateTimer() = 0;

    const MeterSource& meterSource;
    const MidiActivity& midiActivity;

private:
    std::int64_t ticks = 0;
};

class SandWeb final : public BackdropStandIn {
public:
    SandWeb(const MeterSource& meters, const MidiActivity& activity) : BackdropStandIn("sand_web", meters, activity) {}

    // Limits the tier to 0..2, stores it and starts or stops the animation.
    void setQuality(int tier) {
        quality = std::clamp(tier, 0, 2);
        updateTimer();
    }
    int tier() const { return quality; }

private:
    void updateTimer() override { BackdropStandIn::updateTimer(quality); }
    int quality = 2;
};

class StormView final : public BackdropStandIn {
public:
    StormView(const MeterSource& meters, const MidiActivity& activity)
        : BackdropStandIn("storm_view", meters, activity) {}

    void setTier(int t) {
        tier = t;
        motion.tier = t;
        updateTimer();
    }
    // Set by the editor.
    int tier = 2;

    // Envelopes and orientation for a step of dt seconds.
    void listen(float dt) { motion.listen(dt, midiActivity); }
    // The twelve values the cloud is drawn with this frame.
    StormMotion::Values shaderValues() const { return motion.values(meterSource); }
    const StormMotion& stormMotion() const { return motion; }

    void timerCallback() override {
        motion.frame(ui::nowMs() * 1000, midiActivity);
        BackdropStandIn::timerCallback();
    }
    void visibilityChanged() override {
        // Shown again, the storm goes on from where it stood instead of jumping.
        if (!isVisible()) motion.restartClock();
        BackdropStandIn::visibilityChanged();
    }

private:
    void updateTimer() override { BackdropStandIn::updateTimer(tier); }
    StormMotion motion;
};

}  // namespace tarnwick
