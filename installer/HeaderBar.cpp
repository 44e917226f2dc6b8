/*
 * Renders the installer header's animated backdrop: soft, out-of-focus lights swirling through a
 * volume over a drifting noise haze, computed per sample by headerShader from a HeaderFrame
 * derived from elapsed seconds. HeaderRenderer runs this on its own worker thread at a reduced
 * resolution and enlarges the result with a cubic B-spline into a cairo image, which the event
 * loop collects through take. Background polls the renderer on a timer, asks for a new frame once
 * the last request is kFrameMs old and the worker is idle, and stretches the newest image over
 * itself. HeaderBar places the backdrop, a scrim, two logos and two text lines in units of one
 * hundredth of its width.
 */
#include "installer/HeaderBar.h"

#include "resources/Svg.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/ShaderCycle.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvinstaller {

namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(V3 a) { return std::sqrt(dot(a, a)); }

// Always in [0, 1), also for negatives: fract(-0.25) is 0.75.
float fract(float v) { return v - std::floor(v); }
// Gives 0 below e0 and 1 above e1, eased in between: smoothstep(4.5, 6.5, 5.5) is 0.5.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// The haze's lattice repeats every kHazeLattice corners, so that its drift can be wrapped
// by whole repeats and the coordinates stay small however long the window is open.
constexpr int kHazeLattice = 256;
float wrapCorner(float v) {
    // Into -128 .. 127, where the corners near the origin keep their own numbers.
    const int i = static_cast<int>(v);
    // Valid because callers pass whole numbers (floored values). 130 gives ((258) & 255) - 128 =
    // -126, which is 130 - 256; -3 stays -3.
    return static_cast<float>(((i + kHazeLattice / 2) & (kHazeLattice - 1)) - kHazeLattice / 2);
}
float corner(float x, float y) {
    x = wrapCorner(x);
    y = wrapCorner(y);
    // Yields a pseudo-random value in [0, 1) for each wrapped lattice corner.
    return fract(std::sin(x * 127.1f + y * 311.7f) * 43758.546875f);
}

float valueNoise(float x, float y) {
    const float ix = std::floor(x), iy = std::floor(y);
    const float fx = x - ix, fy = y - iy;
    // Eased weights, so the noise has no visible creases at cell borders.
    const float wx = fx * fx * (3.f - 2.f * fx), wy = fy * fy * (3.f - 2.f * fy);
    const float a = corner(ix, iy), b = corner(ix + 1.f, iy);
    const float c = corner(ix, iy + 1.f), d = corner(ix + 1.f, iy + 1.f);
    // Blends the four corners; at fx = fy = 0 it returns corner a exactly.
    return a + (b - a) * wx + (c - a) * wy + (a - b - c + d) * wx * wy;
}

// Three octaves; `shift` moves each one (see HeaderFrame).
float fbm(float x, float y, const float* shift) {
    // The weights sum to 1, so the result stays in [0, 1).
    return 0.5f * valueNoise(x + shift[0], y + shift[1]) +
           0.3f * valueNoise(2.03f * x + shift[2], 2.03f * y + shift[3]) +
           0.2f * valueNoise(4.01f * x + shift[4], 4.01f * y + shift[5]);
}

// Where the octaves of a noise moved by (dx, dy) lie, wrapped by whole lattice repeats.
void octaveShifts(double dx, double dy, float* out) {
    // Each octave's shift is scaled by that octave's frequency, so all three octaves move together
    // by (dx, dy). Wrapping by 256 changes no corner, because corner reduces its coordinates by
    // the same period.
    const double scale[3] = {1.0, 2.03, 4.01}, offset[3] = {0.0, 17.1, 41.7};
    const auto wrap = [](double v) { return static_cast<float>(v - kHazeLattice * std::floor(v / kHazeLattice)); };
    for (int o = 0; o < 3; ++o) {
        out[2 * o] = wrap(scale[o] * dx + offset[o]);
        out[2 * o + 1] = wrap(scale[o] * dy + offset[o]);
    }
}

