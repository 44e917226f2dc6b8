// The synthesis page's controls, their wiring to the rig, the steppers and the refresh
// from the editor's timer. What the page draws itself is in SynthPanelDraw.cpp.
#include "editor/pages/synthesis/SynthPanel.h"

#include <cmath>

#include "editor/pages/synthesis/AlgorithmSlot.h"
#include "editor/pages/synthesis/SynthPanelParts.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/Clock.h"

namespace tarnwick {

namespace {

// The extra design height given to a knob frame that shows its label.
constexpr float kLabelRow = 10.f;
// Gives a slot of 88 * 0.8 = 70.4 by 64 * 0.8 + 15 = 66.2 design units.
constexpr float kSlotScale = 0.8f;
constexpr float kSlotCentreX = 396.f;
constexpr float kSlotCentreY = 243.f;
constexpr float kDotsHeight = 48.f;
constexpr std::uint32_t kNoiseLed = 0xFF6495ED;
constexpr std::uint32_t kSubLed = 0xFFDCDCDC;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kGlyph = 0xFFDCDCDC;
// The smallest change of a modulated value that re-takes it for a display; the glow still updates
// every refresh.
constexpr double kSubWarpStep = 0.25;
constexpr double kFilterFreqStep = 0.5;
constexpr double kFilterQStep = 0.05;

// Design x of operator k's knob column: 60, 136.5, 213, 289.5, the same 76.5 pitch as
// synth_display::operatorColumnX.
float operatorX(int k) { return 60.f + 76.5f * static_cast<float>(k); }

// Stepped parameters are read as the nearest integer of their plain value.
int nearest(const Parameter* p) { return static_cast<int>(std::lround(p->plain())); }

}  // namespace

// Builds every child in design units. addKnob and addDots return null when the rig lacks the
// parameter, so every later use checks first. Positions are kept in knobList and placements and
// only applied, scaled, in resized().
SynthPanel::SynthPanel(ParameterRig& r) : Panel("Synthesizer"), rig(r) {
    using namespace param_id;
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        levelKnobs[i] = addKnob(oscLevel(k), operatorX(k), 43.f, LedMode::FromMinimum);
        // Frequency knobs start on the ratio parameter; refreshControls rebinds them to follow
        // each operator's frequency mode.
        frequencyKnobs[i] = addKnob(oscRatio(k), operatorX(k), 125.f, LedMode::FromMinimum);
        if (Knob* f = frequencyKnobs[i]) {
            // The modulation target is the pitch parameter, whichever frequency parameter the knob
            // shows.
            f->setModParameter(oscPitch(k));
            // Rows target the pitch destination, so whether a drop or the popup may
            // modulate this knob is that destination's answer, in every frequency mode.
            f->setCanModulate(rig.byId(oscPitch(k)) != nullptr && rig.byId(oscPitch(k))->descriptor->modulatable);
        }
    }
    for (int k = 0; k < 4; ++k)
        warpKnobs[static_cast<std::size_t>(k)] = addKnob(oscWarp(k), operatorX(k), 281.f, LedMode::Bipolar);
    for (Knob* k : levelKnobs)
        if (k) k->setHasLabels(false);
    for (Knob* k : frequencyKnobs)
        if (k) k->setHasLabels(false);
    for (Knob* k : warpKnobs)
        if (k) k->setHasLabels(false);

    for (int k = 0; k < 4; ++k) {
        const unsigned int id = oscFreqMode(k);
        frequencyModes[static_cast<std::size_t>(k)] =
            addDots(id, operatorX(k) + 21.9f, 225.f, DotGroup::designThickness());
    }

    addKnob(kRegen, 366.f, 43.f, LedMode::FromMinimum);
    addKnob(kDetune, 366.f, 125.f, LedMode::FromMinimum);
    addKnob(kFoldAmount, 366.f, 281.f, LedMode::FromMinimum);
    addKnob(kCrossMod, 442.5f, 43.f, LedMode::FromMinimum);
    addKnob(kSpread, 442.5f, 125.f, LedMode::FromMinimum);

