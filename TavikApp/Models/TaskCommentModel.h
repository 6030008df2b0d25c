#pragma once

#include "TavikApp/Models/Store/Record.h"

class TaskModel;

// A note the user wrote on a task.
class TaskCommentModel : public Record
{
public:
    struct F
    {
        enum : int { id, text, createdAt, task };
    };
    static const RecordClass& description();
    TaskCommentModel() : Record(description()) {}

    // `createdAt` absent: now.
    static std::shared_ptr<TaskCommentModel> make(QString text, std::optional<QDateTime> createdAt = {});

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, text, setText, F::text)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    std::shared_ptr<TaskModel> task() const;
    void setTask(const std::shared_ptr<TaskModel>& task);
};
