#include "EventIntakeController.h"
#include "AppState.h"

#include "TavikApp/Services/ApiService.h"

using namespace Qt::StringLiterals;

EventIntakeController::EventIntakeController(AppState& state, ApiService* api)
    : m_state(state)
    , m_api(api)
    , m_activeTask(ActiveTaskContext{}, [self = QPointer<EventIntakeController>(this)] {
        return self ? self->m_state.settings() : AppSettings::defaults();
    })
{
}

ApiService& EventIntakeController::backendClient() const
{
    return m_api ? *m_api : ApiService::shared();
}

QString EventIntakeController::defaultDateText(const QDateTime& moment)
{
    return moment.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
}
