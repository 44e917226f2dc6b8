#include "params/GestureLoop.h"

#include "params/Parameter.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tarnwick {

namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t bit(int lane) { return 1u << lane; }

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// x mod period, taken non-negative.
double wrap(double x, double period) {
    const double r = std::fmod(x, period);
    return r < 0.0 ? r + period : r;
}

}  // namespace

GestureLoop::GestureLoop(ParameterRig* rig) : rig(rig) {
    for (auto& lane : lanes)
        for (auto& slot : lane) slot.store(kEmpty, std::memory_order_relaxed);
    for (auto& value : playValues) value.store(kEmpty, std::memory_order_relaxed);
}

// --- Audio thread --------------------------------------------------------

void GestureLoop::takeCommands() {
    // 1. A loaded loop, when the main thread is not busy with the slot.
    if (pendingLoad.load(std::memory_order_acquire) && !handOverLock.exchange(true, std::memory_order_acquire)) {
        for (int i = 0; i < kLanes; ++i)
            for (int s = 0; s < kLaneSlots; ++s) lanes[i][s].store(pendingLanes[i][s], std::memory_order_relaxed);
        bars = pendingBars;
        recordedMask = pendingMask;
        state = kIdle;
        armed = false;
        // Until this block publishes the loop length, a snapshot taken right
        // after the hand-over reads the loaded lanes with the length it had
        // while they were pending, never the length of the loop before.
        published.steps.store(pendingSteps, std::memory_order_relaxed);
        published.bars.store(pendingBars, std::memory_order_relaxed);
        pendingLoad.store(false, std::memory_order_relaxed);
        unlock();
    }

    // 2. Clear, 3. stop: at once.
    if (const auto clear = clearRequests.load(std::memory_order_acquire); clear != seenClear) {
        seenClear = clear;
        clearLanes();
        state = kIdle;
        armed = false;
    }
    if (const auto stop = stopRequests.load(std::memory_order_acquire); stop != seenStop) {
        seenStop = stop;
        state = kIdle;
        armed = false;
    }

    // 4. A new length empties the loop, and only an idle loop takes it. The surface
    // stores a length only while the published state is idle, but the loop may leave
    // idle between its check and its store; such a length is handed back here (one
    // compare-exchange, never a wait) rather than kept until the next stop, where it
    // would empty a loop recorded since.
    auto raw = requestedBars.load(std::memory_order_relaxed);
    const auto requested = std::clamp(raw, kMinBars, kMaxBars);
    // While a loaded loop waits for the hand-over, the length belongs to that loop.
    if (requested != bars && !pendingLoad.load(std::memory_order_acquire)) {
        if (state == kIdle) {
            bars = requested;
            clearLanes();
        } else {
            // A failed exchange means a newer request arrived; the next block judges it.
            requestedBars.compare_exchange_strong(raw, bars, std::memory_order_relaxed);
        }
    }

    // 5. Arming toggles once per request, so an even count cancels out.
    if (const auto arm = armRequests.load(std::memory_order_acquire); arm != seenArm) {
        if ((arm - seenArm) & 1u) armed = !armed;
        seenArm = arm;
    }
}

