#pragma once

#include "TodayGroupRow.h"

#include <functional>

class ChatConversationModel;
class TaskOperations;
class TodoRow;

// A group of the to-do panel: TodoRows, each with its task's linked chat
// (the AI mark, the chat address) and whether it is the active task. The
// representative's address is the group's source link first, of any kind.
class TodoGroupRow : public TodayGroupRow
{
    Q_OBJECT

public:
    using ChatLookup = std::function<std::shared_ptr<ChatConversationModel>(const QUuid&)>;

    TodoGroupRow(TaskOperations& ops, Group group, Seconds secondsByTask, ChatLookup chatLookup,
                 std::optional<QUuid> activeTaskId, QWidget* parent = nullptr);

    // New inputs: rows kept by task, `expanded` kept.
    void setGroup(Group group, Seconds secondsByTask, std::optional<QUuid> activeTaskId);
    void setChatLookup(ChatLookup chatLookup);

    TodoRow* representativeTodoRow() const;

protected:
    TodayTaskRow* makeRow(const std::shared_ptr<TaskModel>& task, bool representative) override;
    void updateRow(TodayTaskRow* row, const std::shared_ptr<TaskModel>& task, bool representative) override;

private:
    struct Inputs
    {
        double tracked = 0;
        bool isAuto = false;
        std::optional<QString> chatUrl;
        bool isActive = false;
    };
    Inputs inputsFor(const TaskModel& task, bool representative) const;

    TaskOperations& m_ops;
    ChatLookup m_chatLookup;
    std::optional<QUuid> m_activeTaskId;
};
