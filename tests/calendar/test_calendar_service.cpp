// The reader against the session's real calendar store (EDS), under a fixed
// clock in Seoul. Needs scripts/headless-session, whose bus runs the daemons
// on a home of its own.
#include "support/EdsCalendars.h"
#include "support/FakeClock.h"
#include "support/CalendarTesting.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Calendar/EdsCalendarStore.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using CalendarTesting::finish;
using CalendarTesting::queuedLogLines;

namespace {

// Tuesday 12:00 in Seoul; the work day runs from 2026-03-09T21:00Z to 2026-03-10T21:00Z.
const QDateTime kNow(QDate(2026, 3, 10), QTime(3, 0), Qt::UTC);
const QDateTime kDayStart(QDate(2026, 3, 9), QTime(21, 0), Qt::UTC);
const QDateTime kDayEnd(QDate(2026, 3, 10), QTime(21, 0), Qt::UTC);

QString vevent(const QString& uid, const QString& lines)
{
    return u"BEGIN:VEVENT\nUID:"_s + uid + u"\n"_s + lines + u"\nEND:VEVENT"_s;
}

QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

struct Row
{
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    bool operator==(const Row&) const = default;
};

QList<Row> rows(const QList<Meeting>& meetings)
{
    QList<Row> out;
    for (const Meeting& m : meetings)
        out.append({m.id, m.title, m.start, m.end});
    return out;
}

// Found by QCOMPARE through argument-dependent lookup.
char* toString(const Row& r)
{
    const QString text = r.id + u" '"_s + r.title + u"' "_s + r.start.toString(Qt::ISODate) + u"~"_s
        + r.end.toString(Qt::ISODate);
    return qstrdup(text.toUtf8().constData());
}

} // namespace

class TestCalendarService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void requestAccessRemembered();
    void todaysEventsAndRange();
    void webRowsMerged();
    void meetingFields();
    void zoneAcrossDaylightSaving();
    void currentWeekWithoutWebRows();

private:
    // A reader over a fresh connection to the store, with access granted.
    CalendarService& grantedService();
    void addRow(const QString& key, const QString& title, QDateTime start, QDateTime end);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<EdsCalendars> m_eds;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
    std::unique_ptr<CalendarService> m_service;
};

void TestCalendarService::initTestCase()
{
    if (!EdsCalendars::insideTestSession())
        QSKIP("needs the private desktop session: run under scripts/headless-session");
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    m_clock = std::make_unique<FakeClock>(kNow);
}

