/*
 * Captures the playing sound as the root of a seeded family tree, breeds it through `calls`, and
 * lets the user audition, reroot, regrow, apply or cancel. growFrom rebuilds `tree` so that each
 * node's parent index is below its own. layoutTree then places nodes by depth into columns, and
 * nodeCentre, nodeAt and draw read those positions, so layoutTree must run after every rebuild and
 * every resize. Structure comes from a generator local to each growth, while names draw on the
 * member `rng`. growStart restarts a fade, one generation after another, that gates both drawing
 * and hit testing.
 */
#include "editor/pages/genetics/BreedingTree.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Tooltips.h"
#include "genetics/Random.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Ellipsis.h"

namespace tarnwick {
namespace {

// The tree area is the overlay less these margins (design units).
constexpr float kSideInset = 150.f;
constexpr float kTopInset = 50.f;
constexpr float kBottomInset = 32.f;
constexpr float kColumnInset = 60.f;  // the root column's distance from the tree area's left edge
constexpr float kHitRadius = 16.f;
constexpr float kNodeDiameter = 16.f;
constexpr float kRowLeft = 14.f;
constexpr float kRowWidth = 136.f;
constexpr float kRowHeight = 26.f;
// The height of eight rows, used to centre the category column vertically in the tree area.
constexpr float kRowsHeight = kRowHeight * 8.f;
constexpr float kButtonWidth = 84.f;
constexpr float kButtonHeight = 24.f;
constexpr double kFadeSeconds = 0.15;  // each generation fades in over this, after the one before
constexpr std::uint64_t kRerootSalt = 0xD1B54A32D192ED03ull;

constexpr std::uint32_t kVeil = 0xBF000000;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kTeal = 0xFF3FADAE;
constexpr std::uint32_t kDimDot = 0xFF333333;
constexpr std::uint32_t kHoverDot = 0xFF5A5A5A;
constexpr std::uint32_t kLabel = 0xFFDCDCDC;
constexpr std::uint32_t kLabelHover = 0xFFFFFFFF;
constexpr std::uint32_t kLink = 0xFF464646;
constexpr std::uint32_t kNodeFill = 0xFF232323;
constexpr std::uint32_t kRing = 0xFF5A5A5A;
constexpr std::uint32_t kSummary = 0xFF8C8C8C;

constexpr const char* kNodeTitle = "Descendant";
constexpr const char* kNodeBody =
    "Click to hear this sound, without interrupting notes you are holding. Double-click to make it the ancestor "
    "of a new tree.";

// Matched exactly and case-sensitively, so "The" and "the" are both listed but "THE" passes.
constexpr std::string_view kStopWords[] = {"&",   "+",   "A",   "a",   "of",  "in",   "on",   "My",    "Is",
                                           "The", "the", "for", "Not", "Ask", "with", "Your", "About", "Dad's"};

// A millisecond clock scaled to microseconds, so fade timing has millisecond resolution.
std::int64_t nowMicros() { return ui::nowMs() * 1000; }

// The colour with its alpha replaced.
ui::Color withAlpha(std::uint32_t argb, float alpha) { return ui::Color(argb).withAlpha(std::clamp(alpha, 0.f, 1.f)); }

// Quintic ease: 0 maps to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends.
float smootherstep(float u) { return u * u * u * (u * (u * 6.f - 15.f) + 10.f); }

// Only ASCII letters, hyphens and apostrophes; a digit or any other byte rejects the whole piece
// in nameWords.
bool isWordByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '\''; }

}  // namespace

GeneticsOverlay::GeneticsOverlay(ParameterRig& r)
    : ScaledFrame("genetics_overlay"), rig(r), rng(kvclap::NameGenerator::systemSeed()) {
    breeding.rig = &rig;
    regen = std::make_unique<PillButton>("REGEN");
    applyPill = std::make_unique<PillButton>("APPLY");
    cancelPill = std::make_unique<PillButton>("CANCEL");
    regen->tooltip = {"Regen", "Goes back to the original ancestor and grows a fresh tree from it."};
    applyPill->tooltip = {"Apply",
                          "Closes the tree and keeps the sound, renamed after the node you chose. It is not saved "
                          "yet, so save it from the preset browser if you want to keep it."};
    cancelPill->tooltip = {"Cancel", "Closes the tree and brings the original sound back."};
    regen->onClick = [this] { regrow(); };
    applyPill->onClick = [this] { applyAndClose(); };
    cancelPill->onClick = [this] { cancel(); };
    for (PillButton* b : {regen.get(), applyPill.get(), cancelPill.get()}) {
        b->setDesignSize(kButtonWidth, kButtonHeight);
        addChild(b);
    }
    // Reserving the largest possible tree (1 + 4 + 8 + 8 = 21, see growFrom) keeps push_back from
    // reallocating during a growth.
    tree.reserve(kMaxNodes);
}