// Rounds to the nearest of 0 to 255 after clamping.
std::uint32_t channel(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// The weights of the four samples around a point at fraction t of the way
// from the second to the third: a cubic B-spline, smooth without ringing.
void splineWeights(float t, float w[4]) {
    // The four weights sum to 1 for any t; at t = 0 they are 1/6, 4/6, 1/6 and 0.
    const float t2 = t * t, t3 = t2 * t;
    w[0] = (1.f - 3.f * t + 3.f * t2 - t3) / 6.f;
    w[1] = (4.f - 6.f * t2 + 3.f * t3) / 6.f;
    w[2] = (1.f + 3.f * t + 3.f * t2 - 3.f * t3) / 6.f;
    w[3] = t3 / 6.f;
}

// Opaque samples enlarged to an outW x outH image with the spline, one axis at a time.
cairo_surface_t* enlarge(const std::vector<std::uint32_t>& in, int w, int h, int outW, int outH) {
    // A zero or negative size becomes 1, so cairo always gets a valid surface.
    outW = std::max(outW, 1);
    outH = std::max(outH, 1);
    // Horizontal pass results, h rows of outW samples with three floats each, kept unrounded for
    // the vertical pass.
    std::vector<float> rows(static_cast<std::size_t>(h) * static_cast<std::size_t>(outW) * 3u);
    for (int x = 0; x < outW; ++x) {
        // Maps output pixel centres onto input sample centres. With w = 100 and outW = 400, x = 0
        // gives sx = -0.375, so x0 = -1 and t = 0.625; taps -2 to 1 clamp to 0, 0, 0, 1, which
        // repeats the edge.
        const float sx = (static_cast<float>(x) + 0.5f) * static_cast<float>(w) / static_cast<float>(outW) - 0.5f;
        const int x0 = static_cast<int>(std::floor(sx));
        float wt[4];
        splineWeights(sx - static_cast<float>(x0), wt);
        for (int y = 0; y < h; ++y) {
            float acc[3] = {0.f, 0.f, 0.f};
            for (int k = 0; k < 4; ++k) {
                const int xi = std::clamp(x0 - 1 + k, 0, w - 1);
                const std::uint32_t c =
                    in[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xi)];
                acc[0] += wt[k] * static_cast<float>((c >> 16) & 0xff);
                acc[1] += wt[k] * static_cast<float>((c >> 8) & 0xff);
                acc[2] += wt[k] * static_cast<float>(c & 0xff);
            }
            float* out =
                &rows[(static_cast<std::size_t>(y) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)) * 3u];
            out[0] = acc[0];
            out[1] = acc[1];
            out[2] = acc[2];
        }
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    // cairo needs a flush before its pixels are written directly and mark_dirty afterwards; rows
    // are addressed by cairo's stride, which may exceed outW * 4.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < outH; ++y) {
        const float sy = (static_cast<float>(y) + 0.5f) * static_cast<float>(h) / static_cast<float>(outH) - 0.5f;
        const int y0 = static_cast<int>(std::floor(sy));
        float wt[4];
        splineWeights(sy - static_cast<float>(y0), wt);
        auto* line = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < outW; ++x) {
            float acc[3] = {0.f, 0.f, 0.f};
            for (int k = 0; k < 4; ++k) {
                const int yi = std::clamp(y0 - 1 + k, 0, h - 1);
                const float* src =
                    &rows[(static_cast<std::size_t>(yi) * static_cast<std::size_t>(outW) + static_cast<std::size_t>(x)) *
                          3u];
                acc[0] += wt[k] * src[0];
                acc[1] += wt[k] * src[1];
                acc[2] += wt[k] * src[2];
            }
            auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
            // Alpha is forced to ff, so cairo's premultiplied format takes the colour bytes as
            // they are.
            line[x] = 0xff000000u | byte(acc[0]) << 16 | byte(acc[1]) << 8 | byte(acc[2]);
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

}  // namespace

