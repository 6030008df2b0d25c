#pragma once

#include "TaskDrag.h"
#include "TaskOperations.h"
#include "TavikApp/State/Tasks/TaskSections.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>

class TaskCardDelegate;
class TaskKanbanView;
class TavikBadge;
class TavikLabel;

// One column of the board: its header (symbol, title, count badge), "비어
// 있어요" while it has no card, and its cards in a list view that builds
// only the cards in view. The whole column takes task drops.
class TaskBoardColumn : public QFrame
{
    Q_OBJECT

public:
    // A column's width where the board has room; less where it has not,
    // down to the minimum (the board then scrolls).
    static constexpr int fixedWidth = 260;
    static constexpr int leastWidth = 220;

    class Model;
    class CardList;

    TaskBoardColumn(TaskColumn column, TaskKanbanView& board, QWidget* parent = nullptr);

    TaskColumn column() const { return m_column; }
    void setTasks(TaskSections::Tasks tasks);
    const TaskSections::Tasks& tasks() const;
    CardList* list() const { return m_list; }
    TavikBadge* countBadge() const { return m_count; }
    TavikLabel* emptyLabel() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TaskColumn m_column;
    TaskKanbanView& m_board;
    Model* m_model;
    CardList* m_list;
    TavikBadge* m_count;
    TavikLabel* m_empty;
};

// The tasks of one column, in their order; the display text is the title.
class TaskBoardColumn::Model : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    // False when the list is the same as before (nothing reset).
    bool setTasks(TaskSections::Tasks tasks);
    const TaskSections::Tasks& tasks() const { return m_tasks; }
    std::shared_ptr<TaskModel> taskAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TaskSections::Tasks m_tasks;
};

// The cards: a click selects a card's task, a drag past the drag distance
// starts a task drag, the context menu is the card's menu.
class TaskBoardColumn::CardList : public QListView
{
    Q_OBJECT

public:
    CardList(TaskBoardColumn& column, TaskKanbanView& board);
    TaskCardDelegate* delegate() const { return m_delegate; }
    Model* cards() const;
    // The rectangle of a task's card in the viewport; empty when not listed.
    QRect cardRect(const QUuid& id) const;
    void stopScrolling();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TaskBoardColumn& m_column;
    TaskKanbanView& m_board;
    TaskCardDelegate* m_delegate;
    TaskDrag::EdgeScroller* m_scroller;
    QPersistentModelIndex m_pressed;
    QPoint m_pressPos;
};
