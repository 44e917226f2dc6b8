#pragma once
// STAND-IN for the modulation popup. The real popup replaces this file and keeps these
// members: attaching to a destination or a source, the refresh while visible and the
// close callback the editor fills.
#include <cstdint>
#include <functional>

#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"

namespace tarnwick {

class ParameterRig;

class ModPopup : public ScaledFrame {
public:
    explicit ModPopup(ParameterRig& rig);

    std::function<void()> onClose;

    // Destination mode: the rows of destinationId, the value of valueId (0: the destination's).
    void attachTo(unsigned int destinationId, unsigned int valueId);
    void attachToSource(dsp::ModSource source);
    void refreshFromParameter() {}

    unsigned int destination() const { return destinationId; }
    unsigned int valueParameter() const { return valueId; }
    dsp::ModSource source() const { return sourceId; }

    void draw(ui::Canvas& canvas) override;

private:
    ParameterRig& rig;
    unsigned int destinationId = 0;
    unsigned int valueId = 0;
    dsp::ModSource sourceId = 0;
};

}  // namespace tarnwick