HeaderFrame headerFrame(double seconds) {
    HeaderFrame f;
    // The phase wraps at kHeaderPhaseWrap, so it never grows without bound; focus swings between
    // 5.5 and 10.5.
    f.phase = static_cast<float>(std::fmod(0.35 * seconds, kHeaderPhaseWrap));
    f.focus = static_cast<float>(8.0 + 2.5 * std::sin(0.13 * seconds));
    octaveShifts(0.035 * seconds, -0.021 * seconds, f.haze.data());
    // The second haze layer drifts at its own velocity, and its shifts fill entries 6 to 11.
    octaveShifts(-0.0595 * seconds, -0.035 * seconds, f.haze.data() + 6);
    return f;
}

std::uint32_t headerShader(float cx, float cy, float widthPixels, float heightPixels, const HeaderFrame& frame,
                           float samplePixels) {
    const float focus = frame.focus;
    constexpr float kDensity = 0.22f;
    const float ux = cx * 1.837f;
    // Scaled by height over width, so one step in y covers the same distance as one step in x.
    const float uy = -cy * 1.837f * heightPixels / widthPixels;
    // Pulls coordinates toward the centre as they move out: at ux = 1, uy = 0 they shrink by 0.91.
    const float bend = 1.f - 0.09f * (ux * ux + uy * uy);
    const float vx = ux * bend, vy = uy * bend;
    // The camera sits at z = -8 and looks along +z; dir is normalised so that t below is distance
    // along the ray.
    const V3 origin{0.f, 0.f, -8.f};
    V3 dir{0.55f * vx, 0.55f * vy, 1.f};
    dir = dir * (1.f / length(dir));
    const float pixel = 2.0207f / widthPixels;
    // A light never gets smaller than about one sample of the image, so that
    // a stretched image shows soft discs rather than lone squares.
    const float sample = 1.2f * pixel * samplePixels;

    // The swirl winds the lights into streaks as its phase grows, so the field is drawn as
    // two copies whose own phases stay within half a cycle, each fading out before it
    // restarts with a fresh set of lights (ui/ShaderCycle.h).
    V3 light{0.f, 0.f, 0.f};
    for (int copyIndex = 0; copyIndex < 2; ++copyIndex) {
        const ui::ShaderCycle copy = ui::shaderCycle(frame.phase, kHeaderCycle, copyIndex, kHeaderSeeds);
        // A copy with no weight adds nothing and is skipped.
        if (copy.weight <= 0.f) continue;
        const float phase = copy.phase;
        const float seedShift = 53.f * static_cast<float>(copy.seed);
        bool visited[2] = {false, false};
        float lastCell[2][3] = {};
        // Forty steps of 0.3375 cover t from about 1.67 to 14.83.
        for (int i = 0; i < 40; ++i) {
            const float t = 1.5f + (static_cast<float>(i) + 0.5f) * 0.3375f;
            const V3 p = origin + dir * t;
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            // Only a cylinder of radius 7.5 around the y axis and 4.5 each way in height holds
            // lights.
            if (r > 7.5f || std::fabs(p.y) > 4.5f) continue;
            // The angle grows with the phase and more steeply near the axis, so inner lights turn
            // faster. Point and direction are both rotated, which keeps distances measured in the
            // swirled space.
            const float a = phase * (0.25f + 1.1f / (0.7f + r));
            const float cb = std::cos(-a), sb = std::sin(-a);
            V3 q{p.x * cb - p.z * sb, p.y - 0.35f * phase, p.x * sb + p.z * cb};
            const V3 d{dir.x * cb - dir.z * sb, dir.y, dir.x * sb + dir.z * cb};
            // A second lattice offset by half a cell doubles the candidate lights.
            for (int lattice = 0; lattice < 2; ++lattice) {
                const float shift = 0.5f * static_cast<float>(lattice);
                const float cell[3] = {std::floor(q.x + shift), std::floor(q.y + shift), std::floor(q.z + shift)};
                // Successive steps often fall into the same cell; skipping a repeat keeps one
                // light from being added twice.
                if (visited[lattice] && std::memcmp(cell, lastCell[lattice], sizeof cell) == 0) continue;
                visited[lattice] = true;
                std::memcpy(lastCell[lattice], cell, sizeof cell);
                // k separates the two lattices and each copy's seed, so they draw different
                // lights.
                const float k = 37.f * static_cast<float>(lattice) + seedShift;
                const V3 c{cell[0] + k, cell[1] + k, cell[2] + k};
                const V3 h{fract(std::sin(dot(c, {127.1f, 311.7f, 74.7f})) * 43758.546875f),
                           fract(std::sin(dot(c, {269.5f, 183.3f, 246.1f})) * 43758.546875f),
                           fract(std::sin(dot(c, {113.5f, 271.9f, 124.6f})) * 43758.546875f)};
                // Density falls to 0 between r = 4.5 and 6.5, thinning the lights toward the edge.
                // A cell's light exists when h.x is below the threshold, with a soft band 0.06
                // wide.
                const float alive =
                    ui::presenceThreshold(kDensity * (1.f - smoothstep(4.5f, 6.5f, r)), copy.weight, 0.06f);
                const float presence = 1.f - smoothstep(alive - 0.06f, alive, h.x);
                if (presence <= 0.f) continue;
                // Each light lies between 0.22 and 0.78 across its cell, so it never leaves the
                // cell that produced it.
                const V3 at = V3{cell[0] - shift, cell[1] - shift, cell[2] - shift} + V3{0.22f, 0.22f, 0.22f} +
                              V3{h.z, h.x, h.y} * 0.56f;
                const V3 to = at - q;
                const float along = dot(to, d);
                const float depth = t + along;
                // Lights closer than 1.5 along the ray are dropped.
                if (depth < 1.5f) continue;
                const float across = length(to - d * along);
                // Blur grows with distance from the focus depth and reaches 0.32 at five units
                // away.
                const float coc = 0.32f * std::clamp(std::fabs(depth - focus) / 5.f, 0.f, 1.f);
                // The radius never falls below 1.5 pixels or one sample at that depth.
                const float radius = std::max({coc, 1.5f * pixel * depth, sample * depth});
                const float disc = 1.f - smoothstep(0.75f * radius, radius, across);
                // Equals 1 for a sharp light and drops as blur widens the disc, so blurred lights
                // spread a dimmer glow.
                const float energy = 1.5f * pixel * depth / radius;
                const float glow = disc * (0.06f + 0.94f * std::pow(energy, 1.4f));
                // Lights fade out between depths 8 and 15.
                const float fog = 1.f - smoothstep(8.f, 15.f, depth);
                light = light + V3{1.f, 0.9f, 0.74f} * (glow * fog * presence * (0.55f + 0.35f * h.z));
            }
        }
    }
    const float haze =
        fbm(1.6f * ux, 1.6f * uy, frame.haze.data()) + 0.5f * fbm(4.32f * ux, 4.32f * uy, frame.haze.data() + 6);
    // The haze sum lies in [0, 1.5), so base runs from 0.46 up to about 1.54.
    const float base = 1.f + 0.72f * (haze - 0.75f);
    V3 colour = V3{0.105f, 0.105f, 0.058f} * base + light * 2.95f;
    // Darkens the corners by up to 37.5%.
    const float vignette = 1.f - 0.375f * smoothstep(0.3f, 1.45f, cx * cx + cy * cy);
    // Compresses highlights: a channel reaches 1 at about 1.29 before the vignette.
    colour = {colour.x / (1.f + 0.225f * colour.x) * vignette, colour.y / (1.f + 0.225f * colour.y) * vignette,
              colour.z / (1.f + 0.225f * colour.z) * vignette};
    return 0xff000000u | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
}

