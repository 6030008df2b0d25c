#include "DailyReport.h"

#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QHash>

using namespace Qt::StringLiterals;

std::optional<DomainTime> DomainTime::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    DomainTime v;
    v.domain = r.string("domain"_L1);
    v.seconds = r.number("seconds"_L1);
    if (!r.ok())
        return std::nullopt;
    return v;
}

QJsonObject DomainTime::toJson() const
{
    QJsonObject o;
    Json::put(o, "domain"_L1, domain);
    Json::put(o, "seconds"_L1, seconds);
    return o;
}

size_t qHash(const DomainTime& value, size_t seed)
{
    return qHashMulti(seed, value.domain, value.seconds);
}

std::optional<TaskTime> TaskTime::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    TaskTime v;
    v.taskId = r.uuid("taskId"_L1);
    v.seconds = r.number("seconds"_L1);
    if (!r.ok())
        return std::nullopt;
    return v;
}

QJsonObject TaskTime::toJson() const
{
    QJsonObject o;
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "seconds"_L1, seconds);
    return o;
}

size_t qHash(const TaskTime& value, size_t seed)
{
    return qHashMulti(seed, value.taskId, value.seconds);
}

std::optional<DailyReport> DailyReport::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    DailyReport v;
    v.date = r.date("date"_L1);
    v.totalActiveSeconds = r.number("totalActiveSeconds"_L1);
    v.totalLinkedSeconds = r.number("totalLinkedSeconds"_L1);
    v.totalUnlinkedSeconds = r.number("totalUnlinkedSeconds"_L1);
    v.topDomains = r.nestedList<DomainTime>("topDomains"_L1);
    v.taskBreakdown = r.nestedList<TaskTime>("taskBreakdown"_L1);
    v.chatPartners = r.stringList("chatPartners"_L1);
    const QJsonArray ids = r.array("completedTaskIds"_L1);
    for (qsizetype i = 0; r.ok() && i < ids.size(); ++i) {
        const auto id = ids.at(i).isString() ? UuidText::parse(ids.at(i).toString()) : std::nullopt;
        if (!id)
            r.fail("completedTaskIds"_L1, QStringLiteral("element %1 is not a UUID").arg(i));
        else
            v.completedTaskIds.append(*id);
    }
    v.summary = r.optString("summary"_L1);
    if (!r.ok())
        return std::nullopt;
    return v;
}

QJsonObject DailyReport::toJson() const
{
    QJsonArray domains;
    for (const DomainTime& d : topDomains)
        domains.append(d.toJson());
    QJsonArray tasks;
    for (const TaskTime& t : taskBreakdown)
        tasks.append(t.toJson());
    QJsonArray ids;
    for (const QUuid& id : completedTaskIds)
        ids.append(Json::uuid(id));

    QJsonObject o;
    Json::put(o, "date"_L1, date);
    Json::put(o, "totalActiveSeconds"_L1, totalActiveSeconds);
    Json::put(o, "totalLinkedSeconds"_L1, totalLinkedSeconds);
    Json::put(o, "totalUnlinkedSeconds"_L1, totalUnlinkedSeconds);
    Json::put(o, "topDomains"_L1, QJsonValue(domains));
    Json::put(o, "taskBreakdown"_L1, QJsonValue(tasks));
    Json::put(o, "chatPartners"_L1, chatPartners);
    Json::put(o, "completedTaskIds"_L1, QJsonValue(ids));
    Json::put(o, "summary"_L1, summary);
    return o;
}
