// Folder banners: any bytes in a folder's banner.png give either no banner, with the name
// line at the top of the detail column, or one drawn into the banner box whatever size
// the file claims.
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "editor/browser/DetailColumn.h"
#include "ui/Frame.h"
#include "ui/offscreen/TestWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useTemporaryHome();
    static const std::filesystem::path home = std::getenv("HOME");
    // Two names in turn: the column skips a banner path it read last time.
    static int turn = 0;
    const std::filesystem::path file = home / (turn++ % 2 == 0 ? "a-banner.png" : "b-banner.png");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
    detail.show(&entry, &folder);
    window.render();
    const ui::Bounds banner = detail.bannerBounds();
    if (detail.hasBanner()) {
        FUZZ_CHECK(banner.width == 160.f && banner.height == 25.f);
        FUZZ_CHECK(detail.nameBounds().y > banner.height);
    } else {
        FUZZ_CHECK(banner.height == 0.f && detail.nameBounds().y == 0.f);
    }
    root.removeChild(&detail);
    return 0;
}