// ---- HeaderRenderer ----

HeaderRenderer::HeaderRenderer() : worker([this] { run(); }) {}

// stopping is set under the lock, so the worker cannot miss the wake-up. join comes before
// destroying the image, so the worker can no longer replace it.
HeaderRenderer::~HeaderRenderer() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
    if (finishedImage) cairo_surface_destroy(finishedImage);
}

void HeaderRenderer::request(int width, int height, float fullWidth, float fullHeight, double time) {
    // Empty or sub-pixel requests are ignored.
    if (width <= 0 || height <= 0 || fullWidth < 1.f || fullHeight < 1.f) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        // A newer request overwrites one the worker has not taken yet; only the latest job runs.
        job = {width, height, fullWidth, fullHeight, headerFrame(time)};
        pending = true;
    }
    wake.notify_one();
}

// The caller owns the returned image; null means nothing new has finished.
cairo_surface_t* HeaderRenderer::take() {
    std::lock_guard<std::mutex> hold(lock);
    cairo_surface_t* image = finishedImage;
    finishedImage = nullptr;
    return image;
}

void HeaderRenderer::run() {
    std::vector<std::uint32_t> samples;
    while (true) {
        Job j;
        {
            std::unique_lock<std::mutex> hold(lock);
            // The predicate guards against spurious wake-ups, and stopping wins over a pending
            // job.
            wake.wait(hold, [this] { return stopping || pending; });
            if (stopping) return;
            j = job;
            pending = false;
            // Raised before the lock is released, so the flag covers the whole time from taking
            // the job until its image is published.
            working.store(true);
        }
        samples.resize(static_cast<std::size_t>(j.width) * static_cast<std::size_t>(j.height));
        // Device pixels per sample: a full width of 1600 with 200 samples gives 8.
        const float samplePixels = j.fullWidth / static_cast<float>(j.width);
        for (int y = 0; y < j.height; ++y) {
            // Sample centres map onto -1 to 1 in each axis.
            const float cy = ((static_cast<float>(y) + 0.5f) / static_cast<float>(j.height)) * 2.f - 1.f;
            for (int x = 0; x < j.width; ++x) {
                const float cx = ((static_cast<float>(x) + 0.5f) / static_cast<float>(j.width)) * 2.f - 1.f;
                samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(j.width) + static_cast<std::size_t>(x)] =
                    headerShader(cx, cy, j.fullWidth, j.fullHeight, j.frame, samplePixels);
            }
        }
        // Enlarged here, so the event loop only copies the result.
        cairo_surface_t* full = enlarge(samples, j.width, j.height, static_cast<int>(std::lround(j.fullWidth)),
                                        static_cast<int>(std::lround(j.fullHeight)));
        {
            std::lock_guard<std::mutex> hold(lock);
            // An image that was never taken is destroyed and replaced by the newer one.
            if (finishedImage) cairo_surface_destroy(finishedImage);
            finishedImage = full;
            // Cleared under the same lock that publishes the image, so once the worker reads as
            // idle, its image is already in finishedImage.
            working.store(false);
        }
    }
}

