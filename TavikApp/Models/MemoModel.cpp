#include "MemoModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& MemoModel::description()
{
    static const RecordClass cls(u"MemoModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::text(u"title"_s),
                                     Fields::text(u"bodyText"_s),
                                     Fields::date(u"memoDate"_s),
                                     Fields::date(u"targetDate"_s).optional(),
                                     Fields::boolean(u"targetNotified"_s),
                                     Fields::date(u"createdAt"_s),
                                     Fields::date(u"updatedAt"_s),
                                 },
                                 [] { return RecordClass::make<MemoModel>(); });
    return cls;
}

std::shared_ptr<MemoModel> MemoModel::make(QString title, QString bodyText, std::optional<QDateTime> memoDate,
                                           std::optional<QDateTime> targetDate)
{
    auto m = std::make_shared<MemoModel>();
    m->setId(QUuid::createUuid());
    m->setTitle(title);
    m->setBodyText(bodyText);
    m->setMemoDate(memoDate.value_or(Clock::now()));
    m->setTargetDate(targetDate);
    m->setTargetNotified(false);
    m->setCreatedAt(Clock::now());
    m->setUpdatedAt(Clock::now()); // read again: never earlier than createdAt
    return m;
}
