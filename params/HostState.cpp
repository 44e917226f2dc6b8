// The host state: a little-endian binary stream holding the whole patch.
//
//   "TW2P", u32 version (9 written; 8 and 9 read), u32 parameter count N
//   N x {u32 id, f64 plain value}                      catalogue order
//   u32 M, M x {u32 id, u32 length, UTF-8 bytes}       user names, ascending id
//   u32 R, R x {u32 source, u32 target id, f64 depth}  modulation rows in order
//   u8 graph edges, u8 graph carriers, 2 x u8 0        custom algorithm
//   6 x u8 effect id per slot, 2 x u8 0                effect order
//   i32 panel, openModules, openEffects, eyeCandy      editor view words
//   u32 tuning flag (version 9), then when bit 0 is set: u32 name length,
//   name, u32 path length, path, u32 128, 128 x f64 semitones, 128 x u8 plays
//
// Reading parses into a staging copy and applies it only when the whole
// stream is good, so a cut or foreign stream never leaves half a patch.
#include "params/ParameterRig.h"

#include "params/Utf8.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tarnwick {
namespace {

constexpr char kStateMagic[4] = {'T', 'W', '2', 'P'};
constexpr std::uint32_t kStateVersion = 9;
constexpr std::uint32_t kOldestStateVersion = 8;
constexpr std::uint32_t kMaxNameBytes = 256;
constexpr std::uint32_t kMaxRows = 4096;
constexpr std::uint32_t kMaxTuningNameBytes = 256;
constexpr std::uint32_t kMaxTuningPathBytes = 4096;
constexpr std::int32_t kLastPanel = 4;
constexpr std::int32_t kLastEyeCandyTier = 2;

// Little-endian field writer over a StateWriter; the first failed write
// makes every later one a no-op and ok() false.
class FieldWriter {
public:
    explicit FieldWriter(ParameterRig::StateWriter& out) : out(out) {}

    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (good && size > 0) {
            const std::int64_t n = out.write(p, size);
            if (n <= 0 || static_cast<std::uint64_t>(n) > size) {
                good = false;
                return;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u32(std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        bytes(b, sizeof b);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    bool ok() const { return good; }

private:
    ParameterRig::StateWriter& out;
    bool good = true;
};

// Little-endian field reader over a StateReader, refusing to consume more
// than the state cap. Every getter answers false once anything failed.
class FieldReader {
public:
    explicit FieldReader(ParameterRig::StateReader& in) : in(in) {}

    bool bytes(void* data, std::size_t size) {
        if (!good || size > ParameterRig::kMaxStateBytes - consumed) return good = false;
        auto* p = static_cast<unsigned char*>(data);
        while (size > 0) {
            const std::int64_t n = in.read(p, size);
            if (n <= 0 || static_cast<std::uint64_t>(n) > size) return good = false;
            p += n;
            size -= static_cast<std::size_t>(n);
            consumed += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool u8(std::uint8_t& v) { return bytes(&v, 1); }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!bytes(b, sizeof b)) return false;
        v = b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool f64(double& v) {
        std::uint32_t lo = 0, hi = 0;
        if (!u32(lo) || !u32(hi)) return false;
        v = std::bit_cast<double>(lo | (std::uint64_t{hi} << 32));
        return true;
    }
    // A length-prefixed text of at most limit bytes.
    bool text(std::string& s, std::uint32_t limit) {
        std::uint32_t length = 0;
        if (!u32(length) || length > limit) return good = false;
        s.resize(length);
        return bytes(s.data(), length);
    }

private:
    ParameterRig::StateReader& in;
    std::size_t consumed = 0;
    bool good = true;
};

class VectorWriter final : public ParameterRig::StateWriter {
public:
    explicit VectorWriter(std::vector<std::uint8_t>& out) : out(out) {}
    std::int64_t write(const void* data, std::uint64_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
        return static_cast<std::int64_t>(size);
    }

private:
    std::vector<std::uint8_t>& out;
};

class SpanReader final : public ParameterRig::StateReader {
public:
    explicit SpanReader(std::span<const std::uint8_t> bytes) : rest(bytes) {}
    std::int64_t read(void* data, std::uint64_t size) override {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, rest.size()));
        if (n > 0) std::memcpy(data, rest.data(), n);
        rest = rest.subspan(n);
        return static_cast<std::int64_t>(n);
    }

private:
    std::span<const std::uint8_t> rest;
};

// Effect bytes of slots 0..5 to an order. A stream from the time of five
// effects holds a permutation of 0..4 first: the phaser (5) joins at the
// end, and sixthAdded tells the caller to open its block.
FxOrder upgradeFxOrder(const std::array<std::uint8_t, 8>& b, bool& sixthAdded) {
    auto isPermutation = [&](int n) {
        std::uint32_t seen = 0;
        for (int i = 0; i < n; ++i) {
            if (b[static_cast<std::size_t>(i)] >= n) return false;
            seen |= 1u << b[static_cast<std::size_t>(i)];
        }
        return seen == (1u << n) - 1;
    };
    sixthAdded = false;
    FxOrder order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = b[i];
    if (!isPermutation(6) && b[0] != 5 && isPermutation(5)) {
        order[5] = 5;
        sixthAdded = true;
    }
    return order;
}

}  // namespace

bool ParameterRig::save(StateWriter* out) const {
    if (out == nullptr) return false;
    FieldWriter w(*out);
    w.bytes(kStateMagic, sizeof kStateMagic);
    w.u32(kStateVersion);
    w.u32(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        w.u32(parameters[i].descriptor->id);
        w.f64(parameters[i].plain());
    }

    w.u32(static_cast<std::uint32_t>(names.size()));
    for (const auto& [id, name] : names) {
        w.u32(id);
        w.text(name);
    }

    w.u32(static_cast<std::uint32_t>(rows.size()));
    for (const ModAssignment& row : rows) {
        w.u32(row.source);
        w.u32(row.target);
        w.f64(row.depth);
    }

    const dsp::AlgoGraph graph = customGraph.load();
    w.u8(graph.edges);
    w.u8(graph.carriers);
    w.u8(0);
    w.u8(0);
    for (const std::int32_t id : fxOrder()) w.u8(static_cast<std::uint8_t>(id));
    w.u8(0);
    w.u8(0);
    w.i32(panel);
    w.i32(openModules);
    w.i32(openEffects);
    w.i32(eyeCandy);

    w.u32(fileTuning ? 1 : 0);
    if (fileTuning) {
        w.text(clipUtf8(fileTuning->name, kMaxTuningNameBytes));
        w.text(fileTuning->path.size() > kMaxTuningPathBytes ? std::string_view{} : std::string_view{fileTuning->path});
        w.u32(static_cast<std::uint32_t>(dsp::kNumTuningKeys));
        for (const double s : fileTuning->semitones) w.f64(s);
        w.bytes(fileTuning->plays.data(), fileTuning->plays.size());
    }
    return w.ok();
}

std::vector<std::uint8_t> ParameterRig::saveToBuffer() const {
    std::vector<std::uint8_t> bytes;
    VectorWriter out(bytes);
    if (!save(&out)) bytes.clear();
    return bytes;
}

bool ParameterRig::parseState(StateReader* in, StagedState& s) const {
    if (in == nullptr) return false;
    FieldReader r(*in);

    char magic[4] = {};
    std::uint32_t version = 0, n = 0;
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kStateMagic, sizeof magic) != 0) return false;
    if (!r.u32(version) || version < kOldestStateVersion || version > kStateVersion) return false;
    if (!r.u32(n)) return false;

