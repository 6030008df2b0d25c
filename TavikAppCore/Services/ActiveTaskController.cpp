#include "ActiveTaskController.h"

#include <QtNumeric>

#include <limits>

ActiveTaskController::ActiveTaskController(ActiveTaskContext initial, SettingsProvider settings)
    : m_context(std::move(initial))
    , m_settings(std::move(settings))
{
}

void ActiveTaskController::start(const QUuid& taskId, const QDateTime& now)
{
    m_context = ActiveTaskContext{taskId, now, now};
}

void ActiveTaskController::stop()
{
    m_context = {};
}

void ActiveTaskController::registerUserInput(const QDateTime& at)
{
    if (m_context.isActive())
        m_context.lastInputAt = at;
}

qint64 ActiveTaskController::idleLimitSeconds(qint64 minutes)
{
    qint64 seconds = 0;
    if (qMulOverflow(minutes, qint64(60), &seconds))
        return minutes < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return seconds;
}

bool ActiveTaskController::tickAndMaybeUnlink(const QDateTime& now)
{
    if (!m_context.isActive() || !m_context.lastInputAt)
        return false;
    const AppSettings settings = m_settings ? m_settings() : AppSettings::defaults();
    const double limit = static_cast<double>(idleLimitSeconds(settings.autoUnlinkAfterIdleMinutes));
    const double idle = static_cast<double>(m_context.lastInputAt->msecsTo(now)) / 1000.0;
    if (idle > limit) {
        stop();
        return true;
    }
    return false;
}
