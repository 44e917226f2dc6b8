#pragma once
// The plug-in's editor window. The instance creates one when the host asks for its
// user interface (createEditor) and deletes it when the host closes it. The editor
// keeps a fixed 1080 : 750 aspect, lays its content out in design units scaled by
// s = window height / 750, and references (never owns) the instance's objects.
// Today it shows a placeholder frame; the pages fill it in.
#include <memory>
#include <string>

#include "ui/ApplicationWindow.h"
#include "ui/EventTimer.h"

namespace kvclap {
class Globals;
}

namespace tarnwick {

class ParameterRig;
class MtsTuning;
struct MeterSource;
// Owned by the instance once they exist; the editor only passes references through.
struct PresetSession;
struct MidiActivity;
class UiNoteQueue;
struct MidiFilter;
class GestureLoop;

// The instance's objects the editor works on. Null members are ones the instance does
// not own yet; the editor then leaves the matching features out.
struct EditorContext {
  ParameterRig* rig = nullptr;
  PresetSession* presetSession = nullptr;
  const MeterSource* meters = nullptr;
  const MidiActivity* activity = nullptr;
  UiNoteQueue* noteQueue = nullptr;
  MidiFilter* channelFilter = nullptr;
  GestureLoop* gestureLoop = nullptr;
  bool standalone = false;
  kvclap::Globals* settings = nullptr;
  const MtsTuning* tuning = nullptr;
  std::string hostDescription;
};

class TarnwickEditor final : public ui::ApplicationWindow, public ui::EventTimer {
public:
  static constexpr float kDesignWidth = 1080.f;
  static constexpr float kDesignHeight = 750.f;
  static constexpr int kRefreshMs = 33;
  static constexpr unsigned kBackground = 0xff0d0d07;
  static constexpr float kMinWidth = 500.f;
  static constexpr float kMaxWidth = 2000.f;
  static constexpr float kAspect = 1.44f;

  explicit TarnwickEditor(EditorContext context);
  ~TarnwickEditor() override;

  const EditorContext& context() const { return services; }
  // Design units to logical pixels.
  float pixelScale() const { return height() / kDesignHeight; }

  // The resize grip's wish: width clamped to 500..2000, height = width / 1.44 truncated.
  // Attached to a host's window, the host is asked first (ApplicationWindow::resizeWindow).
  void resizeFromGrip(float wantedWidth);

  void draw(ui::Canvas& canvas) override;
  void resized() override;
  void timerCallback() override;

private:
  class Placeholder;

  EditorContext services;
  std::unique_ptr<Placeholder> placeholder;
};

// Allocates the editor over the instance's objects, which outlive it; never null.
std::unique_ptr<TarnwickEditor> createEditor(ParameterRig& rig, PresetSession& presetSession, const MeterSource& meters,
                                             const MidiActivity& activity, UiNoteQueue& noteQueue,
                                             MidiFilter& channelFilter, GestureLoop& gestureLoop, bool standalone,
                                             kvclap::Globals* settings, const MtsTuning* tuning,
                                             const std::string& hostDescription);
// The same over whatever the instance owns so far.
std::unique_ptr<TarnwickEditor> createEditor(EditorContext context);

}  // namespace tarnwick
