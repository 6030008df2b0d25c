#include "WorkPunchModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& WorkPunchModel::description()
{
    static const RecordClass cls(u"WorkPunchModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::date(u"punchInAt"_s),
                                     Fields::date(u"punchOutAt"_s).optional(),
                                     Fields::text(u"note"_s).optional(),
                                 },
                                 [] { return RecordClass::make<WorkPunchModel>(); });
    return cls;
}

std::shared_ptr<WorkPunchModel> WorkPunchModel::make(std::optional<QDateTime> punchInAt,
                                                     std::optional<QDateTime> punchOutAt, std::optional<QString> note)
{
    auto p = std::make_shared<WorkPunchModel>();
    p->setId(QUuid::createUuid());
    p->setPunchInAt(punchInAt.value_or(Clock::now()));
    p->setPunchOutAt(punchOutAt);
    p->setNote(note);
    return p;
}

double WorkPunchModel::duration() const
{
    const QDateTime end = punchOutAt().value_or(Clock::now());
    return static_cast<double>(punchInAt().msecsTo(end)) / 1000.0;
}