    // A null label turns the knob's labels off instead of naming it.
    const struct {
        unsigned int id;
        float x, y;
        std::uint32_t led;
        const char* label;  // null: no label
    } mixer[] = {
        {kNoiseWidth, 557.25f, 43.f, kNoiseLed, "Width"},  {kNoiseColor, 557.25f, 125.f, kNoiseLed, "Color"},
        {kNoiseLevel, 557.25f, 281.f, kNoiseLed, nullptr}, {kSubWarp, 684.65f, 125.f, kSubLed, nullptr},
        {kSubLevel, 684.65f, 281.f, kSubLed, nullptr},
    };
    for (const auto& m : mixer) {
        Knob* k = addKnob(m.id, m.x, m.y, LedMode::FromMinimum);
        if (!k) continue;
        k->setLedColor(ui::Color(m.led));
        if (m.label)
            k->setLabel(m.label);
        else
            k->setHasLabels(false);
    }
    // Kept so readEngaged and mixerKnob can test hover and drag; each is null when its parameter
    // is missing.
    noiseLevel = knobFor(kNoiseLevel);
    subWarp = knobFor(kSubWarp);
    subLevel = knobFor(kSubLevel);

    subType = addDots(kSubType, 685.65f, 214.f, 58.f);
    if (subType) {
        subType->setOnColor(kSubLed);
        subType->setGlyphOnColor(kGlyph);
        subType->setGlyphDrawer([this](ui::Canvas& c, int option, ui::Bounds box) {
            synth_parts::drawSubTypeGlyph(c, option, box, pixelScale(), dpiScale());
        });
    }
    // One parameter spread over two three-option groups. noiseLow keeps addDots' handlers, so its
    // options 0..2 map directly, while noiseHigh's handlers are replaced below to add 3. Both are
    // styled only when both exist.
    noiseLow = addDots(kNoiseType, 527.05f, 214.f, 60.2f);
    noiseHigh = addDots(kNoiseType, 587.25f, 214.f, 60.2f);
    if (noiseLow && noiseHigh) {
        for (DotGroup* g : {noiseLow.get(), noiseHigh.get()}) {
            g->setOnColor(kNoiseLed);
            g->setGlyphOnColor(kGlyph);
        }
        noiseLow->setMirrored(true);
        noiseLow->setGlyphDrawer([this](ui::Canvas& c, int option, ui::Bounds box) {
            synth_parts::drawNoiseGlyph(c, option, box, false, pixelScale(), dpiScale());
        });
        noiseHigh->setGlyphDrawer([this](ui::Canvas& c, int option, ui::Bounds box) {
            synth_parts::drawNoiseGlyph(c, 3 + option, box, true, pixelScale(), dpiScale());
        });
        // The second group covers types 3..5; a hover that leaves it still reports -1.
        noiseHigh->onSelect = [this](int option) { setSteppedParameter(kNoiseType, 3 + option); };
        noiseHigh->onHover = [this](int option) {
            if (onChoiceReadout) onChoiceReadout(kNoiseType, option < 0 ? -1 : 3 + option);
        };
    }

    // Steppers wrap through all filter types, and a click opens the choice menu under the button's
    // lower-left corner.
    if (rig.byId(kFilterType)) {
        filterType = std::make_unique<PillButton>(std::string());
        filterType->setDesignSize(120.f, 24.f);
        filterType->setSteppers(true);
        filterType->tooltip = tooltips::forParameter(kFilterType);
        filterType->onPrevious = [this] { stepParameterWrapped(param_id::kFilterType, -1); };
        filterType->onNext = [this] { stepParameterWrapped(param_id::kFilterType, +1); };
        filterType->onClick = [this] {
            if (!onChoiceMenu) return;
            const ui::Point corner = filterType->positionInWindow();
            onChoiceMenu(param_id::kFilterType, {corner.x, corner.y + filterType->height()});
        };
        addChild(filterType.get());
        place(filterType.get(), {819.425f, 226.f, 120.f, 24.f});
    }

