#include "TaskKanbanView.h"

#include "TaskBoardColumn.h"
#include "TavikApp/State/Tasks/TaskSelection.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/Store/RecordStore.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/RowChanges.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <algorithm>

using namespace Qt::StringLiterals;

TaskKanbanView::TaskKanbanView(TaskOperations& operations, TaskSelection& selection, TaskDrag* drag, QWidget* parent)
    : QWidget(parent)
    , m_ops(operations)
    , m_selection(selection)
    , m_drag(drag ? drag : new TaskDrag(this))
{
    RecordContext& context = m_ops.context();
    m_tasks = std::make_unique<TypedRecordListModel<TaskModel>>(
        context, FetchDescriptor{Where::all(), {{u"createdAt"_s, false}}});

    onRowChanges(m_tasks.get(), this, &TaskKanbanView::queueRederive);
    connect(m_tasks.get(), &QAbstractItemModel::layoutChanged, this, &TaskKanbanView::queueRederive);
    connect(&context, &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass != &ActivitySessionModel::description())
            return;
        m_tracked.clear();
        for (TaskBoardColumn* c : std::as_const(m_columns))
            c->list()->viewport()->update();
    });
    connect(&m_ops.state().intake(), &EventIntakeController::activeTaskIdChanged, this, &TaskKanbanView::queueRederive);
    connect(m_drag, &TaskDrag::draggedTaskIdChanged, this, [this] {
        if (!m_drag->draggedTaskId()) {
            dragLeft();
            for (TaskBoardColumn* c : std::as_const(m_columns))
                c->list()->stopScrolling();
        }
    });

    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* columns = new QHBoxLayout(row);
    const int gap = int(Theme::Layout::panelSpacing);
    columns->setContentsMargins(gap, gap, gap, gap);
    columns->setSpacing(gap);
    for (Column column : allTaskColumns()) {
        auto* view = new TaskBoardColumn(column, *this);
        m_columns.append(view);
        columns->addWidget(view, 0, Qt::AlignTop);
    }
    columns->addStretch(1);
    // Columns reach down to the board's bottom.
    for (TaskBoardColumn* c : std::as_const(m_columns))
        columns->setAlignment(c, {});

    m_scroll = new QScrollArea;
    m_scroll->setWidget(row);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Four columns do not fit every width: the bar shows that more is there.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_scroller = new TaskDrag::EdgeScroller(m_scroll);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(m_scroll, TavikWallpaper::Density::quiet));

    rederive();
}

TaskKanbanView::~TaskKanbanView() = default;

bool TaskKanbanView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void TaskKanbanView::fitColumns()
{
    const int gap = int(Theme::Layout::panelSpacing);
    const int count = int(m_columns.size());
    const int share = (m_scroll->viewport()->width() - (count + 1) * gap) / count;
    const int width = std::clamp(share, TaskBoardColumn::leastWidth, TaskBoardColumn::fixedWidth);
    for (TaskBoardColumn* c : std::as_const(m_columns)) {
        if (c->width() != width || c->minimumWidth() != width)
            c->setFixedWidth(width);
    }
}

QDateTime TaskKanbanView::todayEnd() const
{
    return TaskSections::Snapshot::take(std::nullopt).todayEnd;
}

QDateTime TaskKanbanView::weekEnd() const
{
    return TaskSections::Snapshot::take(std::nullopt).weekEnd;
}

const TaskSections::Tasks& TaskKanbanView::tasks(Column column) const
{
    return columnView(column)->tasks();
}

TaskBoardColumn* TaskKanbanView::columnView(Column column) const
{
    return m_columns.at(allTaskColumns().indexOf(column));
}

bool TaskKanbanView::handleDrop(Column to, const std::optional<QUuid>& carried)
{
    if (!carried)
        return false;
    return m_ops.dropOnColumn(*carried, to);
}

QDateTime TaskKanbanView::defaultWeekDueDate() const
{
    return TaskOperations::defaultWeekDueDate(TaskSections::Snapshot::take(std::nullopt));
}

void TaskKanbanView::queueRederive()
{
    if (m_rederiveQueued)
        return;
    m_rederiveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rederiveQueued)
                rederive();
        },
        Qt::QueuedConnection);
}

