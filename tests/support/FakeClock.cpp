#include "FakeClock.h"

FakeClock::FakeClock(QDateTime start)
    : m_now(start.toUTC())
{
    Clock::setInstance(this);
}

FakeClock::~FakeClock()
{
    Clock::setInstance(nullptr);
}
