#pragma once

#include <QUrl>
#include <functional>

// Opens outside addresses and files with the desktop's application for them
// (the browser, an Office document's editor, the file manager for a folder).
// Every opening of the program goes through here, never through
// QDesktopServices::openUrl, which hands the program's whole environment,
// its secrets included, to the opener and everything it starts.
namespace DesktopOpener {

// Starts xdg-open, found on PATH, by its absolute path with the address as
// its one argument (no shell) and ChildProcess::environment() (none of the
// program's secrets). An address without a scheme is refused, so it is
// never read as an option. True when the opener was started; what it then
// opens is its own affair. Any thread.
bool open(const QUrl& url);

namespace Testing {
// While set, every open() goes to `handler` instead of the opener
// (tests/support/OpenedUrls); an empty function restores the opener.
void setHandler(std::function<bool(const QUrl&)> handler);
} // namespace Testing

} // namespace DesktopOpener
