#pragma once

#include "TavikAppCore/Support/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <optional>

// The answers of the Gmail API v1 and the Calendar API v3 that the Workspace
// sync reads, and the pure rules of the two pulls: addresses, keys, dates,
// participants. No network, store or QObject. Every field is optional but a
// Gmail header's name and value; keys not named are ignored, and a field of
// another JSON kind fails the whole answer.

struct GmailMessageRef
{
    std::optional<QString> id;

    bool operator==(const GmailMessageRef&) const = default;
    static std::optional<GmailMessageRef> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct GmailListResponse
{
    std::optional<QList<GmailMessageRef>> messages;

    bool operator==(const GmailListResponse&) const = default;
    static std::optional<GmailListResponse> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct GmailHeader
{
    QString name;  // required
    QString value; // required

    bool operator==(const GmailHeader&) const = default;
    static std::optional<GmailHeader> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct GmailPayload
{
    std::optional<QList<GmailHeader>> headers;

    bool operator==(const GmailPayload&) const = default;
    static std::optional<GmailPayload> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct GmailMessageResponse
{
    std::optional<QString> id;
    std::optional<QString> threadId;
    std::optional<QString> snippet;
    std::optional<QString> internalDate; // milliseconds since 1970 UTC, as decimal text
    std::optional<QStringList> labelIds; // read, never used
    std::optional<GmailPayload> payload;

    bool operator==(const GmailMessageResponse&) const = default;
    static std::optional<GmailMessageResponse> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct CalendarDateTime
{
    std::optional<QString> dateTime; // an internet date-time with its zone: timed events
    std::optional<QString> date;     // "yyyy-MM-dd": all-day events
    std::optional<QString> timeZone; // read, never used

    bool operator==(const CalendarDateTime&) const = default;
    static std::optional<CalendarDateTime> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct CalendarAttendee
{
    std::optional<QString> email;
    std::optional<QString> displayName;

    bool operator==(const CalendarAttendee&) const = default;
    static std::optional<CalendarAttendee> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct CalendarEventItem
{
    std::optional<QString> id;
    std::optional<QString> summary;
    std::optional<QString> htmlLink;
    std::optional<QString> hangoutLink;
    std::optional<QString> location;
    std::optional<QString> description;
    std::optional<QString> status;
    std::optional<CalendarDateTime> start;
    std::optional<CalendarDateTime> end;
    std::optional<QList<CalendarAttendee>> attendees;

    bool operator==(const CalendarEventItem&) const = default;
    static std::optional<CalendarEventItem> fromJson(const Json::Object& object, QString* error = nullptr);
};

struct CalendarEventsResponse
{
    std::optional<QList<CalendarEventItem>> items;

    bool operator==(const CalendarEventsResponse&) const = default;
    static std::optional<CalendarEventsResponse> fromJson(const Json::Object& object, QString* error = nullptr);
};

namespace GmailPull {

inline constexpr int listSize = 25;             // asked of the API
inline constexpr qsizetype referenceLimit = 50; // references walked per pull
inline constexpr int lookBackDays = 3;
inline const QString defaultSubject = QStringLiteral("(제목 없음)");
inline const QString ccPrefix = QStringLiteral("cc:");
QStringList metadataHeaders(); // "Subject", "From", "To", "Cc", "Date"

// "after:" and the UTC day of `now` three calendar days earlier in `zone`.
QString searchQuery(const QDateTime& now, const QTimeZone& zone);
// The list address under the API's origin.
QUrl listURL(const QUrl& api, const QDateTime& now, const QTimeZone& zone);
// Only identifiers of Gmail's own alphabet ([A-Za-z0-9_-]+) enter a path.
bool isPathSafeId(QStringView id);
// The metadata address of one message; `id` must be path-safe.
QUrl detailURL(const QUrl& api, const QString& id);

QString currentKey(const QString& accountEmail, const QString& messageId);
QString legacyKey(const QString& messageId);

// The value of the first header named `name` in any case; "" when none.
QString header(const QList<GmailHeader>& headers, QStringView name);
// Pieces between commas, trimmed, empty ones dropped.
QStringList splitAddresses(const QString& value);
// The To addresses, then the Cc ones behind "cc:".
QStringList participants(const QList<GmailHeader>& headers);
// A decimal number of milliseconds since 1970 (whole text, finite), held
// to the years 1 to 9999; nothing otherwise.
std::optional<QDateTime> parseInternalDate(const std::optional<QString>& text);
// The conversation in the web client under the account's own mailbox:
// "<origin>/mail/u/<e-mail, percent-encoded>/#inbox/<thread>"; nothing
// without a thread.
std::optional<QString> webLink(const QUrl& webOrigin, const QString& accountEmail,
                               const std::optional<QString>& threadId);

} // namespace GmailPull

namespace CalendarPull {

inline constexpr int maxResults = 100;
inline constexpr qsizetype notesLimit = 2000;
inline const QString defaultTitle = QStringLiteral("(제목 없음)");

struct Window
{
    QDateTime start; // local midnight of today minus 86,400 s
    QDateTime end;   // local midnight of today plus 604,800 s
};
Window window(const QDateTime& now, const QTimeZone& zone);
// The events address under the API's origin; the window in whole seconds, "Z".
QUrl eventsURL(const QUrl& api, const QDateTime& now, const QTimeZone& zone);

QString currentKey(const QString& accountEmail, const QString& eventId);
QString legacyKey(const QString& eventId);
QString calendarName(const QString& accountEmail);

// The instant of a start or end: its dateTime (an internet date-time, with
// or without a fraction), else its date at local midnight in `zone`.
std::optional<QDateTime> parseCalendarDate(const std::optional<CalendarDateTime>& value, const QTimeZone& zone);
// Each attendee's e-mail, else its display name; blank values dropped, the
// others kept untrimmed.
QStringList attendees(const std::optional<QList<CalendarAttendee>>& list);

} // namespace CalendarPull
