#include "ApiSettingsRecord.h"

using namespace Qt::StringLiterals;

namespace Api {

std::optional<SettingsPayload> SettingsPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    SettingsPayload value{
        .id = r.uuid("id"_L1),
        .minSessionSeconds = r.int64("minSessionSeconds"_L1),
        .idleThresholdSeconds = r.int64("idleThresholdSeconds"_L1),
        .autoUnlinkAfterIdleMinutes = r.int64("autoUnlinkAfterIdleMinutes"_L1),
        .retentionDays = r.int64("retentionDays"_L1),
        .trackingEnabled = r.boolean("trackingEnabled"_L1),
        .excludedDomainsBlob = r.string("excludedDomainsBlob"_L1),
        .idleExemptDomainsBlob = r.string("idleExemptDomainsBlob"_L1),
        .summarizationEnabled = r.boolean("summarizationEnabled"_L1),
        .chatCollectionEnabled = r.boolean("chatCollectionEnabled"_L1),
        .autoTaskFromChatEnabled = r.boolean("autoTaskFromChatEnabled"_L1),
        .userDisplayName = r.string("userDisplayName"_L1),
        .autoReportEnabled = r.boolean("autoReportEnabled"_L1),
        .autoReportTime = r.string("autoReportTime"_L1),
        .autoReportDays = r.string("autoReportDays"_L1),
        .workDayStartTime = r.string("workDayStartTime"_L1),
        .workDayEndTime = r.string("workDayEndTime"_L1),
        .appVersion = r.string("appVersion"_L1),
        .reportTemplate = r.string("reportTemplate"_L1),
        .theme = r.optString("theme"_L1),
        .lastNotifiedUpdateVersion = r.optString("lastNotifiedUpdateVersion"_L1),
        .autoInstallUpdates = r.optBoolean("autoInstallUpdates"_L1),
        .usePreferredEngine = r.optBoolean("usePreferredEngine"_L1),
        .fallbackToSystemSpeech = r.optBoolean("fallbackToSystemSpeech"_L1),
        .sheetTaskSyncEnabled = r.optBoolean("sheetTaskSyncEnabled"_L1),
        .sheetTaskSpreadsheetId = r.optString("sheetTaskSpreadsheetId"_L1),
        .sheetTaskGid = r.optString("sheetTaskGid"_L1),
        .sheetTaskAssignee = r.optString("sheetTaskAssignee"_L1),
        .sheetTaskClaimStatus = r.optString("sheetTaskClaimStatus"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject SettingsPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "minSessionSeconds"_L1, minSessionSeconds);
    Json::put(o, "idleThresholdSeconds"_L1, idleThresholdSeconds);
    Json::put(o, "autoUnlinkAfterIdleMinutes"_L1, autoUnlinkAfterIdleMinutes);
    Json::put(o, "retentionDays"_L1, retentionDays);
    Json::put(o, "trackingEnabled"_L1, trackingEnabled);
    Json::put(o, "excludedDomainsBlob"_L1, excludedDomainsBlob);
    Json::put(o, "idleExemptDomainsBlob"_L1, idleExemptDomainsBlob);
    Json::put(o, "summarizationEnabled"_L1, summarizationEnabled);
    Json::put(o, "chatCollectionEnabled"_L1, chatCollectionEnabled);
    Json::put(o, "autoTaskFromChatEnabled"_L1, autoTaskFromChatEnabled);
    Json::put(o, "userDisplayName"_L1, userDisplayName);
    Json::put(o, "autoReportEnabled"_L1, autoReportEnabled);
    Json::put(o, "autoReportTime"_L1, autoReportTime);
    Json::put(o, "autoReportDays"_L1, autoReportDays);
    Json::put(o, "workDayStartTime"_L1, workDayStartTime);
    Json::put(o, "workDayEndTime"_L1, workDayEndTime);
    Json::put(o, "appVersion"_L1, appVersion);
    Json::put(o, "reportTemplate"_L1, reportTemplate);
    Json::put(o, "theme"_L1, theme);
    Json::put(o, "lastNotifiedUpdateVersion"_L1, lastNotifiedUpdateVersion);
    Json::put(o, "autoInstallUpdates"_L1, autoInstallUpdates);
    Json::put(o, "usePreferredEngine"_L1, usePreferredEngine);
    Json::put(o, "fallbackToSystemSpeech"_L1, fallbackToSystemSpeech);
    Json::put(o, "sheetTaskSyncEnabled"_L1, sheetTaskSyncEnabled);
    Json::put(o, "sheetTaskSpreadsheetId"_L1, sheetTaskSpreadsheetId);
    Json::put(o, "sheetTaskGid"_L1, sheetTaskGid);
    Json::put(o, "sheetTaskAssignee"_L1, sheetTaskAssignee);
    Json::put(o, "sheetTaskClaimStatus"_L1, sheetTaskClaimStatus);
    return o;
}

} // namespace Api
