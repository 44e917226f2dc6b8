/*
 * Implements the engine's note handling and rendering. `prepare` sets the rates, coefficients and
 * mix buffers, then calls `reset`. Note calls go either to the poly path, which takes a free voice
 * or sets a pending note on a victim voice, or to the mono path, which reuses one voice and keeps
 * the held keys in `held`. Every call that finishes a note adds it to the engine's note-end queue,
 * and `noteCounter` stamps each started note in order. `render` mixes the busy voices at the
 * oversampled rate, in batches or voice by voice. Then, for each host frame, it decimates, removes
 * DC, applies the normaliser gain and the output levels, keeping the filter and gain state for the
 * next sub-block.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "engine/Denormals.h"
#include "engine/Lanes.h"

namespace tarnwick::dsp {

namespace {

// Values of EngineConfig::voiceMode: every value other than kModePoly takes the mono path, so mode
// 2 does too, but only kModeMono allows legato.
constexpr int kModePoly = 0;
constexpr int kModeMono = 1;

}  // namespace

// Bad arguments fall back to defaults instead of failing. The closing reset starts the voices and
// counters from a clean state with the new settle length.
void Engine::prepare(double sampleRate, unsigned maxFrames, int oversampling) {
    hostSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    oversamplingFactor = isOversamplingFactor(oversampling) ? oversampling : 4;
    const double voiceRate = hostSampleRate * oversamplingFactor;
    // Phase units per Hz for a 32-bit phase: at 48000 Hz with factor 4 the voice rate is 192000,
    // giving about 22369.6.
    engineConfig.phasePerHz = voiceRate > 0.0 ? 4294967296.0 / voiceRate : 0.0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices[static_cast<std::size_t>(i)];
        // Each voice gets room for one full sub-block at the oversampled rate, plus its index.
        v.prepare(voiceRate, kMaxSubBlockFrames * oversamplingFactor, hostSampleRate * 0.0625, i);
        // (i + 1) x the golden-ratio constant 0x9E3779B9, modulo 2^32.
        v.setNoiseSeed(static_cast<std::uint32_t>(i + 1) * 2654435769u);
    }
    // The factor must be set before latency() is read on the next line, because the settle length
    // depends on this cascade.
    decimators.setFactor(oversamplingFactor);
    // A stage's taps span twice its centre, so the cascade forgets its input
    // within twice its delay (plus the alignment, less than one host frame).
    settleFrames = 2 * decimators.latency() + 2;
    // A 2 Hz DC blocker.
    dcPole = static_cast<float>(std::exp(-4.0 * std::numbers::pi / hostSampleRate));
    // One-pole coefficients with 5 ms (falling) and 150 ms (rising) time constants. At 48000 Hz
    // normDown = 1 - exp(-1/240), about 0.00416, so the gain drops quickly when voices pile up and
    // recovers slowly.
    normDown = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * hostSampleRate)));
    normUp = static_cast<float>(1.0 - std::exp(-1.0 / (0.15 * hostSampleRate)));
    // One sub-block at the oversampled rate; render outputs silence for any block whose
    // oversampled length exceeds this.
    const std::size_t mixSize = static_cast<std::size_t>(oversamplingFactor) * maxFrames;
    mixLeft.assign(mixSize, 0.f);
    mixRight.assign(mixSize, 0.f);
    reset();
}

// Starting quietFrames at settleFrames makes isSounding report silence right after a reset. Note
// ends already queued are discarded here, and droppedNoteEndCount is left as it was.
void Engine::reset() {
    for (Voice& v : voices) v.reset();
    decimators.clear();
    dcPreviousIn.fill(0.f);
    dcPreviousOut.fill(0.f);
    quietFrames = settleFrames;
    normGain = 1.f;
    queuedNoteEnds = 0;
    noteCounter = 1;
    held.clear();
}

// Unlike reset, this queues note ends: a waiting pending note first, then whatever the voice's own
// queue holds after stop. Counters and the normaliser gain are kept.
void Engine::silence() {
    for (Voice& v : voices) {
        if (v.hasPending()) recordNoteEnd(v.pendingNote());
        v.stop();
        drainVoiceNoteEnds(v);
    }
    held.clear();
    decimators.clear();
    dcPreviousIn.fill(0.f);
    dcPreviousOut.fill(0.f);
}

// ---------------------------------------------------------------------------
// Tuning

int Engine::tuningChannel(short channel) const {
    // The channel is used only when it lies in 0..15 and the tuning is set to use channels;
    // otherwise -1 is passed.
    return channel >= 0 && channel < 16 && engineConfig.tuningUsesChannel ? channel : -1;
}

bool Engine::keyPlays(const NoteId& id) const {
    // Keys outside the tuning's 128-entry table play in equal temperament.
    if (!engineConfig.tuning || id.key < 0 || id.key > 127) return true;
    return engineConfig.tuning->plays(id.key, tuningChannel(id.channel));
}

double Engine::pitchFor(const NoteId& id) const {
    // Equal temperament relative to key 69: key 81 gives 12 semitones, key 57 gives -12.
    if (!engineConfig.tuning || id.key < 0 || id.key > 127) return id.key - 69.0;
    return engineConfig.tuning->semitones(id.key, tuningChannel(id.channel));
}

// ---------------------------------------------------------------------------
// Note-end queue

void Engine::recordNoteEnd(const NoteId& id) {
    // Entries stay in the order they were recorded; once kNoteEndCapacity are queued, further ones
    // are only counted.
    if (queuedNoteEnds < kNoteEndCapacity)
        noteEnds[static_cast<std::size_t>(queuedNoteEnds++)] = id;
    else
        ++droppedNoteEndCount;
}

// Moves the voice's own note ends into the engine queue in order, so no end is reported twice.
void Engine::drainVoiceNoteEnds(Voice& v) {
    for (int i = 0; i < v.noteEndCount(); ++i) recordNoteEnd(v.noteEnd(i));
    v.clearNoteEnds();
}

// ---------------------------------------------------------------------------
// Voice choice

VoiceSnapshots Engine::snapshots() const {
    VoiceSnapshots s{};
    for (int i = 0; i < kNumVoices; ++i)
        s[static_cast<std::size_t>(i)] = voices[static_cast<std::size_t>(i)].snapshot();
    return s;
}

// The allocation function works on snapshots of all voices; a negative index means no voice is
// free.
Voice* Engine::findFreeVoice() {
    const int i = dsp::findFreeVoice(snapshots());
    return i >= 0 ? &voices[static_cast<std::size_t>(i)] : nullptr;
}

// Always yields a voice, so a poly note-on can always place its note.
Voice& Engine::findVictim() { return voices[static_cast<std::size_t>(dsp::findVictim(snapshots()))]; }

// Picks the voice with an active note, otherwise a voice still busy with a tail, otherwise voice
// 0. This way mono mode keeps using the voice that is still ringing.
Voice& Engine::monoVoice() {
    for (Voice& v : voices)
        if (v.isNoteActive()) return v;
    for (Voice& v : voices)
        if (v.isBusy()) return v;
    return voices[0];
}

// ---------------------------------------------------------------------------
// Note calls

void Engine::noteOn(int noteId, short port, short channel, short key, double velocity) {
    // A key the tuning does not play never sounds, so its end is queued at once for the host to
    // see.
    const NoteId id{noteId, port, channel, key};
    if (!keyPlays(id)) {
        recordNoteEnd(id);
        return;
    }
    const double pitch = pitchFor(id);
    const auto vel = static_cast<float>(velocity);
    if (engineConfig.voiceMode != kModePoly) {
        monoNoteOn(id, pitch, vel);
        return;
    }
    // A free voice starts the note at once. Otherwise the victim takes it as a pending note, which
    // replaces any earlier pending one.
    if (Voice* v = findFreeVoice()) {
        v->beginNote(id, pitch, vel, noteCounter++, engineConfig);
        return;
    }
    Voice& victim = findVictim();
    // A note stolen before it ever sounded ends here.
    if (victim.hasPending()) recordNoteEnd(victim.pendingNote());
    victim.setPending(id, pitch, vel, noteCounter++);
}

void Engine::noteOff(int noteId, short port, short channel, short key, double pitchOffset) {
    if (engineConfig.voiceMode != kModePoly) {
        monoNoteOff(noteId, port, channel, key, pitchOffset);
        return;
    }
    // Every matching voice is handled, not just the first. A matching pending note is only marked
    // released; an active note gets the pitch offset before its envelopes release.
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices) {
        if (!v.isBusy()) continue;
        if (v.hasPending() && matches(query, v.pendingNote())) v.markPendingReleased();
        if (v.isNoteActive() && matches(query, v.noteId())) {
            v.addNotePitchOffset(pitchOffset);
            v.releaseEnvelopes(engineConfig);
        }
    }
}

void Engine::choke(int noteId, short port, short channel, short key) {
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices) {
        if (!v.isBusy()) continue;
        // A matching pending note is dropped, and its end is queued, without disturbing the note
        // that voice is playing.
        if (v.hasPending() && matches(query, v.pendingNote())) {
            recordNoteEnd(v.pendingNote());
            v.clearPending();
        }
        // The voice's own note, sounding or ringing out through the gate (a tail
        // that already gave way to a waiting note is not chokeable any more).
        const bool ownsVoice = v.isNoteActive() || !v.hasPending();
        if (ownsVoice && matches(query, v.noteId())) {
            // Stopping the voice also discards a pending note waiting on it, so that note's end is
            // queued first.
            if (v.hasPending()) recordNoteEnd(v.pendingNote());
            v.stop();
            drainVoiceNoteEnds(v);
        }
    }
}

void Engine::setNoteExpression(int noteId, short port, short channel, short key, Expression kind, float value) {
    const NoteId query{noteId, port, channel, key};
    // Only timbre and wheel expressions, absolute or relative, are kept on a pending note until it
    // starts; every other kind reaches active notes only.
    const bool isLatchable = kind == Expression::kTimbre || kind == Expression::kWheel ||
                             kind == Expression::kTimbreRelative || kind == Expression::kWheelRelative;
    for (Voice& v : voices) {
        if (isLatchable && v.hasPending() && matches(query, v.pendingNote())) v.latchPendingExpression(kind, value);
        if (v.isNoteActive() && matches(query, v.noteId())) v.applyExpression(kind, value, engineConfig);
    }
}

void Engine::setVoiceMod(int noteId, short port, short channel, short key, ModDest dest, float value) {
    // Destinations at or beyond dest::kCount are ignored.
    if (dest >= dest::kCount) return;
    const NoteId query{noteId, port, channel, key};
    for (Voice& v : voices)
        if (v.isBusy() && v.isNoteActive() && matches(query, v.noteId())) v.setNoteMod(dest, value);
}

void Engine::monoNoteOn(const NoteId& id, double pitch, float velocity) {
    Voice& v = monoVoice();
    // The previous note's end is queued even when the same voice plays on legato.
    if (v.isNoteActive()) recordNoteEnd(v.noteId());
    const int heldBefore = held.size();
    const int mode = engineConfig.voiceMode;
    // Dropping before pushing moves a repeated key to the newest place instead of listing it
    // twice.
    held.drop(id);
    held.push(id, velocity);
    const std::uint64_t stamp = noteCounter++;
    // Example: in MONO, holding one key and pressing another while envelope 0 runs gives a legato
    // switch. In mode 2, or after the envelope went idle, the note restarts but still glides.
    const bool isLegato =
        mode == kModeMono && heldBefore > 0 && v.isNoteActive() && v.envelope(0).stage() != AdsrEnvelope::kIdle;
    if (isLegato) {
        v.switchLegato(id, pitch, velocity, stamp, engineConfig);
        return;
    }
    // Portamento glides from wherever the previous note was.
    const double from = v.isNoteActive() ? v.glidePitch() : pitch;
    v.beginNote(id, pitch, velocity, stamp, engineConfig);
    v.setGlidePitch(from);
}

void Engine::monoNoteOff(int noteId, short port, short channel, short key, double pitchOffset) {
    Voice& v = monoVoice();
    const NoteId query{noteId, port, channel, key};
    if (!v.isNoteActive()) {
        held.drop(query);
        return;
    }
    const NoteId current = v.noteId();
    bool isCurrent = false;
    // When both note ids are known, only the id decides. Otherwise a given port or channel must
    // match, and a negative key matches any key.
    if (noteId >= 0 && current.noteId >= 0) {
        isCurrent = noteId == current.noteId;
    } else {
        if ((port >= 0 && port != current.port) || (channel >= 0 && channel != current.channel)) {
            held.drop(query);
            return;
        }
        isCurrent = key < 0 || key == current.key;
    }
    // Releasing a key that is not sounding only removes it from the held list.
    held.drop(query);
    if (!isCurrent) return;

    // Example: hold C, E and G, then release G: G's end is queued and the voice returns to E. The
    // switch is legato if envelope 0 is still running, otherwise a fresh start gliding from the
    // last pitch.
    if (!held.empty()) {
        // Back to the newest key still held.
        recordNoteEnd(current);
        const HeldNotes::Entry next = held.newest();
        const double pitch = pitchFor(next.id);
        const std::uint64_t stamp = noteCounter++;
        if (v.envelope(0).stage() != AdsrEnvelope::kIdle) {
            v.switchLegato(next.id, pitch, next.velocity, stamp, engineConfig);
        } else {
            const double from = v.glidePitch();
            v.beginNote(next.id, pitch, next.velocity, stamp, engineConfig);
            v.setGlidePitch(from);
        }
        return;
    }
    // The last held key was released, so the note releases normally.
    v.addNotePitchOffset(pitchOffset);
    v.releaseEnvelopes(engineConfig);
}

// ---------------------------------------------------------------------------
// Rendering

namespace {

// Runs body(n) with n a constant for whole sub-blocks without and with 8
// times oversampling, the usual lengths: loops of known length, without a
// library call for a few floats.
template <class Body>
void forSubBlock(int n, Body&& body) {
    // Only these two lengths get a compile-time count; any other length runs with the runtime
    // value.
    if (n == Engine::kMaxSubBlockFrames)
        body(std::integral_constant<int, Engine::kMaxSubBlockFrames>{});
    else if (n == Voice::kMaxFrames)
        body(std::integral_constant<int, Voice::kMaxFrames>{});
    else
        body(n);
}

// to[j] += from[j], four at a time.
void addFrames(float* to, const float* from, int n) {
    // Blocks of four first, then the remaining zero to three frames one at a time.
    int j = 0;
    for (; j + 4 <= n; j += 4) lanes::store(to + j, lanes::load(to + j) + lanes::load(from + j));
    for (; j < n; ++j) to[j] += from[j];
}

void clearFrames(float* x, int n) {
    forSubBlock(n, [x](auto count) { std::fill(x, x + static_cast<int>(count), 0.f); });
}

}  // namespace

// Each busy voice renders into its own buffers. Voices whose sub-block has no
// event run in steps (see Voice::beginBlock): their operators, operator 4's
// feedback loops, the filters and the gates of all of them run side by side, so that their serial
// dependency chains overlap. The buffers go into the mix in voice order, each sample
// once per voice, so the sums are those of rendering voice after voice.
void Engine::renderVoicesTogether(float* mixL, float* mixR, int n) {
    // rendered: the voices busy at block start, whose buffers are mixed. waiting: those whose
    // beginBlock returned true and are finished in the stepped stages below; the other busy voices
    // are mixed exactly as beginBlock left them.
    std::array<bool, kNumVoices> rendered{};
    std::array<bool, kNumVoices> waiting{};
    kvsp_vadim_filters* filters[2 * kNumVoices];
    float* buffers[2 * kNumVoices];
    int lanes = 0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices[static_cast<std::size_t>(i)];
        if (!v.isBusy()) continue;
        if (engineConfig.retuneHeld) v.setTargetPitch(pitchFor(v.noteId()));
        float* left = voiceLeft[static_cast<std::size_t>(i)].data();
        float* right = voiceRight[static_cast<std::size_t>(i)].data();
        // Cleared first so each buffer starts the sub-block at zero.
        clearFrames(left, n);
        clearFrames(right, n);
        rendered[static_cast<std::size_t>(i)] = true;
        waiting[static_cast<std::size_t>(i)] = v.beginBlock(left, right, n, engineConfig);
    }
    // The generators, chunk by chunk, with the operators and operator 4's feedback loops side by side.
    for (int chunk = 0;; ++chunk) {
        OpBank* banks[kNumVoices];
        OpBlockState* states[kNumVoices];
        bool waits[kNumVoices];
        int count = 0;
        for (int i = 0; i < kNumVoices; ++i) {
            Voice& v = voices[static_cast<std::size_t>(i)];
            if (!waiting[static_cast<std::size_t>(i)] || chunk >= v.waitingChunks()) continue;
            waits[count] = v.beginChunk(chunk, banks[count], states[count]);
            ++count;
        }
        if (count == 0) break;
        beginOperatorsTogether(banks, states, count, *operatorLanes);
        // Compacts in place the voices whose beginChunk returned true. The write index never
        // passes the read index, so no entry is overwritten before it is read.
        int feedback = 0;
        for (int k = 0; k < count; ++k) {
            if (!waits[k]) continue;
            banks[feedback] = banks[k];
            states[feedback] = states[k];
            ++feedback;
        }
        runFeedbackTogether(banks, states, feedback);
        renderSubAndNoiseTogether(chunk, waiting);
        for (int i = 0; i < kNumVoices; ++i) {
            Voice& v = voices[static_cast<std::size_t>(i)];
            if (waiting[static_cast<std::size_t>(i)] && chunk < v.waitingChunks()) v.finishChunk();
        }
    }
    // Each waiting voice appends its filter lanes, so all of their filters run in one call.
    for (int i = 0; i < kNumVoices; ++i)
        if (waiting[static_cast<std::size_t>(i)])
            lanes += voices[static_cast<std::size_t>(i)].waitingFilters(filters + lanes, buffers + lanes);
    kvsp_vadim_filters::processLanes(filters, buffers, lanes, n);
    kv::LpgCore::Job gates[kNumVoices];
    int gateCount = 0;
    for (int i = 0; i < kNumVoices; ++i)
        if (waiting[static_cast<std::size_t>(i)] && voices[static_cast<std::size_t>(i)].waitingGate(gates[gateCount]))
            ++gateCount;
    kv::LpgCore::runTogether(gates, gateCount, n);
    // finishBlock must run before mixing. The sum follows voice order, and note ends are drained
    // after each voice's buffer is added.
    for (int i = 0; i < kNumVoices; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (waiting[u]) voices[u].finishBlock(voiceLeft[u].data(), voiceRight[u].data(), engineConfig);
        if (!rendered[u]) continue;
        forSubBlock(n, [&](auto count) {
            addFrames(mixL, voiceLeft[u].data(), count);
            addFrames(mixR, voiceRight[u].data(), count);
        });
        drainVoiceNoteEnds(voices[u]);
    }
}

// The sub oscillators and noise of one chunk of every waiting voice: the subs,
// and the noise generators, of voices with the same chunk length side by side.
void Engine::renderSubAndNoiseTogether(int chunk, const std::array<bool, kNumVoices>& waiting) {
    // The job arrays must hold every job: up to 2 x kNumVoices noise jobs and one sub job per
    // voice.
    static_assert(2 * kNumVoices <= kv::NoiseGen::kManyMax && kNumVoices <= kv::SubOsc::kManyMax);
    kv::NoiseGen* gens[kv::NoiseGen::kManyMax];
    float* outs[kv::NoiseGen::kManyMax];
    int frames[kv::NoiseGen::kManyMax];
    int count = 0;
    kv::SubOsc* subs[kNumVoices];
    float* subOuts[kNumVoices];
    std::uint32_t phases[kNumVoices], increments[kNumVoices];
    int subFrames[kNumVoices];
    int subCount = 0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices[static_cast<std::size_t>(i)];
        if (!waiting[static_cast<std::size_t>(i)] || chunk >= v.waitingChunks() || v.isSubAndNoiseSilent()) continue;
        int n = 0;
        // A voice's noise jobs share one frame count n, which each of them records.
        const int jobs = v.noiseJobs(gens + count, outs + count, n);
        for (int k = 0; k < jobs; ++k) frames[count + k] = n;
        count += jobs;
        if (v.subJob(subs[subCount], subOuts[subCount], phases[subCount], increments[subCount], subFrames[subCount]))
            ++subCount;
    }
    if (count == 0 && subCount == 0) return;
    // Runs of one length: jobs [0, size) after moving those of `length` to the front.
    const auto eachLength = [](int total, int* lengths, auto&& swap, auto&& run) {
        int done = 0;
        while (done < total) {
            const int length = lengths[done];
            int size = done;
            for (int k = done; k < total; ++k)
                if (lengths[k] == length) {
                    swap(size, k);
                    std::swap(lengths[size], lengths[k]);
                    ++size;
                }
            run(done, size - done, length);
            done = size;
        }
    };
    eachLength(
        count, frames,
        [&](int a, int b) {
            std::swap(gens[a], gens[b]);
            std::swap(outs[a], outs[b]);
        },
        [&](int first, int size, int n) { kv::NoiseGen::renderMany(gens + first, outs + first, size, n); });
    eachLength(
        subCount, subFrames,
        [&](int a, int b) {
            std::swap(subs[a], subs[b]);
            std::swap(subOuts[a], subOuts[b]);
            std::swap(phases[a], phases[b]);
            std::swap(increments[a], increments[b]);
        },
        [&](int first, int size, int n) {
            kv::SubOsc::runMany(subs + first, phases + first, increments + first, subOuts + first, size, n);
        });
}

// Each busy voice's level is envelope 0 times its velocity gain; the target is the loudest level
// over the root of the summed squares. Two voices at 0.5 give 0.5 / 0.707, about 0.707; four equal
// voices give 0.5. A single voice, or none, gives 1.
float Engine::normaliserTarget() const {
    float sum = 0.f, loudest = 0.f;
    for (const Voice& v : voices) {
        if (!v.isBusy()) continue;
        const float level = v.envelope(0).value() * v.vcaVelocityGain();
        sum += level * level;
        loudest = std::max(loudest, level);
    }
    return sum > loudest * loudest ? loudest / std::sqrt(sum) : 1.f;
}

void Engine::render(float* left, float* right, unsigned frames) {
    if (frames == 0) return;
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(oversamplingFactor);
    // If the buffers from prepare are too small, the output is zero and no state changes.
    if (mixLeft.size() < n) {
        std::fill(left, left + frames, 0.f);
        std::fill(right, right + frames, 0.f);
        return;
    }
    const ScopedFlushDenormals flush;
    float* mixL = mixLeft.data();
    float* mixR = mixRight.data();
    clearFrames(mixL, static_cast<int>(n));
    clearFrames(mixR, static_cast<int>(n));
    // Taken before rendering, since voices may go idle during this block.
    const bool wasSounding = activeVoices() > 0;

    // The batched path only runs when the oversampled block fits each voice's buffers; otherwise
    // each voice renders straight into the mix.
    if (n <= static_cast<std::size_t>(Voice::kMaxFrames))
        renderVoicesTogether(mixL, mixR, static_cast<int>(n));
    else
        for (Voice& v : voices) {
            if (!v.isBusy()) continue;
            // A tuning change retunes the notes that are already sounding.
            if (engineConfig.retuneHeld) v.setTargetPitch(pitchFor(v.noteId()));
            v.render(mixL, mixR, static_cast<int>(n), engineConfig);
            drainVoiceNoteEnds(v);
        }

    // A sub-block without a busy voice from start to end leaves the mix exactly zero.
    quietFrames =
        wasSounding || activeVoices() > 0 ? 0 : std::min(quietFrames + static_cast<int>(frames), settleFrames);
    const float target = normaliserTarget();
    // The state lives in locals for the loop: the output buffers could
    // otherwise be taken to overlap it, and every store reread.
    const float master = engineConfig.masterLevel;
    const float preFx = engineConfig.preFxLevel;
    const float pole = dcPole, down = normDown, up = normUp;
    float gain = normGain;
    float inL = dcPreviousIn[0], inR = dcPreviousIn[1];
    float outL = dcPreviousOut[0], outR = dcPreviousOut[1];
    const bool decimates = decimators.factor() != 1;
    for (unsigned i = 0; i < frames; ++i) {
        // The gain moves toward the target once per host frame, with the fast coefficient when
        // falling.
        gain += (target - gain) * (target < gain ? down : up);
        // Frame i starts at index i x factor in the mix; the decimator reads that frame's factor
        // samples from there and writes the host sample into xL and xR.
        const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(oversamplingFactor);
        float xL = mixL[at], xR = mixR[at];  // without oversampling the chain is a plain wire
        if (decimates) decimators.process(mixL + at, mixR + at, xL, xR);
        // DC blocker y = x - previous x + pole x previous y.
        const float yL = pole * outL + xL - inL;
        const float yR = pole * outR + xR - inR;
        inL = xL;
        inR = xR;
        outL = yL;
        outR = yR;
        left[i] = yL * master * preFx * gain;
        right[i] = yR * master * preFx * gain;
    }
    // Written back so the next sub-block continues the filter and the gain without a jump.
    normGain = gain;
    dcPreviousIn = {inL, inR};
    dcPreviousOut = {outL, outR};
}

// ---------------------------------------------------------------------------
// Queries

bool Engine::displaySources(float* values, float& velocity, float& note) const {
    const Voice* newest = nullptr;
    for (const Voice& v : voices)
        if (v.isNoteActive() && (!newest || v.stamp() > newest->stamp())) newest = &v;
    if (!newest) return false;
    newest->sourceValues(engineConfig, values);
    velocity = newest->velocity();
    // For example, pitch 0 (key 69 in equal temperament) gives 0.15, and pitch -9 gives 0.
    note = static_cast<float>((newest->notePitch() + 9.0) / 60.0);
    return true;
}

bool Engine::isSounding() const {
    // Fewer quiet frames than settleFrames means the decimators may still output non-zero samples.
    if (activeVoices() > 0 || quietFrames < settleFrames) return true;
    // The decimators give exactly zero now, so the blocker's output decays
    // geometrically from its last value: below the threshold it stays below.
    const float gain = std::fabs(engineConfig.masterLevel * engineConfig.preFxLevel * normGain);
    return std::max(std::fabs(dcPreviousOut[0]), std::fabs(dcPreviousOut[1])) * gain >= kTailThreshold;
}

int Engine::activeVoices() const {
    int count = 0;
    for (const Voice& v : voices) count += v.isBusy() ? 1 : 0;
    return count;
}

}  // namespace tarnwick::dsp
