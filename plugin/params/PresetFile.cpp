/*
 * Writes a preset's patch as line-per-element XML text and reads it back by plain substring
 * search, not a full XML parser. presetPatchXml serialises effect order, graph, open modules,
 * modulation rows, user names, the gesture loop and parameter values. writePresetFile puts that
 * between the header from PresetText and the footer and writes the file atomically.
 * parsePresetPatch only fills a PresetPatch and leaves the rig alone. applyPresetPatch then resets
 * patch parameters to defaults before applying, so anything the file leaves out falls back.
 * Parameters whose descriptor is marked deviceSetting are never written, reset or loaded.
 */
#include "plugin/params/PresetFile.h"

#include "kvclap/XmlText.h"
#include "plugin/params/ParameterRig.h"
#include "plugin/params/PresetNumbers.h"
#include "plugin/params/PresetText.h"
#include "platform/FileIO.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace tarnwick {

namespace {

constexpr auto npos = std::string::npos;
constexpr std::string_view kGestureOpen = "<Gesture ";

// A null pointer, as byId gives for an id the rig does not know, also counts as no patch
// parameter, so every caller can pass a lookup straight in.
bool isPatchParameter(const Parameter* p) { return p && !p->descriptor->deviceSetting; }

// The value of attribute `name` inside one element's text.
std::string_view attribute(std::string_view tag, std::string_view name) {
    // The needle is name plus =", so the value runs to the next quote; a missing attribute and an
    // empty one both come back empty.
    std::string open(name);
    open += "=\"";
    return between(tag, open, "\"");
}

// Calls visit with the text of each element that starts with `open`, up to
// its "/>"; stops at the first one without "/>".
template <typename Visit>
void forEachElement(std::string_view text, std::string_view open, Visit visit) {
    // The search resumes past the opening text, so "<Mod " never matches "<Modulation>" and "<Name
    // " never matches "<Names>", thanks to the trailing space.
    for (auto at = text.find(open); at != npos; at = text.find(open, at + open.size())) {
        const auto end = text.find("/>", at);
        if (end == npos) return;
        visit(text.substr(at, end - at));
    }
}

// Up to `limit` integers one after another, each where the last ended.
template <typename Parse, typename Store>
void readNumberList(const std::string& text, int limit, Parse parse, Store store) {
    // Reading stops at the limit, at the end of the text, or when parse reads nothing; slots past
    // the last number keep their earlier values, e.g. "3 1 2" with limit 6 fills slots 0 to 2
    // only.
    const char* p = text.c_str();
    for (int i = 0; i < limit && *p; ++i) {
        const char* end = nullptr;
        const auto value = parse(p, &end);
        if (end == p) return;
        store(i, value);
        p = end;
    }
}

// Steps are fixed-width hex codes; a trailing part shorter than one step is ignored, and any step
// that is not pure hex drops the whole lane to empty.
std::vector<float> parseLaneData(std::string_view data) {
    std::vector<float> lane;
    lane.reserve(data.size() / kLaneStepChars);
    for (std::size_t at = 0; at + kLaneStepChars <= data.size(); at += kLaneStepChars) {
        unsigned long code = 0;
        if (!wholeULong(data.substr(at, kLaneStepChars), 16, code)) return {};
        // A code above kLaneStepScale reads back as NaN; any other code becomes a step from 0 to
        // 1.
        lane.push_back(code > kLaneStepScale ? std::numeric_limits<float>::quiet_NaN()
                                             : static_cast<float>(code) / static_cast<float>(kLaneStepScale));
    }
    return lane;
}

// Lanes are read only when both "<Gesture " and "</Gesture>" are found; the Perform targets are
// read on their own, even with no gesture block.
void parseGesture(const std::string& text, GestureLoop::Snapshot& gesture) {
    const auto start = text.find(kGestureOpen);
    if (start != npos) {
        const auto end = text.find("</Gesture>", start);
        const std::string_view body =
            end == npos ? std::string_view() : std::string_view(text).substr(start + kGestureOpen.size(), end - start - kGestureOpen.size());
        if (!body.empty()) {
            // A missing or non-positive measures count leaves the snapshot's bars as they were;
            // larger counts are capped at kMaxBars.
            const long measures = leadingLong(std::string(attribute(body, "measures")));
            if (measures > 0) gesture.bars = static_cast<std::int32_t>(std::min<long>(measures, GestureLoop::kMaxBars));
            forEachElement(body, "<Lane ", [&](std::string_view tag) {
                const std::string macro(attribute(tag, "macro"));
                if (macro.empty()) return;
                // Only the leading number counts, so macro="2x" still selects lane 2; lanes
                // outside 0 to kLanes - 1 are skipped.
                const long lane = leadingLong(macro);
                if (lane < 0 || lane >= GestureLoop::kLanes) return;
                gesture.lanes[static_cast<std::size_t>(lane)] = parseLaneData(attribute(tag, "data"));
            });
        }
    }
    const std::string targets(between(text, "<Perform targets=\"", "\""));
    readNumberList(
        targets, GestureLoop::kLanes, [](const char* s, const char** e) { return parseULongC(s, e, 10); },
        [&](int i, unsigned long id) { gesture.targets[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(id); });
}

// Only text that is entirely a number within uint32 is an id; empty text, trailing characters or a
// larger value give no id.
std::optional<std::uint32_t> wholeId(std::string_view text) {
    unsigned long id = 0;
    if (text.empty() || !wholeULong(text, 10, id) || id > std::numeric_limits<std::uint32_t>::max()) return {};
    return static_cast<std::uint32_t>(id);
}

}  // namespace

// Each optional block (Modulation, Names, Perform, Gesture) is written only when it has content.
// The parser leaves defaults for absent blocks, so both sides agree. Doubles use 17 significant
// digits so they read back as the same value.
std::string presetPatchXml(const ParameterRig& rig, const GestureLoop* loop) {
    std::string out;
    const auto order = rig.fxOrder();
    out += "  <Effects order=\"";
    for (std::size_t i = 0; i < order.size(); ++i) out += (i ? " " : "") + std::to_string(order[i]);
    out += "\"/>\n";

    const auto graph = rig.customGraph.load();
    out += "  <Graph edges=\"" + std::to_string(graph.edges) + "\" audible=\"" + std::to_string(graph.carriers) + "\"/>\n";
    // The signed openModules is written as its unsigned bits; applyPresetPatch casts it back to
    // int32, so a negative value survives the round trip.
    out += "  <Modules open=\"" + std::to_string(static_cast<std::uint32_t>(rig.openModules)) + "\"/>\n";

    if (!rig.modAssignments().empty()) {
        out += "  <Modulation>\n";
        for (const auto& row : rig.modAssignments())
            out += "    <Mod source=\"" + std::to_string(row.source) + "\" target=\"" + std::to_string(row.target) +
                   "\" depth=\"" + formatDouble17g(row.depth) + "\"/>\n";
        out += "  </Modulation>\n";
    }

    std::string names;
    for (const auto& [id, text] : rig.userNames())
        if (isPatchParameter(rig.byId(id)))
            names += "    <Name id=\"" + std::to_string(id) + "\" text=\"" + kvclap::escapeXml(text) + "\"/>\n";
    if (!names.empty()) out += "  <Names>\n" + names + "  </Names>\n";

    if (loop) {
        const auto snap = loop->snapshot();
        // Targets are written only when at least one differs from the value-initialised array.
        if (snap.targets != decltype(snap.targets){}) {
            out += "  <Perform targets=\"";
            for (std::size_t i = 0; i < snap.targets.size(); ++i) out += (i ? " " : "") + std::to_string(snap.targets[i]);
            out += "\"/>\n";
        }
        std::string lanes;
        for (std::size_t i = 0; i < snap.lanes.size(); ++i) {
            if (snap.lanes[i].empty()) continue;
            lanes += "    <Lane macro=\"" + std::to_string(i) + "\" data=\"";
            for (const float step : snap.lanes[i]) appendLaneStep(lanes, step);
            lanes += "\"/>\n";
        }
        // With every lane empty the Gesture block, and with it the bar count, is left out; a later
        // load then keeps the snapshot's default bars.
        if (!lanes.empty()) out += "  <Gesture measures=\"" + std::to_string(snap.bars) + "\">\n" + lanes + "  </Gesture>\n";
    }

    out += "  <Parameters>\n";
    for (std::size_t i = 0; i < rig.size(); ++i) {
        const Parameter* p = rig.byIndex(i);
        if (!isPatchParameter(p)) continue;
        out += "    <PARAM id=\"" + std::to_string(p->descriptor->id) + "\" name=\"" +
               kvclap::escapeXml(p->descriptor->name) + "\" value=\"" + formatDouble17g(p->plain()) + "\"/>\n";
    }
    out += "  </Parameters>\n";
    return out;
}

// Reading the old metadata first means a missing or unreadable file gives empty metadata, so a new
// preset starts with no author, notes or tags.
bool writePresetFile(const ParameterRig& rig, const std::filesystem::path& path, const std::string& name,
                     const GestureLoop* loop) {
    // An overwritten preset keeps its author, notes and tags.
    const auto kept = readPresetMeta(path);
    const std::string text = presetHeaderXml(name, kept) + presetPatchXml(rig, loop) + kPresetFooterXml;
    // The directory error is ignored; if the folder cannot be made, writeFileAtomic fails and that
    // result is returned.
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(path.parent_path(), ignored);
    return platform::writeFileAtomic(path, text);
}

std::optional<PresetPatch> parsePresetPatch(const std::string& text) {
    // probePresetText is the only format check; each section below is found by its first match
    // anywhere in the text.
    if (!probePresetText(text, nullptr)) return {};
    PresetPatch patch;

    const std::string order(between(text, "<Effects order=\"", "\""));
    // Six effect slots; a shorter list leaves the remaining slots at PresetPatch's defaults.
    readNumberList(
        order, 6, [](const char* s, const char** e) { return parseLongC(s, e, 10); },
        [&](int i, long v) { patch.fxOrder[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(v); });

    if (const auto at = text.find("<Graph "); at != npos) {
        // With no "/>" the length is npos - at, which substr caps at the text's end.
        const std::string_view tag = std::string_view(text).substr(at, text.find("/>", at) - at);
        const std::string edges(attribute(tag, "edges"));
        const std::string audible(attribute(tag, "audible"));
        if (!edges.empty() && !audible.empty())
            patch.graph = {{static_cast<std::uint8_t>(leadingULong(edges)), static_cast<std::uint8_t>(leadingULong(audible))}};
    }

    if (const std::string open(between(text, "<Modules open=\"", "\"")); !open.empty())
        patch.openModules = static_cast<std::uint32_t>(leadingULong(open));

    forEachElement(text, "<Mod ", [&](std::string_view tag) {
        long source = 0;
        unsigned long target = 0;
        const auto sourceText = attribute(tag, "source");
        const auto targetText = attribute(tag, "target");
        if (sourceText.empty() || targetText.empty() || !wholeLong(sourceText, source) ||
            !wholeULong(targetText, 10, target))
            return;
        // The source keeps its low 8 bits, so "-1" becomes 255 and "257" becomes 1.
        PresetPatch::ModRow row{static_cast<std::uint8_t>(static_cast<unsigned long>(source) & 0xffu),
                                static_cast<std::uint32_t>(target), {}};
        // A missing depth leaves the optional empty, and applying the row then keeps whatever
        // depth addModAssignment set.
        if (const std::string depth(attribute(tag, "depth")); !depth.empty()) row.depth = leadingDouble(depth);
        patch.modRows.push_back(row);
    });

    forEachElement(text, "<Name ", [&](std::string_view tag) {
        if (const auto id = wholeId(attribute(tag, "id")))
            patch.names.push_back({*id, kvclap::unescapeXml(attribute(tag, "text"))});
    });

    // The name attribute is ignored; rows are matched to parameters by id only.
    forEachElement(text, "<PARAM ", [&](std::string_view tag) {
        const auto id = wholeId(attribute(tag, "id"));
        double value = 0.0;
        const auto valueText = attribute(tag, "value");
        // A value that is not finite (nan, inf, or too large to hold) is no
        // value: the parameter keeps its default.
        if (id && !valueText.empty() && wholeDouble(valueText, value) && std::isfinite(value))
            patch.params.push_back({*id, value});
    });

    parseGesture(text, patch.gesture);
    return patch;
}

// Patch parameters are reset to their clamped defaults first, so any parameter the file omits ends
// at its default, not at the previous preset's value.
void applyPresetPatch(ParameterRig& rig, const PresetPatch& patch, GestureLoop* loop) {
    for (std::size_t i = 0; i < rig.size(); ++i) {
        Parameter* p = rig.byIndex(i);
        if (isPatchParameter(p)) p->value.store(p->descriptor->clamp(p->descriptor->defaultValue), std::memory_order_relaxed);
    }

    rig.setFxOrder(patch.fxOrder);
    if (patch.graph) rig.customGraph.store({(*patch.graph)[0], (*patch.graph)[1]});
    if (patch.openModules) rig.openModules = static_cast<std::int32_t>(*patch.openModules);

    // Removing the front entry on each pass empties the list without holding an iterator across
    // removals.
    while (!rig.modAssignments().empty()) {
        const auto first = rig.modAssignments().front();
        rig.removeModAssignment(first.source, first.target);
    }
    for (const auto& row : patch.modRows) {
        // A row the rig rejects is skipped along with its depth, and a NaN depth is never applied.
        if (!rig.addModAssignment(row.source, row.target)) continue;
        if (row.depth && !std::isnan(*row.depth)) rig.setModDepth(row.source, row.target, *row.depth);
    }

    // The ids are gathered before any rename so the clearing loop never walks userNames() while
    // rename may be changing it.
    std::vector<std::uint32_t> named;
    for (const auto& entry : rig.userNames())
        if (isPatchParameter(rig.byId(entry.first))) named.push_back(entry.first);
    for (const auto id : named) rig.rename(id, "");
    for (const auto& row : patch.names)
        if (isPatchParameter(rig.byId(row.id))) rig.rename(row.id, row.text);

    // Values are clamped to each descriptor's range; if an id appears twice, the later row wins.
    for (const auto& row : patch.params) {
        Parameter* p = rig.byId(row.id);
        if (isPatchParameter(p)) p->value.store(p->descriptor->clamp(row.value), std::memory_order_relaxed);
    }

    // The loop always takes the parsed gesture, so a file without one replaces the current gesture
    // with the snapshot's defaults.
    if (loop) loop->load(patch.gesture);
}

bool loadPresetFile(ParameterRig& rig, const std::filesystem::path& path, GestureLoop* loop) {
    // An unreadable file gives empty text, which the probe rejects, so the rig is left untouched
    // and false is returned.
    const auto patch = parsePresetPatch(readPresetText(path));
    if (!patch) return false;
    applyPresetPatch(rig, *patch, loop);
    return true;
}

}  // namespace tarnwick
