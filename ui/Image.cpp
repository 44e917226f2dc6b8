#include "ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {
struct Reader {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

cairo_status_t readChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (length > r->size - r->offset) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->offset, length);
  r->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// The IHDR chunk holds the size right after the signature; check it before decoding.
bool headerWithinLimits(const unsigned char* d, std::size_t size) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  const auto be32 = [](const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  };
  const std::uint32_t w = be32(d + 16), h = be32(d + 20);
  return w > 0 && h > 0 && w <= static_cast<std::uint32_t>(Image::kMaxSide) && h <= static_cast<std::uint32_t>(Image::kMaxSide);
}
}  // namespace

Image Image::fromPng(const unsigned char* data, std::size_t size) {
  Image image;
  if (!data || size > kMaxBytes || !headerWithinLimits(data, size)) return image;
  Reader reader{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return image;
  }
  image.surface = std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
  return image;
}

int Image::width() const { return surface ? cairo_image_surface_get_width(surface.get()) : 0; }
int Image::height() const { return surface ? cairo_image_surface_get_height(surface.get()) : 0; }

}  // namespace ui
