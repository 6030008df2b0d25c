#pragma once

#include "TavikApp/Models/Store/Record.h"

// One calendar event from the web calendar or the Google Calendar API, unique by its source key.
class WebCalendarEventModel : public Record
{
public:
    struct F
    {
        enum : int { sourceKey, id, title, startDate, endDate, location, notes, calendarName, participantsBlob, url, meetLink, isAllDay, status, capturedAt };
    };
    static const RecordClass& description();
    WebCalendarEventModel() : Record(description()) {}

    static std::shared_ptr<WebCalendarEventModel> make(QString sourceKey, QString title, QDateTime start, QDateTime end,
                                                       std::optional<QString> calendarName,
                                                       const QStringList& attendees, std::optional<QString> url,
                                                       bool isAllDay, std::optional<QString> location,
                                                       std::optional<QString> notes, std::optional<QString> meetLink,
                                                       std::optional<QString> status);

    TAVIK_FIELD(QString, sourceKey, setSourceKey, F::sourceKey)
    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, title, setTitle, F::title)
    TAVIK_FIELD(QDateTime, startDate, setStartDate, F::startDate)
    TAVIK_FIELD(QDateTime, endDate, setEndDate, F::endDate)
    TAVIK_FIELD(std::optional<QString>, location, setLocation, F::location)
    TAVIK_FIELD(std::optional<QString>, notes, setNotes, F::notes)
    TAVIK_FIELD(std::optional<QString>, calendarName, setCalendarName, F::calendarName)
    TAVIK_FIELD(QString, participantsBlob, setParticipantsBlob, F::participantsBlob)
    TAVIK_FIELD(std::optional<QString>, url, setUrl, F::url)
    TAVIK_FIELD(std::optional<QString>, meetLink, setMeetLink, F::meetLink)
    TAVIK_FIELD(bool, isAllDay, setIsAllDay, F::isAllDay)
    TAVIK_FIELD(std::optional<QString>, status, setStatus, F::status)
    TAVIK_FIELD(QDateTime, capturedAt, setCapturedAt, F::capturedAt)

    QStringList attendees() const;
};
