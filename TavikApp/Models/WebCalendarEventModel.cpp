#include "WebCalendarEventModel.h"

#include "BlobList.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& WebCalendarEventModel::description()
{
    static const RecordClass cls(
        u"WebCalendarEventModel"_s,
        {
            Fields::text(u"sourceKey"_s).unique(),
            Fields::uuid(u"id"_s),
            Fields::text(u"title"_s),
            Fields::date(u"startDate"_s),
            Fields::date(u"endDate"_s),
            Fields::text(u"location"_s).optional(),
            Fields::text(u"notes"_s).optional(),
            Fields::text(u"calendarName"_s).optional(),
            Fields::text(u"participantsBlob"_s),
            Fields::text(u"url"_s).optional(),
            Fields::text(u"meetLink"_s).optional(),
            Fields::boolean(u"isAllDay"_s),
            Fields::text(u"status"_s).optional(),
            Fields::date(u"capturedAt"_s),
        },
        [] { return RecordClass::make<WebCalendarEventModel>(); },
        {{u"startDate"_s, u"endDate"_s}, {u"endDate"_s}});
    return cls;
}

std::shared_ptr<WebCalendarEventModel> WebCalendarEventModel::make(QString sourceKey, QString title, QDateTime start,
                                                                   QDateTime end, std::optional<QString> calendarName,
                                                                   const QStringList& attendees,
                                                                   std::optional<QString> url, bool isAllDay,
                                                                   std::optional<QString> location,
                                                                   std::optional<QString> notes,
                                                                   std::optional<QString> meetLink,
                                                                   std::optional<QString> status)
{
    auto r = std::make_shared<WebCalendarEventModel>();
    r->setSourceKey(sourceKey);
    r->setId(QUuid::createUuid());
    r->setTitle(title);
    r->setStartDate(start);
    r->setEndDate(end);
    r->setLocation(location);
    r->setNotes(notes);
    r->setCalendarName(calendarName);
    r->setParticipantsBlob(BlobList::join(attendees, u'\n'));
    r->setUrl(url);
    r->setMeetLink(meetLink);
    r->setIsAllDay(isAllDay);
    r->setStatus(status);
    r->setCapturedAt(Clock::now());
    return r;
}


QStringList WebCalendarEventModel::attendees() const
{
    return BlobList::split(participantsBlob(), u'\n');
}
