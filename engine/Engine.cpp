#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Denormals.h"

namespace tarnwick::dsp {

namespace {

constexpr int kModePoly = 0;
constexpr int kModeMono = 1;

}  // namespace

Engine::Engine() = default;

void Engine::prepare(double sampleRate, unsigned maxFrames, int oversampling) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 48000.0;
    oversampling_ = isOversamplingFactor(oversampling) ? oversampling : 4;
    const double voiceRate = sampleRate_ * oversampling_;
    config_.phasePerHz = voiceRate > 0.0 ? 4294967296.0 / voiceRate : 0.0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices_[static_cast<std::size_t>(i)];
        v.prepare(voiceRate, kMaxSubBlockFrames * oversampling_, sampleRate_ * 0.0625, i);
        // (i + 1) x the golden-ratio constant 0x9E3779B9, modulo 2^32.
        v.setNoiseSeed(static_cast<std::uint32_t>(i + 1) * 2654435769u);
    }
    decimators_.setFactor(oversampling_);
    // A 2 Hz DC blocker.
    dcPole_ = static_cast<float>(std::exp(-4.0 * std::numbers::pi / sampleRate_));
    normDown_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * sampleRate_)));
    normUp_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.15 * sampleRate_)));
    const std::size_t mixSize = static_cast<std::size_t>(oversampling_) * maxFrames;
    mixLeft_.assign(mixSize, 0.f);
    mixRight_.assign(mixSize, 0.f);
    reset();
}

void Engine::reset() {
    for (Voice& v : voices_) v.reset();
    decimators_.clear();
    dcPreviousIn_.fill(0.f);
    dcPreviousOut_.fill(0.f);
    normGain_ = 1.f;
    noteEndCount_ = 0;
    noteCounter_ = 1;
    held_.clear();
}

void Engine::silence() {
    for (Voice& v : voices_) {
        if (v.hasPending()) recordNoteEnd(v.pendingNote());
        v.stop();
        drainVoiceNoteEnds(v);
    }
    held_.clear();
    decimators_.clear();
    dcPreviousIn_.fill(0.f);
    dcPreviousOut_.fill(0.f);
}

// ---------------------------------------------------------------------------
// Tuning

int Engine::tuningChannel(short channel) const {
    return channel >= 0 && channel < 16 && config_.tuningUsesChannel ? channel : -1;
}

bool Engine::keyPlays(const NoteId& id) const {
    // Keys outside the tuning's 128-entry table play in equal temperament.
    if (!config_.tuning || id.key < 0 || id.key > 127) return true;
    return config_.tuning->plays(id.key, tuningChannel(id.channel));
}

double Engine::pitchFor(const NoteId& id) const {
    if (!config_.tuning || id.key < 0 || id.key > 127) return id.key - 69.0;
    return config_.tuning->semitones(id.key, tuningChannel(id.channel));
}

// ---------------------------------------------------------------------------
// Note-end queue

void Engine::recordNoteEnd(const NoteId& id) {
    if (noteEndCount_ < kNoteEndCapacity)
        noteEnds_[static_cast<std::size_t>(noteEndCount_++)] = id;
    else
        ++droppedNoteEnds_;
}

void Engine::drainVoiceNoteEnds(Voice& v) {
    for (int i = 0; i < v.noteEndCount(); ++i) recordNoteEnd(v.noteEnd(i));
    v.clearNoteEnds();
}

// ---------------------------------------------------------------------------
// Voice choice

VoiceSnapshots Engine::snapshots() const {
    VoiceSnapshots s{};
    for (int i = 0; i < kNumVoices; ++i) s[static_cast<std::size_t>(i)] = voices_[static_cast<std::size_t>(i)].snapshot();
    return s;
}

Voice* Engine::findFreeVoice() {
    const int i = dsp::findFreeVoice(snapshots());
    return i >= 0 ? &voices_[static_cast<std::size_t>(i)] : nullptr;
}

Voice& Engine::findVictim() { return voices_[static_cast<std::size_t>(dsp::findVictim(snapshots()))]; }

