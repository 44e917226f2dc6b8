// PNG images and CPU shaders drawn through the canvas, multiplied by the current colour.
#include <gtest/gtest.h>

#include <cairo.h>

#include "ui/Canvas.h"
#include "ui/ShaderQuad.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::colorsClose;
using offscreen::TestWindow;

// The surface written as PNG bytes; the surface is destroyed.
std::vector<unsigned char> pngOf(cairo_surface_t* s) {
    // Cairo's stream writer calls the lambda once per chunk of output; each call appends to the
    // vector passed as the closure, and returning SUCCESS lets the write continue.
    std::vector<unsigned char> bytes;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<unsigned char>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    // The surface is destroyed only after the write, so the caller hands it over and must not use
    // it afterwards.
    cairo_surface_destroy(s);
    return bytes;
}

// A 2x2 PNG: red, green / blue, transparent (black in RGB24).
std::vector<unsigned char> quadrantPng(cairo_format_t format = CAIRO_FORMAT_ARGB32) {
    cairo_surface_t* s = cairo_image_surface_create(format, 2, 2);
    // Cairo needs a flush before the pixel memory is touched directly and mark_dirty after it is
    // written.
    cairo_surface_flush(s);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    // The stride is in bytes; dividing by four gives the row length in 32-bit pixels, so
    // px[stride] is the first pixel of the second row.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    px[0] = 0xffff0000u;
    px[1] = 0xff00ff00u;
    px[stride] = 0xff0000ffu;
    // In RGB24 the top byte is ignored, so this zero pixel reads back as opaque black, which the
    // RGB test expects as 0xff000000.
    px[stride + 1] = 0;
    cairo_surface_mark_dirty(s);
    return pngOf(s);
}

TEST(Image, DecodesPngAndDrawsStretchedAndTinted) {
    const auto png = quadrantPng();
    const Image image = Image::fromPng(png.data(), png.size());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 2);
    // The tint multiplies each channel: white leaves them at 0xff, while 0xff808080 halves them to
    // 0x80, the value called half below.
    for (const std::uint32_t tint : {0xffffffffu, 0xff808080u}) {
        Frame root;
        root.onDraw = [&](Canvas& c) {
            c.setColor(tint);
            c.image(image, 0, 0, 100, 100);
        };
        TestWindow w(root, 100, 100);
        w.render();
        const std::uint32_t half = tint == 0xffffffffu ? 0xff : 0x80;
        // Stretched from 2x2 to 100x100, each image pixel covers a 50x50 quarter; sampling at 10
        // and 90 stays away from the middle where the quarters meet.
        EXPECT_TRUE(colorsClose(w.pixel(10, 10), 0xff000000u | half << 16, 3)) << std::hex << w.pixel(10, 10);
        EXPECT_TRUE(colorsClose(w.pixel(90, 10), 0xff000000u | half << 8, 3)) << std::hex << w.pixel(90, 10);
        EXPECT_TRUE(colorsClose(w.pixel(10, 90), 0xff000000u | half, 3)) << std::hex << w.pixel(10, 90);
        EXPECT_EQ(w.pixel(90, 90) >> 24, 0u) << "transparent stays transparent under a tint";
    }
}

