#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// One closed stretch of activity: a page of the browser, or a focus period of a task.
struct ActivitySession
{
    // How the session came to belong to its task.
    enum class LinkSource { activeTask, manual, autoSuggested };

    QUuid id = QUuid::createUuid();
    QString appName;
    std::optional<QString> url;
    std::optional<QString> domain;
    std::optional<QString> title;
    QDateTime startTime;
    QDateTime endTime;
    double duration = 0; // end minus start when built; not recomputed later
    bool isFiltered = false;
    std::optional<QUuid> taskId;
    std::optional<LinkSource> linkSource;

    // `duration` is taken from the two times, negative when the end comes first.
    static ActivitySession make(QString appName, std::optional<QString> url, std::optional<QString> domain,
                                std::optional<QString> title, QDateTime startTime, QDateTime endTime,
                                bool isFiltered = false, std::optional<QUuid> taskId = std::nullopt,
                                std::optional<LinkSource> linkSource = std::nullopt,
                                QUuid id = QUuid::createUuid());

    bool operator==(const ActivitySession&) const = default;

    static std::optional<ActivitySession> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

QString toRaw(ActivitySession::LinkSource source);
std::optional<ActivitySession::LinkSource> linkSourceFromRaw(QStringView raw);

size_t qHash(const ActivitySession& session, size_t seed = 0);
