#pragma once

// Column widths of the shared file area's table, shared by its header and
// its rows (points).
namespace DriveColumn {
inline constexpr int size = 90;
inline constexpr int uploadedAt = 110;
inline constexpr int actions = 70;
} // namespace DriveColumn

// The screen's own sizes (points).
namespace DriveLayout {
inline constexpr int panelMinHeight = 300;
} // namespace DriveLayout
