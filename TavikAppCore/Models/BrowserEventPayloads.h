#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The structured page content that the browser extension reports inside a
// BrowserEvent, one type per kind of page. A wire format shared with the
// extension: every key is the field name; list and flag fields are required
// in JSON even where construction gives them a default.

struct ChatEventPayload
{
    std::optional<QString> threadId;
    std::optional<QString> roomName;
    QStringList participants;
    std::optional<QString> author;
    std::optional<QString> messageText;
    std::optional<QDateTime> messageTimestamp;
    std::optional<QString> url;

    static std::optional<ChatEventPayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct JiraIssuePayload
{
    QString key;
    std::optional<QString> title;
    std::optional<QString> status;
    std::optional<QString> assignee;
    std::optional<QString> issueType;
    std::optional<QString> url;

    static std::optional<JiraIssuePayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct JiraCommentPayload
{
    QString key;
    std::optional<QString> commentId;
    QString author;
    QString text;
    std::optional<QDateTime> createdAt;
    bool isMine = false;
    std::optional<QString> url;

    static std::optional<JiraCommentPayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct EmailEventPayload
{
    std::optional<QString> messageId;
    std::optional<QString> threadId;
    QString subject;
    QString snippet;
    QString from;
    QStringList to;
    std::optional<QDateTime> receivedAt;
    QString direction; // free text: "inbound", "outbound" or anything else
    std::optional<QString> url;

    static std::optional<EmailEventPayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct WebCalendarEventPayload
{
    QString sourceKey;
    QString title;
    QDateTime start;
    QDateTime end;
    std::optional<QString> calendarName;
    QStringList attendees;
    std::optional<QString> url;
    bool isAllDay = false;

    static std::optional<WebCalendarEventPayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

struct GWSDocPayload
{
    QString docId;
    QString kind; // "sheet", "slide", "form", anything else is a text document
    QString title;
    bool didEdit = false;
    std::optional<QString> url;
    QDateTime openedAt;
    QDateTime lastActiveAt;

    static std::optional<GWSDocPayload> fromJson(const Json::Object& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
