// The Google Calendar pull against a stand-in for Google, into a real store
// file, at 01:00 on 14 March 2025 in Seoul.
#include "support/FakeClock.h"
#include "support/RunTask.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/WorkspacePulls.h"

#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace WorkspacePulls;

namespace {

using Service = GoogleWorkspaceSyncService;

const QString account = u"me@example.com"_s;
const QString token = u"ya29.calendar-token"_s;

QDateTime utc(int month, int day, int hour, int minute = 0, int msec = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute, 0, msec), Qt::UTC);
}

QJsonObject timed(const QString& dateTime)
{
    return {{"dateTime", dateTime}, {"timeZone", u"Asia/Seoul"_s}};
}

QJsonObject allDay(const QString& date)
{
    return {{"date", date}};
}

} // namespace

class TestWorkspaceCalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void requestCarriesTheTokenAndTheWindow();
    void noItemsChangesNothing_data();
    void noItemsChangesNothing();
    void startsAndEnds_data();
    void startsAndEnds();
    void titlesAndNotes();
    void attendeesAndLinks();
    void legacyKeyMoves();
    void accountsAndRepeatedPulls();

private:
    RunTask::Outcome<qint64> pull(const QJsonArray& items, const QString& email = account);
    std::shared_ptr<WebCalendarEventModel> row(const QString& id, const QString& email = account);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_google;
    QNetworkAccessManager m_network;
    std::unique_ptr<Service> m_service;
    QString m_storePath;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
};

void TestWorkspaceCalendar::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(now);
    m_google = std::make_unique<TestBackend>();
    m_service = std::make_unique<Service>(&m_network, options(*m_google));
}

void TestWorkspaceCalendar::init()
{
    m_clock->set(now);
    m_google->clearRequests();
    m_storePath = m_home->path() + u"/calendar-"_s + QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag()))) + u".store"_s;
    m_store = openStore(m_storePath);
    QVERIFY(m_store);
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestWorkspaceCalendar::cleanup()
{
    m_context.reset();
    m_store.reset();
}

RunTask::Outcome<qint64> TestWorkspaceCalendar::pull(const QJsonArray& items, const QString& email)
{
    m_google->enqueue("GET", calendarPath, {.body = calendarItems(items)});
    return RunTask::run(m_service->syncCalendar(m_context.get(), token, email));
}

std::shared_ptr<WebCalendarEventModel> TestWorkspaceCalendar::row(const QString& id, const QString& email)
{
    return m_context->fetchFirst<WebCalendarEventModel>(
        Where::eq(u"sourceKey"_s, u"google-api:"_s + email + u':' + id));
}

void TestWorkspaceCalendar::requestCarriesTheTokenAndTheWindow()
{
    // Local midnight of the 14th in Seoul is 15:00 UTC on the 13th: a day before it, a week after.
    const QString query = u"singleEvents=true&orderBy=startTime&maxResults=100"
                          u"&timeMin=2025-03-12T15:00:00Z&timeMax=2025-03-20T15:00:00Z"_s;
    QCOMPARE(m_service->buildCalendarEventsURL().toString(QUrl::FullyEncoded),
             m_google->originUrl().toString() + calendarPath + u'?' + query);
    const auto outcome = pull({});
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(m_google->requestCount(), 1);
    const TestBackend::Request request = m_google->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, calendarPath);
    QCOMPARE(request.query.toString(QUrl::FullyEncoded), query);
    QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
}

void TestWorkspaceCalendar::noItemsChangesNothing_data()
{
    QTest::addColumn<QJsonValue>("items");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty") << QJsonValue(QJsonArray());
    QTest::newRow("only items without an id")
        << QJsonValue(QJsonArray{QJsonObject{{"summary", u"x"_s}}, QJsonObject{{"id", u""_s}, {"summary", u"y"_s}}});
}

