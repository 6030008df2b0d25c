#include "TaskSelection.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"

using namespace Qt::StringLiterals;

std::optional<QUuid> TaskSelection::id() const
{
    if (!m_task)
        return std::nullopt;
    return m_task->id();
}

bool TaskSelection::isSelected(const QUuid& id) const
{
    return m_task && m_task->id() == id;
}

void TaskSelection::select(const std::shared_ptr<TaskModel>& task)
{
    if (task == m_task)
        return;
    m_task = task;
    Q_EMIT changed();
}

void TaskSelection::selectId(RecordContext& context, const QUuid& id)
{
    select(context.fetchFirst<TaskModel>(Where::eq(u"id"_s, id)));
}
