#include "Settings.h"

#include "TavikAppCore/Support/Json.h"

using namespace Qt::StringLiterals;

const AppSettings& AppSettings::defaults()
{
    static const AppSettings value{
        5,
        180,
        30,
        90,
        true,
        true,
        {u"accounts.google.com"_s, u"1password.com"_s, u"1passwordusercontent.com"_s, u"lastpass.com"_s,
         u"bitwarden.com"_s},
        {u"meet.google.com"_s, u"youtube.com"_s, u"youtu.be"_s, u"zoom.us"_s, u"netflix.com"_s, u"vimeo.com"_s},
        false,
    };
    return value;
}

std::optional<AppSettings> AppSettings::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    AppSettings s{
        r.int64("minSessionSeconds"_L1),          r.int64("idleThresholdSeconds"_L1),
        r.int64("autoUnlinkAfterIdleMinutes"_L1), r.int64("retentionDays"_L1),
        r.boolean("trackingEnabled"_L1),          r.boolean("chatCollectionEnabled"_L1),
        r.stringList("excludedDomains"_L1),       r.stringList("idleExemptDomains"_L1),
        r.boolean("summarizationEnabled"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return s;
}

QJsonObject AppSettings::toJson() const
{
    QJsonObject o;
    Json::put(o, "minSessionSeconds"_L1, minSessionSeconds);
    Json::put(o, "idleThresholdSeconds"_L1, idleThresholdSeconds);
    Json::put(o, "autoUnlinkAfterIdleMinutes"_L1, autoUnlinkAfterIdleMinutes);
    Json::put(o, "retentionDays"_L1, retentionDays);
    Json::put(o, "trackingEnabled"_L1, trackingEnabled);
    Json::put(o, "chatCollectionEnabled"_L1, chatCollectionEnabled);
    Json::put(o, "excludedDomains"_L1, excludedDomains);
    Json::put(o, "idleExemptDomains"_L1, idleExemptDomains);
    Json::put(o, "summarizationEnabled"_L1, summarizationEnabled);
    return o;
}
