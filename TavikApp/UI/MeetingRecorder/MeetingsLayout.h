#pragma once

// Fixed sizes of the meeting screens, in points.
namespace MeetingsLayout {

inline constexpr int stopOuterDiameter = 62;
inline constexpr int stopInnerDiameter = 46;
inline constexpr int titlePickerMaxWidth = 380;
inline constexpr int languagePickerWidth = 140;
inline constexpr int detailSheetMinWidth = 560;
inline constexpr int detailSheetIdealWidth = 720;
inline constexpr int detailSheetMaxWidth = 920;
inline constexpr int detailSheetMinHeight = 520;
inline constexpr int detailSheetIdealHeight = 680;
inline constexpr int detailSheetMaxHeight = 820;
inline constexpr int detailTitleMinWidth = 280;
inline constexpr int diagnosticsMaxHeight = 120;
// History rows read at a time: more as the page scrolls near their end.
inline constexpr int historyPage = 40;

} // namespace MeetingsLayout
