// The patch in a preset file: writing a whole preset, the patch body alone,
// and loading a file back into the rig and the gesture loop.
//
// The body follows the metadata (PresetText.h), in this order:
//   <Effects order="0 1 2 3 4 5"/>              effect id per slot
//   <Graph edges="0" audible="15"/>             the custom algorithm graph
//   <Modules open="4294967295"/>                open-modules word, unsigned
//   <Modulation> <Mod source= target= depth=/>  only with rows
//   <Names> <Name id= text=/>                   only with user names
//   <Perform targets="a b c d"/>                only with a lane target
//   <Gesture measures=> <Lane macro= data=/>    only with a recorded lane
//   <Parameters> <PARAM id= name= value=/>      every patch parameter
// Device settings belong to the installation and never enter a preset.
// The same patch always gives the same bytes (no time stamp, counter or
// address), so the editor compares bodies to tell whether a patch changed.
//
// Main thread only: these read and write the rig's main-thread state and
// reach the gesture loop through its snapshot and load.
#pragma once

#include "params/GestureLoop.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class ParameterRig;

std::string presetPatchXml(const ParameterRig& rig, const GestureLoop* loop);

// Writes a whole preset through an atomic replace of the file, creating its
// folders. The author, notes and tags of the preset at `detailsFrom` (the
// file itself when empty: a preset it overwrites) are kept; the name is the
// given one. False, with any old file whole and the reason in `why`, on
// failure, also when the kept details would take the file past
// kMaxPresetBytes.
bool writePresetFile(const ParameterRig& rig, const std::filesystem::path& path, const std::string& name,
                     const GestureLoop* loop, std::string* why = nullptr,
                     const std::filesystem::path& detailsFrom = {});

// A preset's patch as read from its text, before anything is applied.
struct PresetPatch {
    struct ModRow {
        std::uint8_t source = 0;
        std::uint32_t target = 0;
        std::optional<double> depth;  // absent: the new row keeps depth 1
    };
    struct NameRow {
        std::uint32_t id = 0;
        std::string text;
    };
    struct ParamRow {
        std::uint32_t id = 0;
        double value = 0.0;  // finite
    };
    std::array<std::int32_t, 6> fxOrder{0, 1, 2, 3, 4, 5};
    std::optional<std::array<std::uint8_t, 2>> graph;  // edges, audible
    std::optional<std::uint32_t> openModules;
    std::vector<ModRow> modRows;
    std::vector<NameRow> names;
    std::vector<ParamRow> params;
    GestureLoop::Snapshot gesture;
};

// Reads preset text into a patch; nothing when the text is not preset text
// (probePresetText). Inside preset text nothing fails: malformed rows are
// skipped.
std::optional<PresetPatch> parsePresetPatch(const std::string& text);

// Whether two texts hold the same patch, value for value (NaN steps and
// depths alike), or are both no preset.
bool samePresetPatch(const std::string& a, const std::string& b);

// The check of a pasted text (the preset tree's PresetCheck): a preset that
// takes a stored name, as the pasted file is given its own, with nothing
// refused (presetRewriteRefusal). Fills `name` with the stored name, or
// `why` with the reason for the refusal.
bool checkPastedPreset(const std::string& text, std::string* name, std::string* why);

// Replaces the rig's patch (and, when given, the loop) with a parsed one.
// Writes the rig directly: no host events, gestures or change counts; the
// caller brackets it with the patch-swap handshake or a state-replace scope.
void applyPresetPatch(ParameterRig& rig, const PresetPatch& patch, GestureLoop* loop);

// Reads the file (a regular file of at most kMaxPresetBytes) and applies
// it. False, with nothing changed, when it cannot be read or is not a
// preset.
bool loadPresetFile(ParameterRig& rig, const std::filesystem::path& path, GestureLoop* loop);

}  // namespace tarnwick
