#pragma once

#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A task and what hangs off it, as the backend carries them. Each record is
// identified by its `id`; no field is checked against another.
namespace Api {

// A project, only ever nested in a task.
struct ProjectPayload
{
    QUuid id;
    QString name;
    QString colorHex;
    qint64 sortOrder = 0;
    QDateTime createdAt;

    bool operator==(const ProjectPayload&) const = default;
    static std::optional<ProjectPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A time entry of a task, only ever nested in a task.
struct TimeEntryPayload
{
    QUuid id;
    QUuid taskId;
    QDateTime startTime;
    QDateTime endTime;
    double duration = 0; // seconds
    std::optional<QString> note;

    bool operator==(const TimeEntryPayload&) const = default;
    static std::optional<TimeEntryPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A comment on a task, only ever nested in a task.
struct TaskCommentPayload
{
    QUuid id;
    QUuid taskId;
    QString content;
    QDateTime createdAt;

    bool operator==(const TaskCommentPayload&) const = default;
    static std::optional<TaskCommentPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct TaskPayload
{
    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> notes;
    bool isCompleted = false;
    std::optional<QDateTime> dueDate;
    std::optional<QString> planningBucket; // raw text, carried unchanged
    qint64 priority = 0;                   // 0 to 3; any other value is carried unchanged
    std::optional<double> estimatedDuration; // seconds
    QString keywordsBlob;                  // joined with ","
    QString relatedDomainsBlob;            // joined with ","
    QDateTime createdAt = Clock::now();
    std::optional<QDateTime> completedAt;
    std::optional<QUuid> manualGroupId;
    bool manualUngrouped = false;
    std::optional<QUuid> projectId;
    std::optional<ProjectPayload> project;
    std::optional<QList<TimeEntryPayload>> timeEntries; // absent and empty differ
    std::optional<QList<TaskCommentPayload>> comments;

    bool operator==(const TaskPayload&) const = default;
    static std::optional<TaskPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace Api