Voice& Engine::monoVoice() {
    for (Voice& v : voices_)
        if (v.isNoteActive()) return v;
    for (Voice& v : voices_)
        if (v.isBusy()) return v;
    return voices_[0];
}

// ---------------------------------------------------------------------------
// Note calls

void Engine::noteOn(int noteId, short port, short channel, short key, double velocity) {
    const NoteId id{noteId, port, channel, key};
    if (!keyPlays(id)) {
        recordNoteEnd(id);
        return;
    }
    const double pitch = pitchFor(id);
    const auto vel = static_cast<float>(velocity);
    if (config_.voiceMode != kModePoly) {
        monoNoteOn(id, pitch, vel);
        return;
    }
    if (Voice* v = findFreeVoice()) {
        v->beginNote(id, pitch, vel, noteCounter_++, config_);
        return;
    }
    Voice& victim = findVictim();
    // A note stolen before it ever sounded ends here.
    if (victim.hasPending()) recordNoteEnd(victim.pendingNote());
    victim.setPending(id, pitch, vel, noteCounter_++);
}

void Engine::noteOff(int noteId, short port, short channel, short key, double pitchOffset) {
    if (config_.voiceMode != kModePoly) {
        monoNoteOff(noteId, port, channel, key, pitchOffset);
        return;
    }
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices_) {
        if (!v.isBusy()) continue;
        if (v.hasPending() && matches(query, v.pendingNote())) v.markPendingReleased();
        if (v.isNoteActive() && matches(query, v.noteId())) {
            v.addNotePitchOffset(pitchOffset);
            v.releaseEnvelopes(config_);
        }
    }
}

void Engine::choke(int noteId, short port, short channel, short key) {
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices_) {
        if (!v.isBusy()) continue;
        if (v.hasPending() && matches(query, v.pendingNote())) {
            recordNoteEnd(v.pendingNote());
            v.clearPending();
        }
        // The voice's own note, sounding or ringing out through the gate (a tail
        // that already gave way to a waiting note is not chokeable any more).
        const bool ownsVoice = v.isNoteActive() || !v.hasPending();
        if (ownsVoice && matches(query, v.noteId())) {
            if (v.hasPending()) recordNoteEnd(v.pendingNote());
            v.stop();
            drainVoiceNoteEnds(v);
        }
    }
}

void Engine::setNoteExpression(int noteId, short port, short channel, short key, Expression kind, float value) {
    const NoteId query{noteId, port, channel, key};
    const bool isLatchable = kind == Expression::kTimbre || kind == Expression::kWheel ||
                             kind == Expression::kTimbreRelative || kind == Expression::kWheelRelative;
    for (Voice& v : voices_) {
        if (isLatchable && v.hasPending() && matches(query, v.pendingNote())) v.latchPendingExpression(kind, value);
        if (v.isNoteActive() && matches(query, v.noteId())) v.applyExpression(kind, value, config_);
    }
}

void Engine::setVoiceMod(int noteId, short port, short channel, short key, ModDest dest, float value) {
    if (dest >= dest::kCount) return;
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices_)
        if (v.isBusy() && v.isNoteActive() && matches(query, v.noteId())) v.setNoteMod(dest, value);
}

void Engine::monoNoteOn(const NoteId& id, double pitch, float velocity) {
    Voice& v = monoVoice();
    if (v.isNoteActive()) recordNoteEnd(v.noteId());
    const int heldBefore = held_.size();
    const int mode = config_.voiceMode;
    held_.drop(id);
    held_.push(id, velocity);
    const std::uint64_t stamp = noteCounter_++;
    const bool isLegato = mode == kModeMono && heldBefore > 0 && v.isNoteActive() &&
                          v.envelope(0).stage() != AdsrEnvelope::kIdle;
    if (isLegato) {
        v.switchLegato(id, pitch, velocity, stamp, config_);
        return;
    }
    // Portamento glides from wherever the previous note was.
    const double from = v.isNoteActive() ? v.glidePitch() : pitch;
    v.beginNote(id, pitch, velocity, stamp, config_);
    v.setGlidePitch(from);
}

