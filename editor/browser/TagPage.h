#pragma once
// The preset browser's tag page, in two modes.
//
// Orbit (the TAGS page): every tag and author of the tree floats as a label on tilted,
// slowly turning rings seen in perspective. Clicking a label moves it into the centre;
// the centre labels filter, the list on the right shows the presets that carry all of
// them and the rings keep only the tags and authors that occur among those presets. A
// search text narrows the rings; dragging turns the view, with inertia.
//
// Picker (while the detail column edits one preset's tags): every tag as a chip in
// flowing rows that the wheel scrolls, the preset's tags highlighted; a click toggles a
// tag, and the last chip "+ new tag" opens a field for a new one.
//
// The page reads the tree's tag and author lists and never changes the tree. Sizes come
// from the browser's style times the pixel scale s; coordinates are the page's pixels;
// time comes from the GUI clock. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/widgets/KvScaledFrame.h"
#include "editor/browser/BrowserStyle.h"
#include "kvclap/PresetTree.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/TextEditor.h"

namespace kvclap {

class TagCloudPage : public ScaledFrame {
public:
    enum Mode : int { kOrbit = 0, kPicker = 1 };

    struct Key {
        std::string name;
        bool author = false;
        bool operator==(const Key&) const = default;
    };
    // A chip of the picker, where it stands in the page as scrolled.
    struct CloudTag {
        std::string name;
        float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
        float fontSize = 0.f;  // style units
        bool newTag = false;
        ui::Bounds bounds() const { return {x, y, width, height}; }
    };
    struct Ring {
        float radius = 0.f;
        float tilt = 0.f;
        float roll = 0.f;
        float speed = 0.f;  // radians per second of phase
        bool outer = false;
    };
    struct State {
        float x = 0.f, y = 0.f;  // relative to the orbit centre
        float alpha = 0.f;
        float scale = 1.f;
    };
    struct Orbiter {
        std::string name;
        int kind = 0;  // 0 tag, 1 author
        int count = 0;
        float fontSize = 0.f;     // style units
        float width = 0.f;        // pixels at label scale 1, the author prefix included
        float height = 0.f;       // pixels at label scale 1
        float prefixWidth = 0.f;  // the author prefix "by "
        bool centre = false;
        bool leaving = false;
        bool cut = false;  // the name is wider than its label and is drawn with an ellipsis
        int ring = -1;
        float angle = 0.f;  // on the ring; a centre label's vertical offset
        State start;
        State now;
        float depth = 0.f;  // -1 far to 1 near
        ui::Bounds hit;
        Key key() const { return {name, kind == 1}; }
    };
    struct Projection {
        ui::Point position;  // relative to the centre
        float scale = 1.f;
        float depth = 0.f;  // clamped to -1..1
    };
    struct Target {
        State state;
        float depth = 0.f;
    };

    static constexpr float kRingTilts[5] = {0.34f, 0.48f, 0.27f, 0.55f, 0.40f};
    static constexpr float kRingRolls[5] = {0.10f, -0.17f, 0.23f, -0.08f, 0.19f};
    // A longer name on a ring is cut (this many ems of its size: about sixteen characters).
    static constexpr float kRingNameEms = 8.f;

    explicit TagCloudPage(const BrowserStyle& style);
    ~TagCloudPage() override;

    std::function<void(const PresetEntry&)> onPresetChosen;
    std::function<void(const std::string&)> onTagToggled;

    void setTree(const PresetTree* tree);
    void setMode(Mode mode);
    void setSelectedTags(std::vector<std::string> tags);
    void setSearch(const std::string& text);
    void refresh();
    bool isSelected(const std::string& tag) const;
    void commitNewTag();
    std::vector<PresetEntry> presetsFor(const Key& key) const;
    void toggleCentre(const Key& key);

    ui::Bounds listBounds() const;
    int tagAt(ui::Point p) const;
    int listRowAt(ui::Point p) const;
    int orbiterAt(ui::Point p) const;
    Projection project(const Ring& ring, float angle) const;
    float ringReach(const Ring& ring) const;
    Target orbitTarget(const Orbiter& o) const;

    // Moves the orbit to the clock's present: turning, coasting, easing and the entrance.
    // Drawing runs it once per frame.
    void advanceFrame();