    // The slot is created even without an algorithm parameter; stepAlgorithm and the popup
    // callback check for that on use.
    slot = std::make_unique<AlgorithmSlot>();
    slot->setSlotScale(kSlotScale);
    slot->tooltip = tooltips::forParameter(kAlgorithm);
    slot->onStep = [this](int direction) { stepAlgorithm(direction); };
    slot->onClick = [this] {
        if (onAlgorithmPopup) onAlgorithmPopup(slot->positionInWindow());
    };
    addChild(slot.get());
    const float slotWidth = AlgorithmSlot::designWidth(kSlotScale);
    const float slotHeight = AlgorithmSlot::designHeight(kSlotScale);
    place(slot.get(), {kSlotCentreX - slotWidth / 2.f, kSlotCentreY - slotHeight / 2.f, slotWidth, slotHeight});

    addKnob(kFilterFreq, 815.675f, 125.f, LedMode::FromMinimum);
    addKnob(kFilterQ, 892.175f, 125.f, LedMode::FromMinimum);
    addKnob(kFilterDrive, 968.675f, 125.f, LedMode::FromMinimum);
    // Kept for readEngaged's mixer bit 4.
    preFxLevel = addKnob(kPreFxLevel, 968.675f, 203.f, LedMode::FromMinimum);
    if (preFxLevel) preFxLevel->setHasLabels(false);

    // The fold glyphs end on their box's right edge, which is the group's: half their
    // 1.2-unit stroke more room keeps those ends from being cut off.
    foldMode = addDots(kFoldMode, 455.9f, 287.f, DotGroup::designThicknessWithGlyphs() + 0.6f);
    if (foldMode) {
        foldMode->setOnColor(kAmber);
        foldMode->setGlyphOnColor(kGlyph);
        foldMode->setGlyphDrawer([this](ui::Canvas& c, int option, ui::Bounds box) {
            synth_parts::drawFoldGlyph(c, option, box, pixelScale());
        });
    }
    outputStage = addDots(kOutputStage, 891.075f, 287.f, 62.2f);
    if (outputStage) {
        outputStage->setOnColor(kAmber);
        outputStage->setGlyphOnColor(kGlyph);
        outputStage->setGlyphDrawer([this](ui::Canvas& c, int option, ui::Bounds box) {
            synth_parts::drawOutputStageGlyph(c, option, box, pixelScale(), dpiScale());
        });
    }
    addKnob(kOutputVelocity, 815.675f, 281.f, LedMode::FromMinimum);
    if (Knob* response = addKnob(kOutputResponse, 968.675f, 281.f, LedMode::Bipolar)) response->setLabel("Response");

    // The views draw the panel's own glow grids, which updateFilterGlow and updateSubGlow fill.
    filterView = std::make_unique<DotMatrix>(filterGlow, synth_display::kFilterColumns, kAmber, false);
    subView = std::make_unique<DotMatrix>(subGlow, synth_display::kSubColumns, kSubLed, true);
    addChild(filterView.get());
    addChild(subView.get());
    place(filterView.get(), synth_parts::kFilterArea);
    place(subView.get(), synth_parts::kSubArea);

