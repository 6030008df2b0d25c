#pragma once

#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <memory>

// A clock that stands still until the test moves it; installed for the
// process while it lives. Worker threads may read it at any time, also
// while it goes: the installed clock outlives this handle until the last
// reader is done. set() and advance() are safe beside readers.
class FakeClock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    QDateTime currentDateTimeUtc() const;
    void set(const QDateTime& now);
    void advance(qint64 msecs);

private:
    class Installed;
    std::shared_ptr<Installed> m_clock;
};
