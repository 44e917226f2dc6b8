// Preset text: metadata read, rewritten and read again gives the same
// metadata; a file read only as far as its metadata goes gives what the
// whole text gives, within any budget that lets it finish; storing details
// in a file either leaves it as it was or leaves one the reader takes, with
// its patch and every detail as given (also where the store lands at the
// size cap), which the same store again leaves byte for byte; a patch read,
// applied, written and read again gives the same patch body; and a loaded
// patch plays finite sound.
#include "fuzz/FuzzSupport.h"
#include "params/GestureLoop.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Stores `meta` in a file holding `text` the way the browser stores details.
void checkStore(const std::string& text, const kvclap::PresetMeta& meta) {
    // In memory, as the atomic writer syncs every file it writes; gone at exit.
    static char folder[] = "/dev/shm/tarnwick-fuzz-XXXXXX";
    static const std::filesystem::path file = [] {
        FUZZ_CHECK(::mkdtemp(folder));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return std::filesystem::path(folder) / "Fuzz.kvpreset";
    }();
    FUZZ_CHECK(platform::writeFileAtomic(file, text));
    std::string why;
    const bool stored = tarnwick::writePresetMeta(file, meta, &why);
    std::string after;
    FUZZ_CHECK(platform::readRegularFile(file, tarnwick::kMaxPresetBytes * 2, after));
    if (!stored) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(after == text);
        return;
    }
    FUZZ_CHECK(tarnwick::readPresetText(file) == after);  // within the cap
    FUZZ_CHECK(tarnwick::probePresetText(after, nullptr));
    FUZZ_CHECK(tarnwick::samePresetPatch(after, text));
    kvclap::PresetMeta want = meta;
    if (want.name.empty()) want.name = tarnwick::presetMetaFromText(text).name;
    FUZZ_CHECK(tarnwick::readPresetMeta(file) == want);
    // The same store again changes no byte (a Tags element holding more
    // than its rows once grew at every store).
    FUZZ_CHECK(tarnwick::writePresetMeta(file, meta));
    std::string again;
    FUZZ_CHECK(platform::readRegularFile(file, tarnwick::kMaxPresetBytes * 2, again));
    FUZZ_CHECK(again == after);
}

// The text as a file, read the way the tag collection reads it: with a
// budget that covers the whole file, then with budgets that run out
// somewhere inside what the first read took. The file lives in memory, out
// of reach of the other targets' folder scans.
void readAsFile(const std::string& text, const kvclap::PresetMeta& meta) {
    static const int fd = ::memfd_create("preset", MFD_CLOEXEC);
    static const std::filesystem::path file = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        std::abort();
    const std::size_t plenty = text.size() + 1;
    std::size_t budget = plenty;
    FUZZ_CHECK(tarnwick::readPresetMetaWithin(file, budget) == meta);
    const std::size_t taken = plenty - budget;
    FUZZ_CHECK(taken <= text.size());
    FUZZ_CHECK(tarnwick::readPresetMeta(file) == meta);
    // Short budgets: halves of what was taken, then each of the last few.
    for (std::size_t less = taken; less > 0; less = less > 8 ? less / 2 : less - 1) {
        budget = less - 1;
        const auto got = tarnwick::readPresetMetaWithin(file, budget);
        FUZZ_CHECK(!got || *got == meta);
        FUZZ_CHECK(got || budget == 0);
    }
}

}  // namespace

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
    readAsFile(text, meta);

    // Stores: hostile details, a tag click, and (for one input in 32, as
    // it costs a 4 MiB text) an author that lands the file within 64 bytes
    // of the cap, on either side. A hash of the whole input picks both, as
    // the bytes at either end of preset text hardly vary.
    checkStore(text, other);
    kvclap::PresetMeta clicked = meta;
    clicked.tags.push_back("new");
    checkStore(text, clicked);
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    if (hash % 32 == 0) {
        const std::size_t room = tarnwick::kMaxPresetBytes - size + meta.author.size();
        kvclap::PresetMeta full = meta;
        full.author = std::string(room - std::min<std::size_t>(room, 64) + (hash >> 8) % 128, 'a');
        checkStore(text, full);
    }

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
