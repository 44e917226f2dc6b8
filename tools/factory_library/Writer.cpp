/*
 * Turns a parsed description into a patch on a fresh ParameterRig and writes it out. buildPatch
 * sets parameters by catalogue name, adds modulation rows, requires and names all four macros,
 * then applies an effect order. writePreset adds the metadata checks and writes the file.
 * writeLibrary writes every preset into a staging folder before swapping it in for the old
 * library.
 */
#include "tools/factory_library/Writer.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"

#include <algorithm>
#include <cctype>

namespace factory {
namespace {

using tarnwick::ParameterRig;

// The comparison is ASCII case-insensitive over equal lengths, so "eg 1 attack" matches "EG 1
// Attack".
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The rig's parameter with this catalogue name; device settings belong to
// the installation and are never part of a preset.
tarnwick::Parameter* findParameter(const ParameterRig& rig, const std::string& name) {
    for (std::size_t i = 0; i < rig.size(); ++i) {
        tarnwick::Parameter* p = rig.byIndex(i);
        // The first name match decides: a device setting gives nullptr even if a later parameter
        // had the same name.
        if (sameName(p->descriptor->name, name)) return p->descriptor->deviceSetting ? nullptr : p;
    }
    return nullptr;
}

std::string atLine(int line, const std::string& why) { return "line " + std::to_string(line) + ": " + why; }

bool buildPatch(const PresetDescription& d, ParameterRig& rig, std::string& error) {
    for (const ParamSetting& s : d.params) {
        tarnwick::Parameter* p = findParameter(rig, s.name);
        double plain = 0.0;
        if (!p) {
            error = atLine(s.line, "no preset parameter is called \"" + s.name + "\"");
            return false;
        }
        if (!p->descriptor->fromText(s.value.c_str(), &plain)) {
            error = atLine(s.line, s.name + " does not read \"" + s.value + "\"");
            return false;
        }
        // A parameter named twice keeps the value from its last line.
        p->value.store(plain);
    }
    for (const ModRow& row : d.mods) {
        const tarnwick::Parameter* target = findParameter(rig, row.target);
        // The parser refuses unknown source names, so rows it has read give a nonzero source.
        const auto source = static_cast<tarnwick::dsp::ModSource>(sourceNumber(row.source));
        if (!target) {
            error = atLine(row.line, "no preset parameter is called \"" + row.target + "\"");
            return false;
        }
        if (!rig.addModAssignment(source, target->descriptor->id)) {
            error = atLine(row.line, row.source + " cannot modulate " + row.target + " (refused or routed twice)");
            return false;
        }
        // The depth is set only once the assignment has been accepted.
        rig.setModDepth(source, target->descriptor->id, row.depth);
    }
    // Every macro has a name and moves something: a musician reaches for the
    // four knobs first.
    for (int m = 0; m < kNumMacros; ++m) {
        const std::string source = "Macro " + std::to_string(m + 1);
        // Rows count only when their source is exactly "Macro N".
        const bool routed =
            std::any_of(d.mods.begin(), d.mods.end(), [&](const ModRow& r) { return r.source == source; });
        if (d.macroNames[static_cast<std::size_t>(m)].empty() || !routed) {
            error = source + " needs a name (\"macro " + std::to_string(m + 1) + " = ...\") and at least one row";
            return false;
        }
        rig.rename(tarnwick::param_id::macro(m), d.macroNames[static_cast<std::size_t>(m)]);
    }
    if (!d.effectOrder.empty()) {
        tarnwick::FxOrder order{};
        // The parser admits only an empty order or all six effects once each, so a non-empty order
        // fills six slots.
        std::copy(d.effectOrder.begin(), d.effectOrder.end(), order.begin());
        rig.setFxOrder(order);
    }
    return true;
}

}  // namespace

bool writePreset(const PresetDescription& d, const std::filesystem::path& file, std::string& error) {
    // This is checked before any rig is built, so such a preset never reaches writing.
    if (d.note.empty() || d.tags.empty()) {
        error = "a preset needs a note on how to play it and at least one tag";
        return false;
    }
    ParameterRig rig;
    if (!buildPatch(d, rig, error)) return false;
    kvclap::PresetMeta meta;
    meta.name = d.name;
    meta.author = d.author;
    meta.notes = d.note;
    meta.tags = d.tags;
    // The preset is written before its metadata, and either failure gives the same message.
    if (!tarnwick::writePresetFile(rig, file, d.name, nullptr) || !tarnwick::writePresetMeta(file, meta)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool writeLibrary(const std::vector<PresetDescription>& presets, const std::filesystem::path& outRoot,
                  std::string& error) {
    std::error_code ec;
    const std::filesystem::path staging = outRoot.string() + ".new";
    // Staging is cleared first so leftovers from an earlier run do not mix in; if a preset fails,
    // staging is removed and outRoot is left as it was.
    std::filesystem::remove_all(staging, ec);
    for (const PresetDescription& d : presets)
        if (!writePreset(d, presetPath(staging, d), error)) {
            error = d.file.string() + ": " + error;
            std::filesystem::remove_all(staging, ec);
            return false;
        }
    const std::filesystem::path old = outRoot.string() + ".old";
    std::filesystem::remove_all(old, ec);
    // The current library is moved aside rather than deleted, and it is removed only after the new
    // one is in place.
    if (std::filesystem::exists(outRoot)) std::filesystem::rename(outRoot, old, ec);
    std::filesystem::rename(staging, outRoot, ec);
    if (ec) {
        error = "cannot move the library into " + outRoot.string() + ": " + ec.message();
        return false;
    }
    std::filesystem::remove_all(old, ec);
    return true;
}

}  // namespace factory
