#include "TodayGroupEdits.h"

#include "TavikApp/Models/Store/RecordContext.h"

using namespace Qt::StringLiterals;

namespace {

void regroup(TaskModel& task, const std::optional<QUuid>& group)
{
    task.setManualGroupId(group);
    task.setManualUngrouped(!group.has_value());
}

// The first stored task with the id, as a fetch of every task would find it.
std::shared_ptr<TaskModel> firstWithId(const QList<std::shared_ptr<TaskModel>>& tasks, const QUuid& id)
{
    for (const auto& t : tasks)
        if (t->id() == id)
            return t;
    return nullptr;
}

} // namespace

void TodayGroupEdits::mergeTasks(const QUuid& draggedId, const QUuid& targetId)
{
    if (draggedId == targetId)
        return;
    QString error;
    const auto pair = m_context.fetch<TaskModel>(
        FetchDescriptor{Where::in(u"id"_s, {QVariant::fromValue(draggedId), QVariant::fromValue(targetId)}), {}},
        &error);
    if (!error.isEmpty())
        return;
    const auto dragged = firstWithId(pair, draggedId);
    const auto target = firstWithId(pair, targetId);
    if (!dragged || !target)
        return;
    const auto draggedGroup = dragged->manualGroupId();
    const auto targetGroup = target->manualGroupId();
    const QUuid chosen = targetGroup.value_or(draggedGroup.value_or(QUuid::createUuid()));

    QVariantList groups;
    if (draggedGroup)
        groups.append(QVariant::fromValue(*draggedGroup));
    if (targetGroup)
        groups.append(QVariant::fromValue(*targetGroup));
    if (!groups.isEmpty()) {
        const auto members =
            m_context.fetch<TaskModel>(FetchDescriptor{Where::in(u"manualGroupId"_s, groups), {}}, &error);
        if (!error.isEmpty())
            return;
        for (const auto& m : members)
            regroup(*m, chosen);
    }
    regroup(*dragged, chosen);
    regroup(*target, chosen);
    m_context.save();
}

void TodayGroupEdits::splitTask(const QUuid& taskId)
{
    QString error;
    const auto task = m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, QVariant::fromValue(taskId)), {}, &error);
    if (!task)
        return;
    regroup(*task, std::nullopt);
    m_context.save();
}

void TodayGroupEdits::dissolveGroup(const TodayData::TaskGroup& group)
{
    for (const auto& t : group.allTasks())
        regroup(*t, std::nullopt);
    m_context.save();
}