void GestureLoop::process(std::uint32_t frames, double sampleRate, double tempo, bool following,
                          double songPositionBeats, double barStartBeats, double beatsPerBar) {
    takeCommands();

    // Host values that are not finite never reach a position or an index.
    const double q = beatsPerBar > 0.0 && std::isfinite(beatsPerBar) ? beatsPerBar : kDefaultBeatsPerBar;
    const double s = finiteOr(songPositionBeats, 0.0);
    const double b = finiteOr(barStartBeats, 0.0);
    const double loopBeats = std::min(kMaxBeats, bars * q);
    const auto m = static_cast<std::int32_t>(std::max(1.0, std::round(kStepsPerBeat * loopBeats)));
    steps = m;

    if (state == kIdle && !armed) {
        publishIdle(false, m);
        return;
    }

    double a = 0.0;  // beats in this block
    if (tempo > 0.0 && sampleRate > 0.0) a = finiteOr(frames / sampleRate * tempo / 60.0, 0.0);

    // Beats to the next bar line.
    double toBar = 0.0;
    if (following || state != kIdle) {
        const double r = wrap(following ? s - b : playhead, q);
        toBar = r < kStartThresholdBeats ? 0.0 : q - r;
    }

    if (armed) {
        if (toBar <= 0.0 || a > toBar) {
            armed = false;
            switch (state) {
            case kIdle:
                anchor = following ? s + toBar : 0.0;
                playhead = -toBar;
                if (recordedMask == 0) {
                    state = kRecording;
                    countdown = toBar + loopBeats;
                } else {
                    state = kPlaying;  // a loop that holds data plays
                }
                break;
            case kRecording: state = kPlaying; break;
            case kPlaying: state = kLayering; break;
            default: state = kPlaying; break;
            }
        } else if (state == kIdle) {
            publishIdle(true, m);
            return;
        }
    }

    double ph = wrap(following ? s - anchor : playhead, loopBeats);
    if (!(ph >= 0.0 && ph < loopBeats)) ph = 0.0;  // rounding at the loop's end
    playhead = wrap(a + ph, loopBeats);

    const double position = kStepsPerBeat * ph;
    const int k = static_cast<int>(position) % m;
    const auto f = static_cast<float>(position - std::floor(position));
    const double span = std::ceil(kStepsPerBeat * a);
    const int w = span < 1.0 ? 1 : span > m ? m : static_cast<int>(span);

    const auto touched = touchedMask.load(std::memory_order_acquire);
    for (int i = 0; i < kLanes; ++i) {
        if (touched & bit(i)) {
            // The surface drives the parameter itself while the lane is held.
            if (state == kRecording || state == kLayering) {
                const float v = touchValues[i].load(std::memory_order_relaxed);
                writeSteps(i, k, w, m, std::isnan(v) ? v : std::clamp(v, 0.f, 1.f));
                recordedMask |= bit(i);
            }
            playValues[i].store(kEmpty, std::memory_order_relaxed);
        } else if (state == kRecording) {
            writeSteps(i, k, w, m, kEmpty);  // the first pass replaces what the lane held
            playValues[i].store(kEmpty, std::memory_order_relaxed);
        } else {
            const float u = lanes[i][k].load(std::memory_order_relaxed);
            const float v = lanes[i][(k + 1) % m].load(std::memory_order_relaxed);
            const float value = std::isnan(u) ? v : std::isnan(v) ? u : u + (v - u) * f;
            playValues[i].store(value, std::memory_order_relaxed);
            Parameter* target = targets[i].load(std::memory_order_acquire);
            if (!std::isnan(value) && target) {
                target->normalizedOverride.store(std::clamp(value, 0.f, 1.f), std::memory_order_relaxed);
                // The surface may have routed the lane elsewhere meanwhile.
                if (!isAnyLaneTarget(target)) target->normalizedOverride.store(kEmpty, std::memory_order_relaxed);
            }
        }
    }

    if (state == kRecording) {
        countdown -= a;
        if (countdown <= kStartThresholdBeats) state = kPlaying;
    }

    published.state.store(state, std::memory_order_relaxed);
    published.phase.store(static_cast<float>(ph / loopBeats), std::memory_order_relaxed);
    published.bars.store(bars, std::memory_order_relaxed);
    published.recordedMask.store(recordedMask, std::memory_order_relaxed);
    published.armed.store(armed, std::memory_order_relaxed);
    published.steps.store(m, std::memory_order_relaxed);
}

void GestureLoop::writeSteps(int lane, int from, int count, int stepCount, float value) {
    for (int n = 0; n < count; ++n) lanes[lane][(from + n) % stepCount].store(value, std::memory_order_relaxed);
}

void GestureLoop::clearLanes() {
    for (auto& lane : lanes)
        for (auto& slot : lane) slot.store(kEmpty, std::memory_order_relaxed);
    recordedMask = 0;
}

void GestureLoop::publishIdle(bool armedFlag, std::int32_t stepCount) {
    for (auto& value : playValues) value.store(kEmpty, std::memory_order_relaxed);
    published.state.store(kIdle, std::memory_order_relaxed);
    published.phase.store(0.f, std::memory_order_relaxed);
    published.bars.store(bars, std::memory_order_relaxed);
    published.recordedMask.store(recordedMask, std::memory_order_relaxed);
    published.armed.store(armedFlag, std::memory_order_relaxed);
    published.steps.store(stepCount, std::memory_order_relaxed);
}

bool GestureLoop::isAnyLaneTarget(const Parameter* p) const {
    for (const auto& t : targets)
        if (t.load(std::memory_order_acquire) == p) return true;
    return false;
}

// --- Main thread -----------------------------------------------------------

