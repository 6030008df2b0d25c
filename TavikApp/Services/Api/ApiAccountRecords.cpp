#include "ApiAccountRecords.h"

#include "ApiJson.h"

using namespace Qt::StringLiterals;

namespace Api {

std::optional<GoogleLoginRequest> GoogleLoginRequest::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GoogleLoginRequest value{
        .email = r.string("email"_L1),
        .googleId = r.string("googleId"_L1),
        .displayName = r.string("displayName"_L1),
        .avatarUrl = r.optString("avatarUrl"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject GoogleLoginRequest::toJson() const
{
    QJsonObject o;
    Json::put(o, "email"_L1, email);
    Json::put(o, "googleId"_L1, googleId);
    Json::put(o, "displayName"_L1, displayName);
    Json::put(o, "avatarUrl"_L1, avatarUrl);
    return o;
}

std::optional<UserResponse> UserResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    UserResponse value{
        .id = r.uuid("id"_L1),
        .email = r.string("email"_L1),
        .displayName = r.string("displayName"_L1),
        .googleId = r.optString("googleId"_L1),
        .avatarUrl = r.optString("avatarUrl"_L1),
        .tier = r.string("tier"_L1),
        .driveFolderId = r.optString("driveFolderId"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .lastLoginAt = readOptDate(r, "lastLoginAt"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject UserResponse::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "email"_L1, email);
    Json::put(o, "displayName"_L1, displayName);
    Json::put(o, "googleId"_L1, googleId);
    Json::put(o, "avatarUrl"_L1, avatarUrl);
    Json::put(o, "tier"_L1, tier);
    Json::put(o, "driveFolderId"_L1, driveFolderId);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "lastLoginAt"_L1, lastLoginAt);
    return o;
}

std::optional<MessageResponse> MessageResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    MessageResponse value{.message = r.string("message"_L1)};
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject MessageResponse::toJson() const
{
    QJsonObject o;
    Json::put(o, "message"_L1, message);
    return o;
}

std::optional<VersionResponse> VersionResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    VersionResponse value{
        .version = r.string("version"_L1),
        .minVersion = r.string("minVersion"_L1),
        .releaseNotes = r.string("releaseNotes"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject VersionResponse::toJson() const
{
    QJsonObject o;
    Json::put(o, "version"_L1, version);
    Json::put(o, "minVersion"_L1, minVersion);
    Json::put(o, "releaseNotes"_L1, releaseNotes);
    return o;
}

} // namespace Api