    // Parameters the stream does not list go back to their defaults; device
    // settings belong to the installation and keep their values then.
    s.values.resize(count);
    s.read.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        s.values[i] = parameters[i].descriptor->clamp(parameters[i].descriptor->defaultValue);
    for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t id = 0;
        double value = 0.0;
        if (!r.u32(id) || !r.f64(value)) return false;
        if (const Parameter* p = byId(id)) {
            const auto i = static_cast<std::size_t>(p - &parameters[0]);
            s.values[i] = p->descriptor->clamp(value);
            s.read[i] = 1;
        }
    }

    std::uint32_t nameCount = 0;
    if (!r.u32(nameCount)) return false;
    s.names.clear();
    for (std::uint32_t k = 0; k < nameCount; ++k) {
        std::uint32_t id = 0;
        std::string name;
        if (!r.u32(id) || !r.text(name, kMaxNameBytes)) return false;
        // A name that is not UTF-8 would reach the host and the editor as
        // garbage: it is skipped like one for an unknown parameter.
        if (!name.empty() && byId(id) != nullptr && isWellFormedUtf8(name)) s.names[id] = std::move(name);
    }

    std::uint32_t rowCount = 0;
    if (!r.u32(rowCount) || rowCount > kMaxRows) return false;
    s.rows.clear();
    for (std::uint32_t k = 0; k < rowCount; ++k) {
        std::uint32_t sourceWord = 0, target = 0;
        double depth = 0.0;
        if (!r.u32(sourceWord) || !r.u32(target) || !r.f64(depth)) return false;
        const auto source = static_cast<dsp::ModSource>(sourceWord & 0xFF);
        if (!routingAllowed(source, target)) continue;
        if (!(std::abs(depth) <= 1.0)) depth = 0.0;  // NaN and |depth| > 1 alike: not clamped
        bool duplicate = false;
        for (const ModAssignment& row : s.rows) duplicate = duplicate || (row.source == source && row.target == target);
        if (!duplicate) s.rows.push_back({source, target, depth});
    }

    std::uint8_t graph[4] = {};
    if (!r.bytes(graph, sizeof graph)) return false;
    s.graph = {static_cast<std::uint8_t>(graph[0] & 0x3F), static_cast<std::uint8_t>(graph[1] & 0x0F)};

    std::array<std::uint8_t, 8> fx{};
    if (!r.bytes(fx.data(), fx.size())) return false;
    bool sixthAdded = false;
    s.order = upgradeFxOrder(fx, sixthAdded);

    if (!r.i32(s.panel) || !r.i32(s.openModules) || !r.i32(s.openEffects) || !r.i32(s.eyeCandy)) return false;
    if (sixthAdded) s.openEffects |= 0x20;
    // The editor indexes with these; anything it cannot show means "none".
    if (s.panel < 0 || s.panel > kLastPanel) s.panel = -1;
    if (s.eyeCandy > kLastEyeCandyTier) s.eyeCandy = -1;

    s.hasTuningSection = version >= 9;
    s.tuning.reset();
    if (s.hasTuningSection) {
        std::uint32_t flag = 0;
        if (!r.u32(flag)) return false;
        if (flag & 1) {
            TunTuning t;
            std::uint32_t tableSize = 0;
            if (!r.text(t.name, kMaxTuningNameBytes) || !r.text(t.path, kMaxTuningPathBytes)) return false;
            if (!isWellFormedUtf8(t.name)) t.name.clear();
            if (!r.u32(tableSize) || tableSize != dsp::kNumTuningKeys) return false;
            for (double& semitones : t.semitones)
                if (!r.f64(semitones)) return false;
            if (!r.bytes(t.plays.data(), t.plays.size())) return false;
            s.tuning = std::move(t);
        }
    }
    return true;
}

