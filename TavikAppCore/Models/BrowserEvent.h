#pragma once

#include "BrowserEventPayloads.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// What the browser extension reports; the raw value of each case is its name.
enum class BrowserEventType {
    tabActivated,
    tabUpdated,
    windowFocusChanged,
    windowFocusLost,
    userIdle,
    userActive,
    chatMessage,
    chatRoomOpened,
    jiraIssue,
    jiraComment,
    emailMessage,
    webCalendarEvent,
    gwsDocActivity,
    heartbeat,
};

QString toRaw(BrowserEventType type);
// Exact match, letter case included.
std::optional<BrowserEventType> browserEventTypeFromRaw(QStringView raw);

// One report of the browser extension: one JSON object per line of the
// local socket and the journal.
struct BrowserEvent
{
    BrowserEventType type = BrowserEventType::heartbeat;
    QDateTime timestamp;
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<qint64> tabId;
    std::optional<qint64> windowId;
    std::optional<ChatEventPayload> chat;
    std::optional<JiraIssuePayload> jira;
    std::optional<JiraCommentPayload> jiraComment;
    std::optional<EmailEventPayload> email;
    std::optional<WebCalendarEventPayload> webCalendar;
    std::optional<GWSDocPayload> gwsDoc;

    // An event of `type` at the current time of the Clock.
    static BrowserEvent make(BrowserEventType type);

    // All or nothing: a malformed payload fails the event even under a key
    // its type does not read.
    static std::optional<BrowserEvent> fromJson(const Json::Object& json, QString* error = nullptr);
    // What the native host and the program add to a report on its way, not
    // part of the event: which host run handed it on ("host"), that the
    // host ended with it ("hostEnded"), how many reports that host had to
    // drop before it and why ("hostDropped", "hostDropReason"), and that the
    // program stopped there ("programStop", in what the program keeps for
    // its next start). A member of another kind counts as absent.
    struct Origin
    {
        QString host;
        bool hostEnded = false;
        qint64 hostDropped = 0;
        QString hostDropReason;
        bool programStop = false;
    };
    // One line of the wire: a JSON object, nothing else.
    static std::optional<BrowserEvent> fromJsonLine(const QByteArray& line, QString* error = nullptr,
                                                    Origin* origin = nullptr);

    QJsonObject toJson() const;
};
