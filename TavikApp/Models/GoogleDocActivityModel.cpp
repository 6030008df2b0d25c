#include "GoogleDocActivityModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& GoogleDocActivityModel::description()
{
    static const RecordClass cls(
        u"GoogleDocActivityModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"docId"_s),
            Fields::text(u"kind"_s),
            Fields::text(u"title"_s),
            Fields::text(u"url"_s).optional(),
            Fields::boolean(u"didEdit"_s),
            Fields::real(u"activeSeconds"_s).defaults(0.0),
            Fields::date(u"openedAt"_s),
            Fields::date(u"lastActiveAt"_s),
            Fields::date(u"capturedAt"_s),
        },
        [] { return RecordClass::make<GoogleDocActivityModel>(); },
        {{u"docId"_s, u"openedAt"_s}, {u"lastActiveAt"_s}});
    return cls;
}

std::shared_ptr<GoogleDocActivityModel> GoogleDocActivityModel::make(QString docId, QString kind, QString title,
                                                                     std::optional<QString> url, bool didEdit,
                                                                     double activeSeconds, QDateTime openedAt,
                                                                     QDateTime lastActiveAt)
{
    auto r = std::make_shared<GoogleDocActivityModel>();
    r->setId(QUuid::createUuid());
    r->setDocId(docId);
    r->setKind(kind);
    r->setTitle(title);
    r->setUrl(url);
    r->setDidEdit(didEdit);
    r->setActiveSeconds(activeSeconds);
    r->setOpenedAt(openedAt);
    r->setLastActiveAt(lastActiveAt);
    r->setCapturedAt(Clock::now());
    return r;
}

