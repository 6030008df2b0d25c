#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// The totals of one work day.

struct DomainTime
{
    QString domain;
    double seconds = 0;

    bool operator==(const DomainTime&) const = default;

    static std::optional<DomainTime> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const DomainTime& value, size_t seed = 0);

struct TaskTime
{
    QUuid taskId;
    double seconds = 0;

    bool operator==(const TaskTime&) const = default;

    static std::optional<TaskTime> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const TaskTime& value, size_t seed = 0);

struct DailyReport
{
    QDateTime date; // start of the work day
    double totalActiveSeconds = 0;
    double totalLinkedSeconds = 0;
    double totalUnlinkedSeconds = 0;
    QList<DomainTime> topDomains;  // at most ten, most time first
    QList<TaskTime> taskBreakdown; // most time first
    QStringList chatPartners;      // distinct, ascending
    QList<QUuid> completedTaskIds;
    std::optional<QString> summary;

    bool operator==(const DailyReport&) const = default;

    // Every key but "summary" required.
    static std::optional<DailyReport> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
