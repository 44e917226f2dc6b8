/*
 * Turns the rig's patch into preset body text and back. presetPatchXml writes each section from
 * the rig and the gesture loop's snapshot. parsePresetPatch reads the text in one pass of tags
 * into a PresetPatch without touching the rig. samePresetPatch compares two parsed patches bit for
 * bit. applyPresetPatch resets the patch parameters to their defaults and then writes the parsed
 * values straight into the rig's main-thread state. Device settings are filtered out at every
 * point where names or values are written or applied.
 */
#include "params/PresetFile.h"

#include "kvclap/PresetTree.h"
#include "kvclap/XmlTags.h"
#include "kvclap/XmlText.h"
#include "params/ParameterRig.h"
#include "params/PresetNumbers.h"
#include "params/PresetText.h"
#include "platform/FileIO.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarnwick {

namespace {

// A null pointer (byId on an unknown id) also counts as no patch parameter, so names and rows for
// ids outside the table are dropped along with device settings.
bool isPatchParameter(const Parameter* p) { return p && !p->descriptor->deviceSetting; }

using kvclap::XmlTag;

// The raw value of attribute `name` of a tag, empty when it has none.
std::string_view attribute(const kvclap::XmlTagReader& reader, const XmlTag& tag, std::string_view name) {
    const auto* a = tag.attribute(name);
    return a ? reader.value(*a) : std::string_view();
}

// Up to `limit` integers one after another, each where the last ended.
template <typename Parse, typename Store>
void readNumberList(const std::string& text, int limit, Parse parse, Store store) {
    // Parsing stops at the first token where parse consumes nothing, and slots past it are never
    // stored; for "3 1 x 2" only slots 0 and 1 change, so fxOrder slots 2..5 keep their defaults
    // 2, 3, 4, 5.
    const char* p = text.c_str();
    for (int i = 0; i < limit && *p; ++i) {
        const char* end = nullptr;
        const auto value = parse(p, &end);
        if (end == p) return;
        store(i, value);
        p = end;
    }
}

// Each step is a fixed-width hex chunk of kLaneStepChars characters. A code above kLaneStepScale
// reads as NaN (an empty step); any other code is scaled into 0..1. A chunk that is not whole hex
// discards the entire lane, and a trailing partial chunk is ignored by the loop bound.
std::vector<float> parseLaneData(std::string_view data) {
    std::vector<float> lane;
    lane.reserve(data.size() / kLaneStepChars);
    for (std::size_t at = 0; at + kLaneStepChars <= data.size(); at += kLaneStepChars) {
        unsigned long code = 0;
        if (!wholeULong(data.substr(at, kLaneStepChars), 16, code)) return {};
        lane.push_back(code > kLaneStepScale ? std::numeric_limits<float>::quiet_NaN()
                                             : static_cast<float>(code) / static_cast<float>(kLaneStepScale));
    }
    return lane;
}

// Refuses an empty id, a non-decimal id or one above 32 bits, so a bad id never wraps onto another
// parameter.
std::optional<std::uint32_t> wholeId(std::string_view text) {
    unsigned long id = 0;
    if (text.empty() || !wholeULong(text, 10, id) || id > std::numeric_limits<std::uint32_t>::max()) return {};
    return static_cast<std::uint32_t>(id);
}

}  // namespace

