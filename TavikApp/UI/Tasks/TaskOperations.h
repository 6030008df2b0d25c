#pragma once

#include "TaskSections.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class ApiService;
class QMenu;
class QMessageBox;
class QWidget;
class RecordContext;
class TaskModel;
class TaskSelection;

// The four columns of the board, in screen order; the raw value is the title.
enum class TaskColumn { today, week, later, done };
QString toRaw(TaskColumn column);
std::optional<TaskColumn> taskColumnFromRaw(QStringView raw);
const QList<TaskColumn>& allTaskColumns();

// The record changes of the task screens (list and board): the moves, the
// completion and tracking toggles and the deletion with its confirmation.
// Each change is saved, then pushed to the backend (or deleted there) also
// when the save failed: held back, a change that no later save stores would
// reach neither the disk nor the backend. A failed save writes one log line
// with the store's reason.
class TaskOperations : public QObject
{
    Q_OBJECT

public:
    TaskOperations(AppState& state, RecordContext& context, ApiService& api, QObject* parent = nullptr);
    TaskOperations(AppState& state, RecordContext& context, QObject* parent = nullptr);

    AppState& state() const { return m_state; }
    RecordContext& context() const { return m_context; }

    // The stored task with `id` (pending changes included), or none.
    std::shared_ptr<TaskModel> find(const QUuid& id) const;

    // The list's move to today or later: bucket set, due date cleared. An
    // unknown or completed task is refused (false): nothing changes.
    bool moveTask(const QUuid& id, bool toLater);
    // The board's drop: the column's whole row of changes, whatever the
    // task's state (its own column included). False for an unknown id.
    bool dropOnColumn(const QUuid& id, TaskColumn column);
    // The due date a drop on the week column gives: todayEnd, or on the
    // last work day (todayEnd not before weekEnd) one minute before weekEnd.
    static QDateTime defaultWeekDueDate(const TaskSections::Snapshot& snapshot);

    // Stops the task when it is the active one, else makes it the active one.
    void toggleTracking(const TaskModel& task);
    // Completing the active task stops it; reopening starts nothing.
    void toggleCompletion(const std::shared_ptr<TaskModel>& task);

    // Stops the task when active, clears it from `selection`, removes it
    // (its comments go with it) and deletes it on the backend.
    void deleteTask(const std::shared_ptr<TaskModel>& task, TaskSelection* selection = nullptr);
    // The window-modal confirmation "삭제" over `window`: its "삭제" deletes
    // the task, "취소" or Esc keep it. One at a time: a new one replaces an
    // open one.
    QMessageBox* confirmDeletion(const std::shared_ptr<TaskModel>& task, QWidget* window,
                                 TaskSelection* selection = nullptr);
    const std::shared_ptr<TaskModel>& pendingDeletion() const { return m_pendingDeletion; }
    QMessageBox* deletionDialog() const;

    // The save-and-push step for a task changed elsewhere (row, pane).
    void saveTask(const std::shared_ptr<TaskModel>& task);
    // Saves what the context holds (comments: nothing to push); false and
    // one log line when the store refuses.
    bool saveContext();

Q_SIGNALS:
    void pendingDeletionChanged();

private:
    // Saves, then pushes `pushed`, or deletes `deletedId` remotely.
    void commit(const std::shared_ptr<TaskModel>& pushed, const QUuid& deletedId = {});
    void setPendingDeletion(std::shared_ptr<TaskModel> task);

    AppState& m_state;
    RecordContext& m_context;
    ApiService& m_api;
    std::shared_ptr<TaskModel> m_pendingDeletion;
    QPointer<QMessageBox> m_dialog;
};

// The menu of a task's row or card: "열기" (`open`), the tracking toggle,
// the completion toggle, a divider when asked, and "삭제" (`remove`).
QMenu* taskMenu(TaskOperations& operations, const std::shared_ptr<TaskModel>& task, QWidget* parent,
                std::function<void()> open, std::function<void()> remove, bool divider);
