#include "ActiveTaskContext.h"

#include "TavikAppCore/Support/Json.h"

using namespace Qt::StringLiterals;

std::optional<ActiveTaskContext> ActiveTaskContext::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    ActiveTaskContext c;
    c.currentTaskId = r.optUuid("currentTaskId"_L1);
    c.startedAt = r.optDate("startedAt"_L1);
    c.lastInputAt = r.optDate("lastInputAt"_L1);
    if (!r.ok())
        return std::nullopt;
    return c;
}

QJsonObject ActiveTaskContext::toJson() const
{
    QJsonObject o;
    Json::put(o, "currentTaskId"_L1, currentTaskId);
    Json::put(o, "startedAt"_L1, startedAt);
    Json::put(o, "lastInputAt"_L1, lastInputAt);
    return o;
}
