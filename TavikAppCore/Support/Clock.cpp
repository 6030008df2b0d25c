#include "Clock.h"

#include <mutex>
#include <utility>

namespace {

// A mutex rather than std::atomic<std::shared_ptr>: gcc 12's version lets a
// reader's unlock be relaxed, which ThreadSanitizer rightly reports against
// the next store.
struct Installed
{
    std::mutex lock;
    std::shared_ptr<const Clock> clock;
};

Installed& installed()
{
    // Never destroyed, so a worker thread may read it during exit.
    static Installed* value = new Installed;
    return *value;
}

} // namespace

QDateTime Clock::currentDateTimeUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime Clock::now()
{
    const std::shared_ptr<const Clock> clock = instance();
    return clock ? clock->currentDateTimeUtc() : QDateTime::currentDateTimeUtc();
}

void Clock::setInstance(std::shared_ptr<const Clock> clock)
{
    Installed& i = installed();
    std::shared_ptr<const Clock> previous;
    {
        std::lock_guard guard(i.lock);
        previous = std::exchange(i.clock, std::move(clock));
    }
    // `previous` may be the last reference: it goes outside the lock.
}

bool Clock::replaceInstance(const std::shared_ptr<const Clock>& expected, std::shared_ptr<const Clock> clock)
{
    Installed& i = installed();
    std::shared_ptr<const Clock> previous;
    {
        std::lock_guard guard(i.lock);
        if (i.clock != expected)
            return false;
        previous = std::exchange(i.clock, std::move(clock));
    }
    return true;
}

std::shared_ptr<const Clock> Clock::instance()
{
    Installed& i = installed();
    std::lock_guard guard(i.lock);
    return i.clock;
}
