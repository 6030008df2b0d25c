#include "CloudDataSyncConversions.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/BlobList.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikAppCore/Support/SecretRedaction.h"
#include "TavikAppCore/Support/TextCase.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString memoSeparator = u"\n\n"_s;

} // namespace

namespace Api {

std::shared_ptr<TaskModel> toModel(const TaskPayload& task)
{
    const auto bucket = taskPlanningBucketFromRaw(task.planningBucket.value_or(QString()));
    auto model = TaskModel::make(
        task.title, task.notes, task.isCompleted, task.dueDate, bucket.value_or(TaskPlanningBucket::today),
        priorityFromRaw(task.priority).value_or(VQTask::Priority::none), task.estimatedDuration,
        BlobList::split(task.keywordsBlob, u','), BlobList::split(task.relatedDomainsBlob, u','), nullptr, task.id);
    model->setPlanningBucketRaw(task.planningBucket);
    model->setCreatedAt(task.createdAt);
    model->setCompletedAt(task.completedAt);
    model->setManualGroupId(task.manualGroupId);
    model->setManualUngrouped(task.manualUngrouped);
    return model;
}

std::shared_ptr<MemoModel> toModel(const MemoPayload& memo)
{
    QStringList pieces = memo.content.split(memoSeparator);
    const QString title = pieces.takeFirst().trimmed();
    auto model = MemoModel::make(title, pieces.join(memoSeparator), memo.createdAt,
                                 memo.reminderEnabled ? memo.targetDate : std::nullopt);
    model->setId(memo.id);
    model->setUpdatedAt(memo.updatedAt.value_or(memo.createdAt));
    model->setTargetNotified(memo.targetNotified);
    return model;
}

std::shared_ptr<ActivitySessionModel> toModel(const ActivitySessionPayload& session)
{
    const auto source = session.linkSource ? linkSourceFromRaw(*session.linkSource) : std::nullopt;
    const ActivitySession core =
        ActivitySession::make(session.appName, session.url, session.domain, session.title, session.startTime,
                              session.endTime, session.isFiltered, session.taskId, source, session.id);
    auto model = ActivitySessionModel::make(core);
    model->setDuration(session.duration);
    return model;
}

std::shared_ptr<SettingsModel> toModel(const SettingsPayload& s)
{
    auto m = SettingsModel::make(AppSettings::defaults());
    m->setMinSessionSeconds(s.minSessionSeconds);
    m->setIdleThresholdSeconds(s.idleThresholdSeconds);
    m->setAutoUnlinkAfterIdleMinutes(s.autoUnlinkAfterIdleMinutes);
    m->setRetentionDays(s.retentionDays);
    m->setTrackingEnabled(s.trackingEnabled);
    m->setExcludedDomainsBlob(s.excludedDomainsBlob);
    m->setIdleExemptDomainsBlob(s.idleExemptDomainsBlob);
    m->setSummarizationEnabled(s.summarizationEnabled);
    m->setChatCollectionEnabled(s.chatCollectionEnabled);
    m->setAutoTaskFromChatEnabled(s.autoTaskFromChatEnabled);
    m->setUserDisplayName(s.userDisplayName);
    m->setAutoReportEnabled(s.autoReportEnabled);
    m->setAutoReportTime(s.autoReportTime);
    m->setAutoReportDays(s.autoReportDays);
    m->setWorkDayStartTime(s.workDayStartTime);
    m->setWorkDayEndTime(s.workDayEndTime);
    m->setReportTemplate(ReportTemplateDefaults::normalized(s.reportTemplate));
    m->setAppVersion(s.appVersion);
    // Absent ones keep the new record's defaults.
    if (s.theme)
        m->setTheme(*s.theme);
    if (s.lastNotifiedUpdateVersion)
        m->setLastNotifiedUpdateVersion(*s.lastNotifiedUpdateVersion);
    if (s.autoInstallUpdates)
        m->setAutoInstallUpdates(*s.autoInstallUpdates);
    if (s.usePreferredEngine)
        m->setUsePreferredEngine(*s.usePreferredEngine);
    if (s.fallbackToSystemSpeech)
        m->setFallbackToSystemSpeech(*s.fallbackToSystemSpeech);
    if (s.sheetTaskSyncEnabled)
        m->setSheetTaskSyncEnabled(*s.sheetTaskSyncEnabled);
    if (s.sheetTaskSpreadsheetId)
        m->setSheetTaskSpreadsheetId(*s.sheetTaskSpreadsheetId);
    if (s.sheetTaskGid)
        m->setSheetTaskGid(*s.sheetTaskGid);
    if (s.sheetTaskAssignee)
        m->setSheetTaskAssignee(*s.sheetTaskAssignee);
    if (s.sheetTaskClaimStatus)
        m->setSheetTaskClaimStatus(*s.sheetTaskClaimStatus);
    return m;
}

TaskPayload fromModel(const TaskModel& task)
{
    TaskPayload p;
    p.id = task.id();
    p.title = task.title();
    p.notes = task.notes();
    p.isCompleted = task.isCompleted();
    p.dueDate = task.dueDate();
    p.planningBucket = task.planningBucketRaw();
    p.priority = task.priorityRaw();
    p.estimatedDuration = task.estimatedDuration();
    p.keywordsBlob = task.keywordsBlob();
    p.relatedDomainsBlob = task.relatedDomainsBlob();
    p.createdAt = task.createdAt();
    p.completedAt = task.completedAt();
    p.manualGroupId = task.manualGroupId();
    p.manualUngrouped = task.manualUngrouped();
    if (const auto project = task.project())
        p.projectId = project->id();
    return p;
}

MemoPayload fromModel(const MemoModel& memo)
{
    MemoPayload p;
    p.id = memo.id();
    const QString body = memo.bodyText();
    p.content = body.trimmed().isEmpty() ? memo.title() : memo.title() + memoSeparator + body;
    p.createdAt = memo.memoDate();
    p.updatedAt = memo.updatedAt();
    p.targetDate = memo.targetDate();
    p.reminderEnabled = memo.targetDate().has_value();
    p.targetNotified = memo.targetNotified();
    return p;
}

SettingsPayload fromModel(const SettingsModel& s)
{
    SettingsPayload p;
    p.id = QUuid::createUuid();
    p.minSessionSeconds = s.minSessionSeconds();
    p.idleThresholdSeconds = s.idleThresholdSeconds();
    p.autoUnlinkAfterIdleMinutes = s.autoUnlinkAfterIdleMinutes();
    p.retentionDays = s.retentionDays();
    p.trackingEnabled = s.trackingEnabled();
    p.excludedDomainsBlob = s.excludedDomainsBlob();
    p.idleExemptDomainsBlob = s.idleExemptDomainsBlob();
    p.summarizationEnabled = s.summarizationEnabled();
    p.chatCollectionEnabled = s.chatCollectionEnabled();
    p.autoTaskFromChatEnabled = s.autoTaskFromChatEnabled();
    p.userDisplayName = s.userDisplayName();
    p.autoReportEnabled = s.autoReportEnabled();
    p.autoReportTime = s.autoReportTime();
    p.autoReportDays = s.autoReportDays();
    p.workDayStartTime = s.workDayStartTime();
    p.workDayEndTime = s.workDayEndTime();
    p.appVersion = s.appVersion();
    p.reportTemplate = s.reportTemplate();
    p.theme = s.theme();
    p.lastNotifiedUpdateVersion = s.lastNotifiedUpdateVersion();
    p.autoInstallUpdates = s.autoInstallUpdates();
    p.usePreferredEngine = s.usePreferredEngine();
    p.fallbackToSystemSpeech = s.fallbackToSystemSpeech();
    p.sheetTaskSyncEnabled = s.sheetTaskSyncEnabled();
    p.sheetTaskSpreadsheetId = s.sheetTaskSpreadsheetId();
    p.sheetTaskGid = s.sheetTaskGid();
    p.sheetTaskAssignee = s.sheetTaskAssignee();
    p.sheetTaskClaimStatus = s.sheetTaskClaimStatus();
    return p;
}

ActivitySessionPayload fromModel(const ActivitySessionModel& session)
{
    ActivitySessionPayload p;
    p.id = session.id();
    p.appName = session.appName();
    p.url = SecretRedaction::redactAddress(session.url()); // also a row stored before addresses were redacted
    p.domain = session.domain();
    p.title = SecretRedaction::redactTitle(session.title());
    p.startTime = session.startTime();
    p.endTime = session.endTime();
    p.duration = session.duration();
    p.isFiltered = session.isFiltered();
    p.taskId = session.taskId();
    p.linkSource = session.linkSourceRaw();
    return p;
}

WorkPunchPayload punchInRow(const WorkPunchModel& punch)
{
    WorkPunchPayload row;
    row.id = punch.id();
    row.punchTime = punch.punchInAt();
    row.direction = u"in"_s;
    row.note = punch.note();
    return row;
}

std::optional<WorkPunchPayload> punchOutRow(const WorkPunchModel& punch)
{
    const auto out = punch.punchOutAt();
    if (!out)
        return std::nullopt;
    WorkPunchPayload row;
    row.id = QUuid::createUuid();
    row.punchTime = *out;
    row.direction = u"out"_s;
    row.note = punch.note();
    return row;
}

} // namespace Api

namespace CloudDataSyncService {

QList<std::shared_ptr<WorkPunchModel>> pairPunchRows(QList<Api::WorkPunchPayload> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.punchTime < b.punchTime; });
    QList<std::shared_ptr<WorkPunchModel>> punches;
    const Api::WorkPunchPayload* pending = nullptr;
    for (const Api::WorkPunchPayload& row : std::as_const(rows)) {
        const QString direction = TextCase::lower(row.direction);
        if (direction == u"in") {
            if (pending)
                punches.append(WorkPunchModel::make(pending->punchTime, std::nullopt, pending->note));
            pending = &row;
        } else if (direction == u"out") {
            if (!pending)
                continue;
            punches.append(
                WorkPunchModel::make(pending->punchTime, row.punchTime, pending->note ? pending->note : row.note));
            pending = nullptr;
        }
    }
    if (pending)
        punches.append(WorkPunchModel::make(pending->punchTime, std::nullopt, pending->note));
    return punches;
}

} // namespace CloudDataSyncService
