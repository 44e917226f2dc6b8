/*
 * Builds, lays out and draws the settings page: switches and number fields bound to rig
 * parameters, two aftertouch knobs, three choices and three buttons that forward to callbacks, and
 * a column of device menus. Edits write parameters through the rig inside begin/end gestures.
 * refreshControls pulls parameter values back into the controls only where they differ from what
 * each control last showed, and redraws when the tuning or device text has changed. The device
 * rows come from the DeviceSettings callbacks, plus a MIDI channel row when a getter is set. Their
 * number moves the Output Limiter section, so a change in that number lays out the whole panel
 * again. All positions are in design units, which px turns into pixels.
 */
#include "editor/pages/settings/SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "editor/modulation/ModPopup.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/Tooltips.h"
#include "params/MtsTuning.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"

namespace tarnwick {
namespace {

constexpr unsigned kHeading = 0xffdcdcdc;
constexpr unsigned kHeadingRule = 0xff8c8c8c;
constexpr unsigned kLabel = 0xff8c8c8c;
constexpr unsigned kValue = 0xffdcdcdc;
constexpr unsigned kRule = 0xff333333;
constexpr unsigned kError = 0xffc24444;

// A titled group: the title sits at (x, y), and draw puts a one-unit rule 19 units below it across
// `width`.
struct Section {
    const char* title;
    float x, width, y;
};
// Per-instance sections fill two columns at x 60 and 308; global ones sit at 556. The device
// section is drawn only when device settings exist.
constexpr Section kMpeSection{"MPE", 60.f, 216.f, 68.f};
constexpr Section kBendSection{"Pitch Bend Override", 308.f, 216.f, 68.f};
constexpr Section kAftertouchSection{"Aftertouch Smoothing", 60.f, 216.f, 140.f};
constexpr Section kControllerSection{"MIDI Controllers", 308.f, 216.f, 140.f};
constexpr Section kOversamplingSection{"Oversampling", 60.f, 216.f, 246.f};
constexpr Section kEyeCandySection{"Eye Candy", 308.f, 216.f, 246.f};
constexpr Section kTuningSection{"Tuning", 60.f, 464.f, 318.f};
constexpr Section kStartupSection{"Startup Settings", 556.f, 384.f, 68.f};
constexpr Section kDeviceSection{"Audio / MIDI", 556.f, 384.f, 140.f};

// Tooltips for the controls that have no parameter; the switches and fields get theirs from their
// parameter id.
constexpr TooltipText kEyeCandyTip{"Eye Candy",
                                   "The animated backdrop on the Genetics and Info pages. It's purely cosmetic, and "
                                   "worth turning down on an older machine."};
constexpr TooltipText kModOpenTip{"Open Modulation Panels",
                                  "How you open a control's modulation popup. Only the one you choose works. It "
                                  "applies to every copy of Tarnwick on the machine and is saved the moment you "
                                  "change it."};
constexpr TooltipText kTooltipsTip{"Tooltips",
                                   "These. They've said their piece, so turn them off whenever you like. It applies "
                                   "to every copy of Tarnwick on the machine and is saved the moment you change it."};
constexpr TooltipText kLoadTip{"Load TUN File",
                               "Adopts the tuning and mapping in a TUN file. Tarnwick keeps a reference to the file, "
                               "so if you move it you'll have to reload it. An MTS-ESP master takes priority."};
constexpr TooltipText kClearTip{"Clear", "Reverts to the usual 12-note equal-tempered tuning."};
constexpr TooltipText kSaveTip{"Save",
                               "Every new instance of Tarnwick starts with the settings this saves. Instances that "
                               "already exist keep the settings they have."};

// Rounds to the nearest integer, with halves away from zero (2.5 gives 3). This turns a
// parameter's plain value into a switch index or field text.
int rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Every child is created here. The device buttons start hidden, and refreshDeviceRows shows the
// ones that have a row.
SettingsPanel::SettingsPanel(ParameterRig& r, const DeviceSettings* deviceRecord)
    : Panel("Settings"), rig(r), devices(deviceRecord) {
    // The third argument is the width of each segment, in design units.
    addSwitch(kMpe, param_id::kMpeMode, 44.f);
    addSwitch(kBendOverride, param_id::kBendOverride, 44.f);
    addSwitch(kAtSmoothing, param_id::kAftertouchSmoothing, 44.f);
    addSwitch(kOversampling, param_id::kOversampling, 40.f);
    addSwitch(kMtsEsp, param_id::kMtsEsp, 44.f);
    addSwitch(kRetune, param_id::kTuningRetune, 80.f);
    addSwitch(kLimiter, param_id::kOutputLimiter, 44.f);

    // The child is registered before its owning pointer is returned. The object does not move when
    // the pointer is stored in a member, so the registered address stays valid.
    auto choice = [this](std::vector<std::string> labels, float segment, TooltipText tip) {
        auto s = std::make_unique<SegmentSwitch>(std::move(labels), segment);
        s->tooltip = tip;
        addChild(s.get());
        return s;
    };
    eyeCandyChoice = choice({"Off", "Low", "High"}, 48.f, kEyeCandyTip);
    eyeCandyChoice->onSelect = [this](int i) {
        if (onEyeCandy) onEyeCandy(i);
    };
    modOpenChoice = choice({"Right Click", "Long Press"}, 80.f, kModOpenTip);
    modOpenChoice->onSelect = [this](int i) {
        if (onModOpen) onModOpen(i);
    };
    tooltipsChoice = choice({"Off", "On"}, 44.f, kTooltipsTip);
    tooltipsChoice->onSelect = [this](int i) {
        // Index 1 is the "On" segment.
        if (onTooltips) onTooltips(i == 1);
    };

    // Fields 0 to 4 are the five controller numbers, with ids kCcBase to kCcBase + 4, and take at
    // most three characters. Field 5 is the bend range and takes two.
    for (int i = 0; i < 5; ++i) addNumberField(i, param_id::kCcBase + static_cast<unsigned>(i), 3);
    addNumberField(5, param_id::kBendOverrideRange, 2);

    // These knobs cannot be modulated. Their readout start and end are passed on to the panel's
    // own callbacks, which may be unset.
    auto knob = [this](unsigned int id, const char* label) {
        auto k = std::make_unique<Knob>(rig, id);
        k->setDesignWidth(44.f);
        k->setLabel(label);
        k->setCanModulate(false);
        k->onReadoutBegin = [this](unsigned int pid) {
            if (onReadoutBegin) onReadoutBegin(pid);
        };
        k->onReadoutEnd = [this] {
            if (onReadoutEnd) onReadoutEnd();
        };
        addChild(k.get());
        return k;
    };
    attack = knob(param_id::kAftertouchAttack, "Attack");
    decay = knob(param_id::kAftertouchDecay, "Decay");

    // The button keeps a pointer to the member callback, not a copy of it, so a handler assigned
    // after construction is still the one called at click time.
    auto button = [this](const char* caption, TooltipText tip, std::function<void()>* target) {
        auto b = std::make_unique<PillButton>(caption);
        b->tooltip = tip;
        b->setDesignSize(72.f, 20.f);
        b->onClick = [target] {
            if (*target) (*target)();
        };
        addChild(b.get());
        return b;
    };
    loadTun = button("Load...", kLoadTip, &onLoadTuning);
    clearTun = button("Clear", kClearTip, &onClearTuning);
    save = button("Save", kSaveTip, &onSaveDefaults);

    // All kDeviceButtons buttons exist from the start. Each click captures its row index, and the
    // row's contents are looked up only when the menu opens.
    for (int i = 0; i < kDeviceButtons; ++i) {
        auto b = std::make_unique<PillButton>("");
        b->setDesignSize(300.f, 20.f);
        b->onClick = [this, i] { openDeviceMenu(i); };
        addChild(b.get());
        b->setVisible(false);
        deviceButtons[static_cast<std::size_t>(i)] = std::move(b);
    }
    refreshDeviceRows();
}

SettingsPanel::~SettingsPanel() = default;

// When the rig has no such parameter, the switch gets no segment names and its selections write
// nothing, because setStepped returns on null.
void SettingsPanel::addSwitch(SwitchId id, unsigned int parameterId, float segmentWidth) {
    SwitchSlot& slot = switches[static_cast<std::size_t>(id)];
    slot.parameter = rig.byId(parameterId);
    slot.id = parameterId;
    std::vector<std::string> names;
    if (slot.parameter) names = slot.parameter->descriptor->valueNames;
    slot.control = std::make_unique<SegmentSwitch>(std::move(names), segmentWidth);
    slot.control->tooltip = tooltips::forParameter(parameterId);
    // The slot is looked up at call time by id rather than captured.
    slot.control->onSelect = [this, id](int index) {
        setStepped(switches[static_cast<std::size_t>(id)].parameter, index);
    };
    addChild(slot.control.get());
}

void SettingsPanel::addNumberField(int index, unsigned int parameterId, int maxCharacters) {
    FieldSlot& slot = fields[static_cast<std::size_t>(index)];
    slot.parameter = rig.byId(parameterId);
    slot.id = parameterId;
    slot.control = std::make_unique<CommitField>();
    slot.control->setMultiLine(false);
    slot.control->setNumberEntry();
    slot.control->setMaxCharacters(maxCharacters);
    slot.control->setJustification(ui::Font::kCenter);
    // Both Enter and leaving the field commit. A second commit of the same text sets the same
    // value again.
    slot.control->onEnter += [this, index] { commitNumber(index); };
    slot.control->onBlur = [this, index] { commitNumber(index); };
    addChild(slot.control.get());
}

// The set is wrapped in a begin/end gesture so it counts as one whole user edit.
void SettingsPanel::setStepped(Parameter* parameter, int index) {
    if (!parameter) return;
    const auto id = parameter->descriptor->id;
    rig.beginGesture(id);
    rig.setFromUi(id, static_cast<double>(index));
    rig.endGesture(id);
    parameter->bumpChangeCount();
}

// The text is parsed by the parameter's own descriptor and rounded to a whole number: "64.6" sets
// 65. Text that fails to parse changes nothing.
void SettingsPanel::commitNumber(int index) {
    FieldSlot& slot = fields[static_cast<std::size_t>(index)];
    if (!slot.parameter) return;
    double value = 0.0;
    const std::string text = slot.control->text();
    if (slot.parameter->descriptor->fromText(text.c_str(), &value)) {
        rig.beginGesture(slot.id);
        rig.setFromUi(slot.id, std::round(value));
        rig.endGesture(slot.id);
        slot.parameter->bumpChangeCount();
    }
    // Marks the field stale so refreshControls rewrites it with the parameter's actual value,
    // replacing rejected text. The text stays as typed only if that value is itself -1.
    slot.shown = -1.0;
    refreshControls();
}

// Controls are touched only when their value differs from what they last showed, so a refresh with
// nothing new does no work on them.
void SettingsPanel::refreshControls() {
    for (FieldSlot& f : fields) {
        if (!f.parameter) continue;
        const double v = f.parameter->plain();
        if (!(v == f.shown)) {
            f.shown = v;
            f.control->setText(std::to_string(rounded(v)));
        }
    }
    for (SwitchSlot& s : switches) {
        if (!s.parameter) continue;
        const int index = rounded(s.parameter->plain());
        if (index != s.shown) {
            s.shown = index;
            s.control->setSelected(index);
        }
    }
    attack->refreshFromParameter();
    decay->refreshFromParameter();
    bool changed = false;
    // The file name in draw is read straight from the rig, so a change of tuning must redraw even
    // when the cached strings stay the same.
    if (rig.tuningChanges() != tuningSeen) {
        tuningSeen = rig.tuningChanges();
        changed = true;
    }
    std::string nowPlaying = tuningStatus(), nowMts = mtsState();
    if (nowPlaying != playing || nowMts != mts) {
        playing = std::move(nowPlaying);
        mts = std::move(nowMts);
        changed = true;
    }
    if (devices && devices->status) {
        std::string s = devices->status();
        if (s != status) {
            status = std::move(s);
            changed = true;
        }
    }
    if (changed) redraw();
}

// MTS-ESP wins when its switch is on and either a master is connected or SysEx has arrived. A
// master gives its scale name, or plain "MTS-ESP" when the name is empty. Otherwise a loaded TUN
// file's name is used, then "12-TET". For example, with the switch on but no master and no SysEx,
// the result falls through to the file.
std::string SettingsPanel::tuningStatus() const {
    const Parameter* mtsParam = rig.byId(param_id::kMtsEsp);
    const bool mtsOn = mtsParam && rounded(mtsParam->plain()) != 0;
    // With no tuning object, neither a master nor SysEx counts.
    const bool master = tuning && tuning->hasMaster();
    const bool sysex = tuning && tuning->receivedSysex.load(std::memory_order_relaxed);
    if (mtsOn && (master || sysex)) {
        if (master) {
            const std::string name = tuning->scaleName();
            return name.empty() ? "MTS-ESP" : "MTS-ESP: " + name;
        }
        return "MTS SysEx";
    }
    if (rig.tunTuning()) return rig.tunTuning()->name;
    return "12-TET";
}

std::string SettingsPanel::mtsState() const {
    // Follows the switch's shown selection, not the parameter. The empty string draws nothing,
    // because the text helper skips empty strings.
    if (switches[kMtsEsp].control->selected() == 0) return "";
    if (!tuning) return "No master";
    if (tuning->hasMaster()) return "Connected";
    if (tuning->receivedSysex.load(std::memory_order_relaxed)) return "SysEx";
    return "No master";
}

void SettingsPanel::setEyeCandy(int tier) { eyeCandyChoice->setSelected(tier); }

void SettingsPanel::setModOpen(int mode) { modOpenChoice->setSelected(mode); }

void SettingsPanel::setTooltipsOn(bool on) { tooltipsChoice->setSelected(on ? 1 : 0); }

int SettingsPanel::eyeCandyShown() const { return eyeCandyChoice->selected(); }

int SettingsPanel::modOpenShown() const { return modOpenChoice->selected(); }

bool SettingsPanel::tooltipsShown() const { return tooltipsChoice->selected() == 1; }

// Redraws only on a change. An empty message hides the red line.
void SettingsPanel::setTuningMessage(std::string text) {
    if (text == message) return;
    message = std::move(text);
    redraw();
}

// ---- device rows ----

std::vector<std::string> SettingsPanel::channelChoices() {
    // Index 0 is Omni and index c is channel c, so a channel value clamped to 0..16 indexes this
    // list directly.
    std::vector<std::string> out{"Omni"};
    for (int c = 1; c <= 16; ++c) out.push_back(std::to_string(c));
    return out;
}

// Zero without device settings, even when a channel getter is set. When counted, the channel row
// follows the device rows.
int SettingsPanel::deviceRowCount() const {
    if (!devices) return 0;
    return static_cast<int>(rows.size()) + (getMidiChannel ? 1 : 0);
}

// Null for any index past the device rows, including the channel row at rows.size().
const DeviceRow* SettingsPanel::deviceRow(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < rows.size() ? &rows[static_cast<std::size_t>(i)] : nullptr;
}

float SettingsPanel::deviceMenuWidth(int i) const {
    const DeviceRow* row = deviceRow(i);
    return row && row->wide ? 300.f : 90.f;
}

// Each device row pushes the limiter down 26 units: 3 rows put it at 186 + 78 = 264. With no rows
// it takes the device section's own y of 140.
float SettingsPanel::limiterY() const {
    const int n = deviceRowCount();
    return n > 0 ? 186.f + 26.f * static_cast<float>(n) : 140.f;
}

void SettingsPanel::refreshDeviceRows() {
    // The count is taken before the rows are replaced, so a change in it can be detected below.
    const int before = deviceRowCount();
    if (devices) {
        if (devices->rows) rows = devices->rows();
        if (devices->status) status = devices->status();
    }
    // -1 when there is no getter. Clamped, it would show as Omni.
    midiChannel = getMidiChannel ? getMidiChannel() : -1;
    // Rows past kDeviceButtons get no button; draw caps its labels the same way.
    const int count = devices ? std::min(deviceRowCount(), kDeviceButtons) : 0;
    for (int i = 0; i < kDeviceButtons; ++i) {
        PillButton& b = *deviceButtons[static_cast<std::size_t>(i)];
        if (i >= count) {
            b.setVisible(false);
            continue;
        }
        // A row with no choices hides its button, and draw prints the row's text there instead. An
        // out-of-range selection shows "None".
        if (const DeviceRow* row = deviceRow(i)) {
            const bool has = !row->choices.empty();
            b.setVisible(has);
            const bool valid = row->selected >= 0 && static_cast<std::size_t>(row->selected) < row->choices.size();
            b.setText(valid ? row->choices[static_cast<std::size_t>(row->selected)] : "None");
            b.setDesignSize(row->wide ? 300.f : 90.f, 20.f);
        } else {
            b.setVisible(true);
            b.setText(channelChoices()[static_cast<std::size_t>(std::clamp(midiChannel, 0, 16))]);
            b.setDesignSize(90.f, 20.f);
        }
    }
    // A new row count moves the limiter switch, so the whole panel is laid out again; otherwise
    // only the device buttons are placed.
    if (devices && deviceRowCount() != before)
        resized();
    else
        layoutDeviceMenus();
    redraw();
}

void SettingsPanel::openDeviceMenu(int index) {
    // The menu opens under the button at its window position. It is 300 units wide for wide rows
    // and 150 otherwise, wider than the 90-unit button. Nothing opens when there are no items,
    // such as a row with no choices or an index past the rows when there is no channel getter.
    if (!onChoiceList || index < 0 || index >= kDeviceButtons) return;
    std::vector<std::string> items;
    int selected = -1;
    float menuWidth = 150.f;
    if (const DeviceRow* row = deviceRow(index)) {
        items = row->choices;
        selected = row->selected;
        menuWidth = row->wide ? 300.f : 150.f;
    } else if (static_cast<std::size_t>(index) == rows.size() && getMidiChannel) {
        items = channelChoices();
        selected = std::clamp(getMidiChannel(), 0, 16);
    }
    if (items.empty()) return;
    const PillButton& b = *deviceButtons[static_cast<std::size_t>(index)];
    const ui::Point at = b.positionInWindow();
    onChoiceList(
        std::move(items), selected, {at.x, at.y + b.height()},
        [this, index](int choice) { pickDeviceRow(index, choice); }, menuWidth);
}

void SettingsPanel::pickDeviceRow(int index, int choice) {
    // The device callback gets the row index and choice. For the channel row, choice 0 is Omni and
    // 1 to 16 are channels. The refresh then shows the new selection.
    if (deviceRow(index)) {
        if (devices && devices->pick) devices->pick(index, choice);
    } else if (index >= 0 && static_cast<std::size_t>(index) == rows.size()) {
        if (setMidiChannel) setMidiChannel(choice);
    }
    refreshDeviceRows();
}

// ---- layout ----

ui::Bounds SettingsPanel::numberBoxBounds(int i) const {
    // Field 5, the bend range, has a fixed spot. Fields 0 to 4 run 45 units apart from 308, so
    // field 2 sits at x 398.
    if (i == 5) return {452.f, 96.f, 44.f, 20.f};
    return {308.f + 45.f * static_cast<float>(i), 184.f, 36.f, 20.f};
}

void SettingsPanel::place(ui::Frame& frame, float x, float y, float w, float h) {
    frame.setBounds(px(x), px(y), px(w), px(h));
}

// Only visible buttons are placed, 26 units apart from 168, level with the labels draw puts beside
// them.
void SettingsPanel::layoutDeviceMenus() {
    for (int i = 0; i < kDeviceButtons; ++i) {
        PillButton& b = *deviceButtons[static_cast<std::size_t>(i)];
        if (b.isVisible()) place(b, 640.f, 168.f + 26.f * static_cast<float>(i), deviceMenuWidth(i), 20.f);
    }
}

void SettingsPanel::resized() {
    // Children get the panel's current scale before they are placed.
    const float s = pixelScale();
    for (ui::Frame* child : children())
        if (auto* scaled = dynamic_cast<ScaledFrame*>(child); scaled && scaled->pixelScale() != s)
            scaled->setPixelScale(s);
    const float L = limiterY(), M = modOpenY(), T = tooltipsY();
    // One row per switch in SwitchId order, giving x, y and width. The limiter's row follows L, so
    // it moves with the device rows.
    const float switchSpots[kSwitchCount][3] = {{60.f, 96.f, 88.f},     {308.f, 96.f, 88.f},  {60.f, 180.f, 88.f},
                                                {60.f, 274.f, 160.f},   {144.f, 398.f, 88.f}, {144.f, 424.f, 160.f},
                                                {556.f, L + 28.f, 88.f}};
    for (int i = 0; i < kSwitchCount; ++i)
        place(*switches[static_cast<std::size_t>(i)].control, switchSpots[i][0], switchSpots[i][1], switchSpots[i][2],
              20.f);
    place(*eyeCandyChoice, 308.f, 274.f, 144.f, 20.f);
    place(*modOpenChoice, 556.f, M + 28.f, 160.f, 20.f);
    place(*tooltipsChoice, 556.f, T + 28.f, 88.f, 20.f);
    const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    for (int i = 0; i < kNumberFields; ++i) {
        const ui::Bounds box = numberBoxBounds(i);
        CommitField& f = *fields[static_cast<std::size_t>(i)].control;
        // Each field sits 2 units inside the rounded box that draw outlines around it.
        place(f, box.x + 2.f, box.y + 2.f, box.width - 4.f, box.height - 4.f);
        f.setFont(font);
    }
    place(*attack, 172.f, 168.f, 44.f, 66.f);
    place(*decay, 228.f, 168.f, 44.f, 66.f);
    place(*loadTun, 144.f, 372.f, 72.f, 20.f);
    place(*clearTun, 224.f, 372.f, 72.f, 20.f);
    place(*save, 556.f, 96.f, 72.f, 20.f);
    layoutDeviceMenus();
}

// ---- tooltips ----

TooltipText SettingsPanel::tooltipAt(ui::Point point) const {
    // Only the number fields and device buttons are looked up here; the other controls carry their
    // own tooltip. The channel row has no DeviceRow, so it is named "MIDI Channel". Anywhere else
    // gives an empty tooltip.
    for (const FieldSlot& f : fields)
        if (f.parameter && f.control->bounds().contains(point)) return tooltips::forParameter(f.id);
    for (int i = 0; i < kDeviceButtons; ++i) {
        const PillButton& b = *deviceButtons[static_cast<std::size_t>(i)];
        if (b.isVisible() && b.bounds().contains(point)) {
            const DeviceRow* row = deviceRow(i);
            return tooltips::forDeviceRow(row ? row->label : "MIDI Channel");
        }
    }
    return {};
}

// ---- drawing ----

void SettingsPanel::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const ui::Font regular = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
    const ui::Font heading = fonts::get(fonts::Weight::Regular, 15.f * s, dpiScale());
    auto text = [&](const std::string& t, const ui::Font& f, unsigned colour, float x, float y, float w, float h,
                    ui::Font::Justification j = ui::Font::kLeft) {
        if (t.empty()) return;
        canvas.setColor(colour);
        // Tuning and device names come from files and the system: they stay inside their boxes.
        canvas.text(ui::ellipsize(t, f, px(w)), f, j, px(x), px(y), px(w), px(h));
    };

