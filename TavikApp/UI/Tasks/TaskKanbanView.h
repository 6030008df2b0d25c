#pragma once

#include "TaskCardDelegate.h"
#include "TaskDrag.h"
#include "TaskOperations.h"
#include "TavikApp/State/Tasks/TaskSections.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class ActivitySessionModel;
class QMenu;
class QScrollArea;
class ScheduledJob;
class TaskBoardColumn;
class TaskSelection;
template <typename T>
class TypedRecordListModel;

// The board: every task as a card on one of four columns (오늘, 이번 주,
// 나중에, 완료) by the groups and orders of TaskSections. Dragging a card
// onto a column rewrites the task by that column's row of changes; a click
// selects the task; the card's menu opens, tracks, completes or deletes it.
// The columns are derived again after every commit touching tasks, every
// change of the active task and when the work day's boundaries move.
class TaskKanbanView : public QWidget
{
    Q_OBJECT

public:
    using Column = TaskColumn;

    // `drag` is shared with the list; the board makes its own when none.
    TaskKanbanView(TaskOperations& operations, TaskSelection& selection, TaskDrag* drag = nullptr,
                   QWidget* parent = nullptr);
    ~TaskKanbanView() override;

    QDateTime todayEnd() const;
    QDateTime weekEnd() const;
    // The column's tasks in display order, as last derived.
    const TaskSections::Tasks& tasks(Column column) const;
    TaskBoardColumn* columnView(Column column) const;
    TaskDrag& drag() const { return *m_drag; }
    const std::optional<QUuid>& draggedTaskId() const { return m_drag->draggedTaskId(); }

    // The drop of a drag carrying `carried` on `to`: the column's row of
    // changes for that task. False (nothing changes) for no id or an
    // unknown one.
    bool handleDrop(Column to, const std::optional<QUuid>& carried);
    QDateTime defaultWeekDueDate() const;

    // Derives the columns now (a commit queues it for the next turn).
    void rederive();

    // The card of a task as it is drawn now.
    TaskCardDelegate::Card cardOf(const TaskModel& task) const;
    // The card without its tracked time and active outline: what its size needs.
    static TaskCardDelegate::Card shapeOf(const TaskModel& task);
    // "열기", the tracking toggle, the completion toggle, "삭제".
    QMenu* cardMenu(const std::shared_ptr<TaskModel>& task, QWidget* parent);
    void select(const std::shared_ptr<TaskModel>& task);
    void startDrag(const std::shared_ptr<TaskModel>& task, QWidget* source, const QPixmap& picture,
                   const QPoint& hotSpot);
    // A task drag hovers at `globalPos` (the board scrolls near its edges) / has left.
    void dragHover(const QPoint& globalPos);
    void dragLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The columns share the board's width, at most their own width and at
    // least TaskBoardColumn::leastWidth; below that the bar shows the rest.
    void fitColumns();
    void queueRederive();
    void scheduleBoundary(const TaskSections::Snapshot& snapshot);
    double trackedSeconds(const QUuid& id) const;

    TaskOperations& m_ops;
    TaskSelection& m_selection;
    TaskDrag* m_drag;
    std::unique_ptr<TypedRecordListModel<TaskModel>> m_tasks;
    QScrollArea* m_scroll = nullptr;
    TaskDrag::EdgeScroller* m_scroller = nullptr;
    QList<TaskBoardColumn*> m_columns;
    TaskSections::Snapshot m_snapshot;
    QPointer<ScheduledJob> m_boundaryJob;
    QDateTime m_boundaryAt;
    bool m_rederiveQueued = false;
    // The shown cards' times, read per task; dropped by any commit of sessions.
    mutable QHash<QUuid, double> m_tracked;
};
