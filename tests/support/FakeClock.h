#pragma once

#include "TavikAppCore/Support/Clock.h"

// A clock that stands still until the test moves it; installed for the
// process while it lives.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    ~FakeClock() override;

    QDateTime currentDateTimeUtc() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now.toUTC(); }
    void advance(qint64 msecs) { m_now = m_now.addMSecs(msecs); }

private:
    QDateTime m_now;
};