void TestWorkspaceCalendar::noItemsChangesNothing()
{
    QFETCH(QJsonValue, items);
    QJsonObject answer{{"kind", u"calendar#events"_s}};
    if (!items.isUndefined())
        answer.insert("items"_L1, items);
    m_google->enqueue("GET", calendarPath, {.body = json(answer)});
    const auto outcome = RunTask::run(m_service->syncCalendar(m_context.get(), token, account));
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QVERIFY(!m_context->hasChanges());
}

void TestWorkspaceCalendar::startsAndEnds_data()
{
    QTest::addColumn<QJsonValue>("start");
    QTest::addColumn<QJsonValue>("end");
    QTest::addColumn<QDateTime>("expectedStart");
    QTest::addColumn<QDateTime>("expectedEnd");
    QTest::addColumn<bool>("isAllDay");
    const QJsonValue none(QJsonValue::Undefined);
    QTest::newRow("offset, fraction") << QJsonValue(timed(u"2025-03-14T10:30:00.250+09:00"_s))
                                      << QJsonValue(timed(u"2025-03-14T11:00:00+09:00"_s)) << utc(3, 14, 1, 30, 250)
                                      << utc(3, 14, 2) << false;
    QTest::newRow("Z, no fraction") << QJsonValue(timed(u"2025-03-14T01:30:00Z"_s))
                                    << QJsonValue(timed(u"2025-03-14T02:00:00.5Z"_s)) << utc(3, 14, 1, 30)
                                    << utc(3, 14, 2, 0, 500) << false;
    // The end day is stored as its own local midnight: nothing added.
    QTest::newRow("all day") << QJsonValue(allDay(u"2025-03-14"_s)) << QJsonValue(allDay(u"2025-03-15"_s))
                             << utc(3, 13, 15) << utc(3, 14, 15) << true;
    QTest::newRow("unreadable dateTime, date")
        << QJsonValue(QJsonObject{{"dateTime", u"2025-03-14 10:30"_s}, {"date", u"2025-03-16"_s}})
        << QJsonValue(timed(u"2025-03-16T12:00:00+09:00"_s)) << utc(3, 15, 15) << utc(3, 16, 3) << true;
    QTest::newRow("unreadable both") << QJsonValue(QJsonObject{{"dateTime", u"soon"_s}, {"date", u"2025-3-16"_s}})
                                     << none << now << now << true;
    // Seoul's midnight of 1 January in year 1 lies in year 0 in UTC, which no stored date can hold.
    QTest::newRow("all day before year 1 in UTC") << QJsonValue(allDay(u"0001-01-01"_s)) << none << now << now << true;
    QTest::newRow("no start") << none << QJsonValue(timed(u"2025-03-14T11:00:00+09:00"_s)) << now << utc(3, 14, 2)
                              << false;
    QTest::newRow("empty start, no end") << QJsonValue(QJsonObject()) << none << now << now << false;
    QTest::newRow("no end") << QJsonValue(timed(u"2025-03-14T10:30:00+09:00"_s)) << none << utc(3, 14, 1, 30)
                            << utc(3, 14, 1, 30) << false;
}

void TestWorkspaceCalendar::startsAndEnds()
{
    QFETCH(QJsonValue, start);
    QFETCH(QJsonValue, end);
    QFETCH(QDateTime, expectedStart);
    QFETCH(QDateTime, expectedEnd);
    QFETCH(bool, isAllDay);
    QJsonObject item{{"id", u"E1"_s}, {"summary", u"회의"_s}};
    if (!start.isUndefined())
        item.insert("start"_L1, start);
    if (!end.isUndefined())
        item.insert("end"_L1, end);
    const auto outcome = pull({item});
    QVERIFY2(outcome.value, outcome.what().constData());
    const auto event = row(u"E1"_s);
    QVERIFY(event);
    QCOMPARE(event->startDate(), expectedStart);
    QCOMPARE(event->endDate(), expectedEnd);
    QCOMPARE(event->isAllDay(), isAllDay);
}