// Delegates first, then reseeds both the tree-seed generator and the name generator from the same
// seed, so trees and names repeat from run to run.
GeneticsOverlay::GeneticsOverlay(ParameterRig& r, std::uint32_t seed) : GeneticsOverlay(r) {
    rng = genetics::detail::Rng(seed);
    names = kvclap::NameGenerator(seed);
}

// The buttons belong to unique_ptr members that are destroyed after this body runs, so they are
// detached while still alive.
GeneticsOverlay::~GeneticsOverlay() {
    for (PillButton* b : {regen.get(), applyPill.get(), cancelPill.get()}) removeChild(b);
}

// ---- breeding ----

void GeneticsOverlay::open(const std::string& name) {
    // Only captures; nothing is applied, so node 0 already matches what the rig plays and
    // currentNode 0 is accurate.
    original = calls.capture(rig);
    original.name = name.empty() ? std::string("Init") : name;
    // Each open draws a new seed, so reopening on the same sound grows a different tree.
    growFrom(original, rng.next());
}

void GeneticsOverlay::growFrom(const genetics::Genome& genome, std::uint64_t seed) {
    Node root;
    root.genome = genome;  // copied first: `genome` may be a node of the tree replaced here
    // The root's bookkeeping is reset so breeding treats it as generation 0 with no history or
    // label; the name is kept so children derive their names from it.
    root.genome.seed = seed;
    root.genome.generation = 0;
    root.genome.changes.clear();
    root.genome.touched.clear();
    root.genome.familyCounts.clear();
    root.genome.label.clear();
    tree.clear();
    tree.push_back(std::move(root));
    currentNode = 0;

    // Switches flipped during the growth (there is no way to, but the tree must not mix them) wait for the next.
    const genetics::Context frozen = breeding;
    // The root gets 3–4 children, each of those 1–2, then 4–8 extra single children attached to
    // grandchildren in [m, leavesEnd), so depth never passes 3. Example: 4 children, 2 each (8),
    // then 8 extras gives 21 nodes; 3, then 1 each, then 4 extras gives 11.
    genetics::detail::Rng local(seed);
    spawn(0, local.pick(3, 4), local, frozen);
    const int m = static_cast<int>(tree.size());
    for (int i = 1; i < m; ++i) spawn(i, local.pick(1, 2), local, frozen);
    const int leavesEnd = static_cast<int>(tree.size());
    const int extra = local.pick(4, 8);
    if (leavesEnd > m) {
        for (int e = 0; e < extra; ++e) spawn(local.pick(m, leavesEnd - 1), 1, local, frozen);
    }

    // Positions are set before growStart, so the fade restarts from the root on a laid-out tree.
    layoutTree();
    growStart = nowMicros();
    redraw();
}

void GeneticsOverlay::spawn(int parentIndex, int count, genetics::detail::Rng& local, const genetics::Context& frozen) {
    // Themes are fetched once per parent, and each pick removes the chosen theme, so siblings get
    // distinct categories while any remain. After that, or when weightedPick returns a negative
    // index, a child falls back to Operators.
    auto themes = calls.themes(tree[static_cast<std::size_t>(parentIndex)].genome, frozen);
    std::vector<double> weights;
    for (int childIndex = 0; childIndex < count; ++childIndex) {
        genetics::Category category = genetics::Category::Operators;
        if (!themes.empty()) {
            weights.clear();
            for (const auto& theme : themes) weights.push_back(theme.second);
            const int k = genetics::detail::weightedPick(local, weights);
            if (k >= 0) {
                category = themes[static_cast<std::size_t>(k)].first;
                themes.erase(themes.begin() + k);
            }
        }
        // Looked up again on each pass rather than held across the push_back below, which may move
        // the vector's elements.
        const Node& parent = tree[static_cast<std::size_t>(parentIndex)];
        Node child;
        // Every child is mutated against the tree's root as well as its parent, together with its
        // sibling index.
        child.genome = calls.mutate(parent.genome, tree.front().genome, childIndex, category, frozen);
        child.parent = parentIndex;
        child.depth = parent.depth + 1;
        const std::string parentName = parent.genome.name;
        // The name draws on the member rng and name generator, not on `local`.
        child.genome.name = childName(parentName);
        tree.push_back(std::move(child));
    }
}

