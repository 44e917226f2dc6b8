/*
 * Draws a preset-browser page in one of two modes: a picker of tag chips wrapped into rows and
 * scrolled with the wheel, or a perspective orbit of tags and authors around a centre of chosen
 * keys, beside a list of the presets that carry every centre key. Each setter ends in refresh,
 * which calls layoutChips or buildOrbit. buildOrbit fills orbs, ringList and listedPresets. In
 * orbit mode every draw runs advanceFrame, which eases each label from its start state toward its
 * moving target and re-sorts by depth before painting. Hit tests use the rectangles that drawing
 * last wrote, and mouse handlers toggle tags, choose presets or drag the view.
 */
#include "editor/browser/TagPage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "editor/browser/FolderColumn.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/Ellipsis.h"

namespace kvclap {
namespace {

constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
// These bounds on viewPitch are radians, and both advanceFrame and mouseDrag keep the pitch inside
// them.
constexpr float kPitchMin = -0.6f;
constexpr float kPitchMax = 0.9f;
// The length of the glide that follows every buildOrbit, from each label's start state to its
// target.
constexpr float kEntranceSeconds = 0.6f;
// Weights are kept as ints because the font cache keys on a pair of ints.
constexpr int kRegular = static_cast<int>(FontWeight::Regular);
constexpr int kLight = static_cast<int>(FontWeight::Light);
const char* const kNewTagLabel = "+ new tag";
const char* const kAuthorPrefix = "by ";

// The value is in microseconds, but the clock only ticks in milliseconds.
std::int64_t nowUs() { return ui::nowMs() * 1000; }

// The colour with its alpha multiplied by `alpha` (clamped to 0..1).
std::uint32_t faded(std::uint32_t argb, float alpha) {
    // Example: 0x80ffffff faded by 0.5 gives alpha 128 × 0.5 = 64, so the result is 0x40ffffff.
    // The RGB bits are kept.
    const float a = std::clamp(alpha, 0.f, 1.f) * static_cast<float>(argb >> 24);
    return (static_cast<std::uint32_t>(std::lround(a)) << 24) | (argb & 0x00ffffffu);
}

std::string lowered(std::string text) {
    // Only ASCII A–Z are folded, and any other byte, including UTF-8, is left as it is. The search
    // filter uses this on both sides.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

TagCloudPage::TagCloudPage(const BrowserStyle& browserStyle)
    : ScaledFrame("tag_cloud"), style(&browserStyle), editor(std::make_unique<ui::TextEditor>("new_tag")) {
    editor->setMultiLine(false);
    editor->setJustification(ui::Font::kLeft);
    editor->setDefaultText("new tag");
    // Enter commits the typed text through commitNewTag.
    editor->onEnter.add([this] { commitNewTag(); });
    addChild(editor.get(), false);
}

// The editor is detached before its unique_ptr member destroys it.
TagCloudPage::~TagCloudPage() { removeChild(editor.get()); }

// ---------------------------------------------------------------------------
// What the browser calls

void TagCloudPage::setTree(const PresetTree* presetTree) {
    tree = presetTree;
    // The listed entries came from the previous tree, so they are dropped before the rebuild.
    listedPresets.clear();
    refresh();
}

void TagCloudPage::setMode(Mode m) {
    if (m == pageMode) return;
    pageMode = m;
    listedPresets.clear();
    // A tag half typed goes with the picker: it was meant for the preset shown then.
    editor->setText({});
    editor->setVisible(false);
    // Scroll and hover indexes refer to the other mode's items, so they are reset.
    pickerScroll = 0.f;
    hovered = -1;
    hoveredListRow = -1;
    refresh();
}

void TagCloudPage::setSelectedTags(std::vector<std::string> tagNames) {
    selected = std::move(tagNames);
    refresh();
}

void TagCloudPage::setSearch(const std::string& text) {
    if (text == search) return;
    search = text;
    // The search narrows only the orbit. The picker always shows every tag.
    if (pageMode == kOrbit) buildOrbit();
}

void TagCloudPage::refresh() {
    // Cached fonts are dropped so the next layout builds them again from the style.
    fonts.clear();
    if (pageMode == kPicker)
        layoutChips();
    else
        buildOrbit();
}

bool TagCloudPage::isSelected(const std::string& tag) const {
    return std::find(selected.begin(), selected.end(), tag) != selected.end();
}

void TagCloudPage::commitNewTag() {
    // The text is read before the editor is cleared. Empty text only closes the editor, and a name
    // is reported through the same callback as toggling an existing chip.
    const std::string text = editor->text();
    editor->setText({});
    editor->setVisible(false);
    if (!text.empty() && onTagToggled) onTagToggled(text);
    redraw();
}

std::vector<PresetEntry> TagCloudPage::presetsFor(const Key& key) const {
    if (!tree) return {};
    // The author flag picks which tree query applies. Without a tree, every key carries nothing.
    return key.author ? tree->presetsByAuthor(key.name) : tree->presetsWithTag(key.name);
}

void TagCloudPage::toggleCentre(const Key& key) {
    // Picking a key that is already in the centre removes it, and picking any other key appends
    // it. hovered is cleared because buildOrbit reorders orbs.
    const auto it = std::find(centre.begin(), centre.end(), key);
    if (it != centre.end())
        centre.erase(it);
    else
        centre.push_back(key);
    hovered = -1;
    buildOrbit();
}

// ---------------------------------------------------------------------------
// Measuring

const ui::Font& TagCloudPage::font(int weight, float size) const {
    const float dpi = dpiScale();
    // Fonts are built for one DPI, so a change of DPI empties the cache.
    if (dpi != fontsDpi) {
        fonts.clear();
        fontsDpi = dpi;
    }
    // The size is keyed in hundredths, so 12.34 and 12.341 share the entry 1234.
    const std::pair<int, int> key{weight, static_cast<int>(std::lround(size * 100.f))};
    const auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    return fonts.emplace(key, style->fontFor(static_cast<FontWeight>(weight), size, dpi)).first->second;
}

void TagCloudPage::measure(Orbiter& o, float ringRadius) const {
    const float size = o.fontSize * pixelScale();
    // Only authors (kind 1) get the light "by " prefix, at 0.62 of the name size.
    o.prefixWidth = o.kind == 1 ? font(kLight, 0.62f * size).stringWidth(std::string_view(kAuthorPrefix)) : 0.f;
    const float nameWidth = font(kRegular, size).stringWidth(std::string_view(o.name));
    // A label is never wider than half the orbit area. On a ring, a name of more than a
    // few words would reach along the ring over its neighbours: it is cut to those words,
    // and on a small ring to the ring's radius. A cut name gets its ellipsis when drawn.
    float most = width() > 0.f ? std::max(0.f, listLeft() - gapPx()) / 2.f : HUGE_VALF;
    if (ringRadius > 0.f && nameWidth > kRingNameEms * size) most = std::min({most, kRingNameEms * size, ringRadius});
    o.cut = nameWidth > most;
    o.width = std::min(nameWidth, most) + o.prefixWidth;
    // The height is 1.3 × the font size, and the centre stack and the hit boxes use it.
    o.height = size * 1.3f;
}

// ---------------------------------------------------------------------------
// Areas and hit tests

float TagCloudPage::listLeft() const { return width() - style->tagListFraction * width(); }

ui::Bounds TagCloudPage::listBounds() const {
    // In the picker the list has zero width and sits at the right edge.
    if (pageMode == kPicker) return {width(), 0.f, 0.f, height()};
    const float listWidth = style->tagListFraction * width();
    return {width() - listWidth, 0.f, listWidth, height()};
}

int TagCloudPage::tagAt(ui::Point p) const {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].bounds().contains(p)) return static_cast<int>(i);
    return -1;
}

int TagCloudPage::listRowAt(ui::Point p) const {
    if (pageMode != kOrbit) return -1;
    const float a = listLeft();
    const float g = px(style->textInset);
    const float rh = px(style->rowHeight);
    if (p.x < a || p.x >= a + style->tagListFraction * width() || p.y < g || rh <= 0.f) return -1;
    // Example: textInset 4 and rowHeight 20 put y = 47 in row (47 − 4) / 20 = 2. A row past the
    // listed presets returns -1.
    const auto row = static_cast<std::size_t>((p.y - g) / rh);
    return row < listedPresets.size() ? static_cast<int>(row) : -1;
}

int TagCloudPage::orbiterAt(ui::Point p) const {
    if (pageMode != kOrbit || p.x >= listLeft() - gapPx()) return -1;
    // order runs from back to front, so it is walked in reverse and the frontmost label under the
    // point wins. Leaving and faint labels cannot be hit. hit holds the rectangle from the last
    // drawn frame.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Orbiter& o = orbs[static_cast<std::size_t>(*it)];
        if (o.leaving || o.now.alpha <= 0.3f) continue;
        if (o.hit.contains(p)) return *it;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Picker

void TagCloudPage::layoutChips() {
    tags.clear();
    // Tree tags come first, then each selected tag that the tree lacks, so every selected tag
    // still has a chip to untoggle.
    std::vector<std::string> names;
    if (tree)
        for (const auto& t : tree->tags) names.push_back(t.name);
    const std::size_t known = names.size();
    for (const auto& s : selected)
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(known), s) ==
            names.begin() + static_cast<std::ptrdiff_t>(known))
            names.push_back(s);