TEST(Image, RefusesMalformedAndOversizedInput) {
    auto png = quadrantPng();
    struct Case {
        const char* label;
        std::vector<unsigned char> bytes;
    };
    // Cut at half the length, so the stream ends before the final IEND chunk.
    std::vector<unsigned char> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<unsigned char> huge = png;
    huge[16] = 0x7f;  // width in the header: far above the side limit
    // 78 bytes: the signature, the header and a text chunk that claims 1.9 GB.
    std::vector<unsigned char> claims(png.begin(), png.begin() + 33);
    for (const unsigned char b : {0x71, 0x00, 0x00, 0x00, 0x7a, 0x54, 0x58, 0x74})
        claims.push_back(b);  // length, "zTXt"
    // Padding with 'x' to 78 bytes leaves far fewer data bytes than the chunk's length field
    // declares, so the declared chunk runs past the end of the buffer.
    claims.resize(78, 'x');
    // The same claim with the file's real end after it.
    std::vector<unsigned char> claimsBeforeEnd = claims;
    // The last 12 bytes of a PNG are its IEND chunk; appending them checks that a proper end after
    // the oversized chunk does not make the input acceptable.
    claimsBeforeEnd.insert(claimsBeforeEnd.end(), png.end() - 12, png.end());
    const Case cases[] = {{"empty", {}},
                          {"not a PNG",
                           {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
                          {"truncated", truncated},
                          {"oversized header", huge},
                          {"a chunk past the end", claims},
                          {"a chunk past the end, then IEND", claimsBeforeEnd}};
    // Every case must give an invalid image; the label names the case in a failure message.
    for (const auto& c : cases) EXPECT_FALSE(Image::fromPng(c.bytes.data(), c.bytes.size()).isValid()) << c.label;
}

TEST(Image, DecodesOpaqueRgbAndPremultipliesAlpha) {
    const auto rgb = quadrantPng(CAIRO_FORMAT_RGB24);
    const Image opaque = Image::fromPng(rgb.data(), rgb.size());
    ASSERT_TRUE(opaque.isValid());
    // Reads one raw 32-bit pixel from the decoded surface: flush first so its memory is current,
    // then index the row by the byte stride.
    auto pixel = [](const Image& image, int x, int y) {
        cairo_surface_flush(image.pixels());
        const auto* row =
            cairo_image_surface_get_data(image.pixels()) + y * cairo_image_surface_get_stride(image.pixels());
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    };
    // Red comes back opaque and the transparent quarter as opaque black, since the RGB24 source
    // carried no alpha.
    EXPECT_EQ(pixel(opaque, 0, 0), 0xffff0000u);
    EXPECT_EQ(pixel(opaque, 1, 1), 0xff000000u);

    // A single half-transparent pixel in cairo's premultiplied form; a PNG stores colour
    // unpremultiplied, so decoding has to premultiply again to get this value back.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_flush(s);
    *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)) = 0x80402000u;  // premultiplied
    cairo_surface_mark_dirty(s);
    const auto bytes = pngOf(s);
    const Image translucent = Image::fromPng(bytes.data(), bytes.size());
    ASSERT_TRUE(translucent.isValid());
    // Tolerance 1 allows for rounding in the round trip through unpremultiplied values.
    EXPECT_TRUE(colorsClose(pixel(translucent, 0, 0), 0x80402000u, 1)) << std::hex << pixel(translucent, 0, 0);
}

TEST(ShaderQuad, RunsTheShaderAtReducedRateAndMultipliesByItsColour) {
    int calls = 0;
    float seenTime = -1.f;
    // The shader records each call and the time it is given, so the test can check how often and
    // when it runs.
    ShaderQuad quad([&](Point, Point size, float time, const ShaderValues& v) {
        ++calls;
        seenTime = time;
        // The window is 100x100, so the shader runs over 25x25 samples that are then stretched.
        EXPECT_EQ(size, (Point{25.f, 25.f})) << "a quarter of the device resolution";
        return Color(1.f, v[0], v[1], 0.f);
    });
    ShaderValues values{};
    values[0] = 1.f;
    values[1] = 0.5f;
    quad.setShaderValues(values);
    quad.setColor(Color(0xff80ffffu));
    TestWindow w(quad, 100, 100);
    w.render();
    // 25 * 25 = 625 calls: one for each sample of the reduced-rate image.
    EXPECT_EQ(calls, 25 * 25);
    // The result is the shader's output times the colour 0xff80ffff channel by channel, so the
    // colour's 0x80 channel and values[1] = 0.5 each give one 0x80 byte of 0xff808000.
    EXPECT_TRUE(colorsClose(w.pixel(50, 50), 0xff808000u, 3)) << std::hex << w.pixel(50, 50);
    w.advance(16);
    EXPECT_EQ(calls, 25 * 25) << "16 ms later the last image is stretched again";
    w.advance(32);
    EXPECT_EQ(calls, 2 * 25 * 25) << "it redraws itself each frame and re-runs every 33 ms";
    // Rendering happens at 0 ms and the clock then moves 16 + 32 ms, so the second run sees 48 ms,
    // which is 0.048 s.
    EXPECT_FLOAT_EQ(seenTime, 0.048f) << "the first frame at least 33 ms after the last run";
}

}  // namespace
}  // namespace ui::test
