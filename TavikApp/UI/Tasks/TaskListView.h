#pragma once

#include "NaturalTaskAddSheet.h"
#include "TaskDrag.h"
#include "TaskOperations.h"
#include "TavikApp/State/Tasks/TaskSelection.h"

#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QListView>
#include <QPointer>
#include <memory>
#include <optional>

class ApiService;
class AppState;

class QButtonGroup;
class QMenu;
class QSplitter;
class QStackedWidget;
class RecordContext;
class TaskDetailView;
class TaskKanbanView;
class TaskListModel;
class TaskRow;
class TavikBadge;
class TavikPillButton;

// The task screen: banner with the open and completed counts, the "목록" /
// "칸반" picker, and either the grouped list beside the detail pane or the
// board. List and board share the selection, the operations and the drag.
// The menu's "New Task" and "Toggle Active Task" act only while the
// screen is visible.
class TaskListView : public TavikWallpaper
{
    Q_OBJECT

public:
    enum class ViewMode { list, kanban };
    static QString toRaw(ViewMode mode);
    static std::optional<ViewMode> viewModeFromRaw(QStringView raw);
    static inline const QString emptyPaneText = QStringLiteral("태스크를 선택하면 자세한 기록을 볼 수 있어요");

    // The list itself: rows select, drag and take drops; Delete asks to
    // delete the selected task.
    class List : public QListView
    {
    public:
        explicit List(TaskListView& screen);

    protected:
        void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles = QList<int>()) override;
        void startDrag(Qt::DropActions actions) override;
        void resizeEvent(QResizeEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        void keyPressEvent(QKeyEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        bool accepts(QDropEvent* event) const;
        TaskListView& m_screen;
    };

    // `api` null: the shared client.
    TaskListView(AppState& state, RecordContext& context, ApiService* api = nullptr, QWidget* parent = nullptr);
    ~TaskListView() override;

    ViewMode viewMode() const { return m_mode; }
    void setViewMode(ViewMode mode);

    qsizetype todoCount() const;
    qsizetype completedCount() const;

    void deleteTask(const std::shared_ptr<TaskModel>& task);
    void selectTask(const QUuid& id);
    // The menu's "Toggle Active Task".
    void toggleActiveTask();
    // Opens the quick-add sheet unless one is open.
    void openQuickAdd();
    NaturalTaskAddSheet* quickAddSheet() const { return m_sheet; }
    // The drop of a task carried by a drag on `row`: the row's group moves it.
    bool handleDrop(int row, const std::optional<QUuid>& carried);
    // "열기", the tracking and completion toggles, a divider, "삭제".
    QMenu* rowMenu(const std::shared_ptr<TaskModel>& task, QWidget* parent);

    TaskOperations& operations() const { return *m_ops; }
    TaskSelection& selection() const { return *m_selection; }
    TaskDrag& drag() const { return *m_drag; }
    TaskListModel& model() const { return *m_model; }
    List* listView() const { return m_list; }
    TaskRow* rowDelegate() const { return m_row; }
    TaskDetailView* detailView() const { return m_detail; }
    QStackedWidget* detailStack() const { return m_detailStack; }
    // Made when the board is first shown; null before.
    TaskKanbanView* board() const { return m_board; }
    QButtonGroup* modePicker() const { return m_picker; }
    TavikPillButton* addButton() const { return m_add; }
    TavikBadge* todoBadge() const { return m_todoBadge; }
    TavikBadge* completedBadge() const { return m_doneBadge; }
    TavikBadge* headerBadge() const { return m_headerBadge; }

private:
    void selectionChanged();
    void refreshCounts();

    AppState& m_state;
    std::unique_ptr<TaskOperations> m_ops;
    TaskSelection* m_selection;
    TaskDrag* m_drag;
    TaskListModel* m_model;
    ViewMode m_mode = ViewMode::list;
    QPointer<NaturalTaskAddSheet> m_sheet;
    List* m_list;
    TaskRow* m_row;
    TaskDetailView* m_detail;
    QStackedWidget* m_detailStack;
    QStackedWidget* m_content;
    QSplitter* m_split;
    TaskKanbanView* m_board = nullptr;
    QButtonGroup* m_picker;
    TavikPillButton* m_add;
    TavikBadge* m_todoBadge;
    TavikBadge* m_doneBadge;
    TavikBadge* m_headerBadge;
    bool m_syncing = false;
};