void TestWorkspaceCalendar::titlesAndNotes()
{
    // HTML from an inviter and clusters of five UTF-16 units, kept verbatim and cut by characters.
    const QString pair = u"👩‍💻<"_s;
    const QString long2500 = pair.repeated(1250);
    const QString first2000 = pair.repeated(1000);
    const QJsonArray created{
        QJsonObject{{"id", u"untitled"_s}},
        QJsonObject{{"id", u"empty"_s}, {"summary", u""_s}, {"description", u""_s}},
        QJsonObject{{"id", u"long"_s}, {"summary", u"긴 설명"_s}, {"description", long2500}},
    };
    auto outcome = pull(created);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 3);
    QCOMPARE(row(u"untitled"_s)->title(), u"(제목 없음)"_s);
    QVERIFY(!row(u"untitled"_s)->notes());
    QCOMPARE(row(u"empty"_s)->title(), QString());
    QVERIFY(!row(u"empty"_s)->notes());
    QCOMPARE(row(u"long"_s)->notes().value_or(QString()), first2000);
    QCOMPARE(row(u"untitled"_s)->calendarName().value_or(QString()), u"Google Calendar (me@example.com)"_s);
    QVERIFY(m_context->save());

    // Missing fields leave what is stored; an empty summary empties the title.
    const QJsonArray later{
        QJsonObject{{"id", u"untitled"_s}, {"summary", u"Named now"_s}, {"description", u"agenda"_s}},
        QJsonObject{{"id", u"long"_s}, {"summary", u""_s}},
    };
    outcome = pull(later);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QCOMPARE(row(u"untitled"_s)->title(), u"Named now"_s);
    QCOMPARE(row(u"untitled"_s)->notes().value_or(QString()), u"agenda"_s);
    QCOMPARE(row(u"long"_s)->title(), QString());
    QCOMPARE(row(u"long"_s)->notes().value_or(QString()), first2000);
    outcome = pull({QJsonObject{{"id", u"untitled"_s}}});
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(row(u"untitled"_s)->title(), u"Named now"_s);
    QCOMPARE(row(u"untitled"_s)->notes().value_or(QString()), u"agenda"_s);
}

void TestWorkspaceCalendar::attendeesAndLinks()
{
    const QJsonArray attendees{
        QJsonObject{{"email", u"a@example.com"_s}, {"responseStatus", u"accepted"_s}},
        QJsonObject{{"displayName", u"Park"_s}},
        QJsonObject{{"email", u" \n"_s}, {"displayName", u"Blank mail"_s}},
        QJsonObject{{"self", true}},
    };
    const QJsonArray items{
        QJsonObject{{"id", u"meet"_s},
                    {"hangoutLink", u"https://meet.google.com/abc-defg-hij"_s},
                    {"attendees", attendees},
                    {"location", u"3층 회의실"_s},
                    {"status", u"cancelled"_s}},
        QJsonObject{{"id", u"both"_s},
                    {"htmlLink", u"https://calendar.google.com/event?eid=1"_s},
                    {"hangoutLink", u"https://meet.google.com/xyz"_s}},
        QJsonObject{{"id", u"plain"_s}},
    };
    auto outcome = pull(items);
    QVERIFY2(outcome.value, outcome.what().constData());
    const auto meet = row(u"meet"_s);
    QCOMPARE(meet->attendees(), QStringList({u"a@example.com"_s, u"Park"_s}));
    QCOMPARE(meet->participantsBlob(), u"a@example.com\nPark"_s);
    QCOMPARE(meet->url().value_or(QString()), u"https://meet.google.com/abc-defg-hij"_s);
    QCOMPARE(meet->meetLink().value_or(QString()), u"https://meet.google.com/abc-defg-hij"_s);
    QCOMPARE(meet->location().value_or(QString()), u"3층 회의실"_s);
    QCOMPARE(meet->status().value_or(QString()), u"cancelled"_s); // stored like any other
    QCOMPARE(row(u"both"_s)->url().value_or(QString()), u"https://calendar.google.com/event?eid=1"_s);
    QCOMPARE(row(u"both"_s)->meetLink().value_or(QString()), u"https://meet.google.com/xyz"_s);
    QVERIFY(!row(u"plain"_s)->url());
    QVERIFY(!row(u"plain"_s)->meetLink());
    QVERIFY(row(u"plain"_s)->attendees().isEmpty());

    // Without attendees, links, place or status, what is stored stays.
    outcome = pull({QJsonObject{{"id", u"meet"_s}, {"attendees", QJsonArray{QJsonObject{{"email", u""_s}}}}}});
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(meet->attendees(), QStringList({u"a@example.com"_s, u"Park"_s}));
    QCOMPARE(meet->url().value_or(QString()), u"https://meet.google.com/abc-defg-hij"_s);
    QCOMPARE(meet->location().value_or(QString()), u"3층 회의실"_s);
    QCOMPARE(meet->status().value_or(QString()), u"cancelled"_s);
}

