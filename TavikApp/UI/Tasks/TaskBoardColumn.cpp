#include "TaskBoardColumn.h"

#include "TaskCardDelegate.h"
#include "TaskKanbanView.h"

#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString symbolOf(TaskColumn column)
{
    switch (column) {
    case TaskColumn::today: return u"sun.max.fill"_s;
    case TaskColumn::week: return u"calendar"_s;
    case TaskColumn::later: return u"tray.full"_s;
    case TaskColumn::done: break;
    }
    return u"checkmark.seal.fill"_s;
}

AdaptiveColor tintOf(TaskColumn column)
{
    switch (column) {
    case TaskColumn::today: return Theme::honey;
    case TaskColumn::week: return Theme::leafDeep;
    case TaskColumn::later: return Theme::lagoon;
    case TaskColumn::done: break;
    }
    return Theme::success;
}

// Drops of task drags only; anything else is not ours to take.
bool acceptTaskDrag(QDropEvent* event)
{
    if (!TaskDrag::carriedId(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void drop(QDropEvent* event, TaskKanbanView& board, TaskColumn column)
{
    board.dragLeft();
    if (board.handleDrop(column, TaskDrag::carriedId(event->mimeData()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace

// --- Model ---

bool TaskBoardColumn::Model::setTasks(TaskSections::Tasks tasks)
{
    if (tasks == m_tasks)
        return false;
    beginResetModel();
    m_tasks = std::move(tasks);
    endResetModel();
    return true;
}

std::shared_ptr<TaskModel> TaskBoardColumn::Model::taskAt(int row) const
{
    return row >= 0 && row < m_tasks.size() ? m_tasks.at(row) : nullptr;
}

int TaskBoardColumn::Model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant TaskBoardColumn::Model::data(const QModelIndex& index, int role) const
{
    const auto task = taskAt(index.row());
    if (!task || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return task->title();
}

// --- Column ---

TaskBoardColumn::TaskBoardColumn(TaskColumn column, TaskKanbanView& board, QWidget* parent)
    : QFrame(parent)
    , m_column(column)
    , m_board(board)
    , m_model(new Model(this))
{
    setFixedWidth(fixedWidth);
    setAcceptDrops(true);
    setObjectName(toRaw(column));

    auto* layout = new QVBoxLayout(this);
    const int pad = int(Theme::Space::section);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(int(Theme::Space::md));

    auto* header = new QHBoxLayout;
    header->setSpacing(int(Theme::Space::sm));
    header->addWidget(new TavikSymbolView(symbolOf(column), Theme::heading().pixelSize(), tintOf(column)));
    header->addWidget(new TavikLabel(toRaw(column), Theme::heading(), Theme::text));
    header->addStretch(1);
    m_count = new TavikBadge(u"0"_s, tintOf(column));
    header->addWidget(m_count);
    layout->addLayout(header);

    m_empty = new TavikLabel(u"비어 있어요"_s, Theme::caption(), Theme::textMuted);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, pad, 0, pad);
    layout->addWidget(m_empty);

    m_list = new CardList(*this, board);
    m_list->setModel(m_model);
    layout->addWidget(m_list, 1);
}

void TaskBoardColumn::setTasks(TaskSections::Tasks tasks)
{
    // The same cards in the same order keep their layout: only what they
    // show (the active outline, a title) may have changed.
    if (!m_model->setTasks(std::move(tasks)))
        m_list->viewport()->update();
    const qsizetype n = m_model->tasks().size();
    m_count->setText(QString::number(n));
    m_empty->setVisible(n == 0);
}

const TaskSections::Tasks& TaskBoardColumn::tasks() const
{
    return m_model->tasks();
}

void TaskBoardColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::border.current(), 1));
    p.setBrush(Theme::surfaceSoft.current());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::card, Theme::Radius::card);
}

void TaskBoardColumn::dragEnterEvent(QDragEnterEvent* event)
{
    acceptTaskDrag(event);
}

void TaskBoardColumn::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptTaskDrag(event))
        m_board.dragHover(mapToGlobal(event->position().toPoint()));
}

void TaskBoardColumn::dragLeaveEvent(QDragLeaveEvent*)
{
    m_board.dragLeft();
}

void TaskBoardColumn::dropEvent(QDropEvent* event)
{
    drop(event, m_board, m_column);
}

// --- Cards ---

TaskBoardColumn::CardList::CardList(TaskBoardColumn& column, TaskKanbanView& board)
    : QListView(&column)
    , m_column(column)
    , m_board(board)
{
    m_delegate = new TaskCardDelegate(
        [this](const QModelIndex& index) {
            const auto task = cards()->taskAt(index.row());
            return task ? m_board.cardOf(*task) : TaskCardDelegate::Card{};
        },
        [this](const QModelIndex& index) {
            const auto task = cards()->taskAt(index.row());
            return task ? TaskKanbanView::shapeOf(*task) : TaskCardDelegate::Card{};
        },
        this);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); // more cards than fit show a bar
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSpacing(int(Theme::Space::md / 2));
    setViewportMargins(0, int(Theme::Space::xs) / 2, 0, int(Theme::Space::xs) / 2);
    setDragEnabled(false); // the drag is ours (TaskDrag)
    setAcceptDrops(true);
    setMouseTracking(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(u"QListView { background: transparent; }"_s);
    m_scroller = new TaskDrag::EdgeScroller(this);
}

TaskBoardColumn::Model* TaskBoardColumn::CardList::cards() const
{
    return static_cast<Model*>(model());
}

QRect TaskBoardColumn::CardList::cardRect(const QUuid& id) const
{
    const auto& tasks = cards()->tasks();
    for (int row = 0; row < tasks.size(); ++row)
        if (tasks.at(row)->id() == id)
            return visualRect(cards()->index(row));
    return {};
}

void TaskBoardColumn::CardList::stopScrolling()
{
    m_scroller->stop();
}

void TaskBoardColumn::CardList::resizeEvent(QResizeEvent* event)
{
    m_delegate->setCardWidth(viewport()->width() - 2 * spacing());
    QListView::resizeEvent(event);
    scheduleDelayedItemsLayout();
}

void TaskBoardColumn::CardList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton) {
        m_pressed = indexAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
    }
    event->accept();
}

