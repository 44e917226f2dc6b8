// SVG documents: any bytes give either no document or one that rasterises
// at a small size without fault.
#include "fuzz/FuzzSupport.h"
#include "ui/Svg.h"

#include <cairo.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ui::Svg svg(data, size);
    if (size > ui::Svg::kMaxBytes || size == 0) FUZZ_CHECK(!svg.isValid());
    if (svg.isValid())
        if (cairo_surface_t* s = svg.raster(24, 16))
            FUZZ_CHECK(cairo_image_surface_get_width(s) == 24 && cairo_image_surface_get_height(s) == 16);
    return 0;
}
