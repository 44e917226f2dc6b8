#pragma once
// The editor's help texts: a title and a paragraph for every parameter that has a
// control, for the modulation sources that have no tooltip of their own, and for the
// device rows of the stand-alone settings; plus the process-wide switch that says
// whether tooltips are wanted at all. Lookups return static strings and allocate nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/widgets/ScaledFrame.h"
#include "engine/ModSource.h"

namespace tarnwick::tooltips {

namespace detail {
// -1 not yet decided, 0 off, 1 on. Shared by every editor in the process; the first
// editor decides it from the settings, the settings page's switch changes it.
// Main thread only.
extern std::int32_t g_enabled;
}  // namespace detail

// The entry of exactly that parameter id, else the empty text. The table is built on
// the first call (safely, should two threads race) and never changes afterwards.
TooltipText forParameter(std::uint32_t id);
// By modulation source number; the empty text for sources whose rows carry their own.
TooltipText forSource(dsp::ModSource source);
// By the whole, case-sensitive label of a stand-alone device row.
TooltipText forDeviceRow(const std::string& label);
// How many parameter entries the table holds.
std::size_t parameterCount();

// The genetics page's category switches, by category number; the title is the switch's label.
extern const std::array<TooltipText, 8> kGeneticsCategories;

}  // namespace tarnwick::tooltips
