#include "ApiWorkRecords.h"

#include "ApiJson.h"

using namespace Qt::StringLiterals;

namespace Api {

std::optional<MemoPayload> MemoPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    MemoPayload value{
        .id = r.uuid("id"_L1),
        .content = r.string("content"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .updatedAt = readOptDate(r, "updatedAt"_L1),
        .targetDate = readOptDate(r, "targetDate"_L1),
        .reminderEnabled = r.boolean("reminderEnabled"_L1),
        .targetNotified = r.boolean("targetNotified"_L1),
        .taskId = r.optUuid("taskId"_L1),
        .userId = r.optUuid("userId"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject MemoPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "content"_L1, content);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "updatedAt"_L1, updatedAt);
    Json::put(o, "targetDate"_L1, targetDate);
    Json::put(o, "reminderEnabled"_L1, reminderEnabled);
    Json::put(o, "targetNotified"_L1, targetNotified);
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "userId"_L1, userId);
    return o;
}

std::optional<ActivitySessionPayload> ActivitySessionPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    ActivitySessionPayload value{
        .id = r.uuid("id"_L1),
        .appName = r.string("appName"_L1),
        .url = r.optString("url"_L1),
        .domain = r.optString("domain"_L1),
        .title = r.optString("title"_L1),
        .startTime = readDate(r, "startTime"_L1),
        .endTime = readDate(r, "endTime"_L1),
        .duration = r.number("duration"_L1),
        .isFiltered = r.boolean("isFiltered"_L1),
        .userId = r.optUuid("userId"_L1),
        .taskId = r.optUuid("taskId"_L1),
        .linkSource = r.optString("linkSource"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject ActivitySessionPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "appName"_L1, appName);
    Json::put(o, "url"_L1, url);
    Json::put(o, "domain"_L1, domain);
    Json::put(o, "title"_L1, title);
    Json::put(o, "startTime"_L1, startTime);
    Json::put(o, "endTime"_L1, endTime);
    Json::put(o, "duration"_L1, duration);
    Json::put(o, "isFiltered"_L1, isFiltered);
    Json::put(o, "userId"_L1, userId);
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "linkSource"_L1, linkSource);
    return o;
}

std::optional<WorkPunchPayload> WorkPunchPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    WorkPunchPayload value{
        .id = r.uuid("id"_L1),
        .punchTime = readDate(r, "punchTime"_L1),
        .direction = r.string("direction"_L1),
        .note = r.optString("note"_L1),
        .userId = r.optUuid("userId"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject WorkPunchPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "punchTime"_L1, punchTime);
    Json::put(o, "direction"_L1, direction);
    Json::put(o, "note"_L1, note);
    Json::put(o, "userId"_L1, userId);
    return o;
}

} // namespace Api