bool ParameterRig::validateState(std::span<const std::uint8_t> bytes) const {
    SpanReader in(bytes);
    StagedState staged;
    return !bytes.empty() && parseState(&in, staged);
}

void ParameterRig::applyState(const StagedState& s) {
    for (std::size_t i = 0; i < count && i < s.values.size(); ++i) {
        Parameter& p = parameters[i];
        const bool fromStream = i < s.read.size() && s.read[i] != 0;
        if (fromStream || !p.descriptor->deviceSetting) p.value.store(s.values[i], std::memory_order_relaxed);
    }
    names = s.names;
    rows = s.rows;
    customGraph.store(s.graph);
    setFxOrder(s.order);
    panel = s.panel;
    openModules = s.openModules;
    openEffects = s.openEffects;
    eyeCandy = s.eyeCandy;
    if (s.hasTuningSection) {
        if (s.tuning)
            setTunTuning(*s.tuning);
        else
            clearTunTuning();
    }
    publishModMatrix();
    for (std::size_t i = 0; i < count; ++i) parameters[i].bumpChangeCount();
}

bool ParameterRig::load(StateReader* in) {
    StagedState staged;
    if (!parseState(in, staged)) return false;
    applyState(staged);
    return true;
}

bool ParameterRig::loadFromBuffer(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return false;
    SpanReader in(bytes);
    return load(&in);
}

}  // namespace tarnwick