void TaskBoardColumn::CardList::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed.isValid() || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const auto task = cards()->taskAt(m_pressed.row());
    const QRect rect = visualRect(m_pressed);
    m_pressed = QPersistentModelIndex();
    if (!task)
        return;
    QPixmap picture(rect.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        TaskCardDelegate::paintCard(p, QRectF(QPointF(0, 0), QSizeF(rect.size())), m_board.cardOf(*task));
    }
    m_board.startDrag(task, this, picture, m_pressPos - rect.topLeft());
}

void TaskBoardColumn::CardList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    if (event->button() == Qt::LeftButton && pressed.isValid() && indexAt(event->position().toPoint()) == pressed)
        m_board.select(cards()->taskAt(pressed.row()));
    event->accept();
}

void TaskBoardColumn::CardList::contextMenuEvent(QContextMenuEvent* event)
{
    const auto task = cards()->taskAt(indexAt(event->pos()).row());
    if (!task)
        return;
    QMenu* menu = m_board.cardMenu(task, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TaskBoardColumn::CardList::dragEnterEvent(QDragEnterEvent* event)
{
    acceptTaskDrag(event);
}

void TaskBoardColumn::CardList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptTaskDrag(event))
        return;
    m_scroller->update(event->position().toPoint());
    m_board.dragHover(viewport()->mapToGlobal(event->position().toPoint()));
}

void TaskBoardColumn::CardList::dragLeaveEvent(QDragLeaveEvent*)
{
    m_scroller->stop();
    m_board.dragLeft();
}

void TaskBoardColumn::CardList::dropEvent(QDropEvent* event)
{
    m_scroller->stop();
    drop(event, m_board, m_column.column());
}
