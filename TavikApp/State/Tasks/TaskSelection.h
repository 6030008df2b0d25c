#pragma once

#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

class RecordContext;
class TaskModel;

// The one selected task of the task screens, shared by the list, the board
// and the detail pane; `changed` follows every change of it.
class TaskSelection : public QObject
{
    Q_OBJECT

public:
    explicit TaskSelection(QObject* parent = nullptr) : QObject(parent) {}

    const std::shared_ptr<TaskModel>& task() const { return m_task; }
    std::optional<QUuid> id() const;
    bool isSelected(const QUuid& id) const;

    void select(const std::shared_ptr<TaskModel>& task);
    void clear() { select(nullptr); }
    // The stored task with `id`, fetched from `context` (so a task inserted
    // a moment ago is found); none when there is no such task or the read fails.
    void selectId(RecordContext& context, const QUuid& id);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<TaskModel> m_task;
};
