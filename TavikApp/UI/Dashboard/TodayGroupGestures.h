#pragma once

class TodayGroupRow;
class TodayState;

// What the done and to-do panels do with a grouped row's gestures: open
// the task's detail sheet, and merge, split or dissolve through the page
// state's record context (saved locally, pushed nowhere).
namespace TodayGroupGestures {

void bind(TodayGroupRow* row, TodayState& today);

} // namespace TodayGroupGestures
