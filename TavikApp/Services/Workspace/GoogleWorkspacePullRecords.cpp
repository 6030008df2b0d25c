#include "GoogleWorkspacePullRecords.h"

#include "TavikApp/Services/Api/ApiJson.h"
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

std::optional<GmailMessageRef> GmailMessageRef::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GmailMessageRef ref;
    ref.id = r.optString("id"_L1);
    if (!r.ok())
        return std::nullopt;
    return ref;
}

std::optional<GmailListResponse> GmailListResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GmailListResponse list;
    list.messages = Api::readOptList<GmailMessageRef>(r, object, "messages"_L1);
    if (!r.ok())
        return std::nullopt;
    return list;
}

std::optional<GmailHeader> GmailHeader::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GmailHeader header;
    header.name = r.string("name"_L1);
    header.value = r.string("value"_L1);
    if (!r.ok())
        return std::nullopt;
    return header;
}

std::optional<GmailPayload> GmailPayload::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GmailPayload payload;
    payload.headers = Api::readOptList<GmailHeader>(r, object, "headers"_L1);
    if (!r.ok())
        return std::nullopt;
    return payload;
}

std::optional<GmailMessageResponse> GmailMessageResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GmailMessageResponse message;
    message.id = r.optString("id"_L1);
    message.threadId = r.optString("threadId"_L1);
    message.snippet = r.optString("snippet"_L1);
    message.internalDate = r.optString("internalDate"_L1);
    message.labelIds = r.optStringList("labelIds"_L1);
    message.payload = r.optNested<GmailPayload>("payload"_L1);
    if (!r.ok())
        return std::nullopt;
    return message;
}

std::optional<CalendarDateTime> CalendarDateTime::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    CalendarDateTime value;
    value.dateTime = r.optString("dateTime"_L1);
    value.date = r.optString("date"_L1);
    value.timeZone = r.optString("timeZone"_L1);
    if (!r.ok())
        return std::nullopt;
    return value;
}

std::optional<CalendarAttendee> CalendarAttendee::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    CalendarAttendee attendee;
    attendee.email = r.optString("email"_L1);
    attendee.displayName = r.optString("displayName"_L1);
    if (!r.ok())
        return std::nullopt;
    return attendee;
}

std::optional<CalendarEventItem> CalendarEventItem::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    CalendarEventItem item;
    item.id = r.optString("id"_L1);
    item.summary = r.optString("summary"_L1);
    item.htmlLink = r.optString("htmlLink"_L1);
    item.hangoutLink = r.optString("hangoutLink"_L1);
    item.location = r.optString("location"_L1);
    item.description = r.optString("description"_L1);
    item.status = r.optString("status"_L1);
    item.start = r.optNested<CalendarDateTime>("start"_L1);
    item.end = r.optNested<CalendarDateTime>("end"_L1);
    item.attendees = Api::readOptList<CalendarAttendee>(r, object, "attendees"_L1);
    if (!r.ok())
        return std::nullopt;
    return item;
}

std::optional<CalendarEventsResponse> CalendarEventsResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    CalendarEventsResponse response;
    response.items = Api::readOptList<CalendarEventItem>(r, object, "items"_L1);
    if (!r.ok())
        return std::nullopt;
    return response;
}

namespace {

QUrl withPath(const QUrl& origin, const QString& path, const QUrlQuery& query)
{
    QUrl url = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    url.setPath(path);
    url.setQuery(query);
    return url;
}

} // namespace

namespace GmailPull {

QStringList metadataHeaders()
{
    return {u"Subject"_s, u"From"_s, u"To"_s, u"Cc"_s, u"Date"_s};
}

QString searchQuery(const QDateTime& now, const QTimeZone& zone)
{
    // Calendar days in the zone keep the wall-clock time across a change of offset.
    QDateTime earlier = now.toTimeZone(zone).addDays(-lookBackDays);
    if (!earlier.isValid())
        earlier = now;
    return u"after:"_s + earlier.toUTC().toString(u"yyyy/MM/dd"_s);
}

QUrl listURL(const QUrl& api, const QDateTime& now, const QTimeZone& zone)
{
    QUrlQuery query;
    query.addQueryItem(u"maxResults"_s, QString::number(listSize));
    query.addQueryItem(u"q"_s, searchQuery(now, zone));
    return withPath(api, u"/gmail/v1/users/me/messages"_s, query);
}

bool isPathSafeId(QStringView id)
{
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool safe =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!safe)
            return false;
    }
    return true;
}

