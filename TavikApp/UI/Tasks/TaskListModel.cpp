#include "TaskListModel.h"

#include "TaskOperations.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/Store/RecordStore.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"

using namespace Qt::StringLiterals;

namespace {

using Group = TaskSections::Group;

struct GroupText
{
    Group group;
    QString title;
    QString empty;
};

const QList<GroupText>& openGroups()
{
    static const QList<GroupText> groups{
        {Group::today, u"오늘 할 일"_s, u"오늘 할 일이 없습니다."_s},
        {Group::week, u"이번 주 할 일"_s, u"이번 주 안에 마감되는 할 일이 없습니다."_s},
        {Group::later, u"차후에 해야 할 일"_s, u"차후로 미뤄둔 일이 없습니다."_s},
    };
    return groups;
}

} // namespace

TaskListModel::TaskListModel(TaskOperations& operations, QObject* parent)
    : QAbstractListModel(parent)
    , m_ops(operations)
{
    RecordContext& context = m_ops.context();
    m_tasks = std::make_unique<TypedRecordListModel<TaskModel>>(
        context, FetchDescriptor{Where::all(), {{u"createdAt"_s, false}}});
    QAbstractItemModel* tasks = m_tasks.get();
    connect(tasks, &QAbstractItemModel::rowsInserted, this, &TaskListModel::queueRederive);
    connect(tasks, &QAbstractItemModel::rowsRemoved, this, &TaskListModel::queueRederive);
    connect(tasks, &QAbstractItemModel::rowsMoved, this, &TaskListModel::queueRederive);
    connect(tasks, &QAbstractItemModel::dataChanged, this, &TaskListModel::queueRederive);
    connect(tasks, &QAbstractItemModel::modelReset, this, &TaskListModel::queueRederive);
    connect(tasks, &QAbstractItemModel::layoutChanged, this, &TaskListModel::queueRederive);
    connect(&m_ops.state().intake(), &EventIntakeController::activeTaskIdChanged, this, &TaskListModel::queueRederive);
    connect(&context, &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass == &ActivitySessionModel::description())
            sessionsCommitted(change);
    });
    rederive();
}

TaskListModel::~TaskListModel() = default;

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return r.task ? r.task->title() : r.title;
    case KindRole: return int(r.kind);
    case GroupRole: return int(r.group);
    case CountRole: return r.count;
    default: return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Row& r = m_rows.at(index.row());
    Qt::ItemFlags out = Qt::ItemIsEnabled;
    if (r.kind == Kind::task)
        out |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (dropToLater(index.row()))
        out |= Qt::ItemIsDropEnabled;
    return out;
}

std::shared_ptr<TaskModel> TaskListModel::taskAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).task : nullptr;
}

int TaskListModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).task && m_rows.at(i).task->id() == id)
            return i;
    return -1;
}

QList<std::shared_ptr<ActivitySessionModel>> TaskListModel::sessionsOf(const QUuid& id) const
{
    return m_ops.context().fetch<ActivitySessionModel>({Where::eq(u"taskId"_s, id)});
}

double TaskListModel::trackedSeconds(const QUuid& id) const
{
    auto it = m_tracked.constFind(id);
    if (it == m_tracked.cend())
        it = m_tracked.insert(id, ActivitySessionModel::mergedSeconds(sessionsOf(id)));
    return *it;
}

std::optional<bool> TaskListModel::dropToLater(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    const Row& r = m_rows.at(row);
    if (r.kind == Kind::sectionHeader)
        return std::nullopt;
    if (r.group == Group::today)
        return false;
    if (r.group == Group::later)
        return true;
    return std::nullopt;
}

void TaskListModel::queueRederive()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_queued)
                rederive();
        },
        Qt::QueuedConnection);
}

void TaskListModel::sessionsCommitted(const StoreChange& change)
{
    // A removed session is gone before anyone could read its task, a changed
    // one may have left another task, and reading back a large batch costs
    // more than asking the shown rows again: every row redraws.
    constexpr qsizetype readBackAtMost = 64;
    if (!change.updated.isEmpty() || !change.deleted.isEmpty() || change.inserted.size() > readBackAtMost) {
        m_tracked.clear();
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        Q_EMIT sessionsChanged();
        return;
    }
    QSet<QUuid> touched;
    RecordContext& context = m_ops.context();
    for (const qint64 pk : change.inserted) {
        const auto record = std::static_pointer_cast<ActivitySessionModel>(
            context.recordWithId(ActivitySessionModel::description(), pk));
        if (const auto taskId = record ? record->taskId() : std::nullopt)
            touched.insert(*taskId);
    }
    for (const QUuid& id : std::as_const(touched)) {
        m_tracked.remove(id);
        if (const int r = rowOf(id); r >= 0)
            Q_EMIT dataChanged(index(r), index(r));
    }
    Q_EMIT sessionsChanged();
}

QString TaskListModel::keyOf(const Row& row)
{
    if (row.task)
        return row.task->id().toString(QUuid::WithoutBraces);
    return QString::number(int(row.kind)) + u':' + QString::number(int(row.group));
}

void TaskListModel::rederive()
{
    m_queued = false;
    m_snapshot = TaskSections::Snapshot::take(m_ops.state().intake().activeTaskId());
    TaskSections::Tasks all;
    all.reserve(m_tasks->rowCount());
    for (int i = 0; i < m_tasks->rowCount(); ++i)
        all.append(m_tasks->at(i));
    TaskSections::Sections sections = TaskSections::derive(all, m_snapshot);

    QList<Row> rows;
    rows.reserve(all.size() + 9);
    const auto addGroup = [&rows](Group group, const TaskSections::Tasks& tasks, const QString& empty) {
        if (tasks.isEmpty())
            rows.append({Kind::empty, group, empty, 0, nullptr});
        for (const auto& task : tasks)
            rows.append({Kind::task, group, {}, 0, task});
    };
    rows.append({Kind::sectionHeader, Group::today, u"해야 할 일"_s, sections.todoCount(), nullptr});
    for (const GroupText& g : openGroups()) {
        const TaskSections::Tasks& tasks = sections.group(g.group);
        rows.append({Kind::groupHeader, g.group, g.title, tasks.size(), nullptr});
        addGroup(g.group, tasks, g.empty);
    }
    rows.append({Kind::sectionHeader, Group::completed, u"완료한 일"_s, sections.completed.size(), nullptr});
    addGroup(Group::completed, sections.completed, u"완료한 일이 없습니다."_s);

    m_sections = std::move(sections);
    bool sameOrder = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameOrder && i < rows.size(); ++i)
        sameOrder = rows.at(i).kind == m_rows.at(i).kind && rows.at(i).group == m_rows.at(i).group
                    && rows.at(i).task == m_rows.at(i).task;
    if (sameOrder) {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        Q_EMIT derived();
        return;
    }

    Q_EMIT layoutAboutToBeChanged();
    QHash<QString, int> newRow;
    for (int i = 0; i < rows.size(); ++i)
        newRow.insert(keyOf(rows.at(i)), i);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& old : persistent) {
        const int to = newRow.value(keyOf(m_rows.at(old.row())), -1);
        moved.append(to < 0 ? QModelIndex() : createIndex(to, 0));
    }
    m_rows = std::move(rows);
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged();
    Q_EMIT derived();
}