    const float z = style->chipFontSize;
    const float p = px(style->chipInset);
    const float m = gapPx();
    const ui::Font& chipFont = font(kRegular, z * pixelScale());
    const float w = width(), h = height();
    float x = 0.f, y = 0.f, rowHeight = 0.f;
    // Every chip is laid out, however many rows that takes: what lies below the page is
    // reached with the wheel.
    const auto place = [&](const std::string& name, bool newTag) {
        // A chip is at most as wide as the page; its name is cut inside it when drawn.
        const float textW = std::min(chipFont.stringWidth(std::string_view(name)), std::max(0.f, w - 2.f * p));
        CloudTag chip{name, 0.f, 0.f, textW + 2.f * p, chipHeight(), z, newTag};
        // A chip at the start of a row never wraps. textW is capped, so the chip still fits the
        // page width.
        if (x > 0.f && x + chip.width > w) {
            x = 0.f;
            y += rowHeight + m;
            rowHeight = 0.f;
        }
        chip.x = x;
        chip.y = y;
        tags.push_back(chip);
        x += chip.width + m;
        rowHeight = std::max(rowHeight, chip.height);
    };
    for (const auto& name : names) place(name, false);
    place(kNewTagLabel, true);
    pickerContent = y + rowHeight;
    // Example: content 300 tall in a page 200 tall lets the scroll range over 0..100.
    pickerScroll = std::clamp(pickerScroll, 0.f, std::max(0.f, pickerContent - h));
    // Chips are stored in page coordinates, so tagAt and drawPicker need no scroll offset.
    for (CloudTag& chip : tags) chip.y -= pickerScroll;

