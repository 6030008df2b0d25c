#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace Api {

// The one settings record as the backend carries it: the first nineteen
// fields are required, the last ten may be absent (by position, not by
// type). It holds no date and applies no defaults of its own.
struct SettingsPayload
{
    QUuid id;
    qint64 minSessionSeconds = 0;
    qint64 idleThresholdSeconds = 0;
    qint64 autoUnlinkAfterIdleMinutes = 0;
    qint64 retentionDays = 0;
    bool trackingEnabled = false;
    QString excludedDomainsBlob; // one per line
    QString idleExemptDomainsBlob; // one per line
    bool summarizationEnabled = false;
    bool chatCollectionEnabled = false;
    bool autoTaskFromChatEnabled = false;
    QString userDisplayName;
    bool autoReportEnabled = false;
    QString autoReportTime; // "HH:mm"
    QString autoReportDays; // "Mon,Tue,..."
    QString workDayStartTime;
    QString workDayEndTime;
    QString appVersion;
    QString reportTemplate;
    std::optional<QString> theme; // the ten fields from here on may be absent
    std::optional<QString> lastNotifiedUpdateVersion;
    std::optional<bool> autoInstallUpdates;
    std::optional<bool> usePreferredEngine;
    std::optional<bool> fallbackToSystemSpeech;
    std::optional<bool> sheetTaskSyncEnabled;
    std::optional<QString> sheetTaskSpreadsheetId;
    std::optional<QString> sheetTaskGid;
    std::optional<QString> sheetTaskAssignee;
    std::optional<QString> sheetTaskClaimStatus;

    bool operator==(const SettingsPayload&) const = default;
    static std::optional<SettingsPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace Api