// Example: "The Big-Dog  2" gives {"Big-Dog"}: "The" is a stop word, the double space leaves an
// empty piece, and "2" fails isWordByte.
std::vector<std::string> GeneticsOverlay::nameWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The trailing space flushes the last piece through the same branch as the others.
    const std::string padded = text + ' ';
    for (std::size_t i = 0; i < padded.size(); ++i) {
        if (padded[i] != ' ') continue;
        const std::string_view piece(padded.data() + start, i - start);
        start = i + 1;
        if (piece.empty()) continue;
        if (std::find(std::begin(kStopWords), std::end(kStopWords), piece) != std::end(kStopWords)) continue;
        if (!std::all_of(piece.begin(), piece.end(), isWordByte)) continue;
        words.emplace_back(piece);
    }
    return words;
}

std::string GeneticsOverlay::childName(const std::string& parentName) {
    std::vector<std::string> parentWords = nameWords(parentName);
    kvclap::NameHints hints;
    hints.brightness = 0.5f;
    hints.grit = 0.f;
    hints.envelope = 0.5f;
    hints.low = 0.5f;
    hints.wet = hints.motion = hints.air = 0.f;
    hints.mono = false;
    std::vector<std::string> fresh;
    // Up to seven generated names are tried until one leaves at least one usable word; failing
    // that, the new word is "Mutant".
    for (int attempt = 0; attempt < 7 && fresh.empty(); ++attempt) fresh = nameWords(names.generate(hints));
    const std::string newWord =
        fresh.empty() ? std::string("Mutant") : fresh[static_cast<std::size_t>(rng.pick(0, int(fresh.size()) - 1))];

    // The result is always one or two words.
    if (parentWords.empty()) return newWord;
    if (parentWords.size() == 1)
        return rng.pick(0, 1) == 1 ? newWord + " " + parentWords[0] : parentWords[0] + " " + newWord;
    // With two or more words, an adjacent pair is chosen and one side replaced. For "Warm Glass
    // Bell" with first 1, slot 0 gives "<new> Bell" and slot 1 gives "Glass <new>". Words outside
    // the pair are dropped.
    const std::size_t first = static_cast<std::size_t>(rng.pick(0, static_cast<int>(parentWords.size()) - 2));
    std::string pair[2] = {parentWords[first], parentWords[first + 1]};
    pair[rng.pick(0, 1)] = newWord;
    return pair[0] + " " + pair[1];
}

// Out-of-range indices leave the rig and currentNode alone. A valid index applies the genome and
// marks the node current, which draw uses for the amber node and the teal lineage.
void GeneticsOverlay::apply(int index) {
    if (index < 0 || index >= static_cast<int>(tree.size())) return;
    calls.apply(rig, tree[static_cast<std::size_t>(index)].genome);
    currentNode = index;
    redraw();
}

// currentNode is not changed here.
void GeneticsOverlay::restoreOriginal() { calls.apply(rig, original); }

void GeneticsOverlay::cancel() {
    restoreOriginal();
    if (onClose) onClose();
}

// The rig goes back to the ancestor before regrowing because growFrom resets currentNode to the
// root, which is that ancestor.
void GeneticsOverlay::regrow() {
    restoreOriginal();
    growFrom(original, rng.next());
}

void GeneticsOverlay::applyAndClose() {
    // The root is never reported: a name goes out only for a non-root node, and the rig keeps
    // whatever was last applied either way.
    if (currentNode > 0 && currentNode < static_cast<int>(tree.size()) && onApply)
        onApply(tree[static_cast<std::size_t>(currentNode)].genome.name);
    if (onClose) onClose();
}