    if (editor->isVisible()) {
        if (tags.empty()) {
            editor->setVisible(false);
        } else {
            const CloudTag& last = tags.back();
            // The editor covers the last chip, which is always the new-tag chip. Example: w 400,
            // last.x 300 and width 80 give a width of min(100, max(160, 80)) − p = 100 − p.
            const float ew = std::min(std::max(w - last.x, 0.f), std::max(0.4f * w, last.width)) - p;
            editor->setBounds(last.x + p, last.y, std::max(ew, 0.f), last.height);
        }
    }
    redraw();
}

// ---------------------------------------------------------------------------
// Orbit build

TagCloudPage::Layout TagCloudPage::layoutRings(const std::vector<Candidate>& candidates, float v, float maxCount,
                                               float aspect, float r0, float vmin) const {
    // Fills successive rings with the candidates in their given order until all are placed or a
    // ring would pass the orbit area sideways or, once tilted and projected, vertically. v scales
    // every font size down, and buildOrbit retries with smaller v until everything fits.
    Layout out;
    const float s = pixelScale();
    const float m = gapPx();
    // Sizes run from fmin up to fmin + span, and span is clamped so it never goes negative.
    const float fmin = std::max(vmin, v) * style->tagMinFontSize;
    const float span = std::max(0.f, 0.75f * v * style->tagMaxFontSize - fmin);
    const float d = 1.25f * v * s * style->tagMaxFontSize;
    const float halfH = height() / 2.f;
    if (d <= 0.f) return out;
    for (int i = 0; out.placed < candidates.size(); ++i) {
        // Ring i has radius (i + 1)·aspect·d + r0, so the spacing grows with the largest font and
        // with a wide page.
        const float r = static_cast<float>(i + 1) * aspect * d + r0;
        if (r > centreX - 0.3f * d) break;
        const float tilt = kRingTilts[i % 5], roll = kRingRolls[i % 5];
        // This estimates how far the projected ring reaches vertically, plus room for a label. A
        // ring that would pass half the page height ends the layout.
        const float reach = (std::cos(roll) * std::sin(tilt) + std::abs(std::sin(roll))) * r * focal /
                                std::max(focal - std::cos(tilt) * r, 1.f) +
                            0.4f * d;
        if (reach > halfH) break;
        // Rings alternate direction and slow outward: ring 0 turns at 0.09 and ring 1 at −0.09 /
        // 1.6 ≈ −0.056.
        const float speed = (i % 2 == 0 ? 0.09f : -0.09f) / (0.6f * static_cast<float>(i) + 1.f);

        // 92% of the circumference is shared out among labels. The first label on a ring is always
        // placed even if it overflows, so each ring makes progress.
        const float budget = kTwoPi * r * 0.92f;
        std::vector<float> slots;
        float used = 0.f;
        const std::size_t first = out.orbiters.size();
        while (out.placed < candidates.size()) {
            const Candidate& c = candidates[out.placed];
            Orbiter o;
            o.name = c.name;
            o.kind = c.kind;
            o.count = c.count;
            // The font size grows with the square root of the share: count 25 of a maximum 100
            // gives fmin + 0.5·span.
            o.fontSize = std::sqrt(static_cast<float>(c.count) / maxCount) * span + fmin;
            measure(o, r);
            const float slot = o.width + 1.5f * m * v;
            if (!slots.empty() && used + slot > budget) break;
            o.ring = static_cast<int>(out.rings.size());
            slots.push_back(slot);
            used += slot;
            out.orbiters.push_back(std::move(o));
            ++out.placed;
        }
        float before = 0.f;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            // Each label sits at the middle of its share of the circle. Example: slots 10 and 30
            // give 2π·5/40 and 2π·25/40, that is π/4 and 5π/4, plus a 0.9·i offset that staggers
            // the rings.
            out.orbiters[first + k].angle = 0.9f * static_cast<float>(i) + kTwoPi * (before + slots[k] / 2.f) / used;
            before += slots[k];
        }
        out.rings.push_back({r, tilt, roll, speed, false});
    }
    return out;
}

