// The reader's own rules over a scripted store: the statuses and answers the
// desktop's store never gives, the skip rules, the stored web rows and the merge.
#include "support/FakeClock.h"
#include "support/CalendarTesting.h"
#include "support/ScriptedCalendarStore.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using CalendarTesting::finish;
using CalendarTesting::queuedLogLines;
using Status = CalendarAuthorizationStatus;
using Opt = std::optional<QString>;

namespace {

// 12:00 in Seoul; the work day runs from 2026-03-09T21:00Z to 2026-03-10T21:00Z.
const QDateTime kNow(QDate(2026, 3, 10), QTime(3, 0), Qt::UTC);
const QDateTime kDayStart(QDate(2026, 3, 9), QTime(21, 0), Qt::UTC);
const QDateTime kDayEnd(QDate(2026, 3, 10), QTime(21, 0), Qt::UTC);

const QString kDenied = u"Calendar 접근이 거부되어 있습니다. 데스크톱 설정에서 허용해주세요."_s;
const QString kWriteOnly = u"캘린더 읽기 권한이 없습니다. 필요할 때만 권한 요청 버튼을 눌러주세요."_s;
const QString kWriteOnlyRequest = u"캘린더 읽기 권한이 없습니다. 데스크톱 설정에서 전체 접근을 허용해주세요."_s;
const QString kUnknown = u"캘린더 권한 상태를 확인할 수 없습니다."_s;
const QString kRefused = u"사용자가 캘린더 접근을 거부했습니다."_s;

CalendarInfo calendar(const QString& title, Opt sourceTitle = u"On This Computer"_s,
                      CalendarInfo::Kind kind = CalendarInfo::Kind::local)
{
    return CalendarInfo{title, title, sourceTitle, kind};
}

CalendarEvent scripted(const QString& id, Opt title, QDateTime start, qint64 seconds, bool allDay = false)
{
    CalendarEvent e;
    e.identifier = id;
    e.title = title;
    e.start = start;
    e.end = start.addSecs(seconds);
    e.isAllDay = allDay;
    e.calendarTitle = u"Work"_s;
    return e;
}

QStringList ids(const QList<Meeting>& meetings)
{
    QStringList out;
    for (const Meeting& m : meetings)
        out.append(m.id);
    return out;
}

} // namespace

class TestCalendarReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void refreshStatus_data();
    void refreshStatus();
    void requestAccess_data();
    void requestAccess();
    void importRules_data();
    void importRules();
    void nothingAskedWithoutAccessOrContext();
    void everyCalendarSkipped();
    void untitledAllDayEvents();
    void webRowsAtTheWindowEdges();
    void duplicateKeys_data();
    void duplicateKeys();

private:
    CalendarService& service(Status status = Status::notDetermined);
    std::shared_ptr<WebCalendarEventModel> addRow(const QString& key, const QString& title, QDateTime start,
                                                  QDateTime end);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
    std::unique_ptr<CalendarService> m_service;
    ScriptedCalendarStore* m_script = nullptr;
};

void TestCalendarReader::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    // Uploads are refused, so every log line stays queued for inspection.
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    m_clock = std::make_unique<FakeClock>(kNow);
}

void TestCalendarReader::init()
{
    QString error;
    m_store = RecordStore::openInMemory(TavikAppContainer::schema(), &error);
    QVERIFY2(m_store, qPrintable(error));
    m_context = std::make_unique<RecordContext>(*m_store);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestCalendarReader::cleanup()
{
    m_service.reset();
    m_context.reset();
    m_store.reset();
}

CalendarService& TestCalendarReader::service(Status status)
{
    auto script = std::make_unique<ScriptedCalendarStore>();
    script->status = status;
    m_script = script.get();
    m_service = std::make_unique<CalendarService>(std::move(script));
    return *m_service;
}

std::shared_ptr<WebCalendarEventModel> TestCalendarReader::addRow(const QString& key, const QString& title,
                                                                  QDateTime start, QDateTime end)
{
    auto row = WebCalendarEventModel::make(key, title, start, end, std::nullopt, {}, std::nullopt, false, std::nullopt,
                                           std::nullopt, std::nullopt, std::nullopt);
    m_context->insert(row);
    QString error;
    if (!m_context->save(&error))
        qFatal("save failed: %s", qPrintable(error));
    return row;
}

void TestCalendarReader::refreshStatus_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<Opt>("lastError");

    QTest::newRow("not determined") << Status::notDetermined << false << Opt();
    QTest::newRow("restricted") << Status::restricted << false << Opt(kDenied);
    QTest::newRow("denied") << Status::denied << false << Opt(kDenied);
    QTest::newRow("full access") << Status::fullAccess << true << Opt();
    QTest::newRow("write only") << Status::writeOnly << false << Opt(kWriteOnly);
    QTest::newRow("unknown value") << Status(7) << false << Opt(kUnknown);
}

