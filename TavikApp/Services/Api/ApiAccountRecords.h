#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// The records of the backend's account and version endpoints.
namespace Api {

// Body of POST "auth/google".
struct GoogleLoginRequest
{
    QString email;
    QString googleId;
    QString displayName;
    std::optional<QString> avatarUrl;

    bool operator==(const GoogleLoginRequest&) const = default;
    static std::optional<GoogleLoginRequest> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// The user record that the Google login answers with; identified by `id`.
struct UserResponse
{
    QUuid id;
    QString email;
    QString displayName;
    std::optional<QString> googleId;
    std::optional<QString> avatarUrl;
    QString tier;
    std::optional<QString> driveFolderId;
    QDateTime createdAt;
    std::optional<QDateTime> lastLoginAt;

    bool operator==(const UserResponse&) const = default;
    static std::optional<UserResponse> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// Answer of the account withdrawal.
struct MessageResponse
{
    QString message;

    bool operator==(const MessageResponse&) const = default;
    static std::optional<MessageResponse> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// Answer of GET "version"; all three fields are required.
struct VersionResponse
{
    QString version;
    QString minVersion;
    QString releaseNotes;

    bool operator==(const VersionResponse&) const = default;
    static std::optional<VersionResponse> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace Api
