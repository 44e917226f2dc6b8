#pragma once
// A decoded raster image (PNG), drawn stretched into a box by the canvas.
#include <cstddef>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Image {
public:
    Image() = default;
    // Decodes PNG bytes with libpng under its own limits (sides, chunk sizes);
    // larger than kMaxBytes or kMaxSide, a chunk longer than the bytes present,
    // or malformed, gives an empty image.
    static Image fromPng(const unsigned char* data, std::size_t size);
    // The same with a tighter cap on the sides (at most kMaxSide), checked
    // in the file's header before anything is decoded or allocated.
    static Image fromPng(const unsigned char* data, std::size_t size, int maxSide);

    static constexpr std::size_t kMaxBytes = 32u << 20;
    static constexpr int kMaxSide = 8192;
    // Chunks in one file; an encoder writes a few dozen, even with small IDATs.
    static constexpr std::size_t kMaxChunks = 1u << 16;

    bool isValid() const { return surface != nullptr; }
    int width() const;
    int height() const;
    cairo_surface_t* pixels() const { return surface.get(); }

private:
    std::shared_ptr<cairo_surface_t> surface;
};

}  // namespace ui
