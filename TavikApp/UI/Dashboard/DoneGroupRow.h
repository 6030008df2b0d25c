#pragma once

#include "TodayGroupRow.h"

class DoneRow;
class TaskOperations;

// A group of the done panel: DoneRows, the representative's with the
// group's source link.
class DoneGroupRow : public TodayGroupRow
{
    Q_OBJECT

public:
    DoneGroupRow(TaskOperations& ops, Group group, Seconds secondsByTask, QWidget* parent = nullptr);

    // New inputs: rows kept by task, `expanded` kept.
    void setGroup(Group group, Seconds secondsByTask);

    DoneRow* representativeDoneRow() const;

protected:
    TodayTaskRow* makeRow(const std::shared_ptr<TaskModel>& task, bool representative) override;
    void updateRow(TodayTaskRow* row, const std::shared_ptr<TaskModel>& task, bool representative) override;

private:
    TaskOperations& m_ops;
};
