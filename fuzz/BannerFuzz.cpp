// Folder banners: any bytes in a folder's banner.png give either no banner band (an empty
// file), with the name line at the top of the detail column, or the band in its box
// whatever the file claims, with an image only when it decodes within the side cap. No
// single allocation while reading and drawing it exceeds what a banner at the cap takes.
//
// Inputs of odd length get their chunks' checksums repaired first: a mutated size in the
// header then reaches the decoder instead of failing its checksum.
#include <sanitizer/allocator_interface.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "editor/browser/DetailColumn.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void onMalloc(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void onFree(const volatile void*) {}

uint32_t crc32(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Rewrites the checksum of every chunk that lies within the bytes.
void repairChecksums(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (png.size() >= at + 12) {
        const uint32_t length =
            uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (length > png.size() - at - 12) return;
        const uint32_t crc = crc32(png.data() + at + 4, 4 + size_t{length});
        uint8_t* out = png.data() + at + 8 + length;
        out[0] = static_cast<uint8_t>(crc >> 24);
        out[1] = static_cast<uint8_t>(crc >> 16);
        out[2] = static_cast<uint8_t>(crc >> 8);
        out[3] = static_cast<uint8_t>(crc);
        at += 12 + size_t{length};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path home = std::getenv("HOME");
    std::vector<uint8_t> bytes(data, data + size);
    if (size % 2 == 1) repairChecksums(bytes);
    // Two names in turn: the column skips a banner path it read last time.
    static int turn = 0;
    const std::filesystem::path file = home / (turn++ % 2 == 0 ? "a-banner.png" : "b-banner.png");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    kvclap::BrowserStyle style;
    ui::Frame root;
    kvclap::DetailColumn detail(style);
    root.addChild(&detail);
    detail.setBounds(0.f, 0.f, 160.f, 120.f);
    ui::offscreen::TestWindow window(root, 160.f, 120.f);
    kvclap::FolderNode folder;
    folder.banner = file;
    kvclap::PresetEntry entry{"Name", home / "Name.kvpreset"};

    largest.store(0, std::memory_order_relaxed);
    watching.store(true, std::memory_order_relaxed);
    detail.show(&entry, &folder);
    window.render();
    watching.store(false, std::memory_order_relaxed);
    constexpr size_t kSide = kvclap::DetailColumn::kMaxBannerSide;
    FUZZ_CHECK(largest.load(std::memory_order_relaxed) <= kSide * kSide * 4);

    const ui::Bounds banner = detail.bannerBounds();
    FUZZ_CHECK(detail.hasBanner() == !bytes.empty());
    if (detail.hasBanner()) {
        FUZZ_CHECK(banner.width == 160.f && banner.height == 25.f);
        FUZZ_CHECK(detail.nameBounds().y > banner.height);
    } else {
        FUZZ_CHECK(banner.height == 0.f && detail.nameBounds().y == 0.f);
    }
    const ui::Image& image = detail.bannerImage();
    if (image.isValid()) {
        FUZZ_CHECK(image.width() <= static_cast<int>(kSide) && image.height() <= static_cast<int>(kSide));
        FUZZ_CHECK(detail.hasBanner());
    }
    root.removeChild(&detail);
    return 0;
}
