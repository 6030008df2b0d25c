#pragma once

#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Fixtures of the extension installer: zip archives, browser profiles, a
// stand-in host executable and the installation's places.
namespace InstallerFixtures {

struct ZipEntry
{
    enum class Kind { file, folder, symlink };
    QString path;
    QByteArray data;
    Kind kind = Kind::file;
    QString linkTarget;
};
QByteArray makeZip(const QList<ZipEntry>& entries);

// An extension's files as an archive holds them: manifest.json and a script,
// under `prefix` ("" or "chrome_extension/").
QList<ZipEntry> extensionFiles(const QString& prefix);

// Writes <home>/<root>/<profile>/<fileName> (<root>/… when `root` is
// absolute) listing one extension per (identifier, path, manifest name)
// triple; an empty path or name is left out.
struct ProfileExtension
{
    QString id;
    QString path;
    QString name;
};
QString writePreferences(const QString& root, const QString& profile, const QString& fileName,
                         const QList<ProfileExtension>& extensions);

// Writes `bytes` to `path`, making its folder.
void writeFile(const QString& path, const QByteArray& bytes);
// A small shell script standing in for the host, executable unless asked.
void writeHost(const QString& path, bool executable = true);
// manifest.json in `folder` (made with its parents).
void writeExtensionFolder(const QString& folder);

// Replaces the installation's places while it lives.
class ScopedPlaces
{
public:
    explicit ScopedPlaces(const ChromeExtensionInstallService::Places& places)
    {
        ChromeExtensionInstallService::setPlaces(places);
    }
    ~ScopedPlaces() { ChromeExtensionInstallService::setPlaces(std::nullopt); }
    ScopedPlaces(const ScopedPlaces&) = delete;
    ScopedPlaces& operator=(const ScopedPlaces&) = delete;
};

// A valid extension identifier of 32 letters a-p made from `seed`.
QString extensionId(char seed);

} // namespace InstallerFixtures