void TagCloudPage::buildOrbit() {
    const float s = pixelScale();
    const float a = listLeft();
    const float m = gapPx();
    // The orbit is centred in the area left of the list and its gap.
    centreX = std::max(a - m, 0.f) / 2.f;
    centreY = height() / 2.f;
    maxRadius = std::max(1.f, 0.95f * centreX);
    // The perspective value is floored at 0.05 so the focal length stays finite.
    focal = maxRadius / std::max(style->orbitPerspective, 0.05f);

    // The previous labels are kept so that matching labels can glide from where they are.
    std::vector<Orbiter> old = std::move(orbs);
    orbs.clear();
    ringList.clear();
    hidden = 0;

    std::vector<Candidate> candidates;
    if (tree) {
        for (const auto& t : tree->tags) candidates.push_back({t.name, 0, t.count});
        for (const auto& t : tree->authors) candidates.push_back({t.name, 1, t.count});
    }
    const auto byCount = [](const Candidate& x, const Candidate& y) { return x.count > y.count; };
    // The sort is stable, so equal counts keep tree order, with tags before authors.
    std::stable_sort(candidates.begin(), candidates.end(), byCount);

    const auto isCandidate = [&](const Key& k) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const Candidate& c) { return c.name == k.name && (c.kind == 1) == k.author; });
    };
    // Centre keys the tree no longer has are dropped.
    centre.erase(std::remove_if(centre.begin(), centre.end(), [&](const Key& k) { return !isCandidate(k); }),
                 centre.end());

    listedPresets.clear();
    if (!centre.empty()) {
        // The list is the intersection of the centre keys' presets, matched by path. The orbit
        // then shows only keys that those presets carry, each with a count of how many listed
        // presets carry it. Example: three listed presets, two tagged B, gives B a count of 2.
        listedPresets = presetsFor(centre.front());
        for (std::size_t i = 1; i < centre.size(); ++i) {
            std::set<std::filesystem::path> carrying;
            for (const auto& e : presetsFor(centre[i])) carrying.insert(e.path);
            std::erase_if(listedPresets, [&](const PresetEntry& e) { return !carrying.count(e.path); });
        }
        std::set<std::filesystem::path> listedPaths;
        for (const auto& e : listedPresets) listedPaths.insert(e.path);
        std::vector<Candidate> carried;
        for (const auto& c : candidates) {
            const Key k{c.name, c.kind == 1};
            if (std::find(centre.begin(), centre.end(), k) != centre.end()) continue;
            int count = 0;
            for (const auto& e : presetsFor(k)) count += listedPaths.count(e.path) ? 1 : 0;
            if (count > 0) carried.push_back({c.name, c.kind, count});
        }
        std::stable_sort(carried.begin(), carried.end(), byCount);
        candidates = std::move(carried);
    }

    // The search is a case-insensitive substring match, applied after the narrowing. It never
    // removes centre labels.
    if (!search.empty()) {
        const std::string needle = lowered(search);
        std::erase_if(candidates,
                      [&](const Candidate& c) { return lowered(c.name).find(needle) == std::string::npos; });
    }

    // Centre labels, stacked on the centre.
    float total = 0.f, widest = 0.f;
    for (const Key& k : centre) {
        Orbiter o;
        o.name = k.name;
        o.kind = k.author ? 1 : 0;
        o.fontSize = 0.8f * style->tagMaxFontSize;
        o.centre = true;
        // Centre labels are measured without a ring radius, so they are cut only to half the orbit
        // area.
        measure(o);
        total += o.height;
        widest = std::max(widest, o.width);
        orbs.push_back(std::move(o));
    }
    float above = 0.f;
    for (Orbiter& o : orbs) {
        // For centre labels, angle holds the vertical offset. Example: two labels of height 20
        // give total 40 and offsets −10 and +10.
        o.angle = -total / 2.f + above + o.height / 2.f;
        above += o.height;
    }

    float maxCount = 1.f;
    for (const auto& c : candidates) maxCount = std::max(maxCount, static_cast<float>(c.count));
    // A wide page stretches the ring spacing by up to 2.2.
    const float aspect = height() > 0.f ? std::clamp(centreX / (height() / 2.f), 1.f, 2.2f) : 1.f;
    // The first ring clears the centre stack.
    const float r0 = std::max(0.5f * s * style->tagMaxFontSize * aspect, widest / 2.f + px(style->chipInset));
    // vmin is the smallest scale tried: a minimum font of 12 gives 0.75, and a minimum of 9 or
    // less gives 1, so there is no shrinking.
    const float vmin = std::min(1.f, 9.f / std::max(style->tagMinFontSize, 1.f));

    // Each retry lowers v by 0.06 until every candidate fits or v reaches vmin.
    float v = 1.f;
    Layout layout = layoutRings(candidates, v, maxCount, aspect, r0, vmin);
    while (layout.placed < candidates.size() && v > vmin) {
        v = std::max(v - 0.06f, vmin);
        layout = layoutRings(candidates, v, maxCount, aspect, r0, vmin);
    }
    ringList = std::move(layout.rings);
    for (auto& o : layout.orbiters) orbs.push_back(std::move(o));

    // Whatever still does not fit goes on one outer ring at the edge at the smallest size.
    // Anything beyond that ring is counted in hidden and left out.
    if (layout.placed < candidates.size()) {
        const int outerIndex = static_cast<int>(ringList.size());
        const float budget = kTwoPi * centreX * 0.96f * 0.95f;
        std::vector<float> slots;
        float used = 0.f;
        const std::size_t first = orbs.size();
        std::size_t next = layout.placed;
        for (; next < candidates.size(); ++next) {
            const Candidate& c = candidates[next];
            Orbiter o;
            o.name = c.name;
            o.kind = c.kind;
            o.count = c.count;
            o.fontSize = vmin * style->tagMinFontSize;
            measure(o, centreX);
            const float slot = o.width + m;
            if (!slots.empty() && used + slot > budget) break;
            o.ring = outerIndex;
            slots.push_back(slot);
            used += slot;
            orbs.push_back(std::move(o));
        }
        const float totalSlots = std::max(used, 1.f);
        float before = 0.f;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            orbs[first + k].angle = kTwoPi * (before + slots[k] / 2.f) / totalSlots;
            before += slots[k];
        }
        hidden = static_cast<int>(candidates.size() - next);
        // The outer flag lets ringReach and drawing pull this ring in and brighten it while
        // outerHover holds.
        ringList.push_back({centreX, 0.22f, 0.f, -0.05f, true});
    }

    // The entrance glide is timed from this moment.
    layoutUs = nowUs();

    // Labels that stay glide from where they are; new ones grow from the centre; the rest leave.
    std::vector<bool> matched(old.size(), false);
    // A label that survives, matched on kind and name among old labels that are not leaving, keeps
    // its current position and depth.
    for (Orbiter& o : orbs) {
        const auto it = std::find_if(old.begin(), old.end(), [&](const Orbiter& p) {
            return !p.leaving && p.kind == o.kind && p.name == o.name;
        });
        if (it != old.end()) {
            matched[static_cast<std::size_t>(it - old.begin())] = true;
            o.start = o.now = it->now;
            o.depth = it->depth;
        } else {
            // New labels start at the centre, invisible and at 0.4 scale.
            o.start = o.now = State{0.f, 0.f, 0.f, 0.4f};
        }
    }
    // Unmatched old labels that are still visible are appended as leaving. Their target is 1.5 ×
    // their start with zero alpha, and they are removed once the entrance ends.
    for (std::size_t i = 0; i < old.size(); ++i) {
        Orbiter& p = old[i];
        if (p.leaving || matched[i] || p.now.alpha <= 0.01f) continue;
        p.leaving = true;
        p.ring = -1;
        p.start = p.now;
        orbs.push_back(std::move(p));
    }
    // order refers to the old indexes, so it is cleared here and rebuilt by the next advanceFrame.
    order.clear();
    entrance = 0.f;
    redraw();
}

