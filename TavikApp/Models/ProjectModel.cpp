#include "ProjectModel.h"

#include "TaskModel.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& ProjectModel::description()
{
    static const RecordClass cls(u"ProjectModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::text(u"name"_s),
                                     Fields::text(u"colorHex"_s),
                                     Fields::int64(u"sortOrder"_s),
                                     Fields::date(u"createdAt"_s),
                                     Fields::toMany(u"tasks"_s, u"TaskModel"_s, u"project"_s, DeleteRule::nullify),
                                 },
                                 [] { return RecordClass::make<ProjectModel>(); });
    return cls;
}

std::shared_ptr<ProjectModel> ProjectModel::make(QString name, QString colorHex, qint64 sortOrder)
{
    auto p = std::make_shared<ProjectModel>();
    p->setId(QUuid::createUuid());
    p->setName(name);
    p->setColorHex(colorHex);
    p->setSortOrder(sortOrder);
    p->setCreatedAt(Clock::now());
    return p;
}

QList<std::shared_ptr<TaskModel>> ProjectModel::tasks() const
{
    return related<TaskModel>(F::tasks);
}
