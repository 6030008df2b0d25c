#include "ActivitySession.h"

#include "TavikAppCore/Support/Json.h"

#include <QHash>

using namespace Qt::StringLiterals;

ActivitySession ActivitySession::make(QString appName, std::optional<QString> url, std::optional<QString> domain,
                                      std::optional<QString> title, QDateTime startTime, QDateTime endTime,
                                      bool isFiltered, std::optional<QUuid> taskId,
                                      std::optional<LinkSource> linkSource, QUuid id)
{
    ActivitySession s;
    s.id = id;
    s.appName = std::move(appName);
    s.url = std::move(url);
    s.domain = std::move(domain);
    s.title = std::move(title);
    s.startTime = std::move(startTime);
    s.endTime = std::move(endTime);
    s.duration = static_cast<double>(s.startTime.msecsTo(s.endTime)) / 1000.0;
    s.isFiltered = isFiltered;
    s.taskId = taskId;
    s.linkSource = linkSource;
    return s;
}

QString toRaw(ActivitySession::LinkSource source)
{
    switch (source) {
    case ActivitySession::LinkSource::activeTask:
        return u"activeTask"_s;
    case ActivitySession::LinkSource::manual:
        return u"manual"_s;
    case ActivitySession::LinkSource::autoSuggested:
        return u"autoSuggested"_s;
    }
    return {};
}

std::optional<ActivitySession::LinkSource> linkSourceFromRaw(QStringView raw)
{
    if (raw == u"activeTask")
        return ActivitySession::LinkSource::activeTask;
    if (raw == u"manual")
        return ActivitySession::LinkSource::manual;
    if (raw == u"autoSuggested")
        return ActivitySession::LinkSource::autoSuggested;
    return std::nullopt;
}

std::optional<ActivitySession> ActivitySession::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    ActivitySession s;
    s.id = r.uuid("id"_L1);
    s.appName = r.string("appName"_L1);
    s.url = r.optString("url"_L1);
    s.domain = r.optString("domain"_L1);
    s.title = r.optString("title"_L1);
    s.startTime = r.date("startTime"_L1);
    s.endTime = r.date("endTime"_L1);
    s.duration = r.number("duration"_L1);
    s.isFiltered = r.boolean("isFiltered"_L1);
    s.taskId = r.optUuid("taskId"_L1);
    if (const auto raw = r.optString("linkSource"_L1)) {
        s.linkSource = linkSourceFromRaw(*raw);
        if (!s.linkSource)
            r.fail("linkSource"_L1, QStringLiteral("unknown link source"));
    }
    if (!r.ok())
        return std::nullopt;
    return s;
}

QJsonObject ActivitySession::toJson() const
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
    Json::put(o, "taskId"_L1, taskId);
    if (linkSource)
        Json::put(o, "linkSource"_L1, toRaw(*linkSource));
    return o;
}

size_t qHash(const ActivitySession& s, size_t seed)
{
    return qHashMulti(seed, s.id, s.appName, s.url.value_or(QString()), s.domain.value_or(QString()),
                      s.title.value_or(QString()), s.startTime, s.endTime, s.duration, s.isFiltered,
                      s.taskId.value_or(QUuid()), s.linkSource ? int(*s.linkSource) + 1 : 0);
}