    for (const auto& [title, x, w] :
         {std::tuple{"Per-Instance Settings", 60.f, 464.f}, std::tuple{"Global Settings", 556.f, 384.f}}) {
        text(title, heading, kHeading, x, 26.f, w, 20.f);
        canvas.setColor(kHeadingRule);
        canvas.fill(px(x), px(49.f), px(w), px(1.5f));
    }

    auto section = [&](const Section& sec) {
        text(sec.title, regular, kHeading, sec.x, sec.y, sec.width, 16.f);
        canvas.setColor(kRule);
        canvas.fill(px(sec.x), px(sec.y + 19.f), px(sec.width), px(1.f));
    };
    // The sections after this list follow the device rows, so their y values are computed. The
    // device section is drawn further down, only when device settings exist.
    for (const Section& sec : {kMpeSection, kBendSection, kAftertouchSection, kControllerSection, kOversamplingSection,
                               kEyeCandySection, kTuningSection, kStartupSection})
        section(sec);
    section({"Output Limiter", 556.f, 384.f, limiterY()});
    section({"Open Modulation Panels", 556.f, 384.f, modOpenY()});
    section({"Tooltips", 556.f, 384.f, tooltipsY()});

    canvas.setColor(kRule);
    for (int i = 0; i < kNumberFields; ++i) {
        const ui::Bounds b = numberBoxBounds(i);
        canvas.roundedRectangleBorder(px(b.x), px(b.y), px(b.width), px(b.height), px(5.f), px(1.f));
    }

