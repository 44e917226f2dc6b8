/*
 * Builds the instance's parameters from the shared table, then resolves host cookies and ids to
 * them, keeps user display names, and carries editor edits to the host. Editor calls (setFromUi,
 * beginGesture, endGesture) write values directly and queue events in a single-producer ring,
 * which flushToHost drains into a host sink. Host calls go the other way, through applyHostValue
 * and applyHostModulation. The effect order is packed into one atomic word, and activeGraph picks
 * a factory or custom algorithm graph from the algorithm parameter. StateReplaceScope brackets a
 * whole-patch replacement with hooks and change-count bumps.
 */
#include "params/ParameterRig.h"

#include "params/ModDestLookup.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/Utf8.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tarnwick {
namespace {

constexpr std::size_t kMaxNameBytes = 256;
// Because the size is a power of two, masking wraps an index: with a size of 8, index 7 + 1 gives
// 8 & 7 = 0.
constexpr std::uint32_t kUiRingMask = ParameterRig::kUiRingSize - 1;
static_assert((ParameterRig::kUiRingSize & kUiRingMask) == 0, "ring size must be a power of two");

// Each key is tuned as a semitone offset from key 69, so key 60 gets -9.0 and key 69 gets 0.0, and
// every key is set to play.
ParameterRig::TuningSlot equalTemperamentSlot() {
    ParameterRig::TuningSlot slot;
    for (int k = 0; k < dsp::kNumTuningKeys; ++k) {
        slot.semitones[static_cast<std::size_t>(k)] = k - 69.0;
        slot.plays[static_cast<std::size_t>(k)] = 1;
    }
    return slot;
}

// An empty publication: every slot as "no route", counts and flags 0.
PublishedModulation emptyModulation() {
    PublishedModulation p;
    p.matrix.routes.fill(dsp::ModRoute{});
    return p;
}

}  // namespace

// --- Construction and lookup ---------------------------------------------

ParameterRig::ParameterRig() {
    modulation.fill(emptyModulation());
    tuning.fill(equalTemperamentSlot());

    const std::vector<ParamDesc>& table = parameterTable();
    count = table.size();
    // The array is never resized after this, so each Parameter's address stays fixed for the rig's
    // life.
    parameters = std::make_unique<Parameter[]>(count);
    // With a load factor of 1 and room reserved for count entries, the emplace calls below should
    // not rehash.
    parametersById.max_load_factor(1.0f);
    parametersById.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ParamDesc& d = table[i];
        Parameter& p = parameters[i];
        p.descriptor = &d;
        p.value.store(d.defaultValue, std::memory_order_relaxed);
        // A parameter is a global target only if it is modulatable and has no per-voice
        // destination.
        p.globalTarget = (d.modulatable && destinationForParam(d.id) == dsp::dest::kNone) ? 1 : 0;
        parametersById.emplace(d.id, &p);
    }
}

ParameterRig::~ParameterRig() = default;

Parameter* ParameterRig::byId(std::uint32_t id) const {
    const auto it = parametersById.find(id);
    return it == parametersById.end() ? nullptr : it->second;
}

Parameter* ParameterRig::resolve(const void* cookie, std::uint32_t id) const {
    // Only trust a cookie that points at one of our own parameters; a host
    // that hands back something else falls through to the id.
    if (cookie != nullptr && count > 0) {
        // The cookie is accepted only if it lies inside the array and falls exactly on an element
        // boundary. For example, first + 2 * sizeof(Parameter) maps to index 2, and that parameter
        // is used only if its id matches. std::less gives a total order even for unrelated
        // pointers.
        const auto* first = reinterpret_cast<const unsigned char*>(&parameters[0]);
        const auto* c = static_cast<const unsigned char*>(cookie);
        const std::less<const unsigned char*> before;
        if (!before(c, first) && before(c, first + count * sizeof(Parameter)) &&
            (c - first) % static_cast<std::ptrdiff_t>(sizeof(Parameter)) == 0) {
            Parameter* p = &parameters[static_cast<std::size_t>(c - first) / sizeof(Parameter)];
            if (p->descriptor->id == id) return p;
        }
    }
    return byId(id);
}

// --- Names ----------------------------------------------------------------

std::string ParameterRig::displayName(std::uint32_t id) const {
    // Unknown ids yield an empty string; otherwise the user's name wins over the table's name.
    const Parameter* p = byId(id);
    if (p == nullptr) return {};
    const auto it = names.find(id);
    return it != names.end() ? it->second : p->descriptor->name;
}

void ParameterRig::rename(std::uint32_t id, const std::string& name) {
    if (byId(id) == nullptr) return;
    // Names are clipped to 256 bytes along UTF-8 boundaries, and a name that ends up empty removes
    // the override. The callback fires even when nothing changed.
    const std::string_view clipped = clipUtf8(name, kMaxNameBytes);
    if (clipped.empty())
        names.erase(id);
    else
        names[id] = std::string(clipped);
    if (onNamesChanged) onNamesChanged();
}

// --- Editor-to-host ring --------------------------------------------------

