#pragma once
// The band at the top of the installer window: an animated field of soft
// warm lights over a dark haze, a scrim, the product and maker logos and two
// text lines (the version this installer installs and the installer
// engine's version).
//
// The background is a fragment program run on the CPU. A worker thread
// renders it at a fraction of the device resolution a few times a second;
// a timer of the event loop only picks up finished images, which the
// background frame then copies, so the event loop never waits for a
// rendering.

#include "installer/Widgets.h"
#include "ui/EventTimer.h"
#include "ui/Frame.h"
#include "ui/SvgFrame.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace kvinstaller {

// What one frame of the header's background is drawn with, worked out in
// double from the running time in seconds and kept small however long the
// window is open: the swirl phase (wrapped by whole cycles of the lights),
// the focus, and where each octave of the two haze noises has drifted to
// (wrapped by whole repeats of the noise's lattice).
constexpr double kHeaderCycle = 2.5;  // swirl phase per life of a set of lights
constexpr int kHeaderSeeds = 16;
constexpr double kHeaderPhaseWrap = kHeaderCycle * kHeaderSeeds / 2;
struct HeaderFrame {
    float phase = 0.f;
    float focus = 8.f;
    std::array<float, 12> haze{};
};
HeaderFrame headerFrame(double seconds);

// The header's background at one point: (x, y) from -1 to 1 across the
// quad (y down), its size in pixels and the frame; opaque ARGB.
// `samplePixels` is how many of those pixels one rendered sample covers.
std::uint32_t headerShader(float x, float y, float widthPixels, float heightPixels, const HeaderFrame& frame,
                           float samplePixels = 1.f);

// Renders the header's background on its own thread.
class HeaderRenderer {
public:
    HeaderRenderer();
    ~HeaderRenderer();
    HeaderRenderer(const HeaderRenderer&) = delete;
    HeaderRenderer& operator=(const HeaderRenderer&) = delete;

    // Asks for an image rendered at width x height samples at `time` for a
    // quad of fullWidth x fullHeight device pixels, and smoothly enlarged to
    // that size; a request not yet started is replaced. Never waits.
    void request(int width, int height, float fullWidth, float fullHeight, double time);
    // A finished image (ARGB32, the caller destroys it), or null.
    cairo_surface_t* take();
    bool busy() const { return working.load(); }

private:
    struct Job {
        int width = 0, height = 0;
        float fullWidth = 0.f, fullHeight = 0.f;
        HeaderFrame frame;
    };
    void run();

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool pending = false;
    Job job;
    cairo_surface_t* finishedImage = nullptr;
    std::atomic<bool> working{false};
    std::thread worker;
};

class HeaderBar : public ui::Frame {
public:
    // How often a new background is asked for, and at what fraction of the logical resolution.
    static constexpr int kFrameMs = 80;
    static constexpr int kDivisor = 5;

    HeaderBar(const std::string& versionLine, const std::string& engineLine);
    ~HeaderBar() override;

    void resized() override;
    const Label& versionLabel() const { return version; }
    const Label& engineLabel() const { return engine; }
    // Whether a rendered background has been shown yet.
    bool hasBackground() const { return background.hasImage(); }

private:
    class Background : public ui::Frame {
    public:
        Background();
        ~Background() override;
        bool hasImage() const { return image != nullptr; }
        void draw(ui::Canvas& canvas) override;

    private:
        // Takes a finished image (answering whether there was one) and asks
        // for the next one when it is due.
        bool exchange();

        // Polls the renderer; started by the first draw, when the frame is in a window.
        ui::EventTimer poll;
        HeaderRenderer renderer;
        cairo_surface_t* image = nullptr;
        std::int64_t startMs = -1;
        std::int64_t requestedMs = 0;
    };
    class Scrim : public ui::Frame {
    public:
        Scrim() : ui::Frame("header_scrim") { setIgnoresMouseEvents(true, false); }
        void draw(ui::Canvas& canvas) override;
    };

    Background background;
    Scrim scrim;
    ui::SvgFrame productLogo;
    ui::SvgFrame makerLogo;
    Label version{"version_label"};
    Label engine{"engine_label"};
};

}  // namespace kvinstaller