void Engine::monoNoteOff(int noteId, short port, short channel, short key, double pitchOffset) {
    Voice& v = monoVoice();
    const NoteId query{noteId, port, channel, key};
    if (!v.isNoteActive()) {
        held_.drop(query);
        return;
    }
    const NoteId current = v.noteId();
    bool isCurrent = false;
    if (noteId >= 0 && current.noteId >= 0) {
        isCurrent = noteId == current.noteId;
    } else {
        if ((port >= 0 && port != current.port) || (channel >= 0 && channel != current.channel)) {
            held_.drop(query);
            return;
        }
        isCurrent = key < 0 || key == current.key;
    }
    held_.drop(query);
    if (!isCurrent) return;

    if (!held_.empty()) {
        // Back to the newest key still held.
        recordNoteEnd(current);
        const HeldNotes::Entry next = held_.newest();
        const double pitch = pitchFor(next.id);
        const std::uint64_t stamp = noteCounter_++;
        if (v.envelope(0).stage() != AdsrEnvelope::kIdle) {
            v.switchLegato(next.id, pitch, next.velocity, stamp, config_);
        } else {
            const double from = v.glidePitch();
            v.beginNote(next.id, pitch, next.velocity, stamp, config_);
            v.setGlidePitch(from);
        }
        return;
    }
    v.addNotePitchOffset(pitchOffset);
    v.releaseEnvelopes(config_);
}

// ---------------------------------------------------------------------------
// Rendering

// Each busy voice renders into its own buffers. Voices whose sub-block has no
// event run in steps (see Voice::beginBlock): operator 4's feedback loops, the
// filters and the gates of all of them run side by side, so that their serial
// dependency chains overlap. The buffers go into the mix in voice order, each sample
// once per voice, so the sums are those of rendering voice after voice.
void Engine::renderVoicesTogether(float* mixL, float* mixR, int n) {
    std::array<bool, kNumVoices> rendered{};
    std::array<bool, kNumVoices> waiting{};
    kvsp_vadim_filters* filters[2 * kNumVoices];
    float* buffers[2 * kNumVoices];
    int lanes = 0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices_[static_cast<std::size_t>(i)];
        if (!v.isBusy()) continue;
        if (config_.retuneHeld) v.setTargetPitch(pitchFor(v.noteId()));
        float* left = voiceLeft_[static_cast<std::size_t>(i)].data();
        float* right = voiceRight_[static_cast<std::size_t>(i)].data();
        std::fill(left, left + n, 0.f);
        std::fill(right, right + n, 0.f);
        rendered[static_cast<std::size_t>(i)] = true;
        waiting[static_cast<std::size_t>(i)] = v.beginBlock(left, right, n, config_);
    }
    // The generators, chunk by chunk, with operator 4's feedback loops side by side.
    for (int chunk = 0;; ++chunk) {
        OpBank* banks[kNumVoices];
        OpBlockState* states[kNumVoices];
        int feedback = 0;
        bool any = false;
        for (int i = 0; i < kNumVoices; ++i) {
            Voice& v = voices_[static_cast<std::size_t>(i)];
            if (!waiting[static_cast<std::size_t>(i)] || chunk >= v.waitingChunks()) continue;
            any = true;
            if (v.beginChunk(chunk, banks[feedback], states[feedback])) ++feedback;
        }
        if (!any) break;
        runFeedbackTogether(banks, states, feedback);
        for (int i = 0; i < kNumVoices; ++i) {
            Voice& v = voices_[static_cast<std::size_t>(i)];
            if (waiting[static_cast<std::size_t>(i)] && chunk < v.waitingChunks()) v.finishChunk();
        }
    }
    for (int i = 0; i < kNumVoices; ++i)
        if (waiting[static_cast<std::size_t>(i)])
            lanes += voices_[static_cast<std::size_t>(i)].waitingFilters(filters + lanes, buffers + lanes);
    kvsp_vadim_filters::processLanes(filters, buffers, lanes, n);
    kv::LpgCore::Job gates[kNumVoices];
    int gateCount = 0;
    for (int i = 0; i < kNumVoices; ++i)
        if (waiting[static_cast<std::size_t>(i)] && voices_[static_cast<std::size_t>(i)].waitingGate(gates[gateCount]))
            ++gateCount;
    kv::LpgCore::runTogether(gates, gateCount, n);
    for (int i = 0; i < kNumVoices; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (waiting[u]) voices_[u].finishBlock(voiceLeft_[u].data(), voiceRight_[u].data(), config_);
        if (!rendered[u]) continue;
        for (int j = 0; j < n; ++j) {
            mixL[j] += voiceLeft_[u][static_cast<std::size_t>(j)];
            mixR[j] += voiceRight_[u][static_cast<std::size_t>(j)];
        }
        drainVoiceNoteEnds(voices_[u]);
    }
}

