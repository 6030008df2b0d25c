// The user's marks on today's calendar meetings: hidden, deleted, attended.
// Only the attended task is sent to the backend; the marks stay local.
#include "MeetingRecordingController.h"
#include "AppState.h"

#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<HiddenMeetingModel> hiddenMark(RecordContext& context, const QString& id)
{
    return context.fetchFirst<HiddenMeetingModel>(Where::eq(u"meetingId"_s, id));
}

std::shared_ptr<AttendedMeetingModel> attendedMark(RecordContext& context, const QString& id)
{
    return context.fetchFirst<AttendedMeetingModel>(Where::eq(u"meetingId"_s, id));
}

} // namespace

void MeetingRecordingController::suppressMeeting(const QString& id, const std::optional<QString>& title,
                                                 HiddenMeetingKind kind)
{
    if (!context() || id.isEmpty())
        return;
    const std::shared_ptr<HiddenMeetingModel> mark = hiddenMark(*context(), id);
    if (!mark) {
        context()->insert(HiddenMeetingModel::make(id, title, kind));
        context()->save();
        VQLog::write(u"meeting "_s + toRaw(kind) + u" id="_s + id);
        return;
    }
    if (mark->kind() == HiddenMeetingKind::hide && kind == HiddenMeetingKind::deleted) {
        mark->setKind(HiddenMeetingKind::deleted);
        context()->save();
        VQLog::write(u"meeting upgraded hide→deleted id="_s + id);
    }
}

void MeetingRecordingController::hideMeeting(const QString& id, const std::optional<QString>& title)
{
    suppressMeeting(id, title, HiddenMeetingKind::hide);
}

void MeetingRecordingController::deleteMeeting(const QString& id, const std::optional<QString>& title)
{
    suppressMeeting(id, title, HiddenMeetingKind::deleted);
    unmarkAttended(id);
}

void MeetingRecordingController::unhideMeeting(const QString& id)
{
    if (!context())
        return;
    if (const auto mark = hiddenMark(*context(), id)) {
        context()->remove(mark);
        context()->save();
    }
}

void MeetingRecordingController::markAttended(const QString& id, const std::optional<QString>& title,
                                              const std::optional<QDateTime>& start,
                                              const std::optional<QDateTime>& end)
{
    if (!context() || id.isEmpty() || attendedMark(*context(), id))
        return;
    const QDateTime now = Clock::now();
    const double seconds = start && end ? double(start->msecsTo(*end)) / 1000.0 : 0;
    const QString taskTitle = title ? u"회의: "_s + *title : u"회의 "_s + LocaleFormat::shortTime(now);
    const std::shared_ptr<TaskModel> task = TaskModel::make(
        taskTitle, u"📅 캘린더 회의 참석 완료\n(녹음 없음)"_s, true, std::nullopt, TaskPlanningBucket::today,
        VQTask::Priority::none, seconds > 0 ? std::optional<double>(seconds) : std::nullopt);
    task->setCompletedAt(now);
    context()->insert(task);
    CloudDataSyncService::createTask(*task, backendClient());
    context()->insert(AttendedMeetingModel::make(id, title, start, end, task->id()));
    context()->save();
    VQLog::write(u"meeting marked attended id="_s + id);
}

void MeetingRecordingController::unmarkAttended(const QString& id)
{
    if (!context())
        return;
    const std::shared_ptr<AttendedMeetingModel> mark = attendedMark(*context(), id);
    if (!mark)
        return;
    if (const std::optional<QUuid> taskId = mark->taskId()) {
        // Local only: the backend keeps its copy of the completed task.
        if (const auto task = context()->fetchFirst<TaskModel>(Where::eq(u"id"_s, *taskId)))
            context()->remove(task);
    }
    context()->remove(mark);
    context()->save();
    VQLog::write(u"meeting attend mark removed id="_s + id);
}