    // Redrawn by refreshControls when the graph, the algorithm value or an engaged operator knob
    // changes.
    operatorArt = std::make_unique<Overlay>([this](ui::Canvas& c) {
        drawRowIcons(c);
        drawModeLegend(c);
        drawRouting(c);
        drawRowArrows(c);
    });
    addChild(operatorArt.get());
    place(operatorArt.get(), synth_parts::kOperatorArtArea);
    sectionWords = std::make_unique<Overlay>([this](ui::Canvas& c) { drawSectionWords(c); });
    addChild(sectionWords.get());
    place(sectionWords.get(), synth_parts::kWordsArea);
    for (int i = 0; i < 3; ++i) {
        auto& rule = sectionRules[static_cast<std::size_t>(i)];
        // Each rule is a 1-unit frame centred on kRuleX[i], 374 units tall from y = 10.
        rule = std::make_unique<Overlay>([this, i](ui::Canvas& c) { drawSectionRule(c, i); });
        addChild(rule.get());
        place(rule.get(), {synth_parts::kRuleX[i] - 0.5f, 10.f, 1.f, 374.f});
    }
    // These are not in placements; resized() positions each under its mixer knob.
    for (int i = 0; i < 4; ++i) {
        mixerIcons[static_cast<std::size_t>(i)] =
            std::make_unique<Overlay>([this, i](ui::Canvas& c) { drawChannelLevelIcon(c, i); });
        addChild(mixerIcons[static_cast<std::size_t>(i)].get());
    }
}

// Detaches the children before the member unique_ptrs that own them are destroyed.
SynthPanel::~SynthPanel() { removeAllChildren(); }

// The knob is owned by knobList together with its design position. Each forwarding callback checks
// the panel's callback at call time, so those may be set after construction.
Knob* SynthPanel::addKnob(unsigned int id, float x, float y, LedMode mode) {
    const Parameter* parameter = rig.byId(id);
    if (!parameter) return nullptr;
    auto knob = std::make_unique<Knob>(rig, id);
    knob->setLedMode(mode);
    knob->setCanModulate(parameter->descriptor->modulatable);
    knob->onModulationPopup = [this](unsigned int popupId, ui::Point p) {
        if (onModulationPopup) onModulationPopup(popupId, p);
    };
    knob->onReadoutBegin = [this](unsigned int readoutId) {
        if (onReadoutBegin) onReadoutBegin(readoutId);
    };
    knob->onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
    Knob* k = knob.get();
    addChild(k);
    knobList.push_back({std::move(knob), x, y});
    return k;
}

// Unlike knobs, the group is returned to the caller's member, which owns it; the panel keeps only
// a placement. A selection stores the option index through setSteppedParameter, which adds the
// minimum.
std::unique_ptr<DotGroup> SynthPanel::addDots(unsigned int id, float x, float y, float width) {
    if (!rig.byId(id)) return nullptr;
    auto group = std::make_unique<DotGroup>(3, DotGroup::Orientation::Vertical);
    group->tooltip = tooltips::forParameter(id);
    group->onSelect = [this, id](int option) { setSteppedParameter(id, option); };
    group->onHover = [this, id](int option) {
        if (onChoiceReadout) onChoiceReadout(id, option);
    };
    addChild(group.get());
    place(group.get(), {x, y, width, kDotsHeight});
    return group;
}

// Only records the design bounds; resized() applies them.
void SynthPanel::place(ui::Frame* frame, ui::Bounds design) { placements.push_back({frame, design}); }

// Matches the knob's current parameter, so a rebound frequency knob is found under its new id
// only.
Knob* SynthPanel::knobFor(unsigned int id) const {
    for (const KnobSlot& s : knobList)
        if (const Parameter* p = s.knob->parameter(); p && p->descriptor->id == id) return s.knob.get();
    return nullptr;
}

