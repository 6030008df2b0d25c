#pragma once

#include "TavikApp/Services/Calendar/CalendarStore.h"

// A calendar store that answers from a script, for what the desktop's store
// never gives: the denied, restricted and write-only statuses, a refused
// request, events without an identifier or with an empty title.
class ScriptedCalendarStore : public CalendarStore
{
public:
    CalendarAuthorizationStatus status = CalendarAuthorizationStatus::notDetermined;
    CalendarAccessAnswer answer;
    QList<CalendarInfo> calendarList;
    QList<CalendarEvent> eventList;

    int requests = 0;
    int eventQueries = 0;

    CalendarAuthorizationStatus authorizationStatus() override { return status; }

    QCoro::Task<CalendarAccessAnswer> requestFullAccess() override
    {
        ++requests;
        co_return CalendarAccessAnswer(answer); // a copy: co_return of a member would move it
    }

    QCoro::Task<QList<CalendarInfo>> calendars() override { co_return QList<CalendarInfo>(calendarList); }

    QCoro::Task<QList<CalendarEvent>> events(QDateTime, QDateTime, QList<CalendarInfo>) override
    {
        ++eventQueries;
        co_return QList<CalendarEvent>(eventList);
    }
};
