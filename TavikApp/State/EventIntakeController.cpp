#include "EventIntakeController.h"
#include "AppState.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"

using namespace Qt::StringLiterals;

EventIntakeController::EventIntakeController(AppState& state, ApiService* api, IntakeLimits limits)
    : m_state(state)
    , m_api(api)
    , m_limits(limits)
    , m_tracker(AppSettings::defaults())
    , m_earlier(AppSettings::defaults())
    , m_activeTask(ActiveTaskContext{}, [self = QPointer<EventIntakeController>(this)] {
        return self ? self->m_state.settings() : AppSettings::defaults();
    })
{
}

EventIntakeController::~EventIntakeController() = default;

ApiService& EventIntakeController::backendClient() const
{
    return m_api ? *m_api : ApiService::shared();
}

RecordContext* EventIntakeController::recordContext() const
{
    return m_state.recordContext();
}

QString EventIntakeController::defaultDateText(const QDateTime& moment)
{
    return moment.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
}
