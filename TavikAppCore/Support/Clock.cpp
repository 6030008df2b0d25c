#include "Clock.h"

#include <atomic>

namespace {
const Clock systemClock;
std::atomic<const Clock*> installed{nullptr};
} // namespace

QDateTime Clock::currentDateTimeUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime Clock::now()
{
    return instance().currentDateTimeUtc();
}

void Clock::setInstance(const Clock* clock)
{
    installed.store(clock);
}

const Clock& Clock::instance()
{
    const Clock* c = installed.load();
    return c ? *c : systemClock;
}
