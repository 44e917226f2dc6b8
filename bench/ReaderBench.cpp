// Every reader of outside data, fed a hostile input as large as its cap
// allows: each must finish in time linear in its input. Target: under
// 100 ms per read on one core.
#include "hosts/render/MidiFile.h"
#include "kvclap/Globals.h"
#include "params/ParameterRig.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"
#include "params/TuningFile.h"
#include "ui/Image.h"
#include "ui/Svg.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace {

// `head`, then `unit` as often as fits under `cap` with `tail` after it.
std::string repeated(const std::string& head, const std::string& unit, const std::string& tail, std::size_t cap) {
    std::string text = head;
    text.reserve(cap);
    while (text.size() + unit.size() + tail.size() <= cap) text += unit;
    return text + tail;
}

void settingsFile(benchmark::State& state) {
    // Each key once ran back to the "<": memory quadratic in the file.
    const std::string text = repeated("<", "=\"\"", "", kvclap::Globals::kMaxFileBytes);
    for (auto _ : state) benchmark::DoNotOptimize(kvclap::Globals::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(settingsFile)->Unit(benchmark::kMillisecond);

const std::string& hostilePreset(int kind) {
    static const std::string kHead = "<UnitSettings PresetName=\"H\"><Parameters>";
    static const std::string texts[] = {
        repeated(kHead, "<PARAM /", "/>", tarnwick::kMaxPresetBytes),  // once a quarter of an hour
        repeated(kHead, "<Name id=\"1000\" text=\"n\"/>", "", tarnwick::kMaxPresetBytes),
        repeated(kHead, "<PARAM id=\"1000\" value=\"", "\"/>", tarnwick::kMaxPresetBytes),
    };
    return texts[kind];
}

void presetPatch(benchmark::State& state) {
    const std::string& text = hostilePreset(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(tarnwick::parsePresetPatch(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(presetPatch)->DenseRange(0, 2)->ArgNames({"kind"})->Unit(benchmark::kMillisecond);

void presetLoad(benchmark::State& state) {
    // The whole load of a preset of Name rows into a rig, renames included.
    tarnwick::ParameterRig rig;
    const auto patch = tarnwick::parsePresetPatch(hostilePreset(1));
    for (auto _ : state) tarnwick::applyPresetPatch(rig, *patch, nullptr);
}
BENCHMARK(presetLoad)->Unit(benchmark::kMillisecond);

void presetMetadata(benchmark::State& state) {
    const std::string& text = hostilePreset(static_cast<int>(state.range(0)));
    const kvclap::PresetMeta meta{"N", "A", "B", {"T"}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarnwick::presetMetaFromText(text));
        benchmark::DoNotOptimize(tarnwick::withPresetMeta(text, meta));
    }
}
BENCHMARK(presetMetadata)->DenseRange(0, 2)->ArgNames({"kind"})->Unit(benchmark::kMillisecond);

void hostState(benchmark::State& state) {
    // The largest state a rig writes: a 256-byte name on every parameter.
    tarnwick::ParameterRig rig;
    const std::string name(256, 'n');
    for (std::size_t i = 0; i < rig.size(); ++i) rig.rename(rig.byIndex(i)->descriptor->id, name);
    const auto bytes = rig.saveToBuffer();
    tarnwick::ParameterRig other;
    for (auto _ : state) benchmark::DoNotOptimize(other.validateState(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(hostState)->Unit(benchmark::kMillisecond);

void tuningFile(benchmark::State& state) {
    const std::string text = repeated("[Tuning]\n", "note 1 = 1 ; \"\"\"\n", "", tarnwick::kMaxTuningFileBytes);
    for (auto _ : state) benchmark::DoNotOptimize(tarnwick::parseTuningText(text, "x"));
}
BENCHMARK(tuningFile)->Unit(benchmark::kMillisecond);

void midiFile(benchmark::State& state) {
    // One track of 4 MiB: note on and off in running status, one tick apart.
    std::string track = repeated(std::string("\x00\x90", 2), std::string("\x3c\x40\x01\x3c\x00\x01", 6),
                                 std::string("\xff\x2f\x00", 3), render::kMaxMidiFileBytes - 22);
    auto be32 = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string file = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + "MTrk" + be32(track.size()) + track;
    for (auto _ : state) {
        render::MidiFile out;
        std::string error;
        benchmark::DoNotOptimize(render::readMidiFile(file, out, error));  // refused past its message cap
    }
}
BENCHMARK(midiFile)->Unit(benchmark::kMillisecond);

void svgDocument(benchmark::State& state) {
    const std::string text = repeated("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">",
                                      "<rect width=\"1\" height=\"1\"/>", "</svg>", ui::Svg::kMaxBytes);
    for (auto _ : state)
        if (!ui::Svg(text).isValid()) state.SkipWithError("not parsed");
}
BENCHMARK(svgDocument)->Unit(benchmark::kMillisecond);

void pngImage(benchmark::State& state) {
    // A 1x1 image with text chunks up to the cap (refused past the chunk
    // count) and one with as many as are allowed.
    auto be32 = [](std::size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return be32(data.size()) + body +
               be32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    };
    const std::string ihdr = chunk("IHDR", be32(1) + be32(1) + std::string("\x08\x06\0\0\0", 5));
    const std::string pixel = chunk("IDAT", std::string("\x78\x9c\x63\x60\x60\x60\xf8\x0f\x00\x01\x04\x01\x00", 13));
    const std::string text = chunk("tEXt", std::string("a\0bc", 4));
    const std::string png = repeated(signature + ihdr, text, pixel + chunk("IEND", ""),
                                     state.range(0) ? ui::Image::kMaxBytes
                                                    : signature.size() + ihdr.size() + pixel.size() + 12 +
                                                          (ui::Image::kMaxChunks - 3) * text.size());
    for (auto _ : state)
        if (ui::Image::fromPng(reinterpret_cast<const unsigned char*>(png.data()), png.size()).isValid() !=
            !state.range(0))
            state.SkipWithError("unexpected outcome");
}
BENCHMARK(pngImage)->Arg(0)->Arg(1)->ArgNames({"atCap"})->Unit(benchmark::kMillisecond);

}  // namespace
