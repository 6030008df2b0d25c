#include "HiddenMeetingModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& HiddenMeetingModel::description()
{
    static const RecordClass cls(
        u"HiddenMeetingModel"_s,
        {
            Fields::text(u"meetingId"_s).unique(),
            Fields::date(u"hiddenAt"_s),
            Fields::text(u"title"_s).optional(),
            Fields::text(u"kindRaw"_s).defaults(u"hide"_s),
        },
        [] { return RecordClass::make<HiddenMeetingModel>(); });
    return cls;
}

std::shared_ptr<HiddenMeetingModel> HiddenMeetingModel::make(QString meetingId, std::optional<QString> title,
                                                             HiddenMeetingKind kind)
{
    auto r = std::make_shared<HiddenMeetingModel>();
    r->setMeetingId(meetingId);
    r->setHiddenAt(Clock::now());
    r->setTitle(title);
    r->setKind(kind);
    return r;
}


QString toRaw(HiddenMeetingKind kind)
{
    return kind == HiddenMeetingKind::deleted ? u"deleted"_s : u"hide"_s;
}

std::optional<HiddenMeetingKind> hiddenMeetingKindFromRaw(QStringView raw)
{
    if (raw == u"hide")
        return HiddenMeetingKind::hide;
    if (raw == u"deleted")
        return HiddenMeetingKind::deleted;
    return std::nullopt;
}

HiddenMeetingKind HiddenMeetingModel::kind() const
{
    return hiddenMeetingKindFromRaw(kindRaw()).value_or(HiddenMeetingKind::hide);
}

void HiddenMeetingModel::setKind(HiddenMeetingKind kind)
{
    setKindRaw(toRaw(kind));
}
