#include "TaskSections.h"


#include "TavikApp/Models/TaskModel.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Services/WorkWeek.h"
#include "TavikAppCore/Support/Clock.h"

#include <algorithm>

namespace TaskSections {

Snapshot Snapshot::take(std::optional<QUuid> activeId, const QTimeZone& zone)
{
    return at(Clock::now(), std::move(activeId), zone);
}

Snapshot Snapshot::at(const QDateTime& now, std::optional<QUuid> activeId, const QTimeZone& zone)
{
    return Snapshot{WorkDay::end(now, zone), WorkWeek::end(now, zone), std::move(activeId)};
}

Group groupOf(const TaskModel& task, const Snapshot& s)
{
    if (task.isCompleted())
        return Group::completed;
    if (task.planningBucket() == TaskPlanningBucket::someday)
        return Group::later;
    const std::optional<QDateTime> due = task.dueDate();
    if (!due || *due < s.todayEnd)
        return Group::today;
    if (*due < s.weekEnd)
        return Group::week;
    return Group::later;
}

bool opensBefore(const TaskModel& a, const TaskModel& b, const Snapshot& s)
{
    const bool aActive = s.activeId && a.id() == *s.activeId;
    const bool bActive = s.activeId && b.id() == *s.activeId;
    if (aActive != bActive)
        return aActive;
    const std::optional<QDateTime> aDue = a.dueDate();
    const std::optional<QDateTime> bDue = b.dueDate();
    if (aDue && bDue && *aDue != *bDue)
        return *aDue < *bDue;
    if (aDue.has_value() != bDue.has_value())
        return aDue.has_value();
    if (a.priorityRaw() != b.priorityRaw())
        return a.priorityRaw() > b.priorityRaw();
    return a.createdAt() > b.createdAt();
}

bool completedBefore(const TaskModel& a, const TaskModel& b)
{
    return a.completedAt().value_or(a.createdAt()) > b.completedAt().value_or(b.createdAt());
}

namespace {

// Each task's keys read once: a comparison then reads no record field.
struct OpenKey
{
    bool active;
    bool dated;
    qint64 due;
    qint64 priority;
    qint64 created;
};

bool keyBefore(const OpenKey& a, const OpenKey& b)
{
    if (a.active != b.active)
        return a.active;
    if (a.dated && b.dated && a.due != b.due)
        return a.due < b.due;
    if (a.dated != b.dated)
        return a.dated;
    if (a.priority != b.priority)
        return a.priority > b.priority;
    return a.created > b.created;
}

template <typename Key, typename KeyOf, typename Before>
Tasks sortedByKey(Tasks tasks, KeyOf keyOf, Before before)
{
    std::vector<std::pair<Key, qsizetype>> keys;
    keys.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i)
        keys.emplace_back(keyOf(*tasks.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    Tasks out;
    out.reserve(tasks.size());
    for (const auto& key : keys)
        out.append(std::move(tasks[key.second]));
    return out;
}

} // namespace

Tasks sortedOpen(Tasks tasks, const Snapshot& s)
{
    const auto keyOf = [&](const TaskModel& task) {
        const std::optional<QDateTime> due = task.dueDate();
        return OpenKey{s.activeId && task.id() == *s.activeId, due.has_value(), due ? due->toMSecsSinceEpoch() : 0,
                       task.priorityRaw(), task.createdAt().toMSecsSinceEpoch()};
    };
    return sortedByKey<OpenKey>(std::move(tasks), keyOf, keyBefore);
}

Tasks sortedCompleted(Tasks tasks)
{
    const auto keyOf = [](const TaskModel& task) {
        return task.completedAt().value_or(task.createdAt()).toMSecsSinceEpoch();
    };
    return sortedByKey<qint64>(std::move(tasks), keyOf, [](qint64 a, qint64 b) { return a > b; });
}

const Tasks& Sections::group(Group g) const
{
    switch (g) {
    case Group::today: return today;
    case Group::week: return week;
    case Group::later: return later;
    case Group::completed: break;
    }
    return completed;
}

Sections derive(const Tasks& tasks, const Snapshot& s)
{
    Sections out;
    for (const auto& task : tasks) {
        switch (groupOf(*task, s)) {
        case Group::today: out.today.append(task); break;
        case Group::week: out.week.append(task); break;
        case Group::later: out.later.append(task); break;
        case Group::completed: out.completed.append(task); break;
        }
    }
    out.today = sortedOpen(std::move(out.today), s);
    out.week = sortedOpen(std::move(out.week), s);
    out.later = sortedOpen(std::move(out.later), s);
    out.completed = sortedCompleted(std::move(out.completed));
    return out;
}

} // namespace TaskSections
