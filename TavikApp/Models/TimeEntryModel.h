#pragma once

#include "TavikApp/Models/Store/Record.h"

class TaskModel;

// A span of time spent on a task.
class TimeEntryModel : public Record
{
public:
    struct F
    {
        enum : int { id, startTime, endTime, note, isManual, task };
    };
    static const RecordClass& description();
    TimeEntryModel() : Record(description()) {}

    static std::shared_ptr<TimeEntryModel> make(const std::shared_ptr<TaskModel>& task, QDateTime startTime,
                                                QDateTime endTime, std::optional<QString> note,
                                                bool isManual = true);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QDateTime, startTime, setStartTime, F::startTime)
    TAVIK_FIELD(QDateTime, endTime, setEndTime, F::endTime)
    TAVIK_FIELD(std::optional<QString>, note, setNote, F::note)
    TAVIK_FIELD(bool, isManual, setIsManual, F::isManual)
    std::shared_ptr<TaskModel> task() const;
    void setTask(const std::shared_ptr<TaskModel>& task);

    // Seconds from start to end, not clamped.
    double duration() const;
};