    // The labels 1 to 5 above the controller fields use the same 45-unit spacing as
    // numberBoxBounds.
    for (int i = 0; i < 5; ++i)
        text(std::to_string(i + 1), regular, kLabel, 308.f + 45.f * static_cast<float>(i), 168.f, 36.f, 14.f,
             ui::Font::kCenter);
    text("Range", regular, kLabel, 408.f, 96.f, 44.f, 20.f);
    text("st", regular, kLabel, 502.f, 96.f, 24.f, 20.f);

    const auto& file = rig.tunTuning();
    text("File", regular, kLabel, 60.f, 346.f, 84.f, 20.f);
    text(file ? file->name : std::string("None"), regular, kValue, 144.f, 346.f, 380.f, 20.f);
    text("MTS-ESP", regular, kLabel, 60.f, 398.f, 84.f, 20.f);
    // Starts right of the MTS switch (144 + 88 wide + a 12-unit gap = 244) and runs to the
    // column's right edge at 524, a width of 280.
    const float mtsX = 144.f + 88.f + 12.f;
    text(mts, regular, kValue, mtsX, 398.f, 524.f - mtsX, 20.f);
    text("Retune", regular, kLabel, 60.f, 424.f, 84.f, 20.f);
    text("Playing", regular, kLabel, 60.f, 450.f, 84.f, 20.f);
    text(playing, regular, kValue, 144.f, 450.f, 380.f, 20.f);
    text(message, regular, kError, 60.f, 476.f, 464.f, 20.f);

    text("Save current settings as default.", regular, kLabel, 640.f, 96.f, 300.f, 20.f);

    // Each row's label sits at x 556, beside its menu at 640.
    if (devices) {
        section(kDeviceSection);
        const int n = std::min(deviceRowCount(), kDeviceButtons);
        for (int i = 0; i < n; ++i) {
            const float y = 168.f + 26.f * static_cast<float>(i);
            const DeviceRow* row = deviceRow(i);
            text(row ? row->label : std::string("MIDI Channel"), regular, kLabel, 556.f, y, 84.f, 20.f);
            if (row && row->choices.empty()) text(row->text, regular, kValue, 640.f, y, 300.f, 20.f);
        }
        // The status line's box would reach 2 units into the Output Limiter title below it
        // (which starts at 186 + 26n); centred 3 units higher it keeps clear of both the last
        // device row and the title.
        text(status, regular, kLabel, 640.f, 167.f + 26.f * static_cast<float>(n), 300.f, 16.f);
    }
}

}  // namespace tarnwick
