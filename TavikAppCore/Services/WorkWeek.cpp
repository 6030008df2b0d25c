#include "WorkWeek.h"

#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"

namespace WorkWeek {

int startHour() { return WorkDay::startHour(); }
int startMinute() { return WorkDay::startMinute(); }

namespace {

QDateTime startWith(const QDateTime& moment, const WorkDay::Window& w, const QTimeZone& zone)
{
    const QDate day = WorkDay::start(moment, w, zone).toTimeZone(zone).date();
    // ISO weeks begin on Monday (dayOfWeek 1).
    const QDateTime monday = day.addDays(1 - day.dayOfWeek()).startOfDay(zone);
    // Hours and minutes are elapsed time, as in the calendar's component arithmetic.
    const QDateTime result = monday.addSecs(qint64(w.startHour) * 3600 + qint64(w.startMinute) * 60);
    return (result.isValid() ? result : monday).toUTC();
}

QDateTime endWith(const QDateTime& moment, const WorkDay::Window& w, const QTimeZone& zone)
{
    const QDateTime s = startWith(moment, w, zone);
    const QDateTime result = s.toTimeZone(zone).addDays(7);
    return (result.isValid() ? result : s.addSecs(604'800)).toUTC();
}

} // namespace

QDateTime start(const QDateTime& moment, const QTimeZone& zone)
{
    return startWith(moment, WorkDay::window(), WorkDay::usableZone(zone));
}

QDateTime end(const QDateTime& moment, const QTimeZone& zone)
{
    return endWith(moment, WorkDay::window(), WorkDay::usableZone(zone));
}

QDateTime currentStart(const QTimeZone& zone)
{
    return start(Clock::now(), zone);
}

QDateTime currentEnd(const QTimeZone& zone)
{
    return end(Clock::now(), zone);
}

bool isThisWeek(const QDateTime& moment, const QTimeZone& givenZone)
{
    const QDateTime now = Clock::now();
    const WorkDay::Window w = WorkDay::window();
    const QTimeZone zone = WorkDay::usableZone(givenZone);
    return moment >= startWith(now, w, zone) && moment < endWith(now, w, zone);
}

} // namespace WorkWeek
