#pragma once

// SIGTERM, SIGINT and SIGHUP end the event loop instead of the process, so
// that a signal quits the way the menu's "Quit" does (the central state is
// stopped on the way out). Call once, on the main thread, after the
// application object exists.
namespace UnixSignals {

bool quitOnTermination();

} // namespace UnixSignals
