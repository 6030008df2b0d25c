#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

// The tracking settings that the tracker and the active-task controller read.
struct AppSettings
{
    qint64 minSessionSeconds = 0;
    qint64 idleThresholdSeconds = 0;
    qint64 autoUnlinkAfterIdleMinutes = 0;
    qint64 retentionDays = 0;
    bool trackingEnabled = false;
    bool chatCollectionEnabled = false;
    QStringList excludedDomains;
    QStringList idleExemptDomains;
    bool summarizationEnabled = false;

    // The built-in settings: 5 s, 180 s, 30 min, 90 days, tracking and chat
    // collection on, password managers excluded, meetings and video exempt.
    static const AppSettings& defaults();

    bool operator==(const AppSettings&) const = default;

    // Every key required.
    static std::optional<AppSettings> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
