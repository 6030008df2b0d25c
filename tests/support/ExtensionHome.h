#pragma once

#include "support/InstallerFixtures.h"
#include "support/TempHome.h"

#include <QFile>

// A home for the extension installer's screens: the installation's release
// places with a host beside the program, a browser on PATH that writes down
// its arguments, and, on request, the unpacked extension in the support
// folder and a browser profile that loaded it.
class ExtensionHome
{
public:
    explicit ExtensionHome(bool withFolder = true)
    {
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin"))) + ':' + m_path);
        InstallerFixtures::writeFile(path(QStringLiteral("bin/google-chrome")),
                                     "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(browserLog())
                                         + "'\n");
        QFile::setPermissions(path(QStringLiteral("bin/google-chrome")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        places.applicationFolder = path(QStringLiteral("app/bin"));
        ChromeExtensionInstallService::setPlaces(places);
        if (withFolder)
            InstallerFixtures::writeExtensionFolder(folder());
        InstallerFixtures::writeHost(places.applicationFolder + QStringLiteral("/TavikAppHost"));
    }
    ~ExtensionHome()
    {
        ChromeExtensionInstallService::setPlaces(std::nullopt);
        qputenv("PATH", m_path);
    }
    ExtensionHome(const ExtensionHome&) = delete;
    ExtensionHome& operator=(const ExtensionHome&) = delete;

    QString path(const QString& name) const { return m_home.path() + u'/' + name; }
    QString folder() const { return m_home.dataHome() + QStringLiteral("/tavik-app/chrome_extension"); }
    QString browserLog() const { return path(QStringLiteral("browser.log")); }
    QByteArray browserCalls() const
    {
        QFile file(browserLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The stable browser's default profile lists `id` as loaded from the folder.
    void loadExtension(const QString& id) const
    {
        InstallerFixtures::writePreferences(QStringLiteral(".config/google-chrome"), QStringLiteral("Default"),
                                            QStringLiteral("Preferences"), {{id, folder(), {}}});
    }
    // Only the manifest name matches: shown as installed, never admitted.
    void loadExtensionByNameOnly(const QString& id) const
    {
        InstallerFixtures::writePreferences(QStringLiteral(".config/google-chrome"), QStringLiteral("Default"),
                                            QStringLiteral("Preferences"),
                                            {{id, path(QStringLiteral("elsewhere")),
                                              ChromeExtensionInstallService::manifestName}});
    }

    ChromeExtensionInstallService::Places places;

private:
    TempHome m_home;
    QByteArray m_path;
};
