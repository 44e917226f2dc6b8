#pragma once
// STAND-IN for the Info page. The real page replaces this file.
#include <string>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

class AboutPanel : public Panel {
public:
    explicit AboutPanel(const std::string& hostDescription) : Panel("Info"), host(hostDescription) {}
    const std::string& hostDescription() const { return host; }

private:
    std::string host;
};

}  // namespace tarnwick