std::string presetPatchXml(const ParameterRig& rig, const GestureLoop* loop) {
    std::string out;
    const auto order = rig.fxOrder();
    out += "  <Effects order=\"";
    for (std::size_t i = 0; i < order.size(); ++i) out += (i ? " " : "") + std::to_string(order[i]);
    out += "\"/>\n";

    const auto graph = rig.customGraph.load();
    out +=
        "  <Graph edges=\"" + std::to_string(graph.edges) + "\" audible=\"" + std::to_string(graph.carriers) + "\"/>\n";
    // The cast writes -1 as 4294967295; reading it back with leadingULong and casting to int32
    // gives -1 again.
    out += "  <Modules open=\"" + std::to_string(static_cast<std::uint32_t>(rig.openModules)) + "\"/>\n";

    if (!rig.modAssignments().empty()) {
        out += "  <Modulation>\n";
        for (const auto& row : rig.modAssignments())
            out += "    <Mod source=\"" + std::to_string(row.source) + "\" target=\"" + std::to_string(row.target) +
                   "\" depth=\"" + formatDouble17g(row.depth) + "\"/>\n";
        out += "  </Modulation>\n";
    }

    std::string names;
    // userNames iterates in ascending id order, so the same names always produce the same bytes
    // and comparing bodies stays meaningful.
    for (const auto& [id, text] : rig.userNames())
        if (isPatchParameter(rig.byId(id)))
            names += "    <Name id=\"" + std::to_string(id) + "\" text=\"" + kvclap::escapeXml(text) + "\"/>\n";
    if (!names.empty()) out += "  <Names>\n" + names + "  </Names>\n";

    if (loop) {
        const auto snap = loop->snapshot();
        // Perform is written only when some target differs from the default-constructed array.
        if (snap.targets != decltype(snap.targets){}) {
            out += "  <Perform targets=\"";
            for (std::size_t i = 0; i < snap.targets.size(); ++i)
                out += (i ? " " : "") + std::to_string(snap.targets[i]);
            out += "\"/>\n";
        }
        std::string lanes;
        for (std::size_t i = 0; i < snap.lanes.size(); ++i) {
            // Empty lanes are skipped, and the Gesture section is written only when at least one
            // lane has steps.
            if (snap.lanes[i].empty()) continue;
            lanes += "    <Lane macro=\"" + std::to_string(i) + "\" data=\"";
            for (const float step : snap.lanes[i]) appendLaneStep(lanes, step);
            lanes += "\"/>\n";
        }
        if (!lanes.empty())
            out += "  <Gesture measures=\"" + std::to_string(snap.bars) + "\">\n" + lanes + "  </Gesture>\n";
    }

    out += "  <Parameters>\n";
    // Parameters go out in catalogue order, with the plain value at 17 significant digits so it
    // reads back exactly.
    for (std::size_t i = 0; i < rig.size(); ++i) {
        const Parameter* p = rig.byIndex(i);
        if (!isPatchParameter(p)) continue;
        out += "    <PARAM id=\"" + std::to_string(p->descriptor->id) + "\" name=\"" +
               kvclap::escapeXml(p->descriptor->name) + "\" value=\"" + formatDouble17g(p->plain()) + "\"/>\n";
    }
    out += "  </Parameters>\n";
    return out;
}

bool writePresetFile(const ParameterRig& rig, const std::filesystem::path& path, const std::string& name,
                     const GestureLoop* loop, std::string* why, const std::filesystem::path& detailsFrom) {
    // An overwritten preset keeps its author, notes and tags.
    const auto kept = readPresetMeta(detailsFrom.empty() ? path : detailsFrom);
    // The header keeps the metadata read from detailsFrom, or from the target file itself, while
    // the name is replaced.
    const std::string text = presetHeaderXml(name, kept) + presetPatchXml(rig, loop) + kPresetFooterXml;
    // Kept details near the size cap could push the file past what a read
    // takes: the old file stays whole instead.
    if (text.size() > kMaxPresetBytes) {
        if (why) *why = kPresetTooBigReason;
        return false;
    }
    std::error_code ignored;  // a folder that cannot be made fails the write below
    // A folder that cannot be created is not reported here; writeFileAtomic fails instead and
    // fills why.
    std::filesystem::create_directories(path.parent_path(), ignored);
    return platform::writeFileAtomic(path, text, why);
}

