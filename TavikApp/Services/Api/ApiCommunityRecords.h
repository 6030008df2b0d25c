#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The community profile, the board, the group chat and the uploaded-file
// record. The system writes only the four request records.
namespace Api {

// Answer of GET and PUT "profile"; identified by `id`.
struct ProfileResponse
{
    QUuid id;
    QString email;
    QString nickname; // may be empty

    bool operator==(const ProfileResponse&) const = default;
    static std::optional<ProfileResponse> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct UpdateProfileRequest
{
    QString nickname;

    bool operator==(const UpdateProfileRequest&) const = default;
    static std::optional<UpdateProfileRequest> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct BoardPostRequest
{
    QString title;
    QString body;

    bool operator==(const BoardPostRequest&) const = default;
    static std::optional<BoardPostRequest> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// Body of a board comment.
struct BoardCommentRequest
{
    QString body;

    bool operator==(const BoardCommentRequest&) const = default;
    static std::optional<BoardCommentRequest> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// Body of a chat message.
struct ChatSendRequest
{
    QString body;

    bool operator==(const ChatSendRequest&) const = default;
    static std::optional<ChatSendRequest> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A row of the board; identified by `id`.
struct BoardPostSummary
{
    QUuid id;
    QString title;
    QString authorNickname;
    QDateTime createdAt;
    qint64 commentCount = 0;
    bool isMine = false;

    bool operator==(const BoardPostSummary&) const = default;
    static std::optional<BoardPostSummary> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A comment of a post; identified by `id`.
struct BoardComment
{
    QUuid id;
    QString body;
    QString authorNickname;
    QDateTime createdAt;
    bool isMine = false;

    bool operator==(const BoardComment&) const = default;
    static std::optional<BoardComment> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A post with its comments (required, may be empty); identified by `id`.
struct BoardPostDetail
{
    QUuid id;
    QString title;
    QString body;
    QString authorNickname;
    QDateTime createdAt;
    bool isMine = false;
    QList<BoardComment> comments;

    bool operator==(const BoardPostDetail&) const = default;
    static std::optional<BoardPostDetail> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// A message of the group chat, over REST and over the chat hub; identified by `id`.
struct CommunityChatMessage
{
    QUuid id;
    QUuid authorId;
    QString authorNickname;
    QString body;
    QDateTime sentAt;
    std::optional<QString> type; // free text; the chat screen gives it its meaning

    // The author's nickname unchanged; no JSON member of its own.
    QString nickname() const { return authorNickname; }

    bool operator==(const CommunityChatMessage&) const = default;
    static std::optional<CommunityChatMessage> fromJson(const Json::Object& object, QString* error = nullptr);
    QJsonObject toJson() const;
};

// The backend's record of an uploaded file; read only.
struct UploadedFileDTO
{
    QUuid id;
    QString fileName;
    QString filePath;
    std::optional<QString> contentType;
    qint64 fileSize = 0; // bytes
    QDateTime uploadedAt;
    std::optional<QUuid> taskId;

    bool operator==(const UploadedFileDTO&) const = default;
    static std::optional<UploadedFileDTO> fromJson(const Json::Object& object, QString* error = nullptr);
};

} // namespace Api
