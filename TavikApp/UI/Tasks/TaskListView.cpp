#include "TaskListView.h"

#include "NaturalTaskAddSheet.h"
#include "TaskDetailView.h"
#include "TaskKanbanView.h"
#include "TaskListModel.h"
#include "TaskRow.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSegmentedControl.h"
#include "TavikApp/UI/Components/TavikSplitter.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

using namespace Qt::StringLiterals;

namespace {

// A plain widget filled with one colour (the list pane's tint).
class Tinted : public QWidget
{
public:
    explicit Tinted(AdaptiveColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_color.current());
    }

private:
    AdaptiveColor m_color;
};

} // namespace

QString TaskListView::toRaw(ViewMode mode)
{
    return mode == ViewMode::list ? u"목록"_s : u"칸반"_s;
}

std::optional<TaskListView::ViewMode> TaskListView::viewModeFromRaw(QStringView raw)
{
    for (ViewMode mode : {ViewMode::list, ViewMode::kanban})
        if (toRaw(mode) == raw)
            return mode;
    return std::nullopt;
}

// --- List ---

TaskListView::List::List(TaskListView& screen) : m_screen(screen)
{
    setObjectName(u"taskList"_s);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void TaskListView::List::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    // A row's height follows its kind alone, and kinds change only by a
    // layout change: changed data repaints its rows, where QListView would
    // lay out all 5k rows again and repaint the whole list.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TaskListView::List::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // QListView keeps its rows as wide as when it laid them out: when the
    // vertical bar comes (or a pane narrows) they would stick out under a
    // horizontal bar, the times at their right end out of sight.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

void TaskListView::List::startDrag(Qt::DropActions)
{
    const auto task = m_screen.model().taskAt(currentIndex().row());
    if (!task)
        return;
    const QRect rect = visualRect(currentIndex());
    QPixmap picture(rect.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    viewport()->render(&picture, {}, QRegion(rect));
    m_screen.drag().exec(viewport(), task->id(), picture, viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
}

bool TaskListView::List::accepts(QDropEvent* event) const
{
    if (!TaskDrag::carriedId(event->mimeData()))
        return false;
    return bool(m_screen.model().dropToLater(indexAt(event->position().toPoint()).row()));
}

void TaskListView::List::dragEnterEvent(QDragEnterEvent* event)
{
    if (TaskDrag::carriedId(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskListView::List::dragMoveEvent(QDragMoveEvent* event)
{
    QAbstractItemView::dragMoveEvent(event); // scrolls near the edges
    if (accepts(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TaskListView::List::dropEvent(QDropEvent* event)
{
    const int row = indexAt(event->position().toPoint()).row();
    if (m_screen.handleDrop(row, TaskDrag::carriedId(event->mimeData()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    stopAutoScroll();
}

void TaskListView::List::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (const auto task = m_screen.selection().task()) {
            m_screen.operations().confirmDeletion(task, window(), &m_screen.selection());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TaskListView::List::contextMenuEvent(QContextMenuEvent* event)
{
    const auto task = m_screen.model().taskAt(indexAt(event->pos()).row());
    if (!task)
        return;
    QMenu* menu = m_screen.rowMenu(task, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- Screen ---

TaskListView::TaskListView(AppState& state, RecordContext& context, ApiService* api, QWidget* parent)
    : TavikWallpaper(TavikWallpaper::Density::standard, parent)
    , m_state(state)
    , m_ops(std::make_unique<TaskOperations>(state, context, api ? *api : ApiService::shared()))
    , m_selection(new TaskSelection(this))
    , m_drag(new TaskDrag(this))
    , m_model(new TaskListModel(*m_ops, this))
{
    setObjectName(u"TaskListView"_s);
    setWindowTitle(u"할 일"_s);
    const int gap = int(Theme::Layout::panelSpacing);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);

    auto* badges = new QWidget;
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(int(Theme::Space::sm));
    m_todoBadge = tavikBadge(QString(), Theme::leafDeep);
    m_doneBadge = tavikBadge(QString(), Theme::success);
    badgeRow->addWidget(m_todoBadge);
    badgeRow->addWidget(m_doneBadge);
    badgeRow->addStretch(1);
    auto* banner = new TavikHeroBanner(u"타비크 작업대"_s, u"급한 일은 앞 가지에, 나중 일은 옆 가지에 살짝 걸어둬요."_s,
                                       TavikHeroBanner::Mascot::peek, TavikIllustration::storybook, badges);
    auto* bannerBox = new QHBoxLayout;
    bannerBox->setContentsMargins(gap, gap, gap, 0);
    bannerBox->addWidget(banner);
    column->addLayout(bannerBox);

    // Segment ids are the modes' values: list, then kanban.
    auto* picker = new TavikSegmentedControl({toRaw(ViewMode::list), toRaw(ViewMode::kanban)});
    picker->setAccessibleName(u"보기"_s);
    picker->setFixedWidth(220);
    m_picker = picker->group();
    m_picker->button(int(ViewMode::list))->setChecked(true);
    connect(m_picker, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            setViewMode(ViewMode(id));
    });
    auto* pickerBox = new QHBoxLayout;
    pickerBox->setContentsMargins(gap, 0, gap, 0);
    pickerBox->addWidget(picker);
    pickerBox->addStretch(1);
    column->addLayout(pickerBox);

    // List pane: header, divider, list.
    auto* listPane = new Tinted(Theme::cream.opacity(0.4));
    listPane->setMinimumWidth(int(Theme::Layout::listPaneMinWidth));
    auto* paneColumn = new QVBoxLayout(listPane);
    paneColumn->setContentsMargins(0, 0, 0, 0);
    paneColumn->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(gap, gap, gap, gap);
    header->setSpacing(int(Theme::Layout::rowSpacing));
    header->addWidget(new TavikIcon(u"checklist.checked"_s, 26, Theme::leafDeep));
    header->addWidget(new TavikLabel(u"할 일 목록"_s, Theme::heading(), Theme::text));
    header->addStretch(1);
    m_add = new TavikPillButton(u"할 일 추가"_s, Theme::Tone::primary);
    m_add->setSystemImage(u"sparkles"_s);
    header->addWidget(m_add);
    m_headerBadge = tavikBadge(QString(), Theme::leafDeep);
    header->addWidget(m_headerBadge);
    paneColumn->addLayout(header);
    paneColumn->addWidget(new TavikDivider);
    m_list = new List(*this);
    m_list->setModel(m_model);
    m_row = new TaskRow(*m_model, *m_selection, m_list);
    m_list->setItemDelegate(m_row);
    paneColumn->addWidget(m_list, 1);

    // Detail pane: the selected task, else an empty state.
    m_detailStack = new QStackedWidget;
    auto* empty = new TavikWallpaper(TavikWallpaper::Density::quiet);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(gap);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new TavikMascotImageView(124), 0, Qt::AlignHCenter);
    auto* emptyText = new TavikLabel(emptyPaneText, Theme::body(), Theme::textMuted);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    m_detailStack->addWidget(empty);
    // The pane asks only for its own task's sessions.
    m_detail = new TaskDetailView(*m_ops, [this] {
        const auto& task = m_detail->task();
        return task ? m_model->sessionsOf(task->id()) : QList<std::shared_ptr<ActivitySessionModel>>{};
    });
    m_detail->setMinimumWidth(int(Theme::Layout::detailPaneMinWidth));
    m_detailStack->addWidget(m_detail);

    m_split = new TavikSplitter(Qt::Horizontal);
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(listPane);
    m_split->addWidget(m_detailStack);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 1);
    m_content = new QStackedWidget;
    m_content->addWidget(m_split);
    column->addWidget(m_content, 1);

    connect(m_add, &QAbstractButton::clicked, this, &TaskListView::openQuickAdd);
    const auto busy = [this] { m_add->setEnabled(!m_state.automation().isAIBusy()); };
    connect(&m_state.automation(), &AIAutomationController::isAIBusyChanged, this, busy);
    busy();
    connect(m_model, &TaskListModel::derived, this, &TaskListView::refreshCounts);
    connect(m_selection, &TaskSelection::changed, this, &TaskListView::selectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_selection->select(m_model->taskAt(rows.first().row()));
    });
    connect(m_model, &TaskListModel::sessionsChanged, m_detail, &TaskDetailView::refreshTracked);
    // A selected task deleted by any path leaves the selection: no edit
    // goes into a dead record.
    connect(&context, &RecordContext::changed, this, [this](const StoreChange& change) {
        const auto& selected = m_selection->task();
        if (selected && change.recordClass == &TaskModel::description()
            && (selected->isDeleted() || change.deleted.contains(selected->persistentId())))
            m_selection->clear();
    });
    AppNotifications& notifications = AppNotifications::shared();
    connect(&notifications, &AppNotifications::quickAddTask, this, [this] {
        if (isVisible())
            openQuickAdd();
    });
    connect(&notifications, &AppNotifications::toggleActiveTask, this, [this] {
        if (isVisible())
            toggleActiveTask();
    });
    refreshCounts();
}

TaskListView::~TaskListView()
{
    // The views use the operations: they go first.
    delete m_content;
    delete m_model;
}

void TaskListView::setViewMode(ViewMode mode)
{
    m_mode = mode;
    if (QAbstractButton* b = m_picker->button(int(mode)); !b->isChecked())
        b->setChecked(true);
    // The board is made when first shown: until then commits cost the list alone.
    if (mode == ViewMode::kanban && !m_board) {
        m_board = new TaskKanbanView(*m_ops, *m_selection, m_drag);
        m_content->addWidget(m_board);
    }
    m_content->setCurrentWidget(mode == ViewMode::list ? static_cast<QWidget*>(m_split) : m_board);
}

qsizetype TaskListView::todoCount() const
{
    return m_model->todoCount();
}

qsizetype TaskListView::completedCount() const
{
    return m_model->completedCount();
}

void TaskListView::deleteTask(const std::shared_ptr<TaskModel>& task)
{
    m_ops->deleteTask(task, m_selection);
}

void TaskListView::selectTask(const QUuid& id)
{
    m_selection->selectId(m_ops->context(), id);
}

void TaskListView::toggleActiveTask()
{
    if (m_state.intake().activeTaskId())
        m_state.intake().setActiveTask(std::nullopt);
    else if (const auto task = m_selection->task())
        m_state.intake().setActiveTask(task->id());
}

void TaskListView::openQuickAdd()
{
    if (m_sheet)
        return;
    const QPointer<TaskListView> self(this);
    m_sheet = NaturalTaskAddSheet::present(m_state, window(), [self](const QUuid& id) {
        if (self)
            self->selectTask(id);
    });
}

bool TaskListView::handleDrop(int row, const std::optional<QUuid>& carried)
{
    const std::optional<bool> toLater = m_model->dropToLater(row);
    if (!carried || !toLater)
        return false;
    return m_ops->moveTask(*carried, *toLater);
}

QMenu* TaskListView::rowMenu(const std::shared_ptr<TaskModel>& task, QWidget* parent)
{
    const QPointer<TaskListView> self(this);
    return taskMenu(
        *m_ops, task, parent,
        [self, task] {
            if (self)
                self->m_selection->select(task);
        },
        [self, task] {
            if (self)
                self->m_ops->confirmDeletion(task, self->window(), self->m_selection);
        },
        true);
}

void TaskListView::selectionChanged()
{
    const auto& task = m_selection->task();
    m_detail->setTask(task);
    m_detailStack->setCurrentIndex(task ? 1 : 0);
    m_syncing = true;
    const int row = task ? m_model->rowOf(task->id()) : -1;
    if (row >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(m_model->index(row));
    } else {
        m_list->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void TaskListView::refreshCounts()
{
    m_todoBadge->setText(u"해야 할 일 "_s + QString::number(todoCount()));
    m_doneBadge->setText(u"완료 "_s + QString::number(completedCount()));
    m_headerBadge->setText(u"해야 할 일 "_s + QString::number(todoCount()));
    // A task added a moment ago and selected before it was listed.
    if (const auto& task = m_selection->task(); task && !m_list->selectionModel()->hasSelection()) {
        if (const int row = m_model->rowOf(task->id()); row >= 0) {
            m_syncing = true;
            m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
            m_syncing = false;
        }
    }
}
