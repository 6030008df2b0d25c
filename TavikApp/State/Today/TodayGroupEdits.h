#pragma once

#include "TodayData.h"

class RecordContext;

// The three edits of the dashboard's group rows. They write the two grouping
// fields of tasks in the given context and save it once; nothing is pushed
// (the fields travel with the task's next push made for another reason).
// A failed fetch changes nothing; a failed save leaves the changes pending.
class TodayGroupEdits
{
public:
    explicit TodayGroupEdits(RecordContext& context) : m_context(context) {}

    // The dragged task and its manual group join the target's group.
    void mergeTasks(const QUuid& draggedId, const QUuid& targetId);
    // The task leaves its manual group and automatic grouping.
    void splitTask(const QUuid& taskId);
    // Every member leaves its manual group and automatic grouping.
    void dissolveGroup(const TodayData::TaskGroup& group);

private:
    RecordContext& m_context;
};
