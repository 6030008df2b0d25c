#include "DoneGroupRow.h"

#include "DoneRow.h"

#include "TavikApp/Models/TaskModel.h"

using namespace Qt::StringLiterals;

DoneGroupRow::DoneGroupRow(TaskOperations& ops, Group group, Seconds secondsByTask, QWidget* parent)
    : TodayGroupRow(parent)
    , m_ops(ops)
{
    setObjectName(u"DoneGroupRow"_s);
    setGroupAndSeconds(std::move(group), std::move(secondsByTask));
}

void DoneGroupRow::setGroup(Group group, Seconds secondsByTask)
{
    setGroupAndSeconds(std::move(group), std::move(secondsByTask));
}

DoneRow* DoneGroupRow::representativeDoneRow() const
{
    return static_cast<DoneRow*>(representativeRow());
}

TodayTaskRow* DoneGroupRow::makeRow(const std::shared_ptr<TaskModel>& task, bool representative)
{
    return new DoneRow(m_ops, task, trackedFor(task->id(), representative),
                       representative ? group().source : std::nullopt);
}

void DoneGroupRow::updateRow(TodayTaskRow* row, const std::shared_ptr<TaskModel>& task, bool representative)
{
    static_cast<DoneRow*>(row)->setInputs(task, trackedFor(task->id(), representative),
                                          representative ? group().source : std::nullopt);
}