void SynthPanel::resized() {
    const float s = pixelScale();
    for (KnobSlot& k : knobList) {
        const float w = k.knob->designWidth();
        // Height is the width plus the label row when shown. Example: scale 2, width 40, with
        // label: 80 px wide, 100 px tall.
        k.knob->setBounds(k.x * s, k.y * s, w * s, (w + (k.knob->showsLabel() ? kLabelRow : 0.f)) * s);
    }
    for (const Placement& p : placements)
        p.frame->setBounds(p.design.x * s, p.design.y * s, p.design.width * s, p.design.height * s);
    // Each mixer icon's frame is its 24-unit box under its label-less knob.
    for (int i = 0; i < 4; ++i) {
        const Knob* k = mixerKnob(i);
        Overlay& icon = *mixerIcons[static_cast<std::size_t>(i)];
        if (!k) continue;
        // The icon's top sits 9.5 units, 8 for the fourth icon, above the knob frame's bottom,
        // overlapping it.
        const float top = k->y() + k->height() - (i == 3 ? 8.f : 9.5f) * s;
        icon.setBounds(k->x() + (k->width() - 24.f * s) / 2.f, top, 24.f * s, 24.f * s);
    }
}

// ---- edits ----

void SynthPanel::setSteppedParameter(unsigned int id, int index) {
    Parameter* p = rig.byId(id);
    if (!p) return;
    const ParamDesc& d = *p->descriptor;
    const double value = d.clamp(static_cast<double>(index) + d.minValue);
    rig.beginGesture(id);
    rig.setFromUi(id, value);
    rig.endGesture(id);
    p->bumpChangeCount();
}

void SynthPanel::stepParameterWrapped(unsigned int id, int direction) {
    Parameter* p = rig.byId(id);
    if (!p || direction == 0) return;
    const ParamDesc& d = *p->descriptor;
    // Example: values 0..11 give n = 12; stepping -1 from 0 gives ((-1 % 12) + 12) % 12 = 11,
    // because C++ % keeps the dividend's sign. A single-value range returns early.
    const long range = std::lround(d.maxValue - d.minValue);
    if (range < 1) return;
    const long n = range + 1;
    const long i = std::lround(p->plain() - d.minValue);
    const long next = (((i + direction) % n) + n) % n;
    rig.beginGesture(id);
    rig.setFromUi(id, d.minValue + static_cast<double>(next));
    rig.endGesture(id);
    p->bumpChangeCount();
}

void SynthPanel::stepAlgorithm(int direction) {
    Parameter* p = rig.byId(param_id::kAlgorithm);
    if (!p || direction == 0) return;
    int current = nearest(p);
    // A value outside the factory range restarts from the end the step leads to. Stepping -1
    // starts from N and lands on N - 1; stepping +1 starts from -1 and lands on 0.
    if (current < 0 || current >= dsp::kNumFactoryGraphs) current = direction < 0 ? dsp::kNumFactoryGraphs : -1;
    const int next =
        (((current + direction) % dsp::kNumFactoryGraphs) + dsp::kNumFactoryGraphs) % dsp::kNumFactoryGraphs;
    // The custom graph starts from the factory algorithm last stepped to.
    rig.customGraph.store(dsp::AlgoGraph::fromCode(dsp::factoryGraph(next)));
    rig.beginGesture(param_id::kAlgorithm);
    rig.setFromUi(param_id::kAlgorithm, next);
    rig.endGesture(param_id::kAlgorithm);
    p->bumpChangeCount();
    // Listeners hear about the step only after the gesture has ended.
    if (onSteppedValue) onSteppedValue(param_id::kAlgorithm);
}

// Four roles: carrier and modulator, carrier only (the amber), modulator only, and neither (grey).
std::uint32_t SynthPanel::levelRoleColor(dsp::AlgoGraph graph, int op) {
    const bool carrier = graph.isCarrier(op);
    const bool modulator = graph.isModulator(op);
    if (carrier) return modulator ? 0xFFC24444 : 0xFFFFC44D;
    return modulator ? 0xFFFF8A2A : 0xFF5A5A5A;
}

// Reads shownGraph, so it runs only after refreshControls has assigned it.
void SynthPanel::refreshLevelRoles() {
    for (int k = 0; k < 4; ++k)
        if (Knob* level = levelKnobs[static_cast<std::size_t>(k)])
            level->setLedColor(ui::Color(levelRoleColor(shownGraph, k)));
}

