#include "WorkWeek.h"

#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"

namespace WorkWeek {

int startHour() { return WorkDay::startHour(); }
int startMinute() { return WorkDay::startMinute(); }

QDateTime start(const QDateTime& moment, const QTimeZone& zone)
{
    const QDate day = WorkDay::start(moment, zone).toTimeZone(zone).date();
    // ISO weeks begin on Monday (dayOfWeek 1).
    const QDateTime monday = day.addDays(1 - day.dayOfWeek()).startOfDay(zone);
    // Hours and minutes are elapsed time, as in the calendar's component arithmetic.
    const QDateTime result = monday.addSecs(qint64(startHour()) * 3600 + qint64(startMinute()) * 60);
    return (result.isValid() ? result : monday).toUTC();
}

QDateTime end(const QDateTime& moment, const QTimeZone& zone)
{
    const QDateTime s = start(moment, zone);
    const QDateTime result = s.toTimeZone(zone).addDays(7);
    return (result.isValid() ? result : s.addSecs(604'800)).toUTC();
}

QDateTime currentStart(const QTimeZone& zone)
{
    return start(Clock::now(), zone);
}

QDateTime currentEnd(const QTimeZone& zone)
{
    return end(Clock::now(), zone);
}

bool isThisWeek(const QDateTime& moment, const QTimeZone& zone)
{
    const QDateTime now = Clock::now();
    return moment >= start(now, zone) && moment < end(now, zone);
}

} // namespace WorkWeek
