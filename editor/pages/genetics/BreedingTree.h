#pragma once
// The breeding tree over the genetics page: the sound playing when it opens becomes the
// ancestor, a family of 11 to 21 variations grows from it (at most three generations
// below the root), a click auditions a variation through the rig's gesture road, a
// double-click grows a fresh tree from it, and eight category switches say what breeding
// may touch. REGEN, APPLY and CANCEL close or regrow it. Every breeding call runs
// synchronously inside the click that asks for it. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/widgets/ScaledFrame.h"
#include "editor/widgets/Selectors.h"
#include "genetics/Breeding.h"
#include "genetics/Genome.h"
#include "genetics/Random.h"
#include "kvclap/NameGenerator.h"

namespace tarnwick {

class ParameterRig;

// The patch-genetics calls the overlay makes: the real ones unless a test puts its own here.
struct BreedingCalls {
    std::function<genetics::Genome(const ParameterRig&)> capture = genetics::capture;
    std::function<void(ParameterRig&, const genetics::Genome&)> apply = genetics::applyGenome;
    std::function<std::vector<std::pair<genetics::Category, double>>(const genetics::Genome&, const genetics::Context&)>
        themes = [](const genetics::Genome& g, const genetics::Context& c) { return genetics::eligibleThemes(g, c); };
    std::function<genetics::Genome(const genetics::Genome& parent, const genetics::Genome& root, std::int32_t index,
                                   genetics::Category category, const genetics::Context& context)>
        mutate = [](const genetics::Genome& p, const genetics::Genome& r, std::int32_t i, genetics::Category c,
                    const genetics::Context& ctx) { return genetics::mutate(p, r, i, c, ctx); };
};

class GeneticsOverlay : public ScaledFrame {
public:
    struct Node {
        genetics::Genome genome;
        std::int32_t parent = -1;
        std::int32_t depth = 0;
        float x = 0.f;  // centre in design units from the tree area's top-left corner
        float y = 0.f;
    };

    static constexpr int kCategories = genetics::kNumCategories;
    static constexpr int kMaxNodes = 21;

    // Seeds its generator from the system's random device (the clocks when that cannot be read).
    explicit GeneticsOverlay(ParameterRig& rig);
    // A fixed seed for the tree seeds, the names and the name choices, for tests and tools.
    GeneticsOverlay(ParameterRig& rig, std::uint32_t seed);
    ~GeneticsOverlay() override;

    std::function<void()> onClose;
    std::function<void(const std::string& name)> onApply;
    BreedingCalls calls;

    // Captures the playing sound as the ancestor, named `name` ("Init" when empty), and
    // grows a tree from it. Applies nothing.
    void open(const std::string& name);
    // Replaces the tree by one rooted at a copy of `genome`, bred from `seed`.
    void growFrom(const genetics::Genome& genome, std::uint64_t seed);
    void layoutTree();
    genetics::Context context() const { return breeding; }
    // One word of the parent's name kept, one new word from the name generator.
    std::string childName(const std::string& parentName);
    // Auditions node `index`; out-of-range indices do nothing.
    void apply(int index);
    void restoreOriginal();
    // Brings the ancestor back and closes.
    void cancel();

    // Geometry and timing, in the overlay's own pixels.
    ui::Bounds treeBounds() const;
    ui::Bounds categoryBounds(int row) const;
    int categoryAt(ui::Point point) const;
    ui::Point nodeCentre(int index) const;
    int nodeAt(ui::Point point) const;
    float nodeAlpha(int index) const;

    // The words a name is made of for breeding: split at spaces, without stop words and
    // without pieces holding anything but letters, hyphens and apostrophes.
    static std::vector<std::string> nameWords(const std::string& text);

    const std::vector<Node>& nodes() const { return tree; }
    int current() const { return currentNode; }
    const genetics::Genome& ancestor() const { return original; }
    bool categoryEnabled(int row) const;
    int hoverNode() const { return hoveredNode; }
    int hoverCategory() const { return hoveredCategory; }
    PillButton& regenButton() { return *regen; }
    PillButton& applyButton() { return *applyPill; }
    PillButton& cancelButton() { return *cancelPill; }

    TooltipText tooltipAt(ui::Point point) const override;
    void resized() override;
    void pixelScaleChanged() override { resized(); }
    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    // The window reports the first position inside a frame as an entry, not a move.
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;

private:
    void spawn(int parentIndex, int count, genetics::detail::Rng& local, const genetics::Context& frozen);
    void regrow();
    void applyAndClose();

    ParameterRig& rig;
    genetics::Context breeding;
    genetics::Genome original;
    std::vector<Node> tree;
    int currentNode = 0;
    int hoveredNode = -1;
    int hoveredCategory = -1;
    std::unique_ptr<PillButton> regen;
    std::unique_ptr<PillButton> applyPill;
    std::unique_ptr<PillButton> cancelPill;
    genetics::detail::Rng rng;
    kvclap::NameGenerator names;
    std::int64_t growStart = 0;  // microseconds on the GUI clock
};

}  // namespace tarnwick
