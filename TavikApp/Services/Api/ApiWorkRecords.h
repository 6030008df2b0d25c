#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// Memos, recorded activity sessions and work-punch rows as the backend
// carries them. Each record is identified by its `id`.
namespace Api {

struct MemoPayload
{
    QUuid id;
    QString content; // the stored memo's title and body in one text
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> targetDate;
    bool reminderEnabled = false;
    bool targetNotified = false;
    std::optional<QUuid> taskId;
    std::optional<QUuid> userId;

    bool operator==(const MemoPayload&) const = default;
    static std::optional<MemoPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct ActivitySessionPayload
{
    QUuid id;
    QString appName;
    std::optional<QString> url;
    std::optional<QString> domain;
    std::optional<QString> title;
    QDateTime startTime;
    QDateTime endTime;
    double duration = 0; // seconds
    bool isFiltered = false;
    std::optional<QUuid> userId;
    std::optional<QUuid> taskId;
    std::optional<QString> linkSource; // raw text, carried unchanged

    bool operator==(const ActivitySessionPayload&) const = default;
    static std::optional<ActivitySessionPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// One clock-in ("in") or clock-out ("out"); other directions are carried unchanged.
struct WorkPunchPayload
{
    QUuid id;
    QDateTime punchTime;
    QString direction;
    std::optional<QString> note;
    std::optional<QUuid> userId;

    bool operator==(const WorkPunchPayload&) const = default;
    static std::optional<WorkPunchPayload> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace Api
