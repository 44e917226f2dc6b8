/*
 * Hosts the perform surface and the breeding overlay as full-page members behind two toggle
 * buttons. It wires the overlay's close and apply callbacks and the surface's list requests to the
 * panel's own handlers. setPerformOpen and setGeneticsOpen keep the two views apart, and closeTree
 * hides the tree and clears its button.
 */
#include "editor/pages/genetics/GeneticsPanel.h"

#include <utility>

namespace tarnwick {
namespace {

constexpr float kButtonWidth = 84.f;
constexpr float kButtonHeight = 24.f;
constexpr float kButtonTop = 14.f;
constexpr float kPerformLeft = 14.f;
constexpr float kGeneticsLeft = 106.f;

}  // namespace

GeneticsPanel::GeneticsPanel(ParameterRig& rig, GestureLoop& loop)
    : Panel("Genetics"), overlay(rig), surface(rig, loop) {
    surface.onChoiceList = [this](std::vector<std::string> items, int selected, ui::Point anchor,
                                  std::function<void(int)> onPick, float width) {
        // The request is dropped when the panel has no handler.
        if (onChoiceList) onChoiceList(std::move(items), selected, anchor, std::move(onPick), width);
    };
    addChild(&surface, false);
    overlay.onClose = [this] { closeTree(); };
    overlay.onApply = [this](const std::string& name) {
        if (onApplyName) onApplyName(name);
    };
    addChild(&overlay, false);

    performButton.tooltip = {"Perform",
                             "Opens the PERFORM surface: two nodes to slide around, each moving two controls at "
                             "once, and a loop recorder that runs in time with your song."};
    geneticsButton.tooltip = {"Genetics",
                              "Takes the current sound, unsaved changes and all, as the ancestor of a family, and "
                              "grows a tree of descendants from it. Click any node to hear it."};
    // Each button toggles from its own active state.
    performButton.onClick = [this] { setPerformOpen(!performButton.isActive()); };
    geneticsButton.onClick = [this] { setGeneticsOpen(!geneticsButton.isActive()); };
    for (PillButton* b : {&performButton, &geneticsButton}) {
        b->setDesignSize(kButtonWidth, kButtonHeight);
        addChild(b);
    }
}

GeneticsPanel::~GeneticsPanel() {
    // The children are members: leave the tree before they go, the surface last so that it
    // frees its nodes while still in place.
    removeChild(&geneticsButton);
    removeChild(&performButton);
    removeChild(&overlay);
    removeChild(&surface);
}

void GeneticsPanel::setPerformOpen(bool open) {
    if (open && geneticsButton.isActive()) {
        overlay.cancel();  // the sound from before breeding comes back; its close hides the tree
        closeTree();
    }
    performButton.setActive(open);
    surface.setVisible(open);
    redraw();
}

void GeneticsPanel::setGeneticsOpen(bool open) {
    // Every open captures the sound again and grows a new tree, so a tree closed earlier is never
    // resumed.
    if (open) {
        if (performButton.isActive()) {
            performButton.setActive(false);
            surface.setVisible(false);
            redraw();
        }
        geneticsButton.setActive(true);
        overlay.open(presetName ? presetName() : std::string());
    } else {
        // Closing from the button leaves the rig on the last auditioned sound; only CANCEL brings
        // the ancestor back.
        geneticsButton.setActive(false);
    }
    overlay.setVisible(open);
    redraw();
}

void GeneticsPanel::closeTree() {
    geneticsButton.setActive(false);
    overlay.setVisible(false);
    redraw();
}

void GeneticsPanel::presetLoaded(const std::string& name) {
    // A hidden tree ignores preset loads; the next open captures afresh anyway.
    if (overlay.isVisible()) overlay.open(name);
}

void GeneticsPanel::refreshControls() { surface.refresh(); }

void GeneticsPanel::resized() {
    const float s = pixelScale();
    // Each child gets the panel's scale before its bounds are set.
    for (ScaledFrame* child : {static_cast<ScaledFrame*>(&surface), static_cast<ScaledFrame*>(&overlay),
                               static_cast<ScaledFrame*>(&performButton), static_cast<ScaledFrame*>(&geneticsButton)})
        if (child->pixelScale() != s) child->setPixelScale(s);
    performButton.setBounds(px(kPerformLeft), px(kButtonTop), px(kButtonWidth), px(kButtonHeight));
    geneticsButton.setBounds(px(kGeneticsLeft), px(kButtonTop), px(kButtonWidth), px(kButtonHeight));
    // Both tools take the whole panel, while the buttons keep fixed design offsets.
    overlay.setBounds(0.f, 0.f, width(), height());
    surface.setBounds(0.f, 0.f, width(), height());
}

}  // namespace tarnwick
