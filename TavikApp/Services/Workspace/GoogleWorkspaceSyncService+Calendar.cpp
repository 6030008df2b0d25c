// The Google Calendar pull: the primary calendar's events around today as
// WebCalendarEventModel rows, one per account and event.
#include "GoogleWorkspacePullRecords.h"
#include "GoogleWorkspaceSyncService.h"
#include "TavikApp/Models/BlobList.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The rows of the answer's keys (current and legacy), each key's oldest,
// from one fetch: a look-up per event would walk the context's unsaved
// rows each time, and the events are written in one turn of the main loop.
class KnownEvents
{
public:
    KnownEvents(RecordContext& context, const QList<CalendarEventItem>& items, const QString& accountEmail)
    {
        QVariantList keys;
        for (const CalendarEventItem& item : items) {
            if (item.id && !item.id->isEmpty())
                keys << CalendarPull::currentKey(accountEmail, *item.id) << CalendarPull::legacyKey(*item.id);
        }
        if (keys.isEmpty())
            return;
        QString error;
        const auto rows = context.fetch<WebCalendarEventModel>({.where = Where::in(u"sourceKey"_s, keys)}, &error);
        if (!error.isEmpty())
            throw GoogleWorkspaceStoreError(error);
        for (const auto& row : rows) { // in pk order: the first of a key is the oldest
            if (!m_rows.contains(row->sourceKey()))
                m_rows.insert(row->sourceKey(), row);
        }
    }

    std::shared_ptr<WebCalendarEventModel> find(const QString& sourceKey) const { return m_rows.value(sourceKey); }
    // The row now answers to `sourceKey` (a new row, or a legacy one moved).
    void keep(const QString& sourceKey, std::shared_ptr<WebCalendarEventModel> row)
    {
        m_rows.insert(sourceKey, std::move(row));
    }

private:
    QHash<QString, std::shared_ptr<WebCalendarEventModel>> m_rows;
};

// One event into the context; true when it made a new row. Titles, places
// and descriptions (HTML from any inviter) are kept verbatim: screens show
// them as plain text.
bool writeEvent(RecordContext& context, KnownEvents& known, const CalendarEventItem& item, const QString& accountEmail,
                const QTimeZone& zone, const QDateTime& now)
{
    const QString& id = *item.id;
    const QString key = CalendarPull::currentKey(accountEmail, id);
    const QDateTime start = CalendarPull::parseCalendarDate(item.start, zone).value_or(now);
    const QDateTime end = CalendarPull::parseCalendarDate(item.end, zone).value_or(start);
    const QStringList attendees = CalendarPull::attendees(item.attendees);
    const std::optional<QString> link = item.htmlLink ? item.htmlLink : item.hangoutLink;
    const QString notes = Graphemes::prefix(item.description.value_or(QString()), CalendarPull::notesLimit);
    const bool allDay = item.start && item.start->date;

    std::shared_ptr<WebCalendarEventModel> row = known.find(key);
    if (!row)
        row = known.find(CalendarPull::legacyKey(id));
    if (!row) {
        auto created = WebCalendarEventModel::make(key, item.summary.value_or(CalendarPull::defaultTitle), start, end,
                                                   CalendarPull::calendarName(accountEmail), attendees, link, allDay,
                                                   item.location, nilIfEmpty(notes), item.hangoutLink, item.status);
        context.insert(created);
        known.keep(key, std::move(created));
        return true;
    }
    row->setSourceKey(key);
    known.keep(key, row);
    if (item.summary)
        row->setTitle(*item.summary);
    row->setStartDate(start);
    row->setEndDate(end);
    if (item.location)
        row->setLocation(item.location);
    if (!notes.isEmpty())
        row->setNotes(notes);
    row->setCalendarName(CalendarPull::calendarName(accountEmail));
    if (!attendees.isEmpty())
        row->setParticipantsBlob(BlobList::join(attendees, u'\n'));
    if (link)
        row->setUrl(link);
    if (item.hangoutLink)
        row->setMeetLink(item.hangoutLink);
    row->setIsAllDay(allDay);
    if (item.status)
        row->setStatus(item.status);
    return false;
}

} // namespace

QUrl GoogleWorkspaceSyncService::buildCalendarEventsURL() const
{
    return CalendarPull::eventsURL(m_options.endpoints.calendarApi, Clock::now(),
                                   WorkDay::usableZone(QTimeZone::systemTimeZone()));
}

QCoro::Task<qint64> GoogleWorkspaceSyncService::syncCalendar(RecordContext* context, QString accessToken,
                                                             QString accountEmail)
{
    const QPointer<RecordContext> target(context);
    Request request = bearerRequest(buildCalendarEventsURL(), accessToken);
    const CalendarEventsResponse answer = co_await sendJSON<CalendarEventsResponse>(std::move(request));
    if (!answer.items || answer.items->isEmpty())
        co_return 0;
    RecordContext& rows = live(target);
    const QTimeZone zone = WorkDay::usableZone(QTimeZone::systemTimeZone());
    const QDateTime now = Clock::now();
    KnownEvents known(rows, *answer.items, accountEmail);
    qint64 created = 0;
    for (const CalendarEventItem& item : *answer.items) {
        if (!item.id || item.id->isEmpty())
            continue;
        if (writeEvent(rows, known, item, accountEmail, zone, now))
            ++created;
    }
    co_return created;
}
