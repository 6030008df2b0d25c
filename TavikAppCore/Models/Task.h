#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// The core's plain values of the user's work items.

struct VQTask
{
    enum class Priority { none = 0, low = 1, medium = 2, high = 3 };

    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> notes;
    bool isCompleted = false;
    std::optional<QDateTime> dueDate;
    Priority priority = Priority::none;
    std::optional<QUuid> projectId;
    std::optional<double> estimatedDuration; // seconds
    QStringList keywords;
    QStringList relatedDomains;
    QDateTime createdAt;
    std::optional<QDateTime> completedAt;

    // A task with a fresh id created now (by the Clock).
    static VQTask make(QString title);

    bool operator==(const VQTask&) const = default;

    static std::optional<VQTask> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

// 0 to 3; nothing for any other integer.
std::optional<VQTask::Priority> priorityFromRaw(qint64 raw);
inline int toRaw(VQTask::Priority p) { return static_cast<int>(p); }
// "없음", "낮음", "보통", "높음"
QString label(VQTask::Priority p);
const QList<VQTask::Priority>& allPriorities();

size_t qHash(const VQTask& task, size_t seed = 0);

struct VQProject
{
    QUuid id = QUuid::createUuid();
    QString name;
    QString colorHex = QStringLiteral("#4A90E2");
    qint64 sortOrder = 0;
    QDateTime createdAt;

    static VQProject make(QString name);

    bool operator==(const VQProject&) const = default;

    static std::optional<VQProject> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct TimeEntry
{
    QUuid id = QUuid::createUuid();
    QUuid taskId;
    QDateTime startTime;
    QDateTime endTime;
    std::optional<QString> note;
    bool isManual = true;

    // Seconds from start to end; negative when the end comes first.
    double duration() const { return static_cast<double>(startTime.msecsTo(endTime)) / 1000.0; }

    bool operator==(const TimeEntry&) const = default;

    static std::optional<TimeEntry> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

size_t qHash(const VQProject& project, size_t seed = 0);
size_t qHash(const TimeEntry& entry, size_t seed = 0);