void ParameterRig::pushUiEvent(const UiEvent& event) {
    // Only one thread may push. When the ring is full, the event is dropped without notice.
    const std::uint32_t head = uiHead.load(std::memory_order_relaxed);
    const std::uint32_t next = (head + 1) & kUiRingMask;
    if (next == uiTail.load(std::memory_order_acquire)) return;  // full: one slot stays free
    uiEvents[head] = event;
    uiHead.store(next, std::memory_order_release);
}

void ParameterRig::beginGesture(std::uint32_t id) { pushUiEvent({UiEvent::kGestureBegin, id, 0.0}); }

void ParameterRig::endGesture(std::uint32_t id) { pushUiEvent({UiEvent::kGestureEnd, id, 0.0}); }

void ParameterRig::setFromUi(std::uint32_t id, double plain) {
    Parameter* p = byId(id);
    if (p == nullptr) return;
    const double stored = p->descriptor->clamp(plain);
    p->value.store(stored, std::memory_order_relaxed);
    // The release increment follows the value store, so a reader that acquires the count also sees
    // the new value.
    uiEditCount.fetch_add(1, std::memory_order_release);
    pushUiEvent({UiEvent::kValue, id, p->descriptor->plainToHost(stored)});
}

void ParameterRig::flushToHost(UiEventSink* sink) {
    // This acquire pairs with the release in pushUiEvent, so the slot contents written before head
    // moved are visible here.
    const std::uint32_t head = uiHead.load(std::memory_order_acquire);
    std::uint32_t tail = uiTail.load(std::memory_order_relaxed);
    if (tail == head) return;
    if (sink != nullptr) {
        // A refused event is lost; the ring moves on so one bad host call
        // cannot stall every later edit.
        for (; tail != head; tail = (tail + 1) & kUiRingMask) sink->tryPush(uiEvents[tail]);
    }
    // Publishing tail frees the slots for the producer. With a null sink, the pending events are
    // simply discarded.
    uiTail.store(head, std::memory_order_release);
}

// --- Host events ------------------------------------------------------------

void ParameterRig::applyHostValue(const void* cookie, std::uint32_t id, double hostValue) {
    Parameter* p = resolve(cookie, id);
    if (p == nullptr) return;
    const ParamDesc& d = *p->descriptor;
    // The host value is converted to the plain domain first and clamped after that.
    p->value.store(d.clamp(d.hostToPlain(hostValue)), std::memory_order_relaxed);
    p->bumpChangeCount();
}

void ParameterRig::applyHostModulation(const void* cookie, std::uint32_t id, double amount) {
    Parameter* p = resolve(cookie, id);
    if (p == nullptr) return;
    // Non-finite amounts are stored as 0, which lets modulatedValue take its fast path again.
    p->hostModulation.store(std::isfinite(amount) ? amount : 0.0, std::memory_order_relaxed);
    p->bumpChangeCount();
}

// --- Effect order and graph -------------------------------------------------

FxOrder ParameterRig::fxOrder() const {
    // Slot i occupies bits 4i through 4i+3 of the word.
    const std::uint32_t word = effectOrder.load(std::memory_order_relaxed);
    FxOrder order{};
    for (int i = 0; i < kNumFxSlots; ++i)
        order[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((word >> (4 * i)) & 0xF);
    return order;
}

void ParameterRig::setFxOrder(const FxOrder& order) {
    std::uint32_t seen = 0;
    std::uint32_t word = 0;
    for (int i = 0; i < kNumFxSlots; ++i) {
        // A negative id converts to a huge unsigned value, so it fails the range check below.
        const auto id = static_cast<std::uint32_t>(order[static_cast<std::size_t>(i)]);  // negatives fail too
        if (id >= static_cast<std::uint32_t>(kNumFxSlots)) {
            seen = 0;
            break;
        }
        seen |= 1u << id;
        word |= id << (4 * i);
    }
    // The word is kept only when seen equals 0x3F, meaning bits 0 through 5 are all set. A
    // repeated id leaves one of them clear, so the default order is stored instead. With six
    // slots, the order 0,1,2,3,4,5 packs to 0x543210.
    effectOrder.store(seen == 0x3F ? word : kDefaultFxOrder, std::memory_order_relaxed);
}

dsp::AlgoGraph ParameterRig::activeGraph() const {
    const Parameter* algorithm = byId(param_id::kAlgorithm);
    if (algorithm == nullptr) return dsp::AlgoGraph::fromCode(dsp::factoryGraph(0));
    // The value is clamped to the table's range whenever it is stored, so the
    // rounded number fits an int.
    const double index = std::round(algorithm->plain());
    // A rounded index outside the factory range selects the custom graph.
    if (index >= 0.0 && index < dsp::kNumFactoryGraphs)
        return dsp::AlgoGraph::fromCode(dsp::factoryGraph(static_cast<int>(index)));
    return customGraph.load();
}

// --- Whole-patch replacement ------------------------------------------------

ParameterRig::StateReplaceScope::StateReplaceScope(ParameterRig& r) : rig(r) {
    // The hook runs before any state is replaced.
    if (rig.onBeforeReplace) rig.onBeforeReplace();
}

ParameterRig::StateReplaceScope::~StateReplaceScope() {
    // Every change count is bumped before the after-hook runs, so views reread all values.
    for (std::size_t i = 0; i < rig.count; ++i) rig.parameters[i].bumpChangeCount();
    if (rig.onAfterReplace) rig.onAfterReplace();
}

}  // namespace tarnwick
