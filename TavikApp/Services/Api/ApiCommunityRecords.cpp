#include "ApiCommunityRecords.h"

#include "ApiJson.h"

using namespace Qt::StringLiterals;

namespace Api {

std::optional<ProfileResponse> ProfileResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    ProfileResponse value{
        .id = r.uuid("id"_L1),
        .email = r.string("email"_L1),
        .nickname = r.string("nickname"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject ProfileResponse::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "email"_L1, email);
    Json::put(o, "nickname"_L1, nickname);
    return o;
}

std::optional<UpdateProfileRequest> UpdateProfileRequest::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    UpdateProfileRequest value{.nickname = r.string("nickname"_L1)};
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject UpdateProfileRequest::toJson() const
{
    QJsonObject o;
    Json::put(o, "nickname"_L1, nickname);
    return o;
}

std::optional<BoardPostRequest> BoardPostRequest::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    BoardPostRequest value{.title = r.string("title"_L1), .body = r.string("body"_L1)};
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject BoardPostRequest::toJson() const
{
    QJsonObject o;
    Json::put(o, "title"_L1, title);
    Json::put(o, "body"_L1, body);
    return o;
}

std::optional<BoardCommentRequest> BoardCommentRequest::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    BoardCommentRequest value{.body = r.string("body"_L1)};
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject BoardCommentRequest::toJson() const
{
    QJsonObject o;
    Json::put(o, "body"_L1, body);
    return o;
}

std::optional<ChatSendRequest> ChatSendRequest::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    ChatSendRequest value{.body = r.string("body"_L1)};
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject ChatSendRequest::toJson() const
{
    QJsonObject o;
    Json::put(o, "body"_L1, body);
    return o;
}

std::optional<BoardPostSummary> BoardPostSummary::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    BoardPostSummary value{
        .id = r.uuid("id"_L1),
        .title = r.string("title"_L1),
        .authorNickname = r.string("authorNickname"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .commentCount = r.int64("commentCount"_L1),
        .isMine = r.boolean("isMine"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject BoardPostSummary::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "title"_L1, title);
    Json::put(o, "authorNickname"_L1, authorNickname);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "commentCount"_L1, commentCount);
    Json::put(o, "isMine"_L1, isMine);
    return o;
}

std::optional<BoardComment> BoardComment::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    BoardComment value{
        .id = r.uuid("id"_L1),
        .body = r.string("body"_L1),
        .authorNickname = r.string("authorNickname"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .isMine = r.boolean("isMine"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject BoardComment::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "body"_L1, body);
    Json::put(o, "authorNickname"_L1, authorNickname);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "isMine"_L1, isMine);
    return o;
}

std::optional<BoardPostDetail> BoardPostDetail::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    BoardPostDetail value{
        .id = r.uuid("id"_L1),
        .title = r.string("title"_L1),
        .body = r.string("body"_L1),
        .authorNickname = r.string("authorNickname"_L1),
        .createdAt = readDate(r, "createdAt"_L1),
        .isMine = r.boolean("isMine"_L1),
        .comments = r.nestedList<BoardComment>("comments"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject BoardPostDetail::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "title"_L1, title);
    Json::put(o, "body"_L1, body);
    Json::put(o, "authorNickname"_L1, authorNickname);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "isMine"_L1, isMine);
    Json::put(o, "comments"_L1, QJsonValue(writeList(comments)));
    return o;
}

std::optional<CommunityChatMessage> CommunityChatMessage::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    CommunityChatMessage value{
        .id = r.uuid("id"_L1),
        .authorId = r.uuid("authorId"_L1),
        .authorNickname = r.string("authorNickname"_L1),
        .body = r.string("body"_L1),
        .sentAt = readDate(r, "sentAt"_L1),
        .type = r.optString("type"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

QJsonObject CommunityChatMessage::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "authorId"_L1, authorId);
    Json::put(o, "authorNickname"_L1, authorNickname);
    Json::put(o, "body"_L1, body);
    Json::put(o, "sentAt"_L1, sentAt);
    Json::put(o, "type"_L1, type);
    return o;
}

std::optional<UploadedFileDTO> UploadedFileDTO::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    UploadedFileDTO value{
        .id = r.uuid("id"_L1),
        .fileName = r.string("fileName"_L1),
        .filePath = r.string("filePath"_L1),
        .contentType = r.optString("contentType"_L1),
        .fileSize = r.int64("fileSize"_L1),
        .uploadedAt = readDate(r, "uploadedAt"_L1),
        .taskId = r.optUuid("taskId"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return value;
}

} // namespace Api