// ---------------------------------------------------------------------------
// Orbit geometry

float TagCloudPage::ringReach(const Ring& ring) const { return ring.outer ? 1.18f - 0.22f * outerEase : 1.f; }

// A ring point on a flat circle is tilted, then rolled, then turned by the view yaw and pitch.
// depth is positive toward the viewer.
TagCloudPage::Projection TagCloudPage::project(const Ring& ring, float angle) const {
    const float rho = ring.radius * ringReach(ring);
    const float x0 = rho * std::cos(angle), y0 = rho * std::sin(angle);
    const float y1 = y0 * std::cos(ring.tilt), z1 = y0 * std::sin(ring.tilt);
    const float x2 = x0 * std::cos(ring.roll) - z1 * std::sin(ring.roll);
    const float z2 = x0 * std::sin(ring.roll) + z1 * std::cos(ring.roll);
    const float u = x2 * std::cos(viewYaw) + y1 * std::sin(viewYaw);
    const float w = y1 * std::cos(viewYaw) - x2 * std::sin(viewYaw);
    const float y = z2 * std::cos(viewPitch) + w * std::sin(viewPitch);
    const float depth = w * std::cos(viewPitch) - z2 * std::sin(viewPitch);
    // The divisor is floored at 0.2·focal, so no point is magnified more than 5×.
    const float k = focal / std::max(focal - depth, 0.2f * focal);
    return {{u * k, y * k}, k, std::clamp(depth / maxRadius, -1.f, 1.f)};
}

TagCloudPage::Target TagCloudPage::orbitTarget(const Orbiter& o) const {
    // Leaving labels drift outward from their start and fade.
    if (o.leaving) return {{1.5f * o.start.x, 1.5f * o.start.y, 0.f, o.start.scale}, o.depth};
    // Centre labels sit on the vertical axis at the offset stored in angle.
    if (o.centre) return {{0.f, o.angle, 1.f, 1.f}, 0.f};
    if (o.ring < 0 || o.ring >= static_cast<int>(ringList.size())) return {{0.f, 0.f, 1.f, 1.f}, 0.f};
    const Ring& ring = ringList[static_cast<std::size_t>(o.ring)];
    // The label advances along its ring as turnPhase grows.
    const Projection p = project(ring, static_cast<float>(turnPhase * ring.speed) + o.angle);
    return {{p.position.x, p.position.y, 1.f, p.scale}, p.depth};
}

void TagCloudPage::advanceFrame() {
    const std::int64_t now = nowUs();
    // The first frame gets no time step, and a stall counts as at most 0.1 s, so a long pause does
    // not jump the rings.
    const float dt = framed ? std::min(static_cast<float>(now - lastFrameUs) * 1e-6f, 0.1f) : 0.f;
    lastFrameUs = now;
    framed = true;
    // The rings stop turning while a label is hovered or the view is dragged, so the label under
    // the pointer stays put.
    if (hovered < 0 && !dragging) turnPhase += dt;
    if (!dragging) {
        viewYaw += yawVelocity * dt;
        viewPitch = std::clamp(viewPitch + pitchVelocity * dt, kPitchMin, kPitchMax);
        // The fling slows by exp(−2.5 t): after one second about 8% of the velocity is left.
        const float decay = std::exp(-2.5f * dt);
        yawVelocity *= decay;
        pitchVelocity *= decay;
    }
    // outerEase approaches 1 while the pointer is near the orbit edges and 0 otherwise, at a rate
    // of 6 per second.
    outerEase += ((outerHover ? 1.f : 0.f) - outerEase) * std::min(6.f * dt, 1.f);

    entrance = std::clamp(static_cast<float>(now - layoutUs) * 1e-6f / kEntranceSeconds, 0.f, 1.f);
    // Cubic ease-out: halfway through the entrance, e = 1 − 0.5³ = 0.875.
    const float e = 1.f - std::pow(1.f - entrance, 3.f);
    // The glide interpolates from start toward a target recomputed every frame, so labels track
    // the turning rings.
    for (Orbiter& o : orbs) {
        const Target t = orbitTarget(o);
        o.now.x = o.start.x + (t.state.x - o.start.x) * e;
        o.now.y = o.start.y + (t.state.y - o.start.y) * e;
        o.now.alpha = o.start.alpha + (t.state.alpha - o.start.alpha) * e;
        o.now.scale = o.start.scale + (t.state.scale - o.start.scale) * e;
        o.depth = t.depth;
    }
    // Indexes are sorted by ascending depth, which puts the farthest first.
    order.resize(orbs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return orbs[static_cast<std::size_t>(x)].depth < orbs[static_cast<std::size_t>(y)].depth;
    });
}

// ---------------------------------------------------------------------------
// Drawing

