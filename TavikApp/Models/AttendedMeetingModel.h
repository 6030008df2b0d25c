#pragma once

#include "TavikApp/Models/Store/Record.h"

// A calendar meeting the user marked as attended, unique by the meeting's id.
class AttendedMeetingModel : public Record
{
public:
    struct F
    {
        enum : int { meetingId, title, attendedAt, meetingStart, meetingEnd, taskId };
    };
    static const RecordClass& description();
    AttendedMeetingModel() : Record(description()) {}

    static std::shared_ptr<AttendedMeetingModel> make(QString meetingId, std::optional<QString> title,
                                                      std::optional<QDateTime> start, std::optional<QDateTime> end,
                                                      std::optional<QUuid> taskId);

    TAVIK_FIELD(QString, meetingId, setMeetingId, F::meetingId)
    TAVIK_FIELD(std::optional<QString>, title, setTitle, F::title)
    TAVIK_FIELD(QDateTime, attendedAt, setAttendedAt, F::attendedAt)
    TAVIK_FIELD(std::optional<QDateTime>, meetingStart, setMeetingStart, F::meetingStart)
    TAVIK_FIELD(std::optional<QDateTime>, meetingEnd, setMeetingEnd, F::meetingEnd)
    TAVIK_FIELD(std::optional<QUuid>, taskId, setTaskId, F::taskId)
};
