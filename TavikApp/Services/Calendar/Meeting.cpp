#include "Meeting.h"

#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

Meeting Meeting::from(const CalendarEvent& event)
{
    Meeting m;
    // Without an identifier a meeting cannot be told apart on the next read.
    m.id = event.identifier ? *event.identifier : UuidText::format(QUuid::createUuid());
    m.title = event.title ? *event.title : u"(제목 없음)"_s;
    m.start = event.start;
    m.end = event.end;
    m.location = nilIfEmpty(event.location);
    m.url = event.url;
    for (const CalendarEvent::Participant& p : event.attendees)
        m.attendees.append(p.name ? *p.name : p.url.toString(QUrl::FullyEncoded));
    m.isAllDay = event.isAllDay;
    m.isOrganizer = event.organizerIsCurrentUser.value_or(false);
    m.notes = event.notes;
    m.calendarName = event.calendarTitle;
    return m;
}

Meeting Meeting::fromWeb(const WebCalendarEventModel& row)
{
    Meeting m;
    m.id = row.sourceKey();
    m.title = row.title();
    m.start = row.startDate();
    m.end = row.endDate();
    m.location = nilIfEmpty(row.location());
    // The video-meeting link wins even when it does not read as a URL.
    m.url = urlFromText(row.meetLink() ? row.meetLink() : row.url());
    m.attendees = row.attendees();
    m.isAllDay = row.isAllDay();
    m.isOrganizer = false;
    m.notes = row.notes();
    m.calendarName = row.calendarName() ? *row.calendarName() : u"Google Calendar (web)"_s;
    return m;
}

double Meeting::duration() const
{
    return double(start.msecsTo(end)) / 1000.0;
}

bool Meeting::isPast(const QDateTime& now) const
{
    return end < now;
}

bool Meeting::isOngoing(const QDateTime& now) const
{
    return start <= now && now < end;
}

size_t qHash(const Meeting& m, size_t seed)
{
    QtPrivate::QHashCombine combine;
    const auto optional = [&](size_t s, const auto& value) {
        s = combine(s, value.has_value());
        return value ? combine(s, *value) : s;
    };
    seed = combine(seed, m.id);
    seed = combine(seed, m.title);
    seed = combine(seed, m.start);
    seed = combine(seed, m.end);
    seed = optional(seed, m.location);
    seed = optional(seed, m.url);
    seed = combine(seed, m.attendees);
    seed = combine(seed, m.isAllDay);
    seed = combine(seed, m.isOrganizer);
    seed = optional(seed, m.notes);
    return optional(seed, m.calendarName);
}
