#include "ui/Image.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

std::uint32_t be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Largest chunk the decoder may allocate (a text, a profile, a palette...).
constexpr png_alloc_size_t kMaxChunkBytes = 4u << 20;

// The IHDR chunk holds the size right after the signature; check it before decoding.
bool headerWithinLimits(const unsigned char* d, std::size_t size, int maxSide) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t w = be32(d + 16), h = be32(d + 20);
    return w > 0 && h > 0 && w <= static_cast<std::uint32_t>(maxSide) && h <= static_cast<std::uint32_t>(maxSide);
}

// Every chunk's stated length must lie within the bytes present, up to IEND:
// a few bytes claiming a chunk of gigabytes would otherwise have the decoder
// allocate that much before it finds the data missing. A file of millions of
// tiny chunks is refused too: each costs the decoder far more than its bytes.
bool chunksFitTheData(const unsigned char* d, std::size_t size) {
    std::size_t at = 8;
    for (std::size_t count = 0; size - at >= 12 && count < Image::kMaxChunks; ++count) {
        const std::uint32_t length = be32(d + at);
        if (length > size - at - 12) return false;
        const bool last = std::memcmp(d + at + 4, "IEND", 4) == 0;
        at += 12 + std::size_t{length};
        if (last) return true;
    }
    return false;
}

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (length > s->size - s->offset) png_error(png, "truncated");
    std::memcpy(out, s->data + s->offset, length);
    s->offset += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// cairo's premultiplication: round(color * alpha / 255).
std::uint32_t premultiply(std::uint32_t color, std::uint32_t alpha) {
    const std::uint32_t t = color * alpha + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Decodes into a new ARGB32 surface, or null. libpng reports errors by
// longjmp, so nothing here owns a C++ object with a destructor.
cairo_surface_t* decode(const unsigned char* data, std::size_t size, int maxSide) {
    Source source{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    cairo_surface_t* volatile surface = nullptr;
    png_bytep* volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(rows);
        if (surface) cairo_surface_destroy(surface);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return nullptr;
    }
    png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 128);
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);

    // Whatever the colour type and depth, rows arrive as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "unexpected row layout");

    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) png_error(png, "no memory");
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    rows = static_cast<png_bytep*>(std::malloc(height * sizeof(png_bytep)));
    if (!rows) png_error(png, "no memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    for (png_uint_32 y = 0; y < height; ++y) {
        unsigned char* p = rows[y];
        for (png_uint_32 x = 0; x < width; ++x, p += 4) {
            const std::uint32_t a = p[3];
            const std::uint32_t argb =
                a << 24 | premultiply(p[0], a) << 16 | premultiply(p[1], a) << 8 | premultiply(p[2], a);
            std::memcpy(p, &argb, 4);
        }
    }
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    cairo_surface_t* done = surface;
    cairo_surface_mark_dirty(done);
    return done;
}
}  // namespace

Image Image::fromPng(const unsigned char* data, std::size_t size) { return fromPng(data, size, kMaxSide); }

Image Image::fromPng(const unsigned char* data, std::size_t size, int maxSide) {
    Image image;
    maxSide = std::min(maxSide, kMaxSide);
    if (!data || maxSide < 1 || size > kMaxBytes || !headerWithinLimits(data, size, maxSide) ||
        !chunksFitTheData(data, size))
        return image;
    if (cairo_surface_t* s = decode(data, size, maxSide))
        image.surface = std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
    return image;
}

int Image::width() const { return surface ? cairo_image_surface_get_width(surface.get()) : 0; }
int Image::height() const { return surface ? cairo_image_surface_get_height(surface.get()) : 0; }

}  // namespace ui