void GestureLoop::spinLock() const {
    // The audio thread holds the lock only while it copies one slot.
    while (handOverLock.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

void GestureLoop::unlock() const { handOverLock.store(false, std::memory_order_release); }

GestureLoop::Snapshot GestureLoop::snapshot() const {
    Snapshot out;
    for (auto& lane : out.lanes) lane.reserve(kLaneSlots);  // nothing allocates under the lock

    spinLock();
    const bool pending = pendingLoad.load(std::memory_order_relaxed);
    out.bars = pending ? pendingBars : published.bars.load(std::memory_order_relaxed);
    const int count = std::min(pending ? pendingSteps : published.steps.load(std::memory_order_relaxed), kLaneSlots);
    for (int i = 0; i < kLanes; ++i) {
        auto& lane = out.lanes[i];
        bool hasValue = false;
        for (int s = 0; s < count; ++s) {
            const float v = pending ? pendingLanes[i][s] : lanes[i][s].load(std::memory_order_relaxed);
            hasValue = hasValue || !std::isnan(v);
            lane.push_back(v);
        }
        if (!hasValue) lane.clear();
    }
    unlock();

    for (int i = 0; i < kLanes; ++i) out.targets[i] = targetIds[i].load(std::memory_order_relaxed);
    return out;
}

void GestureLoop::load(const Snapshot& snapshot) {
    spinLock();
    std::int32_t longest = 0;
    std::uint32_t mask = 0;
    for (int i = 0; i < kLanes; ++i) {
        auto& pending = pendingLanes[i];
        pending.fill(kEmpty);
        const auto& lane = snapshot.lanes[i];
        const int count = static_cast<int>(std::min<std::size_t>(lane.size(), kLaneSlots));
        for (int s = 0; s < count; ++s) pending[s] = std::isnan(lane[s]) ? kEmpty : std::clamp(lane[s], 0.f, 1.f);
        longest = std::max(longest, count);
        if (!lane.empty()) mask |= bit(i);
    }
    pendingBars = std::clamp(snapshot.bars, kMinBars, kMaxBars);
    pendingSteps = longest;
    pendingMask = mask;
    // So that the bar-count request does not empty the loaded lanes.
    requestedBars.store(pendingBars, std::memory_order_relaxed);
    pendingLoad.store(true, std::memory_order_release);
    const auto loadedBars = pendingBars;
    unlock();

    for (const auto& t : targets)
        if (Parameter* p = t.load(std::memory_order_acquire))
            p->normalizedOverride.store(kEmpty, std::memory_order_relaxed);
    for (int i = 0; i < kLanes; ++i) setTarget(i, snapshot.targets[i]);

    published.state.store(kIdle, std::memory_order_relaxed);
    published.armed.store(false, std::memory_order_relaxed);
    published.bars.store(loadedBars, std::memory_order_relaxed);
    published.recordedMask.store(mask, std::memory_order_relaxed);
    if (wake) wake();
}

void GestureLoop::requestArm() {
    armRequests.fetch_add(1, std::memory_order_release);
    if (wake) wake();
}

void GestureLoop::requestStop() {
    stopRequests.fetch_add(1, std::memory_order_release);
    if (wake) wake();
}

void GestureLoop::requestClear() {
    clearRequests.fetch_add(1, std::memory_order_release);
    if (wake) wake();
}

void GestureLoop::requestBars(std::int32_t barCount) {
    if (published.state.load(std::memory_order_relaxed) == kIdle)
        requestedBars.store(std::clamp(barCount, kMinBars, kMaxBars), std::memory_order_relaxed);
}

void GestureLoop::touch(int lane, float value01) {
    if (lane < 0 || lane >= kLanes) return;
    touchValues[lane].store(value01, std::memory_order_relaxed);
    touchedMask.fetch_or(bit(lane), std::memory_order_release);
}

void GestureLoop::release(int lane) {
    if (lane < 0 || lane >= kLanes) return;
    touchedMask.fetch_and(~bit(lane), std::memory_order_release);
}

void GestureLoop::setTarget(int lane, std::uint32_t id) {
    if (lane < 0 || lane >= kLanes) return;
    Parameter* p = id != 0 && rig ? rig->byId(id) : nullptr;
    Parameter* previous = targets[lane].load(std::memory_order_acquire);
    targetIds[lane].store(p ? id : 0, std::memory_order_relaxed);
    targets[lane].store(p, std::memory_order_release);
    if (previous && previous != p && !isAnyLaneTarget(previous))
        previous->normalizedOverride.store(kEmpty, std::memory_order_relaxed);
}

}  // namespace tarnwick