// ---- HeaderBar ----

HeaderBar::Background::~Background() {
    if (image) cairo_surface_destroy(image);
}

HeaderBar::Background::Background() : ui::Frame("header_background") {
    setIgnoresMouseEvents(true, false);
    // A redraw happens only when exchange swapped in a new image.
    poll.onTimer.add([this] {
        if (exchange()) redraw();
    });
}

// Collects a finished image and then decides whether to request the next one; returns whether a
// new image arrived.
bool HeaderBar::Background::exchange() {
    bool fresh = false;
    if (cairo_surface_t* next = renderer.take()) {
        if (image) cairo_surface_destroy(image);
        image = next;
        fresh = true;
    }
    const std::int64_t now = ui::nowMs();
    // Set on the first call, so animation time starts at 0.
    if (startMs < 0) startMs = now;
    // No request while hidden, while the worker is busy, or while an image exists and the last
    // request is younger than kFrameMs. Without an image, a request goes out at once.
    if (!isShowingInWindow() || renderer.busy() || (image && now - requestedMs < HeaderBar::kFrameMs)) return fresh;
    const float dpi = dpiScale();
    requestedMs = now;
    // The image follows the logical width, so a high DPI costs no more.
    const int w = std::max(1, static_cast<int>(std::ceil(width() / HeaderBar::kDivisor)));
    const int h = std::max(1, static_cast<int>(std::ceil(height() / HeaderBar::kDivisor)));
    // Samples follow the logical size, while the enlarged image has the full device-pixel size.
    renderer.request(w, h, width() * dpi, height() * dpi, static_cast<double>(now - startMs) / 1000.0);
    return fresh;
}

