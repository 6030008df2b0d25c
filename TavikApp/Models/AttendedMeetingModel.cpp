#include "AttendedMeetingModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& AttendedMeetingModel::description()
{
    static const RecordClass cls(
        u"AttendedMeetingModel"_s,
        {
            Fields::text(u"meetingId"_s).unique(),
            Fields::text(u"title"_s).optional(),
            Fields::date(u"attendedAt"_s),
            Fields::date(u"meetingStart"_s).optional(),
            Fields::date(u"meetingEnd"_s).optional(),
            Fields::uuid(u"taskId"_s).optional(),
        },
        [] { return RecordClass::make<AttendedMeetingModel>(); });
    return cls;
}

std::shared_ptr<AttendedMeetingModel> AttendedMeetingModel::make(QString meetingId, std::optional<QString> title,
                                                                 std::optional<QDateTime> start,
                                                                 std::optional<QDateTime> end,
                                                                 std::optional<QUuid> taskId)
{
    auto r = std::make_shared<AttendedMeetingModel>();
    r->setMeetingId(meetingId);
    r->setTitle(title);
    r->setAttendedAt(Clock::now());
    r->setMeetingStart(start);
    r->setMeetingEnd(end);
    r->setTaskId(taskId);
    return r;
}