bool GeneticsOverlay::categoryEnabled(int row) const {
    return row >= 0 && row < kCategories && breeding.enabled[static_cast<std::size_t>(row)];
}

// ---- geometry ----

void GeneticsOverlay::layoutTree() {
    // Works in design units: the tree area is the overlay less its insets. An empty tree or a
    // non-positive scale leaves positions untouched.
    const float s = pixelScale();
    if (!(s > 0.f) || tree.empty()) return;
    const float w = std::max(width() / s - 2.f * kSideInset, 0.f);
    const float h = std::max(height() / s - kTopInset - kBottomInset, 0.f);
    int deepest = 0;
    for (const Node& n : tree) deepest = std::max(deepest, n.depth);
    const float span = std::max(w - 2.f * kColumnInset, 1.f);
    std::vector<int> column;
    column.reserve(tree.size());
    // Columns are laid out in increasing depth, so every parent already has its y when its
    // children are sorted by it; stable_sort keeps siblings in index order, and the root's parentY
    // is 0.
    for (int d = 0; d <= deepest; ++d) {
        column.clear();
        for (int i = 0; i < static_cast<int>(tree.size()); ++i)
            if (tree[static_cast<std::size_t>(i)].depth == d) column.push_back(i);
        const auto parentY = [this](int i) {
            const int p = tree[static_cast<std::size_t>(i)].parent;
            return p < 0 ? 0.f : tree[static_cast<std::size_t>(p)].y;
        };
        std::stable_sort(column.begin(), column.end(), [&](int a, int b) { return parentY(a) < parentY(b); });
        const float n = static_cast<float>(column.size());
        // For an area 700 units wide with deepest 3, span is 580 and the columns sit at 60, about
        // 253, about 447 and 640.
        const float x = deepest == 0 ? kColumnInset : kColumnInset + static_cast<float>(d) * span / deepest;
        for (std::size_t k = 0; k < column.size(); ++k) {
            Node& node = tree[static_cast<std::size_t>(column[k])];
            node.x = x;
            // Nodes are spread evenly with equal gaps at the ends: three nodes in a 300-unit-high
            // area get y 75, 150 and 225.
            node.y = static_cast<float>(k + 1) * h / (n + 1.f);
        }
    }
}

ui::Bounds GeneticsOverlay::treeBounds() const {
    const float s = pixelScale();
    if (!(s > 0.f)) return {};
    const float w = std::max(width() / s - 2.f * kSideInset, 0.f);
    const float h = std::max(height() / s - kTopInset - kBottomInset, 0.f);
    return {px(kSideInset), px(kTopInset), px(w), px(h)};
}

ui::Bounds GeneticsOverlay::categoryBounds(int row) const {
    const float s = pixelScale();
    if (!(s > 0.f)) return {};
    const float h = std::max(height() / s - kTopInset - kBottomInset, 0.f);
    // Rows are centred on the tree area's height: with h 400 the block starts at 50 + 96 = 146,
    // and row 1 at 172.
    const float top = kTopInset + (h - kRowsHeight) / 2.f + kRowHeight * static_cast<float>(row);
    return {px(kRowLeft), px(top), px(kRowWidth), px(kRowHeight)};
}

int GeneticsOverlay::categoryAt(ui::Point point) const {
    for (int row = 0; row < kCategories; ++row)
        if (categoryBounds(row).contains(point)) return row;
    return -1;
}

ui::Point GeneticsOverlay::nodeCentre(int index) const {
    const Node& n = tree[static_cast<std::size_t>(index)];
    // Node positions are relative to the tree area, so the side and top insets are added back.
    return {px(n.x + kSideInset), px(n.y + kTopInset)};
}

float GeneticsOverlay::nodeAlpha(int index) const {
    if (index < 0 || index >= static_cast<int>(tree.size())) return 0.f;
    // Seconds since growth, minus 0.15 for each level of depth, divided by 0.15: a depth-2 node
    // starts at 0.30 s and is opaque at 0.45 s.
    const double t = static_cast<double>(nowMicros() - growStart) / 1'000'000.0 -
                     kFadeSeconds * tree[static_cast<std::size_t>(index)].depth;
    return static_cast<float>(std::clamp(t / kFadeSeconds, 0.0, 1.0));
}