void TestCalendarReader::refreshStatus()
{
    QFETCH(Status, status);
    CalendarService& s = service(status);
    QSignalSpy changed(&s, &CalendarService::changed);
    s.refreshAuthorizationStatus();
    QTEST(s.authorized(), "authorized");
    QTEST(s.lastError(), "lastError");
    QCOMPARE(changed.count(), 2); // each field told, also when unchanged
    QCOMPARE(m_script->requests, 0);
}

void TestCalendarReader::requestAccess_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<CalendarAccessAnswer>("answer");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<Opt>("lastError");

    const CalendarAccessAnswer granted{true, std::nullopt};
    const CalendarAccessAnswer refused{false, std::nullopt};
    const CalendarAccessAnswer failed{false, u"The connection is closed"_s};
    const Opt earlier = u"earlier failure"_s; // set before each request

    QTest::newRow("denied: not asked") << Status::denied << granted << 0 << false << Opt(kDenied);
    QTest::newRow("restricted: not asked") << Status::restricted << granted << 0 << false << Opt(kDenied);
    QTest::newRow("full access: not asked") << Status::fullAccess << refused << 0 << true << Opt();
    QTest::newRow("write only: its own text") << Status::writeOnly << granted << 0 << false << Opt(kWriteOnlyRequest);
    QTest::newRow("granted: earlier text kept") << Status::notDetermined << granted << 1 << true << earlier;
    QTest::newRow("refused") << Status::notDetermined << refused << 1 << false << Opt(kRefused);
    QTest::newRow("store failed") << Status::notDetermined << failed << 1 << false << failed.error;
    QTest::newRow("unknown value: asked") << Status(9) << granted << 1 << true << earlier;
}

void TestCalendarReader::requestAccess()
{
    QFETCH(Status, status);
    QFETCH(CalendarAccessAnswer, answer);
    CalendarService& s = service(Status::notDetermined);
    // Leave an earlier failure in lastError.
    m_script->answer = CalendarAccessAnswer{false, u"earlier failure"_s};
    finish(s.requestAccess());
    m_script->requests = 0;

    m_script->status = status;
    m_script->answer = answer;
    finish(s.requestAccess());
    QTEST(m_script->requests, "requests");
    QTEST(s.authorized(), "authorized");
    QTEST(s.lastError(), "lastError");
}

void TestCalendarReader::importRules_data()
{
    using Kind = CalendarInfo::Kind;
    QTest::addColumn<CalendarInfo>("calendar");
    QTest::addColumn<bool>("imported");

    QTest::newRow("ordinary local") << calendar(u"Work"_s) << true;
    QTest::newRow("account calendar") << calendar(u"Team"_s, u"kim@example.com"_s, Kind::server) << true;
    QTest::newRow("no account") << calendar(u"Work"_s, Opt()) << true;
    QTest::newRow("Holidays with blanks") << calendar(u" Holidays "_s) << false;
    QTest::newRow("keyword in any case") << calendar(u"Team REMINDERS"_s) << false;
    QTest::newRow("siri in the account title") << calendar(u"Work"_s, u"Found by SiRi"_s) << false;
    QTest::newRow("제안 inside a word") << calendar(u"일정제안함"_s) << false;
    QTest::newRow("대한민국의 휴일") << calendar(u"대한민국의 휴일"_s) << false;
    QTest::newRow("keyword across title and account") << calendar(u"Mini"_s, u"siri"_s) << false;
    QTest::newRow("subscription") << calendar(u"Team feed"_s, u"On The Web"_s, Kind::subscription) << false;
    QTest::newRow("birthdays calendar") << calendar(u"Anniversaries"_s, u"Contacts"_s, Kind::birthday) << false;
}

void TestCalendarReader::importRules()
{
    QFETCH(CalendarInfo, calendar);
    QTEST(CalendarService::shouldImportCalendar(calendar), "imported");
}

void TestCalendarReader::nothingAskedWithoutAccessOrContext()
{
    CalendarService& s = service(Status::denied);
    m_script->calendarList = {calendar(u"Work"_s)};
    m_script->eventList = {scripted(u"e1"_s, u"Standup"_s, kNow, 600)};
    addRow(u"web:1"_s, u"Client call"_s, kNow, kNow.addSecs(600));
    s.refreshAuthorizationStatus();

    QVERIFY(finish(s.todaysEvents(nullptr)).isEmpty());
    QVERIFY(finish(s.events(kDayStart, kDayEnd, nullptr)).isEmpty());
    QCOMPARE(queuedLogLines(), QStringList());
    QCOMPARE(m_script->eventQueries, 0);
    QVERIFY(!s.hasWebCalendarEventsToday(nullptr));
    QVERIFY(s.hasWebCalendarEventsToday(m_context.get()));
    QCOMPARE(queuedLogLines(), QStringList()); // the check writes none

    // Without access the stored rows still come.
    QCOMPARE(ids(finish(s.todaysEvents(m_context.get()))), QStringList({u"web:1"_s}));
    QCOMPARE(queuedLogLines(), QStringList({u"calendar web events=1"_s}));
}

