#include "FakeClock.h"

#include <atomic>

class FakeClock::Installed : public Clock
{
public:
    explicit Installed(const QDateTime& start) : m_msecs(start.toMSecsSinceEpoch()) {}

    QDateTime currentDateTimeUtc() const override { return QDateTime::fromMSecsSinceEpoch(m_msecs.load(), Qt::UTC); }

    std::atomic<qint64> m_msecs; // since the epoch
};

FakeClock::FakeClock(QDateTime start) : m_clock(std::make_shared<Installed>(start))
{
    Clock::setInstance(m_clock);
}

FakeClock::~FakeClock()
{
    // A clock installed after this one stays.
    Clock::replaceInstance(m_clock, nullptr);
}

QDateTime FakeClock::currentDateTimeUtc() const
{
    return m_clock->currentDateTimeUtc();
}

void FakeClock::set(const QDateTime& now)
{
    m_clock->m_msecs.store(now.toMSecsSinceEpoch());
}

void FakeClock::advance(qint64 msecs)
{
    m_clock->m_msecs.fetch_add(msecs);
}
