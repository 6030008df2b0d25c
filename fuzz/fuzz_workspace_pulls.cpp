// The readers of Google's Gmail and Calendar answers. The first byte picks one:
//   A  a Gmail list, B  a Gmail message, C  a Calendar events answer: never
//      laxer than QJsonDocument, and what the pulls take from an accepted
//      answer keeps its rules (addresses trimmed and whole, dates within the
//      years 1 to 9999, only path-safe ids in a path, links on Gmail's host,
//      attendees never blank);
//   D  a date text (UTF-16): an internal date or a start is a valid moment
//      or nothing, and a date-time the pull accepts reads back as itself.
#include "FuzzSupport.h"
#include "TavikApp/Services/Workspace/GoogleWorkspacePullRecords.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceRecords.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonDocument>

namespace {

const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
const QUrl api(QStringLiteral("https://gmail.googleapis.com"));
const QUrl web(QStringLiteral("https://mail.google.com"));

bool isJsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError && doc.isObject();
}

template <typename T>
std::optional<T> accepted(QByteArrayView bytes)
{
    const QByteArray body = bytes.toByteArray();
    std::optional<T> value = GoogleWorkspaceJson::decodeObject<T>(body);
    if (value)
        FUZZ_CHECK(isJsonObject(body));
    return value;
}

bool inRange(const std::optional<QDateTime>& moment)
{
    return !moment || (moment->isValid() && *moment >= first && *moment <= last);
}

void checkId(const QString& id)
{
    if (!GmailPull::isPathSafeId(id))
        return;
    const QUrl url = GmailPull::detailURL(api, id);
    FUZZ_CHECK(url.isValid() && url.host() == api.host());
    FUZZ_CHECK(url.path() == QStringLiteral("/gmail/v1/users/me/messages/") + id);
}

void gmailList(QByteArrayView bytes)
{
    const auto list = accepted<GmailListResponse>(bytes);
    if (!list || !list->messages)
        return;
    for (const GmailMessageRef& ref : *list->messages) {
        if (ref.id)
            checkId(*ref.id);
    }
}

void gmailMessage(QByteArrayView bytes)
{
    const auto message = accepted<GmailMessageResponse>(bytes);
    if (!message)
        return;
    const QList<GmailHeader> headers =
        message->payload && message->payload->headers ? *message->payload->headers : QList<GmailHeader>();
    for (const QString& address : GmailPull::participants(headers)) {
        FUZZ_CHECK(!address.isEmpty() && address == address.trimmed());
        FUZZ_CHECK(!address.contains(u','));
    }
    FUZZ_CHECK(inRange(GmailPull::parseInternalDate(message->internalDate)));
    if (message->id)
        checkId(*message->id);
    // Any thread and any account: the link stays on the web client's host.
    const QString account = message->snippet.value_or(QStringLiteral("me@example.com"));
    if (const auto link = GmailPull::webLink(web, account, message->threadId))
        FUZZ_CHECK(QUrl(*link).host() == web.host());
}

void calendarEvents(QByteArrayView bytes)
{
    const auto events = accepted<CalendarEventsResponse>(bytes);
    if (!events || !events->items)
        return;
    const QTimeZone seoul("Asia/Seoul");
    for (const CalendarEventItem& item : *events->items) {
        FUZZ_CHECK(inRange(CalendarPull::parseCalendarDate(item.start, seoul)));
        FUZZ_CHECK(inRange(CalendarPull::parseCalendarDate(item.end, seoul)));
        for (const QString& attendee : CalendarPull::attendees(item.attendees))
            FUZZ_CHECK(!attendee.trimmed().isEmpty());
    }
}

void dateText(QByteArrayView bytes)
{
    const QString text = utf16le(bytes);
    FUZZ_CHECK(inRange(GmailPull::parseInternalDate(text)));
    const QTimeZone seoul("Asia/Seoul");
    const auto timed = CalendarPull::parseCalendarDate(CalendarDateTime{.dateTime = text}, seoul);
    FUZZ_CHECK(inRange(timed));
    if (timed)
        FUZZ_CHECK(IsoDate::parse(IsoDate::format(*timed)) == timed);
    const auto day = CalendarPull::parseCalendarDate(CalendarDateTime{.date = text}, seoul);
    FUZZ_CHECK(inRange(day));
    if (day)
        FUZZ_CHECK(day->toTimeZone(seoul).time() == QTime(0, 0) && text.size() == 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 1: gmailList(rest); break;      // 'A'
    case 2: gmailMessage(rest); break;   // 'B'
    case 3: calendarEvents(rest); break; // 'C'
    case 0: dateText(rest); break;       // 'D'
    }
    return 0;
}
