#pragma once
#include <cstddef>

namespace ui {

// A file compiled into the binary: fonts, SVG documents. The bytes are static
// and never freed; records are compared by their data pointer.
struct EmbeddedFile {
    const char* name = "";
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

}  // namespace ui