// ---- drag targets ----

Knob* SynthPanel::knobAt(ui::Point windowPoint) const {
    // The first knob in creation order wins where frames overlap.
    for (const KnobSlot& s : knobList)
        if (s.knob->hitsWindowPoint(windowPoint)) return s.knob.get();
    return nullptr;
}

// Maps an id to the parameter a frequency knob currently shows. When the knob has a modulation
// parameter, only that id matches, not its bound one. Answers 0 when no knob matches.
unsigned int SynthPanel::shownParamFor(unsigned int id) const {
    for (const Knob* k : frequencyKnobs) {
        if (!k) continue;
        const Parameter* effective = k->modParameter() ? k->modParameter() : k->parameter();
        if (effective && effective->descriptor->id == id) return k->parameter() ? k->parameter()->descriptor->id : 0u;
    }
    return 0;
}

// ---- refresh ----

SynthPanel::Engaged SynthPanel::readEngaged() const {
    // A knob is engaged while hovered or dragged. frequency keeps one bit per operator; level and
    // warp are true if any operator's knob is engaged.
    auto on = [](const Knob* k) { return k != nullptr && (k->hovered || k->dragging); };
    Engaged e;
    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (on(frequencyKnobs[i])) e.frequency |= 1 << k;
        e.level = e.level || on(levelKnobs[i]);
        e.warp = e.warp || on(warpKnobs[i]);
    }
    // Mixer bits: 1 sub level, 2 noise level, 4 pre-FX level, 8 sub warp, in mixer icon order.
    e.mixer = (on(subLevel) ? 1 : 0) | (on(noiseLevel) ? 2 : 0) | (on(preFxLevel) ? 4 : 0) | (on(subWarp) ? 8 : 0);
    return e;
}