void TagCloudPage::draw(ui::Canvas& canvas) {
    // The picker has no animation and does not request another frame.
    if (pageMode == kPicker) {
        drawPicker(canvas);
        return;
    }
    advanceFrame();
    drawOrbit(canvas);
    drawList(canvas);
    // This must come after advanceFrame, because it keeps the next frame coming.
    redraw();  // the rings turn on every displayed frame
}

void TagCloudPage::drawRingDots(ui::Canvas& canvas, bool front, float inner) {
    const float s = pixelScale();
    for (const Ring& ring : ringList) {
        const float rho = ring.radius * ringReach(ring);
        // Dots are spaced about 8 scaled pixels apart along the ring, with at least 24 of them.
        const int n = std::max(24, static_cast<int>(kTwoPi * rho / (8.f * std::max(s, 0.001f))));
        const float g = ring.outer ? 0.5f * outerEase + 0.45f : inner;
        for (int i = 0; i < n; ++i) {
            const Projection p = project(ring, kTwoPi * static_cast<float>(i) / static_cast<float>(n));
            // Dots are drawn in two passes, the back half before the labels and the front half
            // after them.
            if ((p.depth >= 0.f) != front) continue;
            const float q = (p.depth + 1.f) / 2.f;
            const float diameter = 1.7f * s * p.scale;
            canvas.setColor(faded(style->tagTextColor, (0.22f * q * q + 0.05f) * g));
            canvas.circle(centreX + p.position.x - diameter / 2.f, centreY + p.position.y - diameter / 2.f, diameter);
        }
    }
}

void TagCloudPage::drawOrbiter(ui::Canvas& canvas, Orbiter& o, bool isHovered, float inner) {
    const float s = pixelScale();
    const float size = o.fontSize * s;
    // The size is rounded to a whole pixel, and k rescales the measured width and height to match.
    const float fp = std::max(1.f, std::round(size * o.now.scale));
    const float k = fp / std::max(size, 0.001f);
    const float w = o.width * k, h = o.height * k;
    const float x = centreX + o.now.x, y = centreY + o.now.y;
    const float pad = o.centre ? px(style->chipInset) : 0.f;
    // The hit rectangle that orbiterAt tests is written here, so hit tests follow what was last
    // drawn.
    o.hit = {x - w / 2.f - pad, y - h / 2.f, w + 2.f * pad, h};

    float alpha = 0.f;
    std::uint32_t colour = style->tagTextColor;
    if (o.centre) {
        alpha = o.now.alpha;
        if (alpha <= 0.f) return;
        canvas.setColor(faded(isHovered ? style->tagFillColor : style->tagFillSelectedColor, alpha));
        canvas.roundedRectangle(x - w / 2.f - pad, y - h / 2.f + 0.08f * h, w + 2.f * pad, 0.84f * h,
                                std::max(1.f, px(style->chipRadius)));
        colour = style->tagTextSelectedColor;
    } else {
        const bool outer = o.ring >= 0 && o.ring < static_cast<int>(ringList.size()) &&
                           ringList[static_cast<std::size_t>(o.ring)].outer;
        const float q = (o.depth + 1.f) / 2.f;
        alpha = o.now.alpha *
                (isHovered ? 1.f : inner * (0.78f * q * q + 0.22f) * (outer ? 0.5f * outerEase + 0.45f : 1.f));
        if (alpha <= 0.f) return;
        colour = o.kind == 1 ? style->tagAccentColor : (isHovered ? style->textHoverColor : style->tagTextColor);
        // Labels nearer than depth 0.35 get a faint backdrop that grows toward the front.
        if (o.depth > 0.35f) {
            canvas.setColor(faded(colour, 0.1f * alpha * (o.depth - 0.35f) / 0.65f));
            canvas.roundedRectangle(x - w / 2.f - 0.3f * h, y - 0.42f * h, w + 0.6f * h, 0.84f * h,
                                    std::max(1.f, 0.42f * h));
        }
    }
    float textX = x - w / 2.f;
    if (o.kind == 1) {
        const float prefix = o.prefixWidth * k;
        canvas.setColor(faded(colour, 0.7f * alpha));
        canvas.text("by", font(kLight, std::max(1.f, std::round(0.62f * fp))), ui::Font::kLeft, textX,
                    y - h / 2.f + 0.08f * h, prefix, h);
        textX += prefix;
    }
    canvas.setColor(faded(colour, alpha));
    const ui::Font& nameFont = font(kRegular, fp);
    // The name fills the space from after the prefix to the label's right edge.
    const float box = std::max(0.f, x + w / 2.f - textX);
    canvas.text(o.cut ? ui::ellipsize(o.name, nameFont, box) : o.name, nameFont, ui::Font::kLeft, textX, y - h / 2.f,
                box, h);
}

