/*
 * Wraps a librsvg handle and one cached raster in shared structs, so copies of an Svg share both
 * the parsed document and the last rendered surface; input that is null, empty, too large or fails
 * to parse leaves the document null, which makes the Svg invalid and raster return null.
 */
#include "ui/Svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <map>
#include <string>

namespace ui {

struct Svg::Document {
    RsvgHandle* handle = nullptr;
    ~Document() {
        if (handle) g_object_unref(handle);
    }
};

struct Svg::Raster {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    ~Raster() {
        if (surface) cairo_surface_destroy(surface);
    }
};

namespace {
constexpr int kMaxRasterSide = 8192;
}  // namespace

Svg::Svg(const EmbeddedFile& file) : Svg(file.data, file.size) {}

Svg::Svg(std::string_view text) : Svg(reinterpret_cast<const unsigned char*>(text.data()), text.size()) {}

Svg::Svg(const unsigned char* data, std::size_t size) {
    // Checked before parsing, so oversize text never reaches librsvg.
    if (data == nullptr || size == 0 || size > kMaxBytes) return;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(data, size, &error);
    // Only the handle decides validity; the error is freed either way.
    if (error) g_error_free(error);
    if (!handle) return;
    document = std::make_shared<Document>();
    document->handle = handle;
}

const Svg& Svg::cached(std::string_view text) {
    // Map nodes never move, so the returned references stay valid; std::less<> lets a string_view
    // be looked up without building a string.
    static std::map<std::string, Svg, std::less<>> documents;
    if (const auto it = documents.find(text); it != documents.end()) return it->second;
    return documents.emplace(std::string(text), Svg(text)).first->second;
}

cairo_surface_t* Svg::raster(int width, int height) const {
    if (!document || width <= 0 || height <= 0 || width > kMaxRasterSide || height > kMaxRasterSide) return nullptr;
    if (!cache) cache = std::make_shared<Raster>();
    // One size is kept: asking for another destroys the previous surface, so a pointer returned
    // earlier must not be held across calls with other sizes.
    if (cache->surface && cache->width == width && cache->height == height) return cache->surface;
    if (cache->surface) cairo_surface_destroy(cache->surface);
    cache->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cache->width = width;
    cache->height = height;
    cairo_t* cr = cairo_create(cache->surface);
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    GError* error = nullptr;
    rsvg_handle_render_document(document->handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_destroy(cr);
    // Flushed so the rendered pixels are complete before the surface is used as a source.
    cairo_surface_flush(cache->surface);
    return cache->surface;
}

}  // namespace ui
