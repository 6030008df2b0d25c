#include "BrowserEventPayloads.h"

#include "TavikAppCore/Support/Json.h"

using namespace Qt::StringLiterals;

std::optional<ChatEventPayload> ChatEventPayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    ChatEventPayload p;
    p.threadId = r.optString("threadId"_L1);
    p.roomName = r.optString("roomName"_L1);
    p.participants = r.stringList("participants"_L1);
    p.author = r.optString("author"_L1);
    p.messageText = r.optString("messageText"_L1);
    p.messageTimestamp = r.optDate("messageTimestamp"_L1);
    p.url = r.optString("url"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject ChatEventPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "threadId"_L1, threadId);
    Json::put(o, "roomName"_L1, roomName);
    Json::put(o, "participants"_L1, participants);
    Json::put(o, "author"_L1, author);
    Json::put(o, "messageText"_L1, messageText);
    Json::put(o, "messageTimestamp"_L1, messageTimestamp);
    Json::put(o, "url"_L1, url);
    return o;
}

std::optional<JiraIssuePayload> JiraIssuePayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    JiraIssuePayload p;
    p.key = r.string("key"_L1);
    p.title = r.optString("title"_L1);
    p.status = r.optString("status"_L1);
    p.assignee = r.optString("assignee"_L1);
    p.issueType = r.optString("issueType"_L1);
    p.url = r.optString("url"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject JiraIssuePayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "key"_L1, key);
    Json::put(o, "title"_L1, title);
    Json::put(o, "status"_L1, status);
    Json::put(o, "assignee"_L1, assignee);
    Json::put(o, "issueType"_L1, issueType);
    Json::put(o, "url"_L1, url);
    return o;
}

std::optional<JiraCommentPayload> JiraCommentPayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    JiraCommentPayload p;
    p.key = r.string("key"_L1);
    p.commentId = r.optString("commentId"_L1);
    p.author = r.string("author"_L1);
    p.text = r.string("text"_L1);
    p.createdAt = r.optDate("createdAt"_L1);
    p.isMine = r.boolean("isMine"_L1);
    p.url = r.optString("url"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject JiraCommentPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "key"_L1, key);
    Json::put(o, "commentId"_L1, commentId);
    Json::put(o, "author"_L1, author);
    Json::put(o, "text"_L1, text);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "isMine"_L1, isMine);
    Json::put(o, "url"_L1, url);
    return o;
}

std::optional<EmailEventPayload> EmailEventPayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    EmailEventPayload p;
    p.messageId = r.optString("messageId"_L1);
    p.threadId = r.optString("threadId"_L1);
    p.subject = r.string("subject"_L1);
    p.snippet = r.string("snippet"_L1);
    p.from = r.string("from"_L1);
    p.to = r.stringList("to"_L1);
    p.receivedAt = r.optDate("receivedAt"_L1);
    p.direction = r.string("direction"_L1);
    p.url = r.optString("url"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject EmailEventPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "messageId"_L1, messageId);
    Json::put(o, "threadId"_L1, threadId);
    Json::put(o, "subject"_L1, subject);
    Json::put(o, "snippet"_L1, snippet);
    Json::put(o, "from"_L1, from);
    Json::put(o, "to"_L1, to);
    Json::put(o, "receivedAt"_L1, receivedAt);
    Json::put(o, "direction"_L1, direction);
    Json::put(o, "url"_L1, url);
    return o;
}

std::optional<WebCalendarEventPayload> WebCalendarEventPayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    WebCalendarEventPayload p;
    p.sourceKey = r.string("sourceKey"_L1);
    p.title = r.string("title"_L1);
    p.start = r.date("start"_L1);
    p.end = r.date("end"_L1);
    p.calendarName = r.optString("calendarName"_L1);
    p.attendees = r.stringList("attendees"_L1);
    p.url = r.optString("url"_L1);
    p.isAllDay = r.boolean("isAllDay"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject WebCalendarEventPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "sourceKey"_L1, sourceKey);
    Json::put(o, "title"_L1, title);
    Json::put(o, "start"_L1, start);
    Json::put(o, "end"_L1, end);
    Json::put(o, "calendarName"_L1, calendarName);
    Json::put(o, "attendees"_L1, attendees);
    Json::put(o, "url"_L1, url);
    Json::put(o, "isAllDay"_L1, isAllDay);
    return o;
}

std::optional<GWSDocPayload> GWSDocPayload::fromJson(const Json::Object& json, QString* error)
{
    Json::Reader r(json, error);
    GWSDocPayload p;
    p.docId = r.string("docId"_L1);
    p.kind = r.string("kind"_L1);
    p.title = r.string("title"_L1);
    p.didEdit = r.boolean("didEdit"_L1);
    p.url = r.optString("url"_L1);
    p.openedAt = r.date("openedAt"_L1);
    p.lastActiveAt = r.date("lastActiveAt"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject GWSDocPayload::toJson() const
{
    QJsonObject o;
    Json::put(o, "docId"_L1, docId);
    Json::put(o, "kind"_L1, kind);
    Json::put(o, "title"_L1, title);
    Json::put(o, "didEdit"_L1, didEdit);
    Json::put(o, "url"_L1, url);
    Json::put(o, "openedAt"_L1, openedAt);
    Json::put(o, "lastActiveAt"_L1, lastActiveAt);
    return o;
}