int GeneticsOverlay::nodeAt(ui::Point point) const {
    const float r = px(kHitRadius);
    for (int i = 0; i < static_cast<int>(tree.size()); ++i) {
        const ui::Point c = nodeCentre(i);
        const float dx = point.x - c.x, dy = point.y - c.y;
        // A node counts only once it is more than half faded in, so new nodes can't be clicked
        // before they show; overlapping nodes resolve to the lowest index.
        if (dx * dx + dy * dy <= r * r && nodeAlpha(i) > 0.5f) return i;
    }
    return -1;
}

TooltipText GeneticsOverlay::tooltipAt(ui::Point point) const {
    const int row = categoryAt(point);
    // Category rows are checked before nodes.
    if (row >= 0) return tooltips::kGeneticsCategories[static_cast<std::size_t>(row)];
    if (nodeAt(point) >= 0) return {kNodeTitle, kNodeBody};
    return {};
}

void GeneticsOverlay::resized() {
    const float s = pixelScale();
    const float w = width() / s, h = height() / s;
    // Buttons sit 14 units in from the right edge: REGEN 14 from the top, APPLY 70 and CANCEL 38
    // above the bottom.
    const float left = w - kButtonWidth - 14.f;
    const float tops[] = {14.f, h - 70.f, h - 38.f};
    PillButton* buttons[] = {regen.get(), applyPill.get(), cancelPill.get()};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i]->pixelScale() != s) buttons[i]->setPixelScale(s);
        buttons[i]->setBounds(px(left), px(tops[i]), px(kButtonWidth), px(kButtonHeight));
    }
    // Resizing changes the tree area, so node positions are recomputed.
    layoutTree();
}

// ---- mouse ----

void GeneticsOverlay::mouseDown(const ui::MouseEvent& e) {
    const int hit = nodeAt(e.position);
    if (hit >= 0) {
        // The node is auditioned first, so on a double-click its sound is already playing when the
        // tree is replaced by one rooted at it.
        apply(hit);
        if (e.repeatClickCount >= 2) {
            const genetics::Genome copy = tree[static_cast<std::size_t>(hit)].genome;
            // The new seed comes from the node's own stored seed, XORed with kRerootSalt and
            // passed through genetics::mix, not from rng.
            growFrom(copy, genetics::mix(copy.seed ^ kRerootSalt));
        }
        return;
    }
    const int row = categoryAt(e.position);
    if (row >= 0) {
        // Only the switch flips here; growFrom copies `breeding` when it starts, so the change
        // shapes the next growth, not the tree on screen.
        breeding.enabled[static_cast<std::size_t>(row)] = !breeding.enabled[static_cast<std::size_t>(row)];
        redraw();
    }
}

void GeneticsOverlay::mouseMove(const ui::MouseEvent& e) {
    const int node = nodeAt(e.position);
    const int row = categoryAt(e.position);
    // Redraw and cursor change happen only when the hovered node or row actually changes.
    if (node == hoveredNode && row == hoveredCategory) return;
    hoveredNode = node;
    hoveredCategory = row;
    setCursorStyle(node < 0 && row < 0 ? ui::CursorStyle::Arrow : ui::CursorStyle::PointingHand);
    redraw();
}

