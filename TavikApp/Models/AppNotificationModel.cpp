#include "AppNotificationModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& AppNotificationModel::description()
{
    static const RecordClass cls(u"AppNotificationModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::text(u"kind"_s),
                                     Fields::text(u"title"_s),
                                     Fields::text(u"bodyText"_s).optional(),
                                     Fields::uuid(u"refId"_s).optional(),
                                     Fields::date(u"createdAt"_s),
                                     Fields::date(u"readAt"_s).optional(),
                                 },
                                 [] { return RecordClass::make<AppNotificationModel>(); });
    return cls;
}

std::shared_ptr<AppNotificationModel> AppNotificationModel::make(QString kind, QString title,
                                                                 std::optional<QString> bodyText,
                                                                 std::optional<QUuid> refId)
{
    auto n = std::make_shared<AppNotificationModel>();
    n->setId(QUuid::createUuid());
    n->setKind(kind);
    n->setTitle(title);
    n->setBodyText(bodyText);
    n->setRefId(refId);
    n->setCreatedAt(Clock::now());
    return n;
}
