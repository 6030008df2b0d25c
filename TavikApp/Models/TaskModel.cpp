#include "TaskModel.h"

#include "BlobList.h"
#include "ProjectModel.h"
#include "TaskCommentModel.h"
#include "TimeEntryModel.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

QString toRaw(TaskPlanningBucket bucket)
{
    return bucket == TaskPlanningBucket::someday ? u"someday"_s : u"today"_s;
}

std::optional<TaskPlanningBucket> taskPlanningBucketFromRaw(QStringView raw)
{
    if (raw == u"today")
        return TaskPlanningBucket::today;
    if (raw == u"someday")
        return TaskPlanningBucket::someday;
    return std::nullopt;
}

const QList<TaskPlanningBucket>& allTaskPlanningBuckets()
{
    static const QList<TaskPlanningBucket> all{TaskPlanningBucket::today, TaskPlanningBucket::someday};
    return all;
}

const RecordClass& TaskModel::description()
{
    static const RecordClass cls(
        u"TaskModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"title"_s),
            Fields::text(u"notes"_s).optional(),
            Fields::boolean(u"isCompleted"_s),
            Fields::date(u"dueDate"_s).optional(),
            Fields::text(u"planningBucketRaw"_s).optional(),
            Fields::int64(u"priorityRaw"_s),
            Fields::real(u"estimatedDuration"_s).optional(),
            Fields::text(u"keywordsBlob"_s),
            Fields::text(u"relatedDomainsBlob"_s),
            Fields::date(u"createdAt"_s),
            Fields::date(u"completedAt"_s).optional(),
            Fields::uuid(u"manualGroupId"_s).optional(),
            Fields::boolean(u"manualUngrouped"_s).defaults(false),
            Fields::toOne(u"project"_s, u"ProjectModel"_s),
            Fields::toMany(u"timeEntries"_s, u"TimeEntryModel"_s, u"task"_s, DeleteRule::cascade),
            Fields::toMany(u"comments"_s, u"TaskCommentModel"_s, u"task"_s, DeleteRule::cascade),
        },
        [] { return RecordClass::make<TaskModel>(); });
    return cls;
}

std::shared_ptr<TaskModel> TaskModel::make(QString title, std::optional<QString> notes, bool isCompleted,
                                           std::optional<QDateTime> dueDate, TaskPlanningBucket planningBucket,
                                           VQTask::Priority priority, std::optional<double> estimatedDuration,
                                           QStringList keywords, QStringList relatedDomains,
                                           std::shared_ptr<ProjectModel> project, QUuid id)
{
    auto t = std::make_shared<TaskModel>();
    t->setId(id);
    t->setTitle(title);
    t->setNotes(notes);
    t->setIsCompleted(isCompleted);
    t->setDueDate(dueDate);
    t->setPlanningBucket(planningBucket);
    t->setPriority(priority);
    t->setEstimatedDuration(estimatedDuration);
    t->setKeywords(keywords);
    t->setRelatedDomains(relatedDomains);
    t->setProject(project);
    t->setCreatedAt(Clock::now());
    return t;
}

std::shared_ptr<ProjectModel> TaskModel::project() const
{
    return ref<ProjectModel>(F::project);
}

void TaskModel::setProject(const std::shared_ptr<ProjectModel>& project)
{
    setReference(F::project, project);
}

QList<std::shared_ptr<TimeEntryModel>> TaskModel::timeEntries() const
{
    return related<TimeEntryModel>(F::timeEntries);
}

QList<std::shared_ptr<TaskCommentModel>> TaskModel::comments() const
{
    return related<TaskCommentModel>(F::comments);
}

VQTask::Priority TaskModel::priority() const
{
    return priorityFromRaw(priorityRaw()).value_or(VQTask::Priority::none);
}

void TaskModel::setPriority(VQTask::Priority priority)
{
    setPriorityRaw(toRaw(priority));
}

TaskPlanningBucket TaskModel::planningBucket() const
{
    return taskPlanningBucketFromRaw(planningBucketRaw().value_or(QString())).value_or(TaskPlanningBucket::today);
}

void TaskModel::setPlanningBucket(TaskPlanningBucket bucket)
{
    setPlanningBucketRaw(toRaw(bucket));
}

QStringList TaskModel::keywords() const
{
    return BlobList::split(keywordsBlob(), u',');
}

void TaskModel::setKeywords(const QStringList& keywords)
{
    setKeywordsBlob(BlobList::join(keywords, u','));
}

QStringList TaskModel::relatedDomains() const
{
    return BlobList::split(relatedDomainsBlob(), u',');
}

void TaskModel::setRelatedDomains(const QStringList& domains)
{
    setRelatedDomainsBlob(BlobList::join(domains, u','));
}

VQTask TaskModel::toCore() const
{
    VQTask t;
    t.id = id();
    t.title = title();
    t.notes = notes();
    t.isCompleted = isCompleted();
    t.dueDate = dueDate();
    t.priority = priority();
    if (const auto p = project())
        t.projectId = p->id();
    t.estimatedDuration = estimatedDuration();
    t.keywords = keywords();
    t.relatedDomains = relatedDomains();
    t.createdAt = createdAt();
    t.completedAt = completedAt();
    return t;
}
