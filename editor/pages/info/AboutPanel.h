#pragma once
// The Info page: the product logo, the version and three links (product page, community
// chat, a support mail prefilled with the version, the host and this machine). A click on
// a link hands it to the desktop's opener. Main thread only.
#include <array>
#include <string>
#include <string_view>

#include "editor/widgets/ScaledFrame.h"
#include "platform/Links.h"
#include "ui/SvgFrame.h"

namespace tarnwick {

// Percent-encoding for mail links: letters, digits and "-._~" stay, every other byte
// (each byte of a multi-byte character too) becomes "%XX" in upper-case hex.
std::string urlEncode(std::string_view text);
// The description of this machine for the support mail (operating system, device, CPU).
std::string systemDescription();
// Hands an http(s) or mailto address to the desktop's opener without waiting for it;
// anything else is ignored.
void openUrl(const std::string& url);

class AboutPanel : public Panel {
public:
    struct Link {
        std::string label;
        std::string target;
    };
    static constexpr int kNumLinks = 3;

    // The host description is the host's name and, when it gives one, its version.
    // The machine description is read once here; tests pass their own.
    explicit AboutPanel(const std::string& hostDescription);
    AboutPanel(const std::string& hostDescription, const std::string& machineDescription);
    ~AboutPanel() override;

    // The support mail's text: version, host and machine, then room for the problem.
    static std::string mailBody(const std::string& hostDescription, const std::string& machineDescription);

    void resized() override;
    void pixelScaleChanged() override { resized(); }
    void draw(ui::Canvas& canvas) override;
    // The window sends the first move over the page as an enter.
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

    ui::Bounds linkBounds(int i) const;
    int linkAtPoint(ui::Point point) const;
    float blockTop() const;
    void tintIcons();

    const Link& link(int i) const { return links[static_cast<std::size_t>(i)]; }
    int hoveredLink() const { return hovered; }
    ui::SvgFrame& logoFrame() { return logo; }
    ui::SvgFrame& iconFrame(int i) { return icons[static_cast<std::size_t>(i)]; }

    // Starts the opener; tests put a fake here to see the argument vector.
    platform::Launcher launcher = platform::launchDetached;

private:
    std::array<Link, kNumLinks> links;
    ui::SvgFrame logo;
    std::array<ui::SvgFrame, kNumLinks> icons;
    int hovered = -1;
};

}  // namespace tarnwick
