#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <optional>

// Which task is being timed, since when, and the user's latest input while it was.
struct ActiveTaskContext
{
    std::optional<QUuid> currentTaskId;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> lastInputAt;

    // The times are not consulted.
    bool isActive() const { return currentTaskId.has_value(); }

    bool operator==(const ActiveTaskContext&) const = default;

    // Every key optional.
    static std::optional<ActiveTaskContext> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