// Runs on each timer tick and compares against the shown* caches, so frames redraw only on change,
// except the glows, which update every tick to keep fading.
void SynthPanel::refreshControls() {
    using namespace param_id;
    for (KnobSlot& s : knobList) s.knob->refreshFromParameter();

    const dsp::AlgoGraph graph = rig.activeGraph();
    slot->setGraph(graph);

    const Parameter* algorithm = rig.byId(kAlgorithm);
    const int algorithmValue = algorithm ? nearest(algorithm) : 0;
    const Engaged now = readEngaged();
    // Either a new algorithm value or a new graph re-colours the level LEDs and redraws the
    // routing.
    if (algorithmValue != shownAlgorithm || !(graph == shownGraph)) {
        shownAlgorithm = algorithmValue;
        shownGraph = graph;
        refreshLevelRoles();
        operatorArt->redraw();
    }

    // Answers whether the value moved. The group selects value minus minimum, while the cache
    // holds the raw value.
    auto follow = [this](unsigned int id, DotGroup* group, std::int32_t& cache) {
        const Parameter* p = rig.byId(id);
        if (!p || !group) return false;
        const int v = nearest(p);
        if (v == cache) return false;
        group->setSelected(v - static_cast<int>(std::lround(p->descriptor->minValue)));
        cache = v;
        return true;
    };
    follow(kFoldMode, foldMode.get(), shownFoldMode);
    // A new sub type redraws the sub display even when the warp has not moved.
    const bool subTypeChanged = follow(kSubType, subType.get(), shownSubType);
    follow(kOutputStage, outputStage.get(), shownOutputStage);

    if (const Parameter* warp = rig.byId(kSubWarp)) {
        const double v = warp->modulatedValue();
        // The modulated warp is re-taken only after moving more than 0.25, so small modulation
        // jitter does not redraw.
        if (subTypeChanged || std::abs(v - shownSubWarp) > kSubWarpStep) {
            shownSubWarp = v;
            subView->redraw();
        }
        updateSubGlow();
    }

    if (const Parameter* noise = rig.byId(kNoiseType); noise && noiseLow && noiseHigh) {
        const int type = nearest(noise);
        if (type != shownNoiseType) {
            // A type outside a group's range clears that group's selection.
            noiseLow->setSelected(type >= 0 && type <= 2 ? type : -1);
            noiseHigh->setSelected(type >= 3 && type <= 5 ? type - 3 : -1);
            shownNoiseType = type;
        }
    }

    const Parameter* type = rig.byId(kFilterType);
    const Parameter* freq = rig.byId(kFilterFreq);
    const Parameter* q = rig.byId(kFilterQ);
    if (type && freq && q) {
        const int t = nearest(type);
        const double f = freq->modulatedValue();
        const double r = q->modulatedValue();
        bool take = false;
        // A new type always re-takes frequency and Q; otherwise only moves over 0.5 Hz or 0.05 Q
        // do.
        if (t != shownFilterType) {
            if (filterType) filterType->setText(type->descriptor->toText(t));
            take = true;
        } else {
            take = std::abs(f - shownFilterFreq) > kFilterFreqStep || std::abs(r - shownFilterQ) > kFilterQStep;
        }
        if (take) {
            shownFilterType = t;
            shownFilterFreq = f;
            shownFilterQ = r;
            filterView->redraw();
        }
        updateFilterGlow();
    }

    for (int k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const Parameter* mode = rig.byId(oscFreqMode(k));
        if (!mode) continue;
        const int m = nearest(mode);
        if (m == shownFrequencyModes[i]) continue;
        if (frequencyModes[i]) frequencyModes[i]->setSelected(m);
        if (Knob* f = frequencyKnobs[i]) {
            // Rebinding ends a drag in progress with its gesture (the knob's rule).
            f->setParameter(m == 1 ? oscFreqFree(k) : m == 2 ? oscFreqFixed(k) : oscRatio(k));
            const Parameter* pitch = f->modParameter();
            // Rebinding can change the modulation parameter, so the modulation permission is
            // re-read from it.
            f->setCanModulate(pitch != nullptr && pitch->descriptor->modulatable);
        }
        shownFrequencyModes[i] = m;
    }

    if (!(now == engaged)) {
        const bool operators =
            now.frequency != engaged.frequency || now.level != engaged.level || now.warp != engaged.warp;
        // Only mixer icons whose engaged bit flipped redraw. Example: hovering the noise level
        // knob turns mixer 0 into 2, so only icon 1 redraws.
        const std::int32_t mixerChanged = now.mixer ^ engaged.mixer;
        engaged = now;
        if (operators) operatorArt->redraw();
        for (int i = 0; i < 4; ++i)
            if ((mixerChanged & (1 << i)) != 0) mixerIcons[static_cast<std::size_t>(i)]->redraw();
    }
}

void SynthPanel::updateFilterGlow() {
    const auto rows = synth_display::filterRows(shownFilterType, shownFilterFreq, shownFilterQ);
    std::array<synth_display::Span, synth_display::kFilterColumns> spans{};
    // Each filter column lights a single row.
    for (std::size_t i = 0; i < rows.size(); ++i) spans[i] = {rows[i], rows[i]};
    // Redraws only while the grid changes, so once a fade has finished the display stops
    // repainting.
    if (filterGlow.update(spans.data(), static_cast<int>(spans.size()), ui::nowMs())) filterView->redraw();
}

void SynthPanel::updateSubGlow() {
    const auto spans = synth_display::subSpans(shownSubType, shownSubWarp);
    if (subGlow.update(spans.data(), static_cast<int>(spans.size()), ui::nowMs())) subView->redraw();
}

ui::Frame& SynthPanel::display(int which) const {
    // 0 selects the filter view; any other value selects the sub view.
    return which == 0 ? static_cast<ui::Frame&>(*filterView) : static_cast<ui::Frame&>(*subView);
}

}  // namespace tarnwick