void TestWorkspaceCalendar::legacyKeyMoves()
{
    auto legacy = WebCalendarEventModel::make(u"google-api:E1"_s, u"old"_s, utc(3, 1, 0), utc(3, 1, 1),
                                              u"Google Calendar"_s, {u"old@example.com"_s}, std::nullopt, false,
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const QDateTime captured = legacy->capturedAt();
    m_context->insert(legacy);
    QVERIFY(m_context->save());
    m_clock->advance(60'000);

    // Twice in one answer: the second finds the row the first moved.
    const auto outcome = pull({QJsonObject{{"id", u"E1"_s}, {"summary", u"first"_s}, {"location", u"A"_s}},
                               QJsonObject{{"id", u"E1"_s},
                                           {"summary", u"new"_s},
                                           {"start", timed(u"2025-03-14T10:00:00+09:00"_s)},
                                           {"end", timed(u"2025-03-14T11:00:00+09:00"_s)}}});
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QVERIFY(m_context->save());
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"1"_s);
    const auto moved = row(u"E1"_s);
    QVERIFY(moved);
    QCOMPARE(moved->id(), legacy->id());
    QCOMPARE(moved->capturedAt(), captured);
    QCOMPARE(moved->title(), u"new"_s);
    QCOMPARE(moved->startDate(), utc(3, 14, 1));
    QCOMPARE(moved->calendarName().value_or(QString()), u"Google Calendar (me@example.com)"_s);
    QCOMPARE(moved->attendees(), QStringList({u"old@example.com"_s}));
    QCOMPARE(moved->location().value_or(QString()), u"A"_s);

    // A new event twice in one answer: one row, the later values.
    const auto twice = pull(
        {QJsonObject{{"id", u"E2"_s}, {"summary", u"one"_s}}, QJsonObject{{"id", u"E2"_s}, {"summary", u"two"_s}}});
    QVERIFY2(twice.value, twice.what().constData());
    QCOMPARE(*twice.value, 1);
    QVERIFY(m_context->save());
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"2"_s);
    QCOMPARE(row(u"E2"_s)->title(), u"two"_s);
}

void TestWorkspaceCalendar::accountsAndRepeatedPulls()
{
    const QJsonArray items{QJsonObject{{"id", u"shared"_s}, {"summary", u"All hands"_s}},
                           QJsonObject{{"id", u"mine"_s}}};
    auto outcome = pull(items, u"a@example.com"_s);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 2);
    outcome = pull(items, u"b@example.com"_s);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 2);
    QVERIFY(m_context->save());
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"4"_s);
    QCOMPARE(row(u"shared"_s, u"a@example.com"_s)->calendarName().value_or(QString()),
             u"Google Calendar (a@example.com)"_s);
    QCOMPARE(row(u"shared"_s, u"b@example.com"_s)->calendarName().value_or(QString()),
             u"Google Calendar (b@example.com)"_s);

    // Nothing new: every row refreshed, none counted.
    const QJsonArray renamed{QJsonObject{{"id", u"shared"_s}, {"summary", u"All hands (moved)"_s}},
                             QJsonObject{{"id", u"mine"_s}}};
    outcome = pull(renamed, u"a@example.com"_s);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QVERIFY(m_context->save());
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"4"_s);
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s, u"title = 'All hands (moved)'"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestWorkspaceCalendar)
#include "test_workspace_calendar.moc"
