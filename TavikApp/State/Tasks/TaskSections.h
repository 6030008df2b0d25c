#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>
#include <QUuid>
#include <memory>
#include <optional>

class TaskModel;

// The four groups of the task screens (today, this week, later, completed)
// and their orders, shared by the list and the board. Pure functions over
// one snapshot: the two boundaries taken from a single "now" and the active
// task's id, so one derivation never mixes two moments.
namespace TaskSections {

enum class Group { today, week, later, completed };

using Tasks = QList<std::shared_ptr<TaskModel>>;

struct Snapshot
{
    QDateTime todayEnd; // end of the current work day
    QDateTime weekEnd;  // end of the current work week
    std::optional<QUuid> activeId;

    // Both ends from one Clock::now().
    static Snapshot take(std::optional<QUuid> activeId, const QTimeZone& zone = QTimeZone::systemTimeZone());
    static Snapshot at(const QDateTime& now, std::optional<QUuid> activeId,
                       const QTimeZone& zone = QTimeZone::systemTimeZone());
};

// Today: open, bucket not someday, undated or due before todayEnd. This
// week: open, not someday, todayEnd <= due < weekEnd. Later: open and
// someday, or due at or after weekEnd. Completed: whatever else it holds.
Group groupOf(const TaskModel& task, const Snapshot& snapshot);

// The open order: the active task, then dated before undated (earlier due
// first), then higher priorityRaw, then newest createdAt.
bool opensBefore(const TaskModel& a, const TaskModel& b, const Snapshot& snapshot);
// Latest completedAt (createdAt when missing) first.
bool completedBefore(const TaskModel& a, const TaskModel& b);

// Stable: tasks equal on every key keep their input order.
Tasks sortedOpen(Tasks tasks, const Snapshot& snapshot);
Tasks sortedCompleted(Tasks tasks);

struct Sections
{
    Tasks today, week, later, completed;

    const Tasks& group(Group g) const;
    // The open tasks: the sizes of today, week and later together.
    qsizetype todoCount() const { return today.size() + week.size() + later.size(); }
};

// Every task in its group, each group in its order.
Sections derive(const Tasks& tasks, const Snapshot& snapshot);

} // namespace TaskSections
