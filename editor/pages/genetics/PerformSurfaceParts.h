#pragma once
// What the two stages of the perform surface share: its lengths (design units) and names.
namespace tarnwick::perform {

constexpr float kFieldLeft = 12.f;
constexpr float kFieldTop = 52.f;
constexpr float kStripInset = 14.f;
constexpr float kStripAbove = 72.f;  // strip top, up from the lower edge
constexpr float kStripBelow = 14.f;  // strip bottom, up from the lower edge
constexpr float kZoneAbove = 50.f;   // zone tops, up from the lower edge
constexpr float kZoneHeight = 28.f;
constexpr float kCentreGroup = 250.f;

constexpr const char* kAxisNames[4] = {"1X", "1Y", "2X", "2Y"};

}  // namespace tarnwick::perform
