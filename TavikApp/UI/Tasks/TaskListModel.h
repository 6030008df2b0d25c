#pragma once

#include "TavikApp/State/Tasks/TaskSections.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>

class ActivitySessionModel;
struct StoreChange;
class TaskModel;
class TaskOperations;
template <typename T>
class TypedRecordListModel;

// The list's rows as one flat sequence: the open section ("해야 할 일")
// with its three groups, each a header then its tasks or an empty row, and
// the completed section. Only task rows select and drag. Derived again
// after every change of the tasks or the active task; rows then move by a
// layout change with their persistent indexes carried over, so selection
// and scroll stay. A commit of new sessions redraws only the rows of the
// tasks it touches; the sessions themselves stay in the store.
class TaskListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { sectionHeader, groupHeader, empty, task };
    using Group = TaskSections::Group;

    struct Row
    {
        Kind kind = Kind::empty;
        Group group = Group::today; // the group (completed for the second section)
        QString title;              // header title or empty text; the task's title
        qsizetype count = 0;        // headers only
        std::shared_ptr<TaskModel> task;
    };

    enum Role { KindRole = Qt::UserRole + 1, GroupRole, CountRole };

    explicit TaskListModel(TaskOperations& operations, QObject* parent = nullptr);
    ~TaskListModel() override;

    TaskOperations& operations() const { return m_ops; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Row& row(int row) const { return m_rows.at(row); }
    std::shared_ptr<TaskModel> taskAt(int row) const;
    // The row of the task; -1 when it is not listed.
    int rowOf(const QUuid& id) const;

    const TaskSections::Sections& sections() const { return m_sections; }
    const TaskSections::Snapshot& snapshot() const { return m_snapshot; }
    qsizetype todoCount() const { return m_sections.todoCount(); }
    qsizetype completedCount() const { return m_sections.completed.size(); }

    // The task's sessions, read from the store (by its task index) at the call.
    QList<std::shared_ptr<ActivitySessionModel>> sessionsOf(const QUuid& id) const;
    // Merged seconds of the task's own sessions, read when first asked and
    // kept per task until a commit changes its sessions.
    double trackedSeconds(const QUuid& id) const;

    // Where a drop on `row` moves a task: to today (false), to later (true),
    // or nowhere.
    std::optional<bool> dropToLater(int row) const;

    // Derives the rows now (changes queue it for the next turn).
    void rederive();

Q_SIGNALS:
    // After each derivation.
    void derived();
    // After a commit that changed sessions.
    void sessionsChanged();

private:
    void queueRederive();
    void sessionsCommitted(const StoreChange& change);
    static QString keyOf(const Row& row);

    TaskOperations& m_ops;
    std::unique_ptr<TypedRecordListModel<TaskModel>> m_tasks;
    QList<Row> m_rows;
    TaskSections::Sections m_sections;
    TaskSections::Snapshot m_snapshot;
    bool m_queued = false;
    // Not every session in memory (50k of them would hold tens of MB): the
    // times of the tasks asked for so far.
    mutable QHash<QUuid, double> m_tracked;
};
