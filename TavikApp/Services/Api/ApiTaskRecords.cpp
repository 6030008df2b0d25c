#include "ApiTaskRecords.h"

#include "ApiJson.h"

using namespace Qt::StringLiterals;

namespace Api {

std::optional<ProjectPayload> ProjectPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    ProjectPayload value{
        .id = r.uuid("id"_L1),
        .name = r.string("name"_L1),
        .colorHex = r.string("colorHex"_L1),
        .sortOrder = r.int64("sortOrder"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject ProjectPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "name"_L1, name);
    Json::put(o, "colorHex"_L1, colorHex);
    Json::put(o, "sortOrder"_L1, sortOrder);
    Json::put(o, "createdAt"_L1, createdAt);
    return o;
}

std::optional<TimeEntryPayload> TimeEntryPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    TimeEntryPayload value{
        .id = r.uuid("id"_L1),
        .taskId = r.uuid("taskId"_L1),
        .startTime = readDate(r, "startTime"_L1),
        .endTime = readDate(r, "endTime"_L1),
        .duration = r.number("duration"_L1),
        .note = r.optString("note"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject TimeEntryPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "startTime"_L1, startTime);
    Json::put(o, "endTime"_L1, endTime);
    Json::put(o, "duration"_L1, duration);
    Json::put(o, "note"_L1, note);
    return o;
}

std::optional<TaskCommentPayload> TaskCommentPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    TaskCommentPayload value{
        .id = r.uuid("id"_L1),
        .taskId = r.uuid("taskId"_L1),
        .content = r.string("content"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject TaskCommentPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "content"_L1, content);
    Json::put(o, "createdAt"_L1, createdAt);
    return o;
}

std::optional<TaskPayload> TaskPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    TaskPayload value{
        .id = r.uuid("id"_L1),
        .title = r.string("title"_L1),
        .notes = r.optString("notes"_L1),
        .isCompleted = r.boolean("isCompleted"_L1),
        .dueDate = readOptDate(r, "dueDate"_L1),
        .planningBucket = r.optString("planningBucket"_L1),
        .priority = r.int64("priority"_L1),
        .estimatedDuration = r.optNumber("estimatedDuration"_L1),
        .keywordsBlob = r.string("keywordsBlob"_L1),
        .relatedDomainsBlob = r.string("relatedDomainsBlob"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .completedAt = readOptDate(r, "completedAt"_L1),
        .manualGroupId = r.optUuid("manualGroupId"_L1),
        .manualUngrouped = r.boolean("manualUngrouped"_L1),
        .projectId = r.optUuid("projectId"_L1),
        .project = r.optNested<ProjectPayload>("project"_L1),
        .timeEntries = readOptList<TimeEntryPayload>(r, object, "timeEntries"_L1),
        .comments = readOptList<TaskCommentPayload>(r, object, "comments"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject TaskPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "title"_L1, title);
    Json::put(o, "notes"_L1, notes);
    Json::put(o, "isCompleted"_L1, isCompleted);
    Json::put(o, "dueDate"_L1, dueDate);
    Json::put(o, "planningBucket"_L1, planningBucket);
    Json::put(o, "priority"_L1, priority);
    Json::put(o, "estimatedDuration"_L1, estimatedDuration);
    Json::put(o, "keywordsBlob"_L1, keywordsBlob);
    Json::put(o, "relatedDomainsBlob"_L1, relatedDomainsBlob);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "completedAt"_L1, completedAt);
    Json::put(o, "manualGroupId"_L1, manualGroupId);
    Json::put(o, "manualUngrouped"_L1, manualUngrouped);
    Json::put(o, "projectId"_L1, projectId);
    if (project)
        Json::put(o, "project"_L1, QJsonValue(project->toJson()));
    if (timeEntries)
        Json::put(o, "timeEntries"_L1, QJsonValue(writeList(*timeEntries)));
    if (comments)
        Json::put(o, "comments"_L1, QJsonValue(writeList(*comments)));
    return o;
}

} // namespace Api
