// The active task: starting and stopping it, keeping it across launches in
// the user defaults, the idle unlink, its focus sessions and its seconds of
// the work day.
#include "EventIntakeController.h"
#include "AppState.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/UuidText.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr double latestStoredStartSeconds = 253'402'300'799; // 9999-12-31 23:59:59 UTC

} // namespace

double EventIntakeController::secondsToday(const QUuid& taskId) const
{
    RecordContext* context = m_state.recordContext();
    if (!context)
        return 0;
    const QDateTime now = Clock::now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const WorkDay::Window window = WorkDay::window();
    const FetchDescriptor today{Where::allOf({
        Where::eq(u"taskId"_s, taskId),
        Where::ge(u"startTime"_s, WorkDay::start(now, window, zone)),
        Where::lt(u"startTime"_s, WorkDay::end(now, window, zone)),
        Where::eq(u"isFiltered"_s, false),
    })};
    return ActivitySessionModel::mergedSeconds(context->fetch<ActivitySessionModel>(today));
}

void EventIntakeController::setActiveTask(const std::optional<QUuid>& taskId)
{
    if (!taskId) {
        if (m_activeTaskId && m_activeTaskStartedAt) {
            if (const auto session = storeFocusSession(focusSessionTitle, Clock::now()))
                VQLog::write(u"focus session saved task="_s + UuidText::format(*m_activeTaskId) + u" elapsed="_s
                             + QString::number(qint64(session->duration())) + u"s"_s);
        }
        m_activeTask.stop();
        clearActiveTask();
        return;
    }
    const QDateTime now = Clock::now();
    m_activeTask.start(*taskId, now);
    const QDateTime startedAt = m_activeTask.context().startedAt.value_or(now);
    publishActiveTask(*taskId, startedAt);
    UserDefaults::setString(activeTaskIdKey, UuidText::format(*taskId));
    UserDefaults::setString(activeTaskStartedAtKey,
                            QString::number(double(startedAt.toMSecsSinceEpoch()) / 1000, 'f', 3));
}

void EventIntakeController::publishActiveTask(const QUuid& taskId, const QDateTime& startedAt)
{
    m_activeTaskId = taskId;
    Q_EMIT activeTaskIdChanged();
    m_activeTaskStartedAt = startedAt;
    Q_EMIT activeTaskStartedAtChanged();
    m_activeTaskPriorSecondsToday = secondsToday(taskId);
    Q_EMIT activeTaskPriorSecondsTodayChanged();
}

void EventIntakeController::clearActiveTask()
{
    m_activeTaskId.reset();
    Q_EMIT activeTaskIdChanged();
    m_activeTaskStartedAt.reset();
    Q_EMIT activeTaskStartedAtChanged();
    m_activeTaskPriorSecondsToday = 0;
    Q_EMIT activeTaskPriorSecondsTodayChanged();
    UserDefaults::remove(activeTaskIdKey);
    UserDefaults::remove(activeTaskStartedAtKey);
}

std::shared_ptr<ActivitySessionModel> EventIntakeController::storeFocusSession(const QString& title,
                                                                               const QDateTime& end)
{
    RecordContext* context = m_state.recordContext();
    if (!m_activeTaskId || !m_activeTaskStartedAt || !context)
        return nullptr;
    const double elapsed = double(m_activeTaskStartedAt->msecsTo(end)) / 1000;
    if (elapsed < minFocusSessionSeconds)
        return nullptr;
    const auto record = ActivitySessionModel::make(
        ActivitySession::make(focusSessionAppName, std::nullopt, std::nullopt, title, *m_activeTaskStartedAt, end,
                              false, m_activeTaskId, ActivitySession::LinkSource::activeTask));
    context->insert(record);
    context->save(); // a failed save is ignored
    return record;
}

void EventIntakeController::installUnlinkTimer()
{
    m_unlinkTimer =
        Scheduler::instance().repeating(u"AppState.unlinkTimer"_s, 60s, this, [this] { checkActiveTaskIdle(); });
}

void EventIntakeController::stopUnlinkTimer()
{
    if (m_unlinkTimer)
        m_unlinkTimer->cancel();
}

void EventIntakeController::checkActiveTaskIdle()
{
    const bool wasActive = m_activeTask.context().isActive();
    const QDateTime now = Clock::now();
    if (!m_activeTask.tickAndMaybeUnlink(now))
        return;
    if (wasActive && m_activeTaskId) {
        if (const auto session = storeFocusSession(idleFocusSessionTitle, now)) {
            CloudDataSyncService::createActivitySession(*session, backendClient());
            VQLog::write(u"focus session saved (auto-unlink) task="_s + UuidText::format(*m_activeTaskId)
                         + u" elapsed="_s + QString::number(qint64(session->duration())) + u"s"_s);
        }
    }
    clearActiveTask();
}

void EventIntakeController::restoreActiveTaskIfNeeded()
{
    RecordContext* context = m_state.recordContext();
    if (!context)
        return;
    const std::optional<QString> idText = UserDefaults::string(activeTaskIdKey);
    if (!idText)
        return;
    const std::optional<QUuid> id = UuidText::parse(*idText);
    if (!id)
        return; // both keys stay
    // A missing or unreadable start reads as 0, and so does one no date can
    // hold (after the year 9999).
    double startedSeconds = UserDefaults::string(activeTaskStartedAtKey).value_or(QString()).toDouble();
    if (!(startedSeconds <= latestStoredStartSeconds))
        startedSeconds = 0;
    if (!(startedSeconds > 0)) {
        UserDefaults::remove(activeTaskIdKey);
        return;
    }
    const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(qint64(startedSeconds * 1000), Qt::UTC);
    const auto task = context->fetchFirst<TaskModel>(Where::eq(u"id"_s, *id));
    if (!task || task->isCompleted()) {
        UserDefaults::remove(activeTaskIdKey);
        UserDefaults::remove(activeTaskStartedAtKey);
        return;
    }
    // The run goes on from its stored start; the idle limit counts from now.
    m_activeTask.start(*id, startedAt);
    publishActiveTask(*id, startedAt);
    m_activeTask.registerUserInput(Clock::now());
    VQLog::write(u"active task restored on launch task="_s + UuidText::format(*id) + u" startedAt="_s
                 + defaultDateText(startedAt));
}
