#pragma once

#include <functional>

// Qt's X11 platform ends the process with exit(1) the moment it finds its
// display connection broken (the X server died, the desktop session
// ended): no event loop returns and no aboutToQuit is emitted. It warns
// first, on the main thread; at such a warning, with the connection found
// broken, `onLost` runs once, there, while every object still exists. (An
// atexit hook would come too late: the statics made after it was set up
// are gone by then.) Call once, on the main thread, after the application
// object exists; other platforms never call `onLost`.
namespace DisplayLoss {

void install(std::function<void()> onLost);

} // namespace DisplayLoss
