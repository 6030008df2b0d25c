#pragma once

#include "TavikApp/Models/Store/Record.h"
#include "TavikAppCore/Models/Task.h"

#include <QStringList>

class ProjectModel;
class TaskCommentModel;
class TimeEntryModel;

// The task's planning bucket as the screens see it.
enum class TaskPlanningBucket { today, someday };
QString toRaw(TaskPlanningBucket bucket);
std::optional<TaskPlanningBucket> taskPlanningBucketFromRaw(QStringView raw);
const QList<TaskPlanningBucket>& allTaskPlanningBuckets();

// A stored task of the user.
class TaskModel : public Record
{
public:
    struct F
    {
        enum : int {
            id, title, notes, isCompleted, dueDate, planningBucketRaw, priorityRaw, estimatedDuration, keywordsBlob,
            relatedDomainsBlob, createdAt, completedAt, manualGroupId, manualUngrouped, project, timeEntries, comments
        };
    };
    static const RecordClass& description();
    TaskModel() : Record(description()) {}

    static std::shared_ptr<TaskModel> make(QString title, std::optional<QString> notes = {}, bool isCompleted = false,
                                           std::optional<QDateTime> dueDate = {},
                                           TaskPlanningBucket planningBucket = TaskPlanningBucket::today,
                                           VQTask::Priority priority = VQTask::Priority::none,
                                           std::optional<double> estimatedDuration = {}, QStringList keywords = {},
                                           QStringList relatedDomains = {},
                                           std::shared_ptr<ProjectModel> project = nullptr,
                                           QUuid id = QUuid::createUuid());

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, title, setTitle, F::title)
    TAVIK_FIELD(std::optional<QString>, notes, setNotes, F::notes)
    TAVIK_FIELD(bool, isCompleted, setIsCompleted, F::isCompleted)
    TAVIK_FIELD(std::optional<QDateTime>, dueDate, setDueDate, F::dueDate)
    TAVIK_FIELD(std::optional<QString>, planningBucketRaw, setPlanningBucketRaw, F::planningBucketRaw)
    TAVIK_FIELD(qint64, priorityRaw, setPriorityRaw, F::priorityRaw)
    TAVIK_FIELD(std::optional<double>, estimatedDuration, setEstimatedDuration, F::estimatedDuration)
    TAVIK_FIELD(QString, keywordsBlob, setKeywordsBlob, F::keywordsBlob)
    TAVIK_FIELD(QString, relatedDomainsBlob, setRelatedDomainsBlob, F::relatedDomainsBlob)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    TAVIK_FIELD(std::optional<QDateTime>, completedAt, setCompletedAt, F::completedAt)
    TAVIK_FIELD(std::optional<QUuid>, manualGroupId, setManualGroupId, F::manualGroupId)
    TAVIK_FIELD(bool, manualUngrouped, setManualUngrouped, F::manualUngrouped)

    std::shared_ptr<ProjectModel> project() const;
    void setProject(const std::shared_ptr<ProjectModel>& project);
    QList<std::shared_ptr<TimeEntryModel>> timeEntries() const;
    QList<std::shared_ptr<TaskCommentModel>> comments() const;

    // Unknown raw values read as none and today; the stored raw value stays.
    VQTask::Priority priority() const;
    void setPriority(VQTask::Priority priority);
    TaskPlanningBucket planningBucket() const;
    void setPlanningBucket(TaskPlanningBucket bucket);
    QStringList keywords() const;
    void setKeywords(const QStringList& keywords);
    QStringList relatedDomains() const;
    void setRelatedDomains(const QStringList& domains);

    VQTask toCore() const;
};
