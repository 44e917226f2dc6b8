// tarnwick-factory-library DESCRIPTIONS OUT: writes the factory library
// described under DESCRIPTIONS (library.txt and <folder>/<name>.txt) as
// preset files under OUT/<folder>/<name>.kvpreset, through the plug-in's
// own preset writer. The build runs it; tools/package.sh packs OUT into
// presets.zip as the Factory folder.
#include "tools/factory_library/Description.h"
#include "tools/factory_library/Writer.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarnwick-factory-library DESCRIPTIONS OUT\n");
        return 2;
    }
    factory::LibrarySettings settings;
    std::vector<factory::PresetDescription> presets;
    std::string error;
    if (!factory::readLibrary(argv[1], settings, presets, error) || !factory::writeLibrary(presets, argv[2], error)) {
        std::fprintf(stderr, "tarnwick-factory-library: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %zu presets into %s\n", presets.size(), argv[2]);
    return 0;
}