void TestCalendarReader::everyCalendarSkipped()
{
    CalendarService& s = service(Status::fullAccess);
    m_script->calendarList = {calendar(u"Holidays in Korea"_s),
                              calendar(u"Feed"_s, u"On The Web"_s, CalendarInfo::Kind::subscription)};
    m_script->eventList = {scripted(u"e1"_s, u"Standup"_s, kNow, 600)};
    addRow(u"web:1"_s, u"Client call"_s, kNow, kNow.addSecs(600));
    s.refreshAuthorizationStatus();

    QCOMPARE(ids(finish(s.todaysEvents(m_context.get()))), QStringList({u"web:1"_s}));
    QCOMPARE(m_script->eventQueries, 0);
    QCOMPARE(queuedLogLines(), QStringList({u"calendar importable=0"_s, u"calendar web events=1"_s}));
}

void TestCalendarReader::untitledAllDayEvents()
{
    CalendarService& s = service(Status::fullAccess);
    m_script->calendarList = {calendar(u"Work"_s)};
    const QDateTime midnight(QDate(2026, 3, 10), QTime(0, 0), QTimeZone("Asia/Seoul"));
    m_script->eventList = {
        scripted(u"empty"_s, u""_s, midnight, 86400, true),
        scripted(u"none"_s, Opt(), midnight, 86400, true),
        scripted(u"offsite"_s, u"Offsite"_s, midnight, 86400, true),
        scripted(u"timed"_s, Opt(), kNow, 600),
    };
    s.refreshAuthorizationStatus();

    const QList<Meeting> today = finish(s.todaysEvents(nullptr));
    QCOMPARE(ids(today), QStringList({u"offsite"_s, u"timed"_s}));
    QCOMPARE(today.at(1).title, u"(제목 없음)"_s);

    const QList<Meeting> range = finish(s.events(kDayStart, kDayEnd, nullptr));
    QCOMPARE(ids(range), QStringList({u"empty"_s, u"none"_s, u"offsite"_s, u"timed"_s}));
    QCOMPARE(range.at(0).title, QString());
}

void TestCalendarReader::webRowsAtTheWindowEdges()
{
    CalendarService& s = service();
    addRow(u"web:before"_s, u"Ends at the start"_s, kDayStart.addSecs(-3600), kDayStart);
    addRow(u"web:after"_s, u"Starts at the end"_s, kDayEnd, kDayEnd.addSecs(3600));
    QVERIFY(!s.hasWebCalendarEventsToday(m_context.get()));
    QVERIFY(finish(s.todaysEvents(m_context.get())).isEmpty());
    QCOMPARE(queuedLogLines(), QStringList({u"calendar web events=0"_s}));

    addRow(u"web:late"_s, u"Late"_s, kDayEnd.addMSecs(-1), kDayEnd.addSecs(3600));
    addRow(u"web:early"_s, u"Early"_s, kDayStart.addSecs(-3600), kDayStart.addMSecs(1));
    QVERIFY(s.hasWebCalendarEventsToday(m_context.get()));
    QCOMPARE(ids(finish(s.events(kDayStart, kDayEnd, m_context.get()))),
             QStringList({u"web:early"_s, u"web:late"_s}));
    QCOMPARE(queuedLogLines().constLast(), u"calendar web events range=2"_s);
}

void TestCalendarReader::duplicateKeys_data()
{
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<qint64>("secondStartMs"); // after the first's start (09:00:00.400)
    QTest::addColumn<qint64>("secondEndMs");   // after the first's end (09:30:00.100)
    QTest::addColumn<QStringList>("kept");

    const QStringList both = {u"web:a"_s, u"web:b"_s};
    QTest::newRow("same whole seconds") << u"Sync"_s << qint64(500) << qint64(800) << QStringList({u"web:a"_s});
    QTest::newRow("start in the next second") << u"Sync"_s << qint64(700) << qint64(0) << both;
    QTest::newRow("end in the next second") << u"Sync"_s << qint64(0) << qint64(900) << both;
    QTest::newRow("other title") << u"Sync 2"_s << qint64(0) << qint64(0) << both;
}

void TestCalendarReader::duplicateKeys()
{
    QFETCH(QString, secondTitle);
    QFETCH(qint64, secondStartMs);
    QFETCH(qint64, secondEndMs);
    CalendarService& s = service();
    const QDateTime start = kNow.addMSecs(400);
    const QDateTime end = kNow.addSecs(1800).addMSecs(100);
    addRow(u"web:a"_s, u"Sync"_s, start, end);
    addRow(u"web:b"_s, secondTitle, start.addMSecs(secondStartMs), end.addMSecs(secondEndMs));
    QTEST(ids(finish(s.todaysEvents(m_context.get()))), "kept");
}

QTEST_GUILESS_MAIN(TestCalendarReader)
#include "test_calendar_reader.moc"