float Engine::normaliserTarget() const {
    float sum = 0.f, loudest = 0.f;
    for (const Voice& v : voices_) {
        if (!v.isBusy()) continue;
        const float level = v.envelope(0).value() * v.vcaVelocityGain();
        sum += level * level;
        loudest = std::max(loudest, level);
    }
    return sum > loudest * loudest ? loudest / std::sqrt(sum) : 1.f;
}

void Engine::render(float* left, float* right, unsigned frames) {
    if (frames == 0) return;
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(oversampling_);
    if (mixLeft_.size() < n) {
        std::fill(left, left + frames, 0.f);
        std::fill(right, right + frames, 0.f);
        return;
    }
    const ScopedFlushDenormals flush;
    float* mixL = mixLeft_.data();
    float* mixR = mixRight_.data();
    std::fill(mixL, mixL + n, 0.f);
    std::fill(mixR, mixR + n, 0.f);

    if (n <= static_cast<std::size_t>(Voice::kMaxFrames))
        renderVoicesTogether(mixL, mixR, static_cast<int>(n));
    else
        for (Voice& v : voices_) {
            if (!v.isBusy()) continue;
            // A tuning change retunes the notes that are already sounding.
            if (config_.retuneHeld) v.setTargetPitch(pitchFor(v.noteId()));
            v.render(mixL, mixR, static_cast<int>(n), config_);
            drainVoiceNoteEnds(v);
        }

    const float target = normaliserTarget();
    for (unsigned i = 0; i < frames; ++i) {
        normGain_ += (target - normGain_) * (target < normGain_ ? normDown_ : normUp_);
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(oversampling_);
        float x[2];
        decimators_.process(mixL + at, mixR + at, x[0], x[1]);
        float y[2];
        for (int ch = 0; ch < 2; ++ch) {
            const auto c = static_cast<std::size_t>(ch);
            y[ch] = dcPole_ * dcPreviousOut_[c] + x[ch] - dcPreviousIn_[c];
            dcPreviousIn_[c] = x[ch];
            dcPreviousOut_[c] = y[ch];
        }
        left[i] = y[0] * config_.masterLevel * config_.preFxLevel * normGain_;
        right[i] = y[1] * config_.masterLevel * config_.preFxLevel * normGain_;
    }
}

// ---------------------------------------------------------------------------
// Queries

bool Engine::displaySources(float* values, float& velocity, float& note) const {
    const Voice* newest = nullptr;
    for (const Voice& v : voices_)
        if (v.isNoteActive() && (!newest || v.stamp() > newest->stamp())) newest = &v;
    if (!newest) return false;
    newest->sourceValues(config_, values);
    velocity = newest->velocity();
    note = static_cast<float>((newest->notePitch() + 9.0) / 60.0);
    return true;
}

int Engine::activeVoices() const {
    int count = 0;
    for (const Voice& v : voices_) count += v.isBusy() ? 1 : 0;
    return count;
}

}  // namespace tarnwick::dsp
