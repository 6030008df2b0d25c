#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <optional>

// The work day: what "today" means everywhere. It starts at a configurable
// wall-clock time (06:00 by default) rather than at midnight, so late-night
// work still counts for the day on which it began.
//
// The window is the one process-wide setting of the core, behind its own
// lock; any thread may read or configure it. Each operation reads it once
// and works on that copy, so a configure() on another thread never mixes
// two windows in one answer. Day arithmetic uses the Gregorian calendar in
// `zone` (the system time zone unless given), so a work day across a
// daylight-saving change lasts 23 or 25 hours. Results are UTC.
namespace WorkDay {

// One reading of the window.
struct Window
{
    int startHour;
    int startMinute;
    int endHour;
    int endMinute;

    bool operator==(const Window&) const = default;
};

Window window();
int startHour();
int startMinute();
int endHour();
int endMinute();

// An absent end takes the start's value. An hour outside 0 to 23 or a minute
// outside 0 to 59 anywhere stores the default 06:00 to 06:00 instead, never
// the previous window.
void configure(qint64 startHour, qint64 startMinute, std::optional<qint64> endHour = std::nullopt,
               std::optional<qint64> endMinute = std::nullopt);
void resetConfiguration();

// The most recent start at or before `moment`: a moment exactly at the start
// time belongs to the new work day.
QDateTime start(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());
QDateTime start(const QDateTime& moment, const Window& window, const QTimeZone& zone);

// The first end time after start(moment). When the end time comes before the
// start time on the clock, that is on the next day. With 09:00 to 18:00 a
// moment at 20:00 has an end before itself: it lies in no work day's window.
QDateTime end(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());
QDateTime end(const QDateTime& moment, const Window& window, const QTimeZone& zone);

QDateTime currentStart(const QTimeZone& zone = QTimeZone::systemTimeZone());

// Inside [currentStart, end of now).
bool isToday(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());

// `zone`, or UTC when it is not valid (TZ names a zone this system does not
// have), as the C library does; the first fallback of the process leaves
// one trace line. Every operation here and in WorkWeek applies it.
QTimeZone usableZone(const QTimeZone& zone);

} // namespace WorkDay
