// Renders every shared editor widget to PNG at scales 1 and 2, for a person to look at:
//   tarnwick-widget-sheet [output folder]
#include <cstdio>
#include <string>

#include "WidgetSheet.h"

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    for (const float scale : {1.f, 2.f}) {
        tarnwick::WidgetSheet sheet(scale);
        const std::string path = folder + "/widgets-" + std::to_string(static_cast<int>(scale)) + "x.png";
        if (!sheet.window().writePng(path)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
