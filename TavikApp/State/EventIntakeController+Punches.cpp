// Work punches: clocking in and out of the work day, mirrored to the backend.
#include "EventIntakeController.h"
#include "AppState.h"
#include "DailyReportController.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Services/WorkDay.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

std::shared_ptr<WorkPunchModel> EventIntakeController::openPunchToday()
{
    RecordContext* context = m_state.recordContext();
    if (!context)
        return nullptr;
    const QDateTime now = Clock::now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const WorkDay::Window window = WorkDay::window();
    return context->fetchFirst<WorkPunchModel>(Where::allOf({
        Where::ge(u"punchInAt"_s, WorkDay::start(now, window, zone)),
        Where::lt(u"punchInAt"_s, WorkDay::end(now, window, zone)),
        Where::isNull(u"punchOutAt"_s),
    }));
}

std::shared_ptr<WorkPunchModel> EventIntakeController::latestOpenPunch()
{
    RecordContext* context = m_state.recordContext();
    if (!context)
        return nullptr;
    // Not only today's: a punch left open when its work day ended would
    // otherwise never close, and its duration would grow without end.
    return context->fetchFirst<WorkPunchModel>(
        Where::allOf({Where::isNull(u"punchOutAt"_s), Where::le(u"punchInAt"_s, Clock::now())}),
        {{u"punchInAt"_s, false}});
}

void EventIntakeController::punchIn()
{
    RecordContext* context = m_state.recordContext();
    if (!context || openPunchToday())
        return;
    const auto punch = WorkPunchModel::make(Clock::now(), std::nullopt, std::nullopt);
    context->insert(punch);
    context->save(); // a failed save is ignored
    CloudDataSyncService::createPunchIn(*punch, backendClient());
    VQLog::write(u"punch-in @"_s + defaultDateText(punch->punchInAt()));
}

void EventIntakeController::punchOut()
{
    const auto punch = latestOpenPunch();
    if (!punch)
        return;
    punch->setPunchOutAt(Clock::now());
    m_state.recordContext()->save(); // a failed save is ignored
    CloudDataSyncService::createPunchOut(*punch, backendClient());
    VQLog::write(u"punch-out duration="_s + QString::number(qint64(punch->duration() / 60))
                 + u"min — generating daily summary"_s);
    Scheduler::instance().singleShot(u"AppState.dailySummaryAfterPunchOut"_s, 0ms, this,
                                     [self = QPointer<EventIntakeController>(this)] {
                                         if (self)
                                             self->m_state.report().generateDailySummary();
                                     });
}
