#include "editor/TarnwickEditor.h"

#include <algorithm>
#include <cmath>

#include "resources/Fonts.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
// Without a known display the editor opens at the size the instance falls back to, 864 x 600.
constexpr float kFallbackDisplaySide = 1000.f;
constexpr unsigned kTitleColour = 0xffdcdcdc;
constexpr unsigned kMarkColour = 0xffe0a040;
constexpr unsigned kKeyColour = 0xff40a0e0;
}  // namespace

// Stands where the pages will be: the product name, a dot where the pointer last
// pressed, a bar that changes colour with every key, and a resize corner, so that a
// person (or a test) can see the window draw, answer input and ask for a new size.
class TarnwickEditor::Placeholder final : public ui::Frame {
public:
  explicit Placeholder(TarnwickEditor& owner) : ui::Frame("editor_placeholder"), editor(owner) {
    setAcceptsKeystrokes(true);
  }

  void draw(ui::Canvas& canvas) override {
    const float s = height() / kDesignHeight;
    const ui::Font title(64.f * s, resources::fonts::Rounded_Light_otf, dpiScale());
    canvas.setColor(kTitleColour);
    canvas.text("Tarnwick", title, ui::Font::kCenter, 0.f, 0.f, width(), height());
    canvas.roundedRectangleBorder(16.f * s, 16.f * s, width() - 32.f * s, height() - 56.f * s, 12.f * s, 2.f * s);
    canvas.setColor((keyCount % 2) ? kKeyColour : kTitleColour);
    canvas.fill(0.f, height() - 12.f * s, width(), 12.f * s);
    const float grip = kGripSize * s;
    canvas.setColor(kTitleColour);
    canvas.triangle(width(), height() - grip, width(), height(), width() - grip, height());
    if (pressed) {
      const float d = 40.f * s;
      canvas.setColor(kMarkColour);
      canvas.circle(lastPress.x - d / 2.f, lastPress.y - d / 2.f, d);
    }
  }

  void mouseDown(const ui::MouseEvent& e) override {
    const float grip = kGripSize * height() / kDesignHeight;
    dragging = e.position.x >= width() - grip && e.position.y >= height() - grip;
    if (dragging) {
      dragStartWidth = editor.width();
      dragStartX = e.windowPosition.x;
      return;
    }
    pressed = true;
    lastPress = e.position;
    redraw();
  }

  void mouseDrag(const ui::MouseEvent& e) override {
    if (dragging) editor.resizeFromGrip(dragStartWidth + e.windowPosition.x - dragStartX);
  }

  void mouseUp(const ui::MouseEvent&) override { dragging = false; }

  bool keyPress(const ui::KeyEvent&) override {
    ++keyCount;
    redraw();
    return true;
  }

private:
  static constexpr float kGripSize = 28.f;

  TarnwickEditor& editor;
  bool dragging = false;
  float dragStartWidth = 0.f;
  float dragStartX = 0.f;
  bool pressed = false;
  ui::Point lastPress;
  int keyCount = 0;
};

TarnwickEditor::TarnwickEditor(EditorContext context)
    : ui::ApplicationWindow("tarnwick_editor"), services(std::move(context)), placeholder(std::make_unique<Placeholder>(*this)) {
  setTitle("Tarnwick");
  addChild(placeholder.get());

  // 86.4 % and 60 % of the display's shorter side, which keeps 1080 : 750.
  const ui::Bounds display = displaySize();
  float side = std::min(display.width, display.height);
  if (!(side > 0.f)) side = kFallbackDisplaySide;
  setWindowDimensions(side * 0.864f, side * 0.6f);
  setFixedAspectRatio(true);
  startTimer(kRefreshMs);
}

TarnwickEditor::~TarnwickEditor() {
  stopTimer();
  removeChild(placeholder.get());
}

void TarnwickEditor::draw(ui::Canvas& canvas) {
  canvas.setColor(kBackground);
  canvas.fill(0.f, 0.f, width(), height());
}

void TarnwickEditor::resized() { placeholder->setBounds(0.f, 0.f, width(), height()); }

void TarnwickEditor::timerCallback() {}

void TarnwickEditor::resizeFromGrip(float wantedWidth) {
  if (!std::isfinite(wantedWidth)) return;
  const float w = std::clamp(wantedWidth, kMinWidth, kMaxWidth);
  // In double precision: 1440 / 1.44f in single precision truncates to 999.
  resizeWindow(w, static_cast<float>(std::trunc(static_cast<double>(w) / 1.44)));
}

std::unique_ptr<TarnwickEditor> createEditor(ParameterRig& rig, PresetSession& presetSession, const MeterSource& meters,
                                             const MidiActivity& activity, UiNoteQueue& noteQueue,
                                             MidiFilter& channelFilter, GestureLoop& gestureLoop, bool standalone,
                                             kvclap::Globals* settings, const MtsTuning* tuning,
                                             const std::string& hostDescription) {
  EditorContext context;
  context.rig = &rig;
  context.presetSession = &presetSession;
  context.meters = &meters;
  context.activity = &activity;
  context.noteQueue = &noteQueue;
  context.channelFilter = &channelFilter;
  context.gestureLoop = &gestureLoop;
  context.standalone = standalone;
  context.settings = settings;
  context.tuning = tuning;
  context.hostDescription = hostDescription;
  return createEditor(std::move(context));
}

std::unique_ptr<TarnwickEditor> createEditor(EditorContext context) {
  return std::make_unique<TarnwickEditor>(std::move(context));
}

}  // namespace tarnwick
