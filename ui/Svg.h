#pragma once
// An SVG document drawn into a box, keeping its aspect and centred (the SVG default).
// With a tint, the drawing becomes a mask painted with the tint brush, so the tint
// replaces every fill and stroke while "none" stays unfilled and alpha is kept.
#include <memory>
#include <optional>
#include <string_view>

#include "ui/EmbeddedFile.h"
#include "ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Svg {
public:
    Svg() = default;
    explicit Svg(const EmbeddedFile& file);
    Svg(const unsigned char* data, std::size_t size);
    explicit Svg(std::string_view text);

    // Larger documents are refused. Icons and logos are a few kilobytes; librsvg
    // takes about 15 ms per 100 KiB of elements, so a document at the cap
    // parses in well under 100 ms.
    static constexpr std::size_t kMaxBytes = 256u << 10;

    // A document parsed once per distinct text and kept for the process (icons drawn from constant strings).
    static const Svg& cached(std::string_view text);

    bool isValid() const { return document != nullptr; }
    void setTint(std::optional<Brush> brush) { tintBrush = std::move(brush); }
    const std::optional<Brush>& tint() const { return tintBrush; }

    // The drawing at a device size, rasterised once per size. Null when invalid.
    cairo_surface_t* raster(int deviceWidth, int deviceHeight) const;

    struct Document;
    struct Raster;

private:
    std::shared_ptr<Document> document;
    mutable std::shared_ptr<Raster> cache;  // shared by copies
    std::optional<Brush> tintBrush;
};

}  // namespace ui
