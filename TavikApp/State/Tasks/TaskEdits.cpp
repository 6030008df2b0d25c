#include "TaskEdits.h"

#include "TaskSelection.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Support/Clock.h"

#include <QTimeZone>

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

TaskEdits::TaskEdits(AppState& state, RecordContext& context, ApiService& api, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_context(context)
    , m_api(api)
{
}

std::shared_ptr<TaskModel> TaskEdits::find(const QUuid& id) const
{
    return m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, id));
}

bool TaskEdits::moveTask(const QUuid& id, bool toLater)
{
    const auto task = find(id);
    if (!task || task->isCompleted())
        return false;
    task->setPlanningBucket(toLater ? TaskPlanningBucket::someday : TaskPlanningBucket::today);
    task->setDueDate(std::nullopt);
    commit(task);
    return true;
}

void TaskEdits::moveFromPane(const std::shared_ptr<TaskModel>& task, bool toToday)
{
    if (!task)
        return;
    task->setPlanningBucket(toToday ? TaskPlanningBucket::today : TaskPlanningBucket::someday);
    task->setDueDate(std::nullopt);
    saveTask(task);
}

bool TaskEdits::dropOnColumn(const QUuid& id, TaskColumn column)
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

QDateTime TaskEdits::defaultWeekDueDate(const TaskSections::Snapshot& snapshot)
{
    if (snapshot.todayEnd < snapshot.weekEnd)
        return snapshot.todayEnd;
    return snapshot.weekEnd.addSecs(-60);
}

void TaskEdits::toggleTracking(const TaskModel& task)
{
    if (m_state.intake().activeTaskId() == task.id())
        m_state.intake().setActiveTask(std::nullopt);
    else
        m_state.intake().setActiveTask(task.id());
}

void TaskEdits::toggleCompletion(const std::shared_ptr<TaskModel>& task)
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

void TaskEdits::complete(const std::shared_ptr<TaskModel>& task, bool shownActive)
{
    if (!task)
        return;
    if (shownActive)
        m_state.intake().setActiveTask(std::nullopt);
    task->setIsCompleted(true);
    task->setCompletedAt(Clock::now());
    saveTask(task);
}

void TaskEdits::deleteTask(const std::shared_ptr<TaskModel>& task, TaskSelection* selection)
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

void TaskEdits::setPendingDeletion(std::shared_ptr<TaskModel> task)
{
    if (task == m_pendingDeletion)
        return;
    m_pendingDeletion = std::move(task);
    Q_EMIT pendingDeletionChanged();
}

void TaskEdits::setTitle(const std::shared_ptr<TaskModel>& task, const QString& title)
{
    if (task)
        task->setTitle(title);
}

void TaskEdits::setDueSwitch(const std::shared_ptr<TaskModel>& task, bool on)
{
    if (!task)
        return;
    const std::optional<QDateTime> due = task->dueDate();
    task->setPlanningBucket(TaskPlanningBucket::today);
    task->setDueDate(on ? std::optional<QDateTime>(due.value_or(Clock::now())) : std::nullopt);
}

void TaskEdits::pickDueDay(const std::shared_ptr<TaskModel>& task, QDate date)
{
    if (!task)
        return;
    const QDateTime due = dueOnDay(*task, date);
    task->setPlanningBucket(TaskPlanningBucket::today);
    task->setDueDate(due);
}

QDateTime TaskEdits::dueOnDay(const TaskModel& task, QDate day)
{
    const QDateTime was = task.dueDate().value_or(Clock::now()).toLocalTime();
    return QDateTime(day, was.time(), was.timeZone()).toUTC();
}

void TaskEdits::setPriorityRaw(const std::shared_ptr<TaskModel>& task, int raw)
{
    if (task)
        task->setPriorityRaw(raw);
}

void TaskEdits::setEstimate(const std::shared_ptr<TaskModel>& task, std::optional<double> seconds)
{
    if (task)
        task->setEstimatedDuration(seconds);
}

void TaskEdits::setNotes(const std::shared_ptr<TaskModel>& task, const QString& text)
{
    if (task)
        task->setNotes(notesFromText(text));
}

std::optional<QString> TaskEdits::notesFromText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool TaskEdits::addComment(const std::shared_ptr<TaskModel>& task, const QString& text)
{
    if (!task || text.isEmpty() || task->isDeleted())
        return false;
    auto comment = TaskCommentModel::make(text, Clock::now());
    comment->setTask(task);
    m_context.insert(comment);
    saveContext();
    return true;
}

void TaskEdits::deleteComment(const std::shared_ptr<TaskCommentModel>& comment)
{
    m_context.remove(comment);
    saveContext();
}

void TaskEdits::saveTask(const std::shared_ptr<TaskModel>& task)
{
    if (task && !task->isDeleted())
        commit(task);
}

bool TaskEdits::saveContext()
{
    return saveContext(m_context);
}

bool TaskEdits::saveContext(RecordContext& context)
{
    QString error;
    if (!context.save(&error)) {
        VQLog::write(u"TaskOperations: saving the task failed: "_s + error);
        return false;
    }
    return true;
}

void TaskEdits::saveAndPush(RecordContext& context, ApiService& api, const TaskModel& task)
{
    saveContext(context);
    CloudDataSyncService::pushTask(task, api);
}

void TaskEdits::commit(const std::shared_ptr<TaskModel>& pushed, const QUuid& deletedId)
{
    if (pushed && !pushed->isDeleted()) {
        saveAndPush(m_context, m_api, *pushed);
        return;
    }
    saveContext();
    if (!pushed)
        CloudDataSyncService::deleteTask(deletedId, m_api);
}
