#include "Clock.h"

#include <atomic>

namespace {
std::atomic<std::shared_ptr<const Clock>> installed;
} // namespace

QDateTime Clock::currentDateTimeUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime Clock::now()
{
    const std::shared_ptr<const Clock> clock = installed.load();
    return clock ? clock->currentDateTimeUtc() : QDateTime::currentDateTimeUtc();
}

void Clock::setInstance(std::shared_ptr<const Clock> clock)
{
    installed.store(std::move(clock));
}

bool Clock::replaceInstance(const std::shared_ptr<const Clock>& expected, std::shared_ptr<const Clock> clock)
{
    std::shared_ptr<const Clock> current = expected;
    return installed.compare_exchange_strong(current, std::move(clock));
}

std::shared_ptr<const Clock> Clock::instance()
{
    return installed.load();
}
