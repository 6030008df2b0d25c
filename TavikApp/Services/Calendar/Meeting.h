#pragma once

#include "TavikApp/Services/Calendar/CalendarStore.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class WebCalendarEventModel;

// One calendar meeting, from the desktop's calendar store or from a stored
// web calendar row; every reader sees the same fields whatever the source.
// Hidden and attended marks store `id`, so a source must give a meeting the
// same id on every read.
struct Meeting
{
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    std::optional<QString> location; // never empty
    std::optional<QUrl> url;
    QStringList attendees;
    bool isAllDay = false;
    bool isOrganizer = false;
    std::optional<QString> notes;
    std::optional<QString> calendarName;

    static Meeting from(const CalendarEvent& event);
    static Meeting fromWeb(const WebCalendarEventModel& row);

    // Seconds; negative when the end lies before the start.
    double duration() const;
    bool isPast(const QDateTime& now = Clock::now()) const;
    bool isOngoing(const QDateTime& now = Clock::now()) const;

    bool operator==(const Meeting&) const = default;
};

size_t qHash(const Meeting& meeting, size_t seed = 0);