    Mode mode() const { return pageMode; }
    const std::vector<CloudTag>& chips() const { return tags; }
    const std::vector<PresetEntry>& listed() const { return listedPresets; }
    const std::vector<std::string>& selectedTags() const { return selected; }
    const std::vector<Orbiter>& orbiters() const { return orbs; }
    const std::vector<Ring>& rings() const { return ringList; }
    const std::vector<Key>& centreKeys() const { return centre; }
    const std::vector<int>& drawOrder() const { return order; }
    int hiddenCount() const { return hidden; }
    ui::Point orbitCentre() const { return {centreX, centreY}; }
    float yaw() const { return viewYaw; }
    float pitch() const { return viewPitch; }
    double phase() const { return turnPhase; }
    bool isDragging() const { return dragging; }
    int hoveredItem() const { return hovered; }
    int hoveredRow() const { return hoveredListRow; }
    bool outerHovered() const { return outerHover; }
    ui::TextEditor& newTagEditor() { return *editor; }

    void draw(ui::Canvas& canvas) override;
    void resized() override { refresh(); }
    void mouseMove(const ui::MouseEvent& e) override;
    bool mouseWheel(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void pixelScaleChanged() override;

private:
    struct Candidate {
        std::string name;
        int kind = 0;
        int count = 0;
    };
    struct Layout {
        std::vector<Ring> rings;
        std::vector<Orbiter> orbiters;
        std::size_t placed = 0;
    };

    float listLeft() const;  // A: where the list starts
    float gapPx() const { return px(style->orbitMargin); }
    float chipHeight() const { return 1.4f * px(style->chipFontSize) + px(style->chipInset); }
    const ui::Font& font(int weight, float size) const;
    // Sizes a label; `ringRadius` is the radius of the ring it goes on (0: the centre).
    void measure(Orbiter& o, float ringRadius = 0.f) const;
    void layoutChips();
    void buildOrbit();
    Layout layoutRings(const std::vector<Candidate>& candidates, float v, float maxCount, float aspect, float r0,
                       float vmin) const;
    void updateHover(ui::Point p, bool force = false);
    void applyEditorFont();
    void drawOrbit(ui::Canvas& canvas);
    void drawRingDots(ui::Canvas& canvas, bool front, float inner);
    void drawOrbiter(ui::Canvas& canvas, Orbiter& o, bool isHovered, float inner);
    void drawPicker(ui::Canvas& canvas);
    void drawList(ui::Canvas& canvas);

    const BrowserStyle* style;
    const PresetTree* tree = nullptr;
    Mode pageMode = kOrbit;
    std::vector<CloudTag> tags;
    float pickerContent = 0.f;  // the height of every row of chips
    float pickerScroll = 0.f;   // how far the chips are scrolled up
    std::vector<PresetEntry> listedPresets;
    std::vector<std::string> selected;
    std::unique_ptr<ui::TextEditor> editor;
    std::vector<Orbiter> orbs;
    std::vector<Ring> ringList;
    std::string search;
    int hidden = 0;
    bool outerHover = false;
    float outerEase = 0.f;
    std::vector<Key> centre;
    float centreX = 0.f, centreY = 0.f, maxRadius = 1.f, focal = 1.f;
    std::vector<int> order;
    float viewYaw = 0.f, viewPitch = 0.f;
    float yawVelocity = 0.f, pitchVelocity = 0.f;
    bool pressArmed = false;  // a press in the orbit area that a drag may follow
    bool dragging = false;
    int pressed = -1;
    ui::Point pressPosition, lastDragPosition;
    std::int64_t lastDragUs = 0;
    double turnPhase = 0.0;
    std::int64_t lastFrameUs = 0;
    bool framed = false;  // a frame has been drawn
    std::int64_t layoutUs = 0;
    float entrance = 1.f;  // p of the last frame
    int hovered = -1;
    int hoveredListRow = -1;
    // Fonts by (weight, size in hundredths of a pixel) at the page's display scale.
    mutable std::map<std::pair<int, int>, ui::Font> fonts;
    mutable float fontsDpi = 0.f;
};

}  // namespace kvclap
