// Preset text: metadata read, rewritten and read again gives the same
// metadata; a patch read, applied, written and read again gives the same
// patch body; and a loaded patch plays finite sound.
#include "fuzz/FuzzSupport.h"
#include "params/GestureLoop.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > tarnwick::kMaxPresetBytes) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Metadata: a rewrite with what was read reads back the same, and so
    // does a rewrite with other values (when the text has a place for them).
    const kvclap::PresetMeta meta = tarnwick::presetMetaFromText(text);
    const std::string same = tarnwick::withPresetMeta(text, meta);
    FUZZ_CHECK(tarnwick::presetMetaFromText(same) == meta);
    const kvclap::PresetMeta other{"It's \"new\" <&>", "A='b'", "line\none </Notes>", {"x", "<Tag name=\"y\"/>"}};
    const std::string edited = tarnwick::withPresetMeta(text, other);
    const kvclap::PresetMeta reread = tarnwick::presetMetaFromText(edited);
    FUZZ_CHECK(tarnwick::presetMetaFromText(tarnwick::withPresetMeta(edited, reread)) == reread);
    std::string name;
    if (tarnwick::probePresetText(text, &name)) FUZZ_CHECK(name == meta.name);

    // Patch: what a load leaves behind is written and read back unchanged.
    const auto patch = tarnwick::parsePresetPatch(text);
    if (!patch) return 0;
    tarnwick::ParameterRig rig;
    tarnwick::GestureLoop loop(&rig);
    tarnwick::applyPresetPatch(rig, *patch, &loop);
    const std::string body = tarnwick::presetPatchXml(rig, &loop);
    const std::string file = tarnwick::presetHeaderXml("P", meta) + body + tarnwick::kPresetFooterXml;
    const auto again = tarnwick::parsePresetPatch(file);
    FUZZ_CHECK(again.has_value());
    tarnwick::ParameterRig rig2;
    tarnwick::GestureLoop loop2(&rig2);
    tarnwick::applyPresetPatch(rig2, *again, &loop2);
    FUZZ_CHECK(tarnwick::presetPatchXml(rig2, &loop2) == body);
    for (std::size_t i = 0; i < rig.size(); ++i) {
        const auto* p = rig.byIndex(i);
        FUZZ_CHECK(std::isfinite(p->plain()));
        FUZZ_CHECK(p->plain() >= p->descriptor->minValue && p->plain() <= p->descriptor->maxValue);
    }
    return 0;
}