void TagCloudPage::drawOrbit(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float a = listLeft();
    const float m = gapPx();
    const float h = height();
    if (orbs.empty()) {
        canvas.setColor(style->labelColor);
        canvas.text("No tags", font(kRegular, px(style->rowFontSize)), ui::Font::kCenter, 0.f, 0.f, a, h);
    }
    // While the outer ring is highlighted, the inner rings and labels dim to 40%.
    const float inner = !ringList.empty() && ringList.back().outer ? 1.f - 0.6f * outerEase : 1.f;

    canvas.save();
    canvas.setClip(0.f, 0.f, std::max(a - m, 0.f), h);
    // The order is: back dots, back labels, glow, centre labels, front dots, then every label not
    // yet drawn.
    drawRingDots(canvas, false, inner);
    std::vector<bool> drawn(orbs.size(), false);
    const auto drawOne = [&](int index) {
        drawOrbiter(canvas, orbs[static_cast<std::size_t>(index)], index == hovered, inner);
        drawn[static_cast<std::size_t>(index)] = true;
    };
    // The walk stops at the first leaving or front label, and those are left for the final pass.
    for (int index : order) {
        const Orbiter& o = orbs[static_cast<std::size_t>(index)];
        if (o.leaving || o.depth >= 0.f) break;
        drawOne(index);
    }
    float centreHeights = 0.f;
    for (const Orbiter& o : orbs)
        if (o.centre && !o.leaving) centreHeights += o.height;
    // The glow is at least sized to the largest font and grows with the centre stack.
    const float b = std::max(1.1f * s * style->tagMaxFontSize, 0.7f * centreHeights);
    canvas.setColor(faded(style->orbitAccentColor, 0.045f * inner));
    for (int j = 0; j < 10; ++j) {
        const float f = 1.f - static_cast<float>(j) / 10.f;
        const float radius = (1.6f * f * f + 0.25f) * b;
        canvas.circle(centreX - radius, centreY - radius, 2.f * radius);
    }
    for (int index : order)
        if (!drawn[static_cast<std::size_t>(index)] && orbs[static_cast<std::size_t>(index)].centre) drawOne(index);
    drawRingDots(canvas, true, inner);
    for (int index : order)
        if (!drawn[static_cast<std::size_t>(index)]) drawOne(index);
    canvas.restore();

    // The footer counts the candidates that no ring could hold.
    if (hidden > 0) {
        const float band = px(style->labelHeight);
        canvas.setColor(style->labelColor);
        canvas.text("+" + std::to_string(hidden) + " more, search to find them",
                    font(kRegular, px(style->labelFontSize)), ui::Font::kLeft, 0.f, h - band, a, band);
    }

    // After the entrance ends, leaving labels are removed. That shifts indexes, so order and
    // hovered are reset.
    if (entrance >= 1.f && std::any_of(orbs.begin(), orbs.end(), [](const Orbiter& o) { return o.leaving; })) {
        std::erase_if(orbs, [](const Orbiter& o) { return o.leaving; });
        order.clear();
        hovered = -1;
    }
}

void TagCloudPage::drawList(ui::Canvas& canvas) {
    const float a = listLeft();
    const float listWidth = style->tagListFraction * width();
    const float h = height();
    canvas.setColor(style->dividerColor);
    canvas.fill(a - 0.5f * gapPx(), 0.f, px(style->lineWidth), h);
    const float rh = px(style->rowHeight);
    const float g = px(style->textInset);
    const ui::Font& rowFont = font(kRegular, px(style->rowFontSize));
    for (std::size_t k = 0; k < listedPresets.size(); ++k) {
        const float y = g + static_cast<float>(k) * rh;
        // Rows that would pass the page bottom are not drawn, and the list does not scroll.
        if (y + rh > h) break;
        const bool hot = static_cast<int>(k) == hoveredListRow;
        if (hot) {
            canvas.setColor(style->rowHoverColor);
            canvas.roundedRectangle(a, y, listWidth, rh, std::max(1.f, px(style->rowRadius)));
        }
        canvas.setColor(hot ? style->textHoverColor : style->textColor);
        const float box = std::max(0.f, listWidth - 2.f * g);
        canvas.text(ui::ellipsize(listedPresets[k].name, rowFont, box), rowFont, ui::Font::kLeft, a + g, y, box, rh);
    }
}

void TagCloudPage::drawPicker(ui::Canvas& canvas) {
    if (tags.empty()) {
        canvas.setColor(style->labelColor);
        canvas.text("No tags", font(kRegular, px(style->rowFontSize)), ui::Font::kCenter, 0.f, 0.f, width(), height());
        return;
    }
    const float radius = std::max(1.f, px(style->chipRadius));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const CloudTag& chip = tags[i];
        // The editor sits over the new-tag chip while open, so that chip is not drawn.
        if (chip.newTag && editor->isVisible()) continue;
        // Chips scrolled fully out of the page are skipped.
        if (chip.y + chip.height <= 0.f || chip.y >= height()) continue;
        const bool on = !chip.newTag && isSelected(chip.name);
        canvas.setColor(on ? style->tagFillSelectedColor
                           : (static_cast<int>(i) == hovered ? style->tagFillColor : style->chipColor));
        canvas.roundedRectangle(chip.x, chip.y, chip.width, chip.height, radius);
        canvas.setColor(on ? style->tagTextSelectedColor : style->tagTextColor);
        const ui::Font& chipFont = font(kRegular, chip.fontSize * pixelScale());
        const float inset = px(style->chipInset);
        canvas.text(ui::ellipsize(chip.name, chipFont, std::max(0.f, chip.width - 2.f * inset)), chipFont,
                    ui::Font::kCenter, chip.x, chip.y, chip.width, chip.height);
    }
    browser_draw::columnScrollbar(canvas, *style, pixelScale(), width(), height(), pickerContent, pickerScroll,
                                  chipHeight());
}

// ---------------------------------------------------------------------------
// Mouse

