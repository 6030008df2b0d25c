#include "TaskOperations.h"

#include "TaskSelection.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Support/Clock.h"

#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

QString toRaw(TaskColumn column)
{
    switch (column) {
    case TaskColumn::today: return u"오늘"_s;
    case TaskColumn::week: return u"이번 주"_s;
    case TaskColumn::later: return u"나중에"_s;
    case TaskColumn::done: break;
    }
    return u"완료"_s;
}

std::optional<TaskColumn> taskColumnFromRaw(QStringView raw)
{
    for (TaskColumn column : allTaskColumns())
        if (toRaw(column) == raw)
            return column;
    return std::nullopt;
}

const QList<TaskColumn>& allTaskColumns()
{
    static const QList<TaskColumn> all{TaskColumn::today, TaskColumn::week, TaskColumn::later, TaskColumn::done};
    return all;
}

TaskOperations::TaskOperations(AppState& state, RecordContext& context, ApiService& api, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_context(context)
    , m_api(api)
{
}

TaskOperations::TaskOperations(AppState& state, RecordContext& context, QObject* parent)
    : TaskOperations(state, context, ApiService::shared(), parent)
{
}

std::shared_ptr<TaskModel> TaskOperations::find(const QUuid& id) const
{
    return m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, id));
}

bool TaskOperations::moveTask(const QUuid& id, bool toLater)
{
    const auto task = find(id);
    if (!task || task->isCompleted())
        return false;
    task->setPlanningBucket(toLater ? TaskPlanningBucket::someday : TaskPlanningBucket::today);
    task->setDueDate(std::nullopt);
    commit(task);
    return true;
}

bool TaskOperations::dropOnColumn(const QUuid& id, TaskColumn column)
{
    const auto task = find(id);
    if (!task)
        return false;
    switch (column) {
    case TaskColumn::today:
    case TaskColumn::later:
        task->setIsCompleted(false);
        task->setCompletedAt(std::nullopt);
        task->setPlanningBucket(column == TaskColumn::today ? TaskPlanningBucket::today : TaskPlanningBucket::someday);
        task->setDueDate(std::nullopt);
        break;
    case TaskColumn::week:
        task->setIsCompleted(false);
        task->setCompletedAt(std::nullopt);
        task->setPlanningBucketRaw(u"scheduled"_s);
        task->setDueDate(defaultWeekDueDate(TaskSections::Snapshot::take(m_state.intake().activeTaskId())));
        break;
    case TaskColumn::done:
        if (m_state.intake().activeTaskId() == task->id())
            m_state.intake().setActiveTask(std::nullopt);
        task->setIsCompleted(true);
        task->setCompletedAt(Clock::now());
        break;
    }
    commit(task);
    return true;
}

QDateTime TaskOperations::defaultWeekDueDate(const TaskSections::Snapshot& snapshot)
{
    if (snapshot.todayEnd < snapshot.weekEnd)
        return snapshot.todayEnd;
    return snapshot.weekEnd.addSecs(-60);
}

void TaskOperations::toggleTracking(const TaskModel& task)
{
    if (m_state.intake().activeTaskId() == task.id())
        m_state.intake().setActiveTask(std::nullopt);
    else
        m_state.intake().setActiveTask(task.id());
}

void TaskOperations::toggleCompletion(const std::shared_ptr<TaskModel>& task)
{
    if (!task || task->isDeleted())
        return;
    if (m_state.intake().activeTaskId() == task->id() && !task->isCompleted())
        m_state.intake().setActiveTask(std::nullopt);
    const bool completed = !task->isCompleted();
    task->setIsCompleted(completed);
    task->setCompletedAt(completed ? std::optional<QDateTime>(Clock::now()) : std::nullopt);
    commit(task);
}

void TaskOperations::deleteTask(const std::shared_ptr<TaskModel>& task, TaskSelection* selection)
{
    if (!task || task->isDeleted()) {
        setPendingDeletion(nullptr);
        return;
    }
    const QUuid id = task->id();
    if (m_state.intake().activeTaskId() == id)
        m_state.intake().setActiveTask(std::nullopt);
    if (selection && selection->isSelected(id))
        selection->clear();
    m_context.remove(task);
    commit(nullptr, id);
    setPendingDeletion(nullptr);
}

QMessageBox* TaskOperations::confirmDeletion(const std::shared_ptr<TaskModel>& task, QWidget* window,
                                             TaskSelection* selection)
{
    if (m_dialog)
        m_dialog->reject();
    setPendingDeletion(task);
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(u"삭제"_s);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::NoIcon);
    QPushButton* remove = box->addButton(u"삭제"_s, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(u"취소"_s, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_dialog = box;
    const QPointer<TaskSelection> chosen(selection);
    connect(box, &QMessageBox::finished, this, [this, box, remove, task, chosen] {
        if (m_dialog == box)
            m_dialog = nullptr;
        if (box->clickedButton() == remove && m_pendingDeletion == task)
            deleteTask(task, chosen);
        else if (m_pendingDeletion == task)
            setPendingDeletion(nullptr);
    });
    box->open();
    return box;
}

QMessageBox* TaskOperations::deletionDialog() const
{
    return m_dialog;
}

void TaskOperations::setPendingDeletion(std::shared_ptr<TaskModel> task)
{
    if (task == m_pendingDeletion)
        return;
    m_pendingDeletion = std::move(task);
    Q_EMIT pendingDeletionChanged();
}

void TaskOperations::saveTask(const std::shared_ptr<TaskModel>& task)
{
    if (task && !task->isDeleted())
        commit(task);
}

bool TaskOperations::saveContext()
{
    QString error;
    if (!m_context.save(&error)) {
        VQLog::write(u"TaskOperations: saving the task failed: "_s + error);
        return false;
    }
    return true;
}

void TaskOperations::commit(const std::shared_ptr<TaskModel>& pushed, const QUuid& deletedId)
{
    saveContext();
    if (!pushed)
        CloudDataSyncService::deleteTask(deletedId, m_api);
    else if (!pushed->isDeleted())
        CloudDataSyncService::pushTask(*pushed, m_api);
}

QMenu* taskMenu(TaskOperations& operations, const std::shared_ptr<TaskModel>& task, QWidget* parent,
                std::function<void()> open, std::function<void()> remove, bool divider)
{
    auto* menu = new QMenu(parent);
    const auto add = [menu](const QString& text, const QString& symbol, auto action) {
        QAction* a = menu->addAction(TavikSymbols::icon(symbol, Theme::text), text, action);
        a->setProperty("symbol", symbol);
    };
    const std::optional<QUuid> activeId = operations.state().intake().activeTaskId();
    const bool active = activeId && *activeId == task->id();
    const QPointer<TaskOperations> ops(&operations);
    add(u"열기"_s, u"arrow.up.right.square"_s, std::move(open));
    add(active ? u"추적 중지"_s : u"추적 시작"_s, active ? u"stop.circle"_s : u"play.circle"_s, [ops, task] {
        if (ops)
            ops->toggleTracking(*task);
    });
    add(task->isCompleted() ? u"완료 취소"_s : u"완료 처리"_s,
        task->isCompleted() ? u"arrow.uturn.backward"_s : u"checkmark.circle"_s, [ops, task] {
            if (ops)
                ops->toggleCompletion(task);
        });
    if (divider)
        menu->addSeparator();
    add(u"삭제"_s, u"trash"_s, std::move(remove));
    return menu;
}
