#pragma once

#include <QDateTime>
#include <QTimeZone>

// The work week: Monday at the work-day start time to the next Monday at that
// time, whatever the locale's first weekday. A moment early on Monday, before
// the work day starts, still belongs to the previous week.
namespace WorkWeek {

int startHour();   // WorkDay::startHour()
int startMinute(); // WorkDay::startMinute()

QDateTime start(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());
// Seven calendar days after start(moment).
QDateTime end(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());

QDateTime currentStart(const QTimeZone& zone = QTimeZone::systemTimeZone());
QDateTime currentEnd(const QTimeZone& zone = QTimeZone::systemTimeZone());

// Inside [currentStart, currentEnd).
bool isThisWeek(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace WorkWeek
