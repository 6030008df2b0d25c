#pragma once

#include "TaskSections.h"

#include <QDate>
#include <QObject>
#include <QUuid>
#include <memory>
#include <optional>

class AppState;
class ApiService;
class RecordContext;
class TaskCommentModel;
class TaskModel;
class TaskSelection;

// The four columns of the board, in screen order; the raw value is the title.
enum class TaskColumn { today, week, later, done };
QString toRaw(TaskColumn column);
std::optional<TaskColumn> taskColumnFromRaw(QStringView raw);
const QList<TaskColumn>& allTaskColumns();

// The record changes of the task screens (list, board, detail pane and
// comments) and of the Today page's task rows: the moves, the completion
// and tracking toggles, the deletion, the detail pane's fields and the
// comments. Each change of a task is saved, then pushed to the backend (or
// deleted there) also when the save failed: held back, a change that no
// later save stores would reach neither the disk nor the backend. A failed
// save writes one log line with the store's reason. The screens' widgets
// (confirmations, menus) sit on top of it in TaskOperations.
class TaskEdits : public QObject
{
    Q_OBJECT

public:
    TaskEdits(AppState& state, RecordContext& context, ApiService& api, QObject* parent = nullptr);

    AppState& state() const { return m_state; }
    RecordContext& context() const { return m_context; }

    // The stored task with `id` (pending changes included), or none.
    std::shared_ptr<TaskModel> find(const QUuid& id) const;

    // The list's move to today or later: bucket set, due date cleared. An
    // unknown or completed task is refused (false): nothing changes.
    bool moveTask(const QUuid& id, bool toLater);
    // The detail pane's move: "오늘로" (`toToday`) or "언젠가로", due date cleared.
    void moveFromPane(const std::shared_ptr<TaskModel>& task, bool toToday);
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
    // The Today to-do row's completion: only completes; stops tracking when
    // the row showed the task as the active one.
    void complete(const std::shared_ptr<TaskModel>& task, bool shownActive);

    // Stops the task when active, clears it from `selection`, removes it
    // (its comments go with it) and deletes it on the backend.
    void deleteTask(const std::shared_ptr<TaskModel>& task, TaskSelection* selection = nullptr);
    // The task a confirmation asks about, while it is open.
    const std::shared_ptr<TaskModel>& pendingDeletion() const { return m_pendingDeletion; }

    // The detail pane's editors write into the record; the pane's observer
    // saves through saveTask. Each does nothing without a task.
    void setTitle(const std::shared_ptr<TaskModel>& task, const QString& title);
    // On: the due date it had, or now; off: none. The bucket becomes today.
    void setDueSwitch(const std::shared_ptr<TaskModel>& task, bool on);
    // A picked day keeps the time of day it had (now's for an undated task).
    void pickDueDay(const std::shared_ptr<TaskModel>& task, QDate date);
    // `day` at the task's due time of day (now's for an undated task), in UTC.
    static QDateTime dueOnDay(const TaskModel& task, QDate day);
    void setPriorityRaw(const std::shared_ptr<TaskModel>& task, int raw);
    void setEstimate(const std::shared_ptr<TaskModel>& task, std::optional<double> seconds);
    // Empty text: no notes.
    void setNotes(const std::shared_ptr<TaskModel>& task, const QString& text);
    // The notes a typed text stands for: none for empty text.
    static std::optional<QString> notesFromText(const QString& text);

    // A comment on `task` made now and saved; false (nothing made) for
    // empty text or a deleted task.
    bool addComment(const std::shared_ptr<TaskModel>& task, const QString& text);
    void deleteComment(const std::shared_ptr<TaskCommentModel>& comment);

    // The save-and-push step for a task changed elsewhere (row, pane).
    void saveTask(const std::shared_ptr<TaskModel>& task);
    // Saves what the context holds (comments: nothing to push); false and
    // one log line when the store refuses.
    bool saveContext();

    // Every task change's step, also the Today task sheet's: `context`
    // saved (saveContext), then `task` pushed, also after a refused save.
    static void saveAndPush(RecordContext& context, ApiService& api, const TaskModel& task);
    static bool saveContext(RecordContext& context);

Q_SIGNALS:
    void pendingDeletionChanged();

protected:
    void setPendingDeletion(std::shared_ptr<TaskModel> task);

private:
    // Saves, then pushes `pushed`, or deletes `deletedId` remotely.
    void commit(const std::shared_ptr<TaskModel>& pushed, const QUuid& deletedId = {});

    AppState& m_state;
    RecordContext& m_context;
    ApiService& m_api;
    std::shared_ptr<TaskModel> m_pendingDeletion;
};