void TestCalendarService::init()
{
    m_eds = std::make_unique<EdsCalendars>();
    QVERIFY2(m_eds->ok(), qPrintable(m_eds->error()));
    m_eds->removeAllRemovable();
    UserDefaults::remove(EdsCalendarStore::accessGrantedKey);
    QString error;
    m_store = RecordStore::openInMemory(TavikAppContainer::schema(), &error);
    QVERIFY2(m_store, qPrintable(error));
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestCalendarService::cleanup()
{
    m_service.reset();
    m_context.reset();
    m_store.reset();
    m_eds.reset();
}

CalendarService& TestCalendarService::grantedService()
{
    m_service = std::make_unique<CalendarService>(std::make_unique<EdsCalendarStore>());
    finish(m_service->requestAccess());
    if (!m_service->authorized())
        qWarning("access not granted: %s", qPrintable(m_service->lastError().value_or(QString())));
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("log upload still busy");
    AppLogService::Testing::clear();
    return *m_service;
}

void TestCalendarService::addRow(const QString& key, const QString& title, QDateTime start, QDateTime end)
{
    m_context->insert(WebCalendarEventModel::make(key, title, start, end, std::nullopt, {}, std::nullopt, false,
                                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    QString error;
    QVERIFY2(m_context->save(&error), qPrintable(error));
}

void TestCalendarService::requestAccessRemembered()
{
    CalendarService first(std::make_unique<EdsCalendarStore>());
    first.refreshAuthorizationStatus();
    QVERIFY(!first.authorized());
    QCOMPARE(first.lastError(), std::nullopt);

    finish(first.requestAccess());
    QVERIFY2(first.authorized(), qPrintable(first.lastError().value_or(QString())));
    QCOMPARE(first.lastError(), std::nullopt);
    QCOMPARE(UserDefaults::string(EdsCalendarStore::accessGrantedKey), u"true"_s);

    // A later start finds the access remembered without asking.
    CalendarService second(std::make_unique<EdsCalendarStore>());
    second.refreshAuthorizationStatus();
    QVERIFY(second.authorized());
}

void TestCalendarService::todaysEventsAndRange()
{
    const QString work = m_eds->addCalendar(u"Work"_s);
    const QString holidays = m_eds->addCalendar(u" Holidays "_s);
    m_eds->addCalendar(u"Anniversaries"_s, u"contacts"_s);
    m_eds->addCalendar(u"Team feed"_s, u"webcal"_s);
    QVERIFY(m_eds->addEvents(work, {
        vevent(u"standup"_s, u"SUMMARY:Standup\nDTSTART:20260310T010000Z\nDTEND:20260310T013000Z"_s),
        vevent(u"yesterday"_s, u"SUMMARY:Yesterday\nDTSTART:20260309T010000Z\nDTEND:20260309T013000Z"_s),
        // Weekly on Tuesdays at 14:00 in Seoul since January.
        vevent(u"weekly"_s, u"SUMMARY:Weekly sync\nDTSTART;TZID=Asia/Seoul:20260106T140000\n"
                            "DTEND;TZID=Asia/Seoul:20260106T150000\nRRULE:FREQ=WEEKLY"_s),
        vevent(u"untitled"_s, u"DTSTART;VALUE=DATE:20260310\nDTEND;VALUE=DATE:20260311"_s),
        vevent(u"offsite"_s, u"SUMMARY:Offsite\nDTSTART;VALUE=DATE:20260310\nDTEND;VALUE=DATE:20260311"_s),
    }));
    QVERIFY(m_eds->addEvents(holidays, {
        vevent(u"party"_s, u"SUMMARY:Party\nDTSTART:20260310T020000Z\nDTEND:20260310T030000Z"_s),
    }));
    QVERIFY2(m_eds->ok(), qPrintable(m_eds->error()));
    CalendarService& s = grantedService();
    QVERIFY(s.authorized());

    // All-day events start at midnight in Seoul.
    const QList<Row> today = {
        {u"offsite"_s, u"Offsite"_s, utc(3, 9, 15), utc(3, 10, 15)},
        {u"standup"_s, u"Standup"_s, utc(3, 10, 1), utc(3, 10, 1, 30)},
        {u"weekly"_s, u"Weekly sync"_s, utc(3, 10, 5), utc(3, 10, 6)},
    };
    QCOMPARE(rows(finish(s.todaysEvents(m_context.get()))), today);
    // Work and the desktop's own "Personal" calendar are read; the untitled
    // all-day event is counted before it is left out.
    QCOMPARE(queuedLogLines(),
             QStringList({u"calendar importable=2"_s,
                          u"calendar todays events=4 range=2026-03-09 21:00:00 +0000~2026-03-10 21:00:00 +0000 "
                          "calendars=2"_s,
                          u"calendar web events=0"_s}));

    AppLogService::Testing::clear();
    const QList<Row> range = {
        {u"offsite"_s, u"Offsite"_s, utc(3, 9, 15), utc(3, 10, 15)},
        {u"untitled"_s, u"(제목 없음)"_s, utc(3, 9, 15), utc(3, 10, 15)},
        {u"standup"_s, u"Standup"_s, utc(3, 10, 1), utc(3, 10, 1, 30)},
        {u"weekly"_s, u"Weekly sync"_s, utc(3, 10, 5), utc(3, 10, 6)},
    };
    QCOMPARE(rows(finish(s.events(kDayStart, kDayEnd, m_context.get()))), range);
    QCOMPARE(queuedLogLines(), QStringList({u"calendar importable=2"_s, u"calendar events=4 calendars=2"_s,
                                            u"calendar web events range=0"_s}));
}

void TestCalendarService::webRowsMerged()
{
    const QString work = m_eds->addCalendar(u"Work"_s);
    QVERIFY(m_eds->addEvents(work, {
        vevent(u"standup"_s, u"SUMMARY:Standup\nDTSTART:20260310T010000Z\nDTEND:20260310T013000Z"_s),
    }));
    // The same meeting pulled from the web, with a fraction of a second.
    addRow(u"google-api:me@example.com:standup"_s, u"Standup"_s, utc(3, 10, 1).addMSecs(400),
           utc(3, 10, 1, 30).addMSecs(900));
    addRow(u"google-api:me@example.com:client"_s, u"Client call"_s, utc(3, 10, 0, 30), utc(3, 10, 1));
    addRow(u"web:before"_s, u"Ends at the start"_s, kDayStart.addSecs(-3600), kDayStart);
    addRow(u"web:after"_s, u"Starts at the end"_s, kDayEnd, kDayEnd.addSecs(3600));
    CalendarService& s = grantedService();

    const QList<Meeting> today = finish(s.todaysEvents(m_context.get()));
    const QList<Row> expected = {
        {u"google-api:me@example.com:client"_s, u"Client call"_s, utc(3, 10, 0, 30), utc(3, 10, 1)},
        {u"standup"_s, u"Standup"_s, utc(3, 10, 1), utc(3, 10, 1, 30)},
    };
    QCOMPARE(rows(today), expected);
    QCOMPARE(today.at(1).calendarName, u"Work"_s);
    QCOMPARE(queuedLogLines().constLast(), u"calendar web events=2"_s);
}

void TestCalendarService::meetingFields()
{
    m_eds->addMailIdentity(u"me@example.com"_s);
    const QString work = m_eds->addCalendar(u"Work"_s);
    QVERIFY(m_eds->addEvents(work, {
        vevent(u"review"_s, u"SUMMARY:Design review\nDTSTART:20260310T020000Z\nDTEND:20260310T030000Z\n"
                            "LOCATION:Room 4\nURL:https://meet.example.com/abc\nDESCRIPTION:Bring the drafts\n"
                            "ORGANIZER;CN=Me:mailto:ME@example.com\n"
                            "ATTENDEE;CN=Kim Minji:mailto:minji@example.com\n"
                            "ATTENDEE:mailto:lee@example.com"_s),
        vevent(u"invite"_s, u"SUMMARY:Invite\nDTSTART:20260310T040000Z\nDTEND:20260310T043000Z\n"
                            "ORGANIZER:mailto:boss@example.com\nATTENDEE:mailto:me@example.com"_s),
    }));
    CalendarService& s = grantedService();

    const QList<Meeting> today = finish(s.todaysEvents(nullptr));
    QCOMPARE(today.size(), 2);
    Meeting review{u"review"_s, u"Design review"_s, utc(3, 10, 2), utc(3, 10, 3)};
    review.location = u"Room 4"_s;
    review.url = QUrl(u"https://meet.example.com/abc"_s);
    review.attendees = {u"Kim Minji"_s, u"mailto:lee@example.com"_s};
    review.isOrganizer = true;
    review.notes = u"Bring the drafts"_s;
    review.calendarName = u"Work"_s;
    QCOMPARE(today.at(0), review);

    const Meeting& invite = today.at(1);
    QVERIFY(!invite.isOrganizer);
    QVERIFY(!invite.isAllDay);
    QCOMPARE(invite.location, std::nullopt);
    QCOMPARE(invite.notes, std::nullopt);
    QCOMPARE(invite.attendees, QStringList({u"mailto:me@example.com"_s}));
}

void TestCalendarService::zoneAcrossDaylightSaving()
{
    // Tuesdays at 16:30 in New York since January; clocks there moved on
    // 2026-03-08, so this Tuesday's meeting is at 20:30Z, inside today. At the
    // winter offset it would fall at 21:30Z, into tomorrow.
    const QString work = m_eds->addCalendar(u"Work"_s);
    QVERIFY2(m_eds->addEvents(work, {
        vevent(u"ny"_s, u"SUMMARY:New York sync\nDTSTART;TZID=America/New_York:20260106T163000\n"
                        "DTEND;TZID=America/New_York:20260106T170000\nRRULE:FREQ=WEEKLY"_s),
    }), qPrintable(m_eds->error()));
    CalendarService& s = grantedService();

    const QList<Row> expected = {{u"ny"_s, u"New York sync"_s, utc(3, 10, 20, 30), utc(3, 10, 21)}};
    QCOMPARE(rows(finish(s.todaysEvents(nullptr))), expected);
    // In January the same meeting was at 21:30Z.
    const QList<Meeting> january = finish(s.events(utc(1, 6, 0), utc(1, 7, 0), nullptr));
    QCOMPARE(january.size(), 1);
    QCOMPARE(january.at(0).start, utc(1, 6, 21, 30));
}

void TestCalendarService::currentWeekWithoutWebRows()
{
    const QString work = m_eds->addCalendar(u"Work"_s);
    QVERIFY2(m_eds->addEvents(work, {
        vevent(u"monday"_s, u"SUMMARY:Planning\nDTSTART:20260309T010000Z\nDTEND:20260309T020000Z"_s),
        vevent(u"nextweek"_s, u"SUMMARY:Later\nDTSTART:20260317T010000Z\nDTEND:20260317T020000Z"_s),
    }), qPrintable(m_eds->error()));
    addRow(u"web:today"_s, u"Client call"_s, utc(3, 10, 2), utc(3, 10, 3));
    CalendarService& s = grantedService();

    const QList<Meeting> week = finish(s.currentWeekEvents());
    QCOMPARE(week.size(), 1);
    QCOMPARE(week.at(0).id, u"monday"_s);
    QCOMPARE(queuedLogLines(), QStringList({u"calendar importable=2"_s, u"calendar events=1 calendars=2"_s}));
}

QTEST_GUILESS_MAIN(TestCalendarService)
#include "test_calendar_service.moc"
