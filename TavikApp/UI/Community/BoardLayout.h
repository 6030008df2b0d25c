#pragma once

// Minimum sizes of the board's two sheets, in points; each may grow with its window.
namespace BoardLayout {

inline constexpr int composerMinWidth = 480;
inline constexpr int composerMinHeight = 420;
inline constexpr int composerEditorMinHeight = 180;
inline constexpr int detailMinWidth = 520;
inline constexpr int detailMinHeight = 540;
inline constexpr int editFormEditorMinHeight = 140;

} // namespace BoardLayout