QUrl detailURL(const QUrl& api, const QString& id)
{
    Q_ASSERT(isPathSafeId(id));
    QUrlQuery query;
    query.addQueryItem(u"format"_s, u"metadata"_s);
    for (const QString& name : metadataHeaders())
        query.addQueryItem(u"metadataHeaders"_s, name);
    return withPath(api, u"/gmail/v1/users/me/messages/"_s + id, query);
}

QString currentKey(const QString& accountEmail, const QString& messageId)
{
    return u"gmail:"_s + accountEmail + u':' + messageId;
}

QString legacyKey(const QString& messageId)
{
    return u"gmail:"_s + messageId;
}

QString header(const QList<GmailHeader>& headers, QStringView name)
{
    for (const GmailHeader& h : headers) {
        if (QStringView(h.name).compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    }
    return {};
}

QStringList splitAddresses(const QString& value)
{
    QStringList out;
    for (const QString& piece : value.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QStringList participants(const QList<GmailHeader>& headers)
{
    QStringList out = splitAddresses(header(headers, u"To"));
    for (const QString& address : splitAddresses(header(headers, u"Cc")))
        out.append(ccPrefix + address);
    return out;
}

std::optional<QDateTime> parseInternalDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const std::optional<double> milliseconds = GoogleIdToken::numericClaim(QJsonValue(*text));
    if (!milliseconds)
        return std::nullopt;
    static const QDateTime unixEpoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    return GoogleIdToken::secondsSince(unixEpoch, *milliseconds / 1000.0);
}

std::optional<QString> webLink(const QUrl& webOrigin, const QString& accountEmail,
                               const std::optional<QString>& threadId)
{
    if (!threadId)
        return std::nullopt;
    const QString origin =
        webOrigin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    // "/mail/u/0/" would open the first mailbox signed in to the browser,
    // whichever account the message belongs to.
    const QString mailbox =
        accountEmail.isEmpty() ? u"0"_s : QString::fromLatin1(QUrl::toPercentEncoding(accountEmail));
    return origin + u"/mail/u/"_s + mailbox + u"/#inbox/"_s + *threadId;
}

} // namespace GmailPull

namespace CalendarPull {

Window window(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime midnight = now.toTimeZone(zone).date().startOfDay(zone);
    return {.start = midnight.addSecs(-86'400).toUTC(), .end = midnight.addSecs(604'800).toUTC()};
}

QUrl eventsURL(const QUrl& api, const QDateTime& now, const QTimeZone& zone)
{
    const Window bounds = window(now, zone);
    QUrlQuery query;
    query.addQueryItem(u"singleEvents"_s, u"true"_s);
    query.addQueryItem(u"orderBy"_s, u"startTime"_s);
    query.addQueryItem(u"maxResults"_s, QString::number(maxResults));
    query.addQueryItem(u"timeMin"_s, IsoDate::formatWholeSeconds(bounds.start));
    query.addQueryItem(u"timeMax"_s, IsoDate::formatWholeSeconds(bounds.end));
    return withPath(api, u"/calendar/v3/calendars/primary/events"_s, query);
}

QString currentKey(const QString& accountEmail, const QString& eventId)
{
    return u"google-api:"_s + accountEmail + u':' + eventId;
}

QString legacyKey(const QString& eventId)
{
    return u"google-api:"_s + eventId;
}

QString calendarName(const QString& accountEmail)
{
    return u"Google Calendar ("_s + accountEmail + u')';
}

std::optional<QDateTime> parseCalendarDate(const std::optional<CalendarDateTime>& value, const QTimeZone& zone)
{
    if (!value)
        return std::nullopt;
    if (value->dateTime) {
        if (const std::optional<QDateTime> instant = IsoDate::parse(*value->dateTime))
            return instant;
    }
    if (!value->date)
        return std::nullopt;
    const QString& text = *value->date;
    const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    // The whole text, digits only: QDate's reader takes a sign or a short field too.
    static const QRegularExpression shape(uR"(\A[0-9]{4}-[0-9]{2}-[0-9]{2}\z)"_s);
    if (!day.isValid() || !shape.match(text).hasMatch())
        return std::nullopt;
    // Held to what a stored date can hold: local midnight of 1 January in
    // year 1 east of UTC lies in year 0.
    static const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QDateTime midnight = day.startOfDay(zone).toUTC();
    if (!midnight.isValid() || midnight < first || midnight > last)
        return std::nullopt;
    return midnight;
}

QStringList attendees(const std::optional<QList<CalendarAttendee>>& list)
{
    QStringList out;
    if (!list)
        return out;
    for (const CalendarAttendee& attendee : *list) {
        const std::optional<QString> value = attendee.email ? attendee.email : attendee.displayName;
        if (value && !value->trimmed().isEmpty())
            out.append(*value);
    }
    return out;
}

} // namespace CalendarPull
