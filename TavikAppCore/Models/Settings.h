#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

// The tracking settings that the tracker and the active-task controller read.
struct AppSettings
{
    // Every field, in order; there is no all-zero default. Start from
    // defaults() to change a few.
    AppSettings(qint64 minSessionSeconds, qint64 idleThresholdSeconds, qint64 autoUnlinkAfterIdleMinutes,
                qint64 retentionDays, bool trackingEnabled, bool chatCollectionEnabled, QStringList excludedDomains,
                QStringList idleExemptDomains, bool summarizationEnabled)
        : minSessionSeconds(minSessionSeconds)
        , idleThresholdSeconds(idleThresholdSeconds)
        , autoUnlinkAfterIdleMinutes(autoUnlinkAfterIdleMinutes)
        , retentionDays(retentionDays)
        , trackingEnabled(trackingEnabled)
        , chatCollectionEnabled(chatCollectionEnabled)
        , excludedDomains(std::move(excludedDomains))
        , idleExemptDomains(std::move(idleExemptDomains))
        , summarizationEnabled(summarizationEnabled)
    {
    }

    qint64 minSessionSeconds;
    qint64 idleThresholdSeconds;
    qint64 autoUnlinkAfterIdleMinutes;
    qint64 retentionDays;
    bool trackingEnabled;
    bool chatCollectionEnabled;
    QStringList excludedDomains;
    QStringList idleExemptDomains;
    bool summarizationEnabled;

    // The built-in settings: 5 s, 180 s, 30 min, 90 days, tracking and chat
    // collection on, password managers excluded, meetings and video exempt.
    static const AppSettings& defaults();

    bool operator==(const AppSettings&) const = default;

    // Every key required.
    static std::optional<AppSettings> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