std::optional<PresetPatch> parsePresetPatch(const std::string& text) {
    // Text that probePresetText rejects gives no patch; anything past this point only skips bad
    // rows.
    if (!probePresetText(text, nullptr)) return {};
    PresetPatch patch;

    // One pass over the tags: every element is found where a tag starts and
    // its values in its own attribute list, and the whole read stays linear
    // in the size of the text. Rows count only as empty elements ("/>").
    kvclap::XmlTagReader reader(text);
    XmlTag tag;
    // Only the first Effects, Graph, Modules and Perform tags count. Effects, Modules and Perform
    // count only when they carry their attribute, while Graph counts even without one and then
    // blocks later Graph tags.
    bool sawOrder = false, sawGraph = false, sawModules = false, sawTargets = false;
    // Lanes read inside the first Gesture are staged and committed only at its end tag, so an
    // unclosed Gesture leaves patch.gesture untouched.
    enum class Gesture { Before, Inside, Done } gesture = Gesture::Before;
    long measures = 0;
    std::array<std::optional<std::vector<float>>, GestureLoop::kLanes> lanes;
    auto value = [&](std::string_view name) { return attribute(reader, tag, name); };
    while (reader.next(tag)) {
        const std::string_view name = tag.name;
        const bool row = tag.kind == XmlTag::Kind::Empty;
        if (tag.kind == XmlTag::Kind::End) {
            if (name == "Gesture" && gesture == Gesture::Inside) {
                gesture = Gesture::Done;
                // measures of zero or below keeps the snapshot's default bar count, and larger
                // values are capped at GestureLoop::kMaxBars.
                if (measures > 0)
                    patch.gesture.bars = static_cast<std::int32_t>(std::min<long>(measures, GestureLoop::kMaxBars));
                for (std::size_t i = 0; i < lanes.size(); ++i)
                    if (lanes[i]) patch.gesture.lanes[i] = std::move(*lanes[i]);
            }
        } else if (name == "Effects" && !sawOrder && tag.attribute("order")) {
            sawOrder = true;
            // The order is not checked here; setFxOrder later turns anything other than a
            // permutation into the default order.
            readNumberList(
                std::string(value("order")), 6, [](const char* s, const char** e) { return parseLongC(s, e, 10); },
                [&](int i, long v) { patch.fxOrder[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v); });
        } else if (name == "Graph" && !sawGraph) {
            sawGraph = true;
            const std::string edges(value("edges"));
            const std::string audible(value("audible"));
            // The graph needs both attributes non-empty, and each value is narrowed to its low
            // byte.
            if (!edges.empty() && !audible.empty())
                patch.graph = {
                    {static_cast<std::uint8_t>(leadingULong(edges)), static_cast<std::uint8_t>(leadingULong(audible))}};
        } else if (name == "Modules" && !sawModules && tag.attribute("open")) {
            sawModules = true;
            if (const std::string open(value("open")); !open.empty())
                patch.openModules = static_cast<std::uint32_t>(leadingULong(open));
        } else if (name == "Mod" && row) {
            long source = 0;
            unsigned long target = 0;
            const auto sourceText = value("source");
            const auto targetText = value("target");
            if (sourceText.empty() || targetText.empty() || !wholeLong(sourceText, source) ||
                !wholeULong(targetText, 10, target))
                continue;
            // The source is masked to its low byte, so -1 becomes 255 and 260 becomes 4.
            PresetPatch::ModRow mod{static_cast<std::uint8_t>(static_cast<unsigned long>(source) & 0xffu),
                                    static_cast<std::uint32_t>(target),
                                    {}};
            // An absent depth leaves the optional empty, so the row keeps its depth of 1 when
            // applied.
            if (const std::string depth(value("depth")); !depth.empty()) mod.depth = leadingDouble(depth);
            patch.modRows.push_back(mod);
        } else if (name == "Name" && row) {
            // Empty text is kept; applied through rename, it removes the user's name.
            if (const auto id = wholeId(value("id"))) patch.names.push_back({*id, kvclap::unescapeXml(value("text"))});
        } else if (name == "PARAM" && row) {
            const auto id = wholeId(value("id"));
            double number = 0.0;
            const auto valueText = value("value");
            // A value that is not finite (nan, inf, or too large to hold) is no
            // value: the parameter keeps its default.
            if (id && !valueText.empty() && wholeDouble(valueText, number) && std::isfinite(number))
                patch.params.push_back({*id, number});
        } else if (name == "Gesture" && gesture == Gesture::Before && tag.kind == XmlTag::Kind::Start) {
            // Counts only once its end tag is read.
            gesture = Gesture::Inside;
            // measures is read now but takes effect only at the Gesture end tag.
            measures = leadingLong(std::string(value("measures")));
        } else if (name == "Lane" && row && gesture == Gesture::Inside) {
            const std::string macro(value("macro"));
            if (macro.empty()) continue;
            const long lane = leadingLong(macro);
            if (lane < 0 || lane >= GestureLoop::kLanes) continue;
            // A later Lane with the same macro replaces the earlier one. An unreadable lane
            // becomes an engaged empty vector, which clears that lane at commit.
            lanes[static_cast<std::size_t>(lane)] = parseLaneData(value("data"));
        } else if (name == "Perform" && !sawTargets && tag.attribute("targets")) {
            sawTargets = true;
            readNumberList(
                std::string(value("targets")), GestureLoop::kLanes,
                [](const char* s, const char** e) { return parseULongC(s, e, 10); },
                [&](int i, unsigned long id) {
                    patch.gesture.targets[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(id);
                });
        }
    }
    return patch;
}

namespace {

// Bit for bit, so that a NaN (an empty lane step, an unreadable depth)
// equals itself.
template <typename T>
bool sameBits(const T& a, const T& b) {
    // Because memcmp compares raw bits, NaN equals NaN, while +0 and -0 differ.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty check keeps memcmp away from the data pointer of an empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool samePatch(const PresetPatch& a, const PresetPatch& b) {
    const auto sameMod = [](const PresetPatch::ModRow& x, const PresetPatch::ModRow& y) {
        // Depths match only when both are absent or both hold the same bits.
        return x.source == y.source && x.target == y.target && x.depth.has_value() == y.depth.has_value() &&
               (!x.depth || sameBits(*x.depth, *y.depth));
    };
    const auto sameName = [](const PresetPatch::NameRow& x, const PresetPatch::NameRow& y) {
        return x.id == y.id && x.text == y.text;
    };
    const auto sameParam = [](const PresetPatch::ParamRow& x, const PresetPatch::ParamRow& y) {
        return x.id == y.id && sameBits(x.value, y.value);
    };
    bool lanes = true;
    for (std::size_t i = 0; i < a.gesture.lanes.size(); ++i)
        lanes = lanes && sameBits(a.gesture.lanes[i], b.gesture.lanes[i]);
    // Rows are compared by position, so the same rows in a different order count as a different
    // patch.
    return a.fxOrder == b.fxOrder && a.graph == b.graph && a.openModules == b.openModules &&
           std::equal(a.modRows.begin(), a.modRows.end(), b.modRows.begin(), b.modRows.end(), sameMod) &&
           std::equal(a.names.begin(), a.names.end(), b.names.begin(), b.names.end(), sameName) &&
           std::equal(a.params.begin(), a.params.end(), b.params.begin(), b.params.end(), sameParam) &&
           a.gesture.bars == b.gesture.bars && a.gesture.targets == b.gesture.targets && lanes;
}

}  // namespace

bool samePresetPatch(const std::string& a, const std::string& b) {
    const auto first = parsePresetPatch(a);
    const auto second = parsePresetPatch(b);
    // Two non-presets count as equal, and a preset never equals a non-preset.
    if (!first || !second) return !first && !second;
    return samePatch(*first, *second);
}

bool checkPastedPreset(const std::string& text, std::string* name, std::string* why) {
    std::string stored;
    if (!probePresetText(text, &stored)) {
        if (why) *why = "The clipboard holds no preset";
        return false;
    }
    // The pasted file's name goes in as the stored one: the name it will
    // carry (a number it may take is checked when the real name is stored).
    auto meta = presetMetaFromText(text);
    // The check is run as though the text were stored under the name the pasted file would be
    // given.
    meta.name = kvclap::pastedPresetName(stored, kPresetExtension);
    if (const auto refusal = presetRewriteRefusal(text, withPresetMeta(text, meta), meta); !refusal.empty()) {
        if (why) *why = "The clipboard's preset cannot be stored: " + refusal;
        return false;
    }
    if (name) *name = std::move(stored);
    return true;
}

void applyPresetPatch(ParameterRig& rig, const PresetPatch& patch, GestureLoop* loop) {
    // Defaults come first, so a parameter missing from the preset does not keep the previous
    // patch's value.
    for (std::size_t i = 0; i < rig.size(); ++i) {
        Parameter* p = rig.byIndex(i);
        if (isPatchParameter(p))
            p->value.store(p->descriptor->clamp(p->descriptor->defaultValue), std::memory_order_relaxed);
    }

    rig.setFxOrder(patch.fxOrder);
    // An absent graph or open-modules word leaves the rig's current one in place.
    if (patch.graph) rig.customGraph.store({(*patch.graph)[0], (*patch.graph)[1]});
    if (patch.openModules) rig.openModules = static_cast<std::int32_t>(*patch.openModules);

    // The rows are emptied through removeModAssignment rather than by editing the vector directly.
    while (!rig.modAssignments().empty()) {
        const auto first = rig.modAssignments().front();
        rig.removeModAssignment(first.source, first.target);
    }
    for (const auto& row : patch.modRows) {
        // A refused row (routing not allowed, or a duplicate pair) is skipped with its depth. A
        // NaN depth is also skipped, leaving the depth of 1 that add gave the row.
        if (!rig.addModAssignment(row.source, row.target)) continue;
        if (row.depth && !std::isnan(*row.depth)) rig.setModDepth(row.source, row.target, *row.depth);
    }

    // Each rename would ask the host to rescan (a preset can hold a great
    // many Name rows); the caller's one rescan after the load covers them.
    {
        // The callback is set aside for the whole block and restored afterwards, so the renames
        // below do not each ask the host for a rescan.
        auto namesChanged = std::exchange(rig.onNamesChanged, nullptr);
        std::vector<std::uint32_t> named;
        // The ids are copied first because rename changes the map being iterated.
        for (const auto& entry : rig.userNames())
            if (isPatchParameter(rig.byId(entry.first))) named.push_back(entry.first);
        for (const auto id : named) rig.rename(id, "");
        for (const auto& row : patch.names)
            if (isPatchParameter(rig.byId(row.id))) rig.rename(row.id, row.text);
        rig.onNamesChanged = std::move(namesChanged);
    }

    // Unknown ids and device settings are ignored. When an id appears twice, the later row wins.
    for (const auto& row : patch.params) {
        Parameter* p = rig.byId(row.id);
        if (isPatchParameter(p)) p->value.store(p->descriptor->clamp(row.value), std::memory_order_relaxed);
    }

    if (loop) loop->load(patch.gesture);
}

bool loadPresetFile(ParameterRig& rig, const std::filesystem::path& path, GestureLoop* loop) {
    const auto patch = parsePresetPatch(readPresetText(path));
    // An unreadable file or non-preset text returns before applyPresetPatch, so the rig and the
    // loop are left unchanged.
    if (!patch) return false;
    applyPresetPatch(rig, *patch, loop);
    return true;
}

}  // namespace tarnwick
