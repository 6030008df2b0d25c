#pragma once

#include "TavikApp/Models/Store/Record.h"
#include "TavikAppCore/Models/Settings.h"

class RecordContext;

// The one settings record: the tracking settings and the program's own
// preferences. It has no id field; the store's identity serves.
class SettingsModel : public Record
{
public:
    struct F
    {
        enum : int {
            minSessionSeconds, idleThresholdSeconds, autoUnlinkAfterIdleMinutes, retentionDays, trackingEnabled,
            chatCollectionEnabled, excludedDomainsBlob, idleExemptDomainsBlob, summarizationEnabled,
            autoTaskFromChatEnabled, userDisplayName, autoReportEnabled, autoReportTime, autoReportDays,
            workDayStartTime, workDayEndTime, reportTemplate, appVersion, theme, lastNotifiedUpdateVersion,
            autoInstallUpdates, usePreferredEngine, fallbackToSystemSpeech, sheetTaskSyncEnabled,
            sheetTaskSpreadsheetId, sheetTaskGid, sheetTaskAssignee, sheetTaskClaimStatus
        };
    };
    static const RecordClass& description();
    SettingsModel() : Record(description()) {}

    static std::shared_ptr<SettingsModel> make(const AppSettings& settings = AppSettings::defaults());
    // The first stored settings record; made from the defaults and stored at
    // once when there is none, so that two callers never make two.
    static std::shared_ptr<SettingsModel> loadOrCreate(RecordContext& context, QString* error = nullptr);

    TAVIK_FIELD(qint64, minSessionSeconds, setMinSessionSeconds, F::minSessionSeconds)
    TAVIK_FIELD(qint64, idleThresholdSeconds, setIdleThresholdSeconds, F::idleThresholdSeconds)
    TAVIK_FIELD(qint64, autoUnlinkAfterIdleMinutes, setAutoUnlinkAfterIdleMinutes, F::autoUnlinkAfterIdleMinutes)
    TAVIK_FIELD(qint64, retentionDays, setRetentionDays, F::retentionDays)
    TAVIK_FIELD(bool, trackingEnabled, setTrackingEnabled, F::trackingEnabled)
    TAVIK_FIELD(bool, chatCollectionEnabled, setChatCollectionEnabled, F::chatCollectionEnabled)
    TAVIK_FIELD(QString, excludedDomainsBlob, setExcludedDomainsBlob, F::excludedDomainsBlob)
    TAVIK_FIELD(QString, idleExemptDomainsBlob, setIdleExemptDomainsBlob, F::idleExemptDomainsBlob)
    TAVIK_FIELD(bool, summarizationEnabled, setSummarizationEnabled, F::summarizationEnabled)
    TAVIK_FIELD(bool, autoTaskFromChatEnabled, setAutoTaskFromChatEnabled, F::autoTaskFromChatEnabled)
    TAVIK_FIELD(QString, userDisplayName, setUserDisplayName, F::userDisplayName)
    TAVIK_FIELD(bool, autoReportEnabled, setAutoReportEnabled, F::autoReportEnabled)
    TAVIK_FIELD(QString, autoReportTime, setAutoReportTime, F::autoReportTime)
    TAVIK_FIELD(QString, autoReportDays, setAutoReportDays, F::autoReportDays)
    TAVIK_FIELD(QString, workDayStartTime, setWorkDayStartTime, F::workDayStartTime)
    TAVIK_FIELD(QString, workDayEndTime, setWorkDayEndTime, F::workDayEndTime)
    TAVIK_FIELD(QString, reportTemplate, setReportTemplate, F::reportTemplate)
    TAVIK_FIELD(QString, appVersion, setAppVersion, F::appVersion)
    TAVIK_FIELD(QString, theme, setTheme, F::theme)
    TAVIK_FIELD(QString, lastNotifiedUpdateVersion, setLastNotifiedUpdateVersion, F::lastNotifiedUpdateVersion)
    TAVIK_FIELD(bool, autoInstallUpdates, setAutoInstallUpdates, F::autoInstallUpdates)
    TAVIK_FIELD(bool, usePreferredEngine, setUsePreferredEngine, F::usePreferredEngine)
    TAVIK_FIELD(bool, fallbackToSystemSpeech, setFallbackToSystemSpeech, F::fallbackToSystemSpeech)
    TAVIK_FIELD(bool, sheetTaskSyncEnabled, setSheetTaskSyncEnabled, F::sheetTaskSyncEnabled)
    TAVIK_FIELD(QString, sheetTaskSpreadsheetId, setSheetTaskSpreadsheetId, F::sheetTaskSpreadsheetId)
    TAVIK_FIELD(QString, sheetTaskGid, setSheetTaskGid, F::sheetTaskGid)
    TAVIK_FIELD(QString, sheetTaskAssignee, setSheetTaskAssignee, F::sheetTaskAssignee)
    TAVIK_FIELD(QString, sheetTaskClaimStatus, setSheetTaskClaimStatus, F::sheetTaskClaimStatus)

    AppSettings toCore() const;
};