void TaskKanbanView::rederive()
{
    m_rederiveQueued = false;
    m_snapshot = TaskSections::Snapshot::take(m_ops.state().intake().activeTaskId());
    TaskSections::Tasks all;
    all.reserve(m_tasks->rowCount());
    for (int row = 0; row < m_tasks->rowCount(); ++row)
        all.append(m_tasks->at(row));
    TaskSections::Sections sections = TaskSections::derive(all, m_snapshot);
    columnView(Column::today)->setTasks(std::move(sections.today));
    columnView(Column::week)->setTasks(std::move(sections.week));
    columnView(Column::later)->setTasks(std::move(sections.later));
    columnView(Column::done)->setTasks(std::move(sections.completed));
    scheduleBoundary(m_snapshot);
}

void TaskKanbanView::scheduleBoundary(const TaskSections::Snapshot& snapshot)
{
    // The groups change when a new work day starts: at todayEnd while it
    // lies ahead, else (a window that ends before midnight, after its end)
    // at the next day's start.
    const QDateTime now = Clock::now();
    QDateTime at = snapshot.todayEnd > now ? snapshot.todayEnd : WorkDay::start(now.addDays(1));
    if (at <= now)
        at = now.addSecs(60);
    if (m_boundaryJob && m_boundaryJob->isActive() && at == m_boundaryAt)
        return;
    if (m_boundaryJob)
        m_boundaryJob->cancel();
    m_boundaryAt = at;
    m_boundaryJob = Scheduler::instance().singleShot(
        u"TaskKanbanView.todayEnd"_s, std::chrono::milliseconds(now.msecsTo(at)), this, [this] { rederive(); });
}

double TaskKanbanView::trackedSeconds(const QUuid& id) const
{
    // Read per shown card through the task index: the board keeps no sessions.
    auto it = m_tracked.constFind(id);
    if (it == m_tracked.cend()) {
        const auto sessions = m_ops.context().fetch<ActivitySessionModel>({Where::eq(u"taskId"_s, id)});
        it = m_tracked.insert(id, ActivitySessionModel::mergedSeconds(sessions));
    }
    return *it;
}

TaskCardDelegate::Card TaskKanbanView::shapeOf(const TaskModel& task)
{
    TaskCardDelegate::Card card;
    card.title = task.title();
    card.completed = task.isCompleted();
    if (const auto due = task.dueDate())
        card.dateText = LocaleFormat::abbreviatedDate(*due);
    card.someday = task.planningBucket() == TaskPlanningBucket::someday;
    if (task.priority() != VQTask::Priority::none)
        card.priority = label(task.priority());
    return card;
}

TaskCardDelegate::Card TaskKanbanView::cardOf(const TaskModel& task) const
{
    TaskCardDelegate::Card card = shapeOf(task);
    const std::optional<QUuid> active = m_ops.state().intake().activeTaskId();
    card.active = active && *active == task.id();
    card.tracked = ReportBuilder::format(trackedSeconds(task.id()));
    return card;
}

QMenu* TaskKanbanView::cardMenu(const std::shared_ptr<TaskModel>& task, QWidget* parent)
{
    const QPointer<TaskKanbanView> self(this);
    return taskMenu(
        m_ops, task, parent,
        [self, task] {
            if (self)
                self->select(task);
        },
        [self, task] {
            if (self)
                self->m_ops.confirmDeletion(task, self->window(), &self->m_selection);
        },
        false);
}

void TaskKanbanView::select(const std::shared_ptr<TaskModel>& task)
{
    m_selection.select(task);
}

void TaskKanbanView::startDrag(const std::shared_ptr<TaskModel>& task, QWidget* source, const QPixmap& picture,
                               const QPoint& hotSpot)
{
    m_drag->exec(source, task->id(), picture, hotSpot);
}

void TaskKanbanView::dragHover(const QPoint& globalPos)
{
    m_scroller->update(m_scroll->viewport()->mapFromGlobal(globalPos));
}

void TaskKanbanView::dragLeft()
{
    m_scroller->stop();
}
