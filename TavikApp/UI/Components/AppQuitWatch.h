#pragma once

// The application's quit asks every window to close first. A sheet that
// refuses to be closed lets itself be closed then, and a queue of sheets
// opens none after the one that closed, by asking here.
namespace AppQuitWatch {

// Starts watching, or moves the watch ahead of the application's other
// event filters.
void install();
// True from the application's quit event until the event loop turns again.
bool quitting();

} // namespace AppQuitWatch
