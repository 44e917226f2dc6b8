// PNG images: any bytes give either no image or one within the side limits;
// nothing the file claims makes the decoder allocate more than the image.
#include "fuzz/FuzzSupport.h"
#include "ui/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ui::Image image = ui::Image::fromPng(data, size);
    if (image.isValid()) {
        FUZZ_CHECK(image.width() > 0 && image.width() <= ui::Image::kMaxSide);
        FUZZ_CHECK(image.height() > 0 && image.height() <= ui::Image::kMaxSide);
    }
    return 0;
}
