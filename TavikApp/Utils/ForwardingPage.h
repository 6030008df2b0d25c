#pragma once

#include "TempFolder.h"

#include <QString>
#include <QUrl>
#include <memory>

// Sends the browser to an address that must stand in no process's command
// line, where every local user can read it (the sign-in's state, PKCE
// challenge and loopback port): the opener is given a page that forwards to
// the address instead, written (mode 0600) into a folder of this run's own
// (a TempFolder, 0700). The page and its folder go with the object.
class ForwardingPage
{
public:
    // Writes the page and opens it with DesktopOpener::open; null when the
    // page cannot be written or the opener not started.
    static std::unique_ptr<ForwardingPage> open(const QUrl& target);

    ForwardingPage(const ForwardingPage&) = delete;
    ForwardingPage& operator=(const ForwardingPage&) = delete;

    QString path() const { return m_folder.filePath(fileName); }

private:
    // UTF-8 HTML that refreshes to `target` at once, with a link to it for a
    // browser that does not.
    static QByteArray html(const QUrl& target);

    ForwardingPage() : m_folder(QStringLiteral("tavik-app-open-")) {}

    static inline const QString fileName = QStringLiteral("continue.html");
    TempFolder m_folder;
};
