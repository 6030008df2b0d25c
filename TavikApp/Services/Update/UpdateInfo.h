#pragma once

#include <QString>
#include <optional>

// The newest update a manifest offers that the running version may take.
// Only UpdateService::parseManifest makes them.
struct UpdateInfo
{
    QString version;     // trimmed; a leading "v" stays
    QString downloadURL; // trimmed text of the package address
    QString fileName;    // last path component, decoded; ends in ".zip" or ".dmg"
    QString releaseNotes;
    std::optional<QString> sha256; // 64 lower-case hexadecimal digits
    bool forceUpdate = false;
    std::optional<QString> minVersion;

    QString id() const { return version; }

    // Compulsory for `current`: forced and newer, or a minimum newer than it.
    bool isForceful(const QString& current) const;

    bool operator==(const UpdateInfo&) const = default;
};
