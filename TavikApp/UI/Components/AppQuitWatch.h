#pragma once

// The application's quit asks every window to close first and gives up when
// one refuses, so a sheet that refuses to be closed lets the quit through by
// asking here.
namespace AppQuitWatch {

// Starts watching, or moves the watch ahead of the application's other
// event filters.
void install();
// True from the application's quit event until the event loop turns again.
bool quitting();

} // namespace AppQuitWatch
