#include "SettingsModel.h"

#include "BlobList.h"
#include "ReportTemplateDefaults.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikAppCore/Version.h"

using namespace Qt::StringLiterals;

const RecordClass& SettingsModel::description()
{
    static const RecordClass cls(
        u"SettingsModel"_s,
        {
            Fields::int64(u"minSessionSeconds"_s),
            Fields::int64(u"idleThresholdSeconds"_s),
            Fields::int64(u"autoUnlinkAfterIdleMinutes"_s),
            Fields::int64(u"retentionDays"_s),
            Fields::boolean(u"trackingEnabled"_s),
            Fields::boolean(u"chatCollectionEnabled"_s),
            Fields::text(u"excludedDomainsBlob"_s),
            Fields::text(u"idleExemptDomainsBlob"_s),
            Fields::boolean(u"summarizationEnabled"_s),
            Fields::boolean(u"autoTaskFromChatEnabled"_s).defaults(true),
            Fields::text(u"userDisplayName"_s).defaults(u""_s),
            Fields::boolean(u"autoReportEnabled"_s).defaults(true),
            Fields::text(u"autoReportTime"_s).defaults(u"17:30"_s),
            Fields::text(u"autoReportDays"_s).defaults(u"Mon,Tue,Wed,Thu,Fri"_s),
            Fields::text(u"workDayStartTime"_s).defaults(u"06:00"_s),
            Fields::text(u"workDayEndTime"_s).defaults(u"06:00"_s),
            Fields::text(u"reportTemplate"_s).defaults(ReportTemplateDefaults::daily()),
            Fields::text(u"appVersion"_s).defaults(TavikAppCore::version()),
            Fields::text(u"theme"_s).defaults(u"System"_s),
            Fields::text(u"lastNotifiedUpdateVersion"_s).defaults(u""_s),
            Fields::boolean(u"autoInstallUpdates"_s).defaults(true),
            Fields::boolean(u"usePreferredEngine"_s).defaults(true),
            Fields::boolean(u"fallbackToSystemSpeech"_s).defaults(false),
            Fields::boolean(u"sheetTaskSyncEnabled"_s).defaults(true),
            Fields::text(u"sheetTaskSpreadsheetId"_s).defaults(u""_s),
            Fields::text(u"sheetTaskGid"_s).defaults(u""_s),
            // No person is built in as the assignee.
            Fields::text(u"sheetTaskAssignee"_s).defaults(u""_s),
            Fields::text(u"sheetTaskClaimStatus"_s).defaults(u"확인 중"_s),
        },
        [] { return RecordClass::make<SettingsModel>(); });
    return cls;
}

std::shared_ptr<SettingsModel> SettingsModel::make(const AppSettings& settings)
{
    auto s = std::make_shared<SettingsModel>();
    s->setMinSessionSeconds(settings.minSessionSeconds);
    s->setIdleThresholdSeconds(settings.idleThresholdSeconds);
    s->setAutoUnlinkAfterIdleMinutes(settings.autoUnlinkAfterIdleMinutes);
    s->setRetentionDays(settings.retentionDays);
    s->setTrackingEnabled(settings.trackingEnabled);
    s->setChatCollectionEnabled(settings.chatCollectionEnabled);
    s->setExcludedDomainsBlob(BlobList::join(settings.excludedDomains, u'\n'));
    s->setIdleExemptDomainsBlob(BlobList::join(settings.idleExemptDomains, u'\n'));
    s->setSummarizationEnabled(settings.summarizationEnabled);
    return s;
}

std::shared_ptr<SettingsModel> SettingsModel::loadOrCreate(RecordContext& context, QString* error)
{
    return context.firstOrCreate<SettingsModel>([] { return make(); }, error);
}

AppSettings SettingsModel::toCore() const
{
    return AppSettings{
        minSessionSeconds(),
        idleThresholdSeconds(),
        autoUnlinkAfterIdleMinutes(),
        retentionDays(),
        trackingEnabled(),
        chatCollectionEnabled(),
        BlobList::splitLines(excludedDomainsBlob()),
        BlobList::splitLines(idleExemptDomainsBlob()),
        summarizationEnabled(),
    };
}
