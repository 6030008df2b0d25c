#pragma once

// The microphone level meter's scale in dBFS, shared by the recorder, which
// counts no reading of a recording's average below the floor, and the meter
// that shows the floor as empty.
namespace LevelMeterScale {

inline constexpr float floorDb = -60;

} // namespace LevelMeterScale