void HeaderBar::Background::draw(ui::Canvas& canvas) {
    if (!poll.isRunning()) {
        // The timer starts on the first draw, at half the frame period, so a finished image is
        // picked up within half a frame; the immediate exchange sends the first request.
        poll.startTimer(HeaderBar::kFrameMs / 2);
        exchange();
    }
    if (!image) {
        // A flat dark fill until the first image exists.
        canvas.setColor(0xff111111);
        canvas.fill(0.f, 0.f, width(), height());
        return;
    }
    canvas.setColor(0xffffffff);
    canvas.stretch(image, 0.f, 0.f, width(), height());
}

void HeaderBar::Scrim::draw(ui::Canvas& canvas) {
    // A translucent dark band over the top of the backdrop.
    canvas.setColor(0xcc111111);
    canvas.fill(0.f, 0.f, width(), height());
}

HeaderBar::HeaderBar(const std::string& versionLine, const std::string& engineLine)
    : ui::Frame("header"), productLogo(resources::svg::logo_svg), makerLogo(resources::svg::logo_korvane_svg) {
    for (ui::Frame* f :
         std::initializer_list<ui::Frame*>{&background, &scrim, &productLogo, &makerLogo, &version, &engine}) {
        f->setIgnoresMouseEvents(true, false);
        addChild(f);
    }
    productLogo.setTint(ui::Color(0xffe0e0e0));
    makerLogo.setTint(ui::Color(0xffe0e0e0));
    version.setText(versionLine);
    version.setColor(0xff8c8c8c);
    version.setJustification(ui::Font::kLeft);
    engine.setText(engineLine);
    engine.setColor(0xff8c8c8c);
    engine.setJustification(ui::Font::kRight);
    setIgnoresMouseEvents(true, false);
}

HeaderBar::~HeaderBar() = default;

void HeaderBar::resized() {
    // u is one hundredth of the bar's width.
    const float W = width(), H = height(), u = W / 100.f;
    // The backdrop reaches 14u below the bar's own height, while the scrim covers only its top
    // 14u.
    background.setBounds(0.f, 0.f, W, H + 14.f * u);
    scrim.setBounds(0.f, 0.f, W, 14.f * u);
    // The maker logo's height follows its 26u width by a fixed ratio.
    const float makerHeight = 26.f * u / 7.633588f;
    // Our maker logo fills its whole view box, so its right edge sits on the 96u margin.
    makerLogo.setBounds(96.f * u - 26.f * u, 4.f * u, 26.f * u, makerHeight);
    // The wordmark keeps its proportions from the left edge of its box.
    const float logoHeight = 4.6f * u;
    // The width is capped at 60u; at a 4.6u height it is 4.6u * 166 / 34, about 22.46u.
    productLogo.setBounds(4.f * u, 3.2f * u, std::min(60.f * u, logoHeight * 166.f / 34.f), logoHeight);
    // The version and engine lines share one row under the maker logo, left and right justified in
    // the same box.
    const float yL = 4.f * u + makerHeight + 0.8f * u;
    version.setBounds(4.f * u, yL, 92.f * u, 2.6f * u);
    version.setFontSize(2.4f * u);
    engine.setBounds(4.f * u, yL, 92.f * u, 2.6f * u);
    engine.setFontSize(2.f * u);
}

}  // namespace kvinstaller
