#include "TaskCommentModel.h"

#include "TaskModel.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& TaskCommentModel::description()
{
    static const RecordClass cls(u"TaskCommentModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::text(u"text"_s),
                                     Fields::date(u"createdAt"_s),
                                     Fields::toOne(u"task"_s, u"TaskModel"_s),
                                 },
                                 [] { return RecordClass::make<TaskCommentModel>(); });
    return cls;
}

std::shared_ptr<TaskCommentModel> TaskCommentModel::make(QString text, std::optional<QDateTime> createdAt)
{
    auto c = std::make_shared<TaskCommentModel>();
    c->setId(QUuid::createUuid());
    c->setText(text);
    c->setCreatedAt(createdAt.value_or(Clock::now()));
    return c;
}

std::shared_ptr<TaskModel> TaskCommentModel::task() const
{
    return ref<TaskModel>(F::task);
}

void TaskCommentModel::setTask(const std::shared_ptr<TaskModel>& task)
{
    setReference(F::task, task);
}