void TagCloudPage::updateHover(ui::Point p, bool force) {
    // Hover is tracked for orbit labels and list rows in orbit mode, and for chips in the picker.
    int item = -1, row = -1;
    if (pageMode == kOrbit) {
        const float s = pixelScale();
        const float edge = 40.f * s;
        const float right = listLeft() - gapPx();
        // The outer ring is highlighted while the pointer is within 40 scaled pixels of any edge
        // of the orbit area.
        outerHover = p.x < right && (p.x < edge || p.x > right - edge || p.y < edge || p.y > height() - edge);
        item = orbiterAt(p);
        row = listRowAt(p);
    } else {
        item = tagAt(p);
    }
    // force re-applies the cursor after a drag even when the hover is unchanged.
    if (!force && item == hovered && row == hoveredListRow) return;
    hovered = item;
    hoveredListRow = row;
    setCursorStyle(item >= 0 || row >= 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void TagCloudPage::mouseMove(const ui::MouseEvent& e) { updateHover(e.position); }

bool TagCloudPage::mouseWheel(const ui::MouseEvent& e) {
    // The wheel scrolls only the picker, only for mainly vertical movement, and only when the
    // chips overflow. Otherwise false leaves the event to others.
    if (pageMode != kPicker || std::abs(e.wheelDeltaX) > std::abs(e.wheelDeltaY) || pickerContent <= height())
        return false;
    // A notch moves the chips by one row.
    pickerScroll -= e.wheelDeltaY * (chipHeight() + gapPx());
    // Re-laying out re-clamps the scroll and moves the chips and the editor.
    layoutChips();
    updateHover(e.position);
    return true;
}

// Leaving the page clears every hover, including the outer-ring highlight.
void TagCloudPage::mouseExit(const ui::MouseEvent&) {
    outerHover = false;
    hovered = -1;
    hoveredListRow = -1;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void TagCloudPage::mouseDown(const ui::MouseEvent& e) {
    // Picker chips and list rows act on press. An orbit press only arms the click-or-drag decision
    // for mouseUp.
    pressArmed = false;
    if (pageMode == kPicker) {
        const int chip = tagAt(e.position);
        if (chip < 0) return;
        if (tags[static_cast<std::size_t>(chip)].newTag) {
            // The font is also set here: at pixel scale 1 no scale change may ever have set it.
            applyEditorFont();
            // Showing the editor re-lays out the chips so that it is placed over the new-tag chip.
            editor->setVisible(true);
            layoutChips();
            editor->requestKeyboardFocus();
        } else if (onTagToggled) {
            // The callback gets a copy of the name, not a reference into tags.
            const std::string name = tags[static_cast<std::size_t>(chip)].name;
            onTagToggled(name);
        }
        return;
    }
    const int row = listRowAt(e.position);
    if (row >= 0) {
        if (onPresetChosen) {
            // The callback gets a copy of the entry, not a reference into listedPresets.
            const PresetEntry entry = listedPresets[static_cast<std::size_t>(row)];
            onPresetChosen(entry);
        }
        return;
    }
    // Presses on the list area outside any row do nothing.
    if (e.position.x >= listLeft()) return;
    pressed = orbiterAt(e.position);
    pressPosition = lastDragPosition = e.position;
    lastDragUs = nowUs();
    dragging = false;
    pressArmed = true;
}

void TagCloudPage::mouseDrag(const ui::MouseEvent& e) {
    if (pageMode != kOrbit || !pressArmed) return;
    const float s = pixelScale() > 0.f ? pixelScale() : 1.f;
    if (!dragging) {
        const float dx = e.position.x - pressPosition.x, dy = e.position.y - pressPosition.y;
        // Movement shorter than the threshold still counts as a click.
        if (std::hypot(dx, dy) < style->dragThreshold * s) return;
        dragging = true;
        yawVelocity = pitchVelocity = 0.f;
        setCursorStyle(ui::CursorStyle::ClosedHand);
    }
    const std::int64_t now = nowUs();
    // Each unscaled pixel turns the view by 0.005 rad: dragging 100 px at scale 1 turns it 0.5
    // rad.
    const float deltaYaw = (e.position.x - lastDragPosition.x) / s * 0.005f;
    const float deltaPitch = (e.position.y - lastDragPosition.y) / s * 0.005f;
    viewYaw += deltaYaw;
    viewPitch = std::clamp(viewPitch + deltaPitch, kPitchMin, kPitchMax);
    // The velocity from the latest move becomes the fling used after release. The interval is
    // floored at 1 ms.
    const float seconds = std::max(static_cast<float>(now - lastDragUs) * 1e-6f, 0.001f);
    yawVelocity = deltaYaw / seconds;
    pitchVelocity = deltaPitch / seconds;
    lastDragPosition = e.position;
    lastDragUs = now;
    redraw();
}

void TagCloudPage::mouseUp(const ui::MouseEvent& e) {
    if (pageMode != kOrbit || !pressArmed) return;
    pressArmed = false;
    if (dragging) {
        dragging = false;
        // Releasing more than 80 ms after the last move drops the fling, so a drag that stopped
        // before release does not keep spinning.
        if (nowUs() - lastDragUs > 80000) yawVelocity = pitchVelocity = 0.f;
        pressed = -1;
        updateHover(e.position, true);
        return;
    }
    const int under = e.position.x < listLeft() - gapPx() ? orbiterAt(e.position) : -1;
    // A click toggles a label only if it is released over the same label it was pressed on.
    if (under >= 0 && under == pressed) {
        const Key key = orbs[static_cast<std::size_t>(under)].key();
        pressed = -1;
        toggleCentre(key);
        return;
    }
    pressed = -1;
}

void TagCloudPage::applyEditorFont() {
    // Nothing changes when the style has no font.
    if (style->font) editor->setFont(style->fontFor(FontWeight::Regular, px(style->chipFontSize), editor->dpiScale()));
}

void TagCloudPage::pixelScaleChanged() {
    // Fonts depend on the scale, so the cache, the editor font and the layout are all rebuilt.
    fonts.clear();
    applyEditorFont();
    refresh();
}

}  // namespace kvclap