void GeneticsOverlay::mouseExit(const ui::MouseEvent&) {
    hoveredNode = -1;
    hoveredCategory = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

// ---- drawing ----

void GeneticsOverlay::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    canvas.setColor(kVeil);
    canvas.fill(0.f, 0.f, width(), height());
    // The veil is painted even at a non-positive scale, but nothing else is.
    if (!(s > 0.f)) return;

    const ui::Font rowFont = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    for (int row = 0; row < kCategories; ++row) {
        const ui::Bounds b = categoryBounds(row);
        const bool hovered = row == hoveredCategory;
        // Enabled rows are amber whether hovered or not; hovering brightens only disabled dots and
        // the label.
        canvas.setColor(categoryEnabled(row) ? kAmber : hovered ? kHoverDot : kDimDot);
        canvas.circle(b.x, b.y + px(7.f), px(12.f));
        canvas.setColor(hovered ? kLabelHover : kLabel);
        canvas.text(genetics::kCategoryTitles[static_cast<std::size_t>(row)], rowFont, ui::Font::kLeft, px(34.f), b.y,
                    px(116.f), b.height);
    }

    const int count = static_cast<int>(tree.size());
    std::vector<bool> lineage(tree.size(), false);
    if (currentNode >= 0 && currentNode < count) {
        // Walks parent links from the current node back to the root, whose parent of -1 ends the
        // loop.
        for (int i = currentNode; i >= 0; i = tree[static_cast<std::size_t>(i)].parent)
            lineage[static_cast<std::size_t>(i)] = true;
    }
    std::vector<float> alpha(tree.size());
    bool fading = false;
    for (int i = 0; i < count; ++i) {
        alpha[static_cast<std::size_t>(i)] = nodeAlpha(i);
        fading = fading || alpha[static_cast<std::size_t>(i)] < 1.f;
    }

    std::vector<ui::Point> points;
    // Each edge belongs to its child j (the root has none) and grows with that child's alpha.
    for (int j = 1; j < count; ++j) {
        const float a = alpha[static_cast<std::size_t>(j)];
        if (!(a > 0.f)) continue;
        const int parent = tree[static_cast<std::size_t>(j)].parent;
        const ui::Point p = nodeCentre(parent), c = nodeCentre(j);
        // Up to 32 segments. The polyline stops at fraction a of the way, so a half-faded child
        // shows a half-drawn link. x moves linearly with t while y follows smootherstep over the
        // middle 60%: flat before t = 0.2, reaching the child's height by 0.8, and halfway at t =
        // 0.5.
        const int n = std::max(static_cast<int>(a * 32.f), 1);
        points.clear();
        points.push_back(p);
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) * a / static_cast<float>(n);
            const float v = smootherstep(std::clamp((t - 0.2f) / 0.6f, 0.f, 1.f));
            points.push_back({p.x + t * (c.x - p.x), p.y + v * (c.y - p.y)});
        }
        // An edge is teal only when both of its ends lie on the current lineage.
        const bool onLineage = lineage[static_cast<std::size_t>(j)] && lineage[static_cast<std::size_t>(parent)];
        canvas.setColor(onLineage ? kTeal : kLink);
        canvas.polyline(points, px(1.5f));
    }

    const ui::Font nameFont = fonts::get(fonts::Weight::Regular, 13.f * s, dpiScale());
    const float d = px(kNodeDiameter);
    for (int i = 0; i < count; ++i) {
        const float a = alpha[static_cast<std::size_t>(i)];
        if (!(a > 0.f)) continue;
        const ui::Point c = nodeCentre(i);
        // The root stays teal even when it is current; any other current node is amber.
        canvas.setColor(withAlpha(i == 0 ? kTeal : i == currentNode ? kAmber : kNodeFill, a));
        canvas.circle(c.x - d / 2.f, c.y - d / 2.f, d);
        canvas.setColor(withAlpha(i == hoveredNode ? 0xFFFFFFFF : kRing, a));
        canvas.ring(c.x - d / 2.f, c.y - d / 2.f, d, px(1.5f));
        canvas.setColor(withAlpha(0xFFDCDCDC, 0.8f * a));
        canvas.text(ui::ellipsize(tree[static_cast<std::size_t>(i)].genome.name, nameFont, px(140.f)), nameFont,
                    ui::Font::kCenter, c.x - px(70.f), c.y + px(11.f), px(140.f), px(17.f));
    }

    // The summary shows under the tree only for a non-root current node that has fully faded in.
    if (currentNode > 0 && currentNode < count && alpha[static_cast<std::size_t>(currentNode)] >= 1.f) {
        const ui::Bounds area = treeBounds();
        canvas.setColor(kSummary);
        canvas.text(tree[static_cast<std::size_t>(currentNode)].genome.label, rowFont, ui::Font::kCenter, area.x,
                    area.bottom(), area.width, px(18.f));
    }

    // Requests another frame until every node is opaque, which is what drives the fade.
    if (fading) redraw();
}

}  // namespace tarnwick
