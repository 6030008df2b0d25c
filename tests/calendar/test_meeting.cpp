#include "support/TempHome.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/Meeting.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kStart(QDate(2026, 3, 10), QTime(1, 0), Qt::UTC);

CalendarEvent plainEvent()
{
    CalendarEvent e;
    e.identifier = u"evt-1"_s;
    e.title = u"Standup"_s;
    e.start = kStart;
    e.end = kStart.addSecs(1800);
    e.calendarTitle = u"Work"_s;
    return e;
}

using Opt = std::optional<QString>;

std::shared_ptr<WebCalendarEventModel> webRow(Opt url, Opt meetLink, Opt calendarName = std::nullopt,
                                              Opt location = std::nullopt)
{
    return WebCalendarEventModel::make(u"google-api:me@example.com:abc"_s, QString(), kStart, kStart.addSecs(3600),
                                       calendarName, {u"a@example.com"_s, u"b@example.com"_s}, url, false, location,
                                       u""_s, meetLink, std::nullopt);
}

} // namespace

class TestMeeting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    void fromEvent_data();
    void fromEvent();
    void eventWithoutIdentifier();
    void fromWebUrl_data();
    void fromWebUrl();
    void fromWebFields();
    void timeProperties_data();
    void timeProperties();
    void equalityAndHash();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestMeeting::fromEvent_data()
{
    QTest::addColumn<CalendarEvent>("event");
    QTest::addColumn<Meeting>("expected");

    const CalendarEvent base = plainEvent();
    Meeting plain{u"evt-1"_s, u"Standup"_s, base.start, base.end};
    plain.calendarName = u"Work"_s;
    QTest::newRow("plain") << base << plain;

    CalendarEvent e = base;
    e.title.reset();
    Meeting m = plain;
    m.title = u"(제목 없음)"_s;
    QTest::newRow("no title") << e << m;

    e = base;
    e.title = QString();
    m = plain;
    m.title = QString();
    QTest::newRow("empty title stays empty") << e << m;

    e = base;
    e.location = QString();
    QTest::newRow("empty location is absent") << e << plain;

    e = base;
    e.location = u"  "_s;
    m = plain;
    m.location = u"  "_s;
    QTest::newRow("blank location stays") << e << m;

    e = base;
    e.attendees = {{u"Kim"_s, QUrl(u"mailto:kim@example.com"_s)}, {std::nullopt, QUrl(u"mailto:lee@example.com"_s)}};
    m = plain;
    m.attendees = {u"Kim"_s, u"mailto:lee@example.com"_s};
    QTest::newRow("participant without a name by its URL") << e << m;

    e = base;
    e.organizerIsCurrentUser = true;
    e.isAllDay = true;
    e.url = QUrl(u"https://meet.example.com/x"_s);
    e.notes = QString();
    e.calendarTitle.reset();
    m = plain;
    m.isOrganizer = true;
    m.isAllDay = true;
    m.url = QUrl(u"https://meet.example.com/x"_s);
    m.notes = QString();
    m.calendarName.reset();
    QTest::newRow("organizer, all day, link, empty notes, no calendar") << e << m;
}

void TestMeeting::fromEvent()
{
    QFETCH(CalendarEvent, event);
    QFETCH(Meeting, expected);
    QCOMPARE(Meeting::from(event), expected);
}

void TestMeeting::eventWithoutIdentifier()
{
    CalendarEvent e = plainEvent();
    e.identifier.reset();
    const Meeting first = Meeting::from(e);
    const Meeting second = Meeting::from(e);
    QVERIFY(UuidText::parse(first.id));
    QCOMPARE(first.id, first.id.toUpper());
    QVERIFY(first.id != second.id);
}

void TestMeeting::fromWebUrl_data()
{
    QTest::addColumn<Opt>("url");
    QTest::addColumn<Opt>("meetLink");
    QTest::addColumn<std::optional<QUrl>>("expected");

    const Opt page = u"https://calendar.example.com/event?id=1"_s;
    const Opt meet = u"https://meet.example.com/abc-defg-hij"_s;
    QTest::newRow("meeting link wins") << page << meet << std::optional(QUrl(*meet));
    QTest::newRow("only a URL") << page << Opt() << std::optional(QUrl(*page));
    QTest::newRow("neither") << Opt() << Opt() << std::optional<QUrl>();
    QTest::newRow("bad meeting link hides the URL") << page << Opt(u"http://exa mple.com"_s) << std::optional<QUrl>();
    QTest::newRow("empty meeting link") << page << Opt(QString()) << std::optional<QUrl>();
}

void TestMeeting::fromWebUrl()
{
    QFETCH(Opt, url);
    QFETCH(Opt, meetLink);
    QTEST(Meeting::fromWeb(*webRow(url, meetLink)).url, "expected");
}

void TestMeeting::fromWebFields()
{
    const Meeting m = Meeting::fromWeb(*webRow(std::nullopt, std::nullopt, std::nullopt, u""_s));
    QCOMPARE(m.id, u"google-api:me@example.com:abc"_s);
    QCOMPARE(m.title, QString()); // never replaced
    QCOMPARE(m.start, kStart);
    QCOMPARE(m.end, kStart.addSecs(3600));
    QCOMPARE(m.location, std::nullopt);
    QCOMPARE(m.attendees, QStringList({u"a@example.com"_s, u"b@example.com"_s}));
    QCOMPARE(m.isOrganizer, false);
    QCOMPARE(m.notes, Opt(u""_s));
    QCOMPARE(m.calendarName, Opt(u"Google Calendar (web)"_s));

    const Meeting named = Meeting::fromWeb(*webRow(std::nullopt, std::nullopt, u"Google Calendar (me@example.com)"_s));
    QCOMPARE(named.calendarName, Opt(u"Google Calendar (me@example.com)"_s));
}

void TestMeeting::timeProperties_data()
{
    QTest::addColumn<qint64>("offsetMs"); // from the start; the meeting lasts 30 min
    QTest::addColumn<bool>("ongoing");
    QTest::addColumn<bool>("past");

    QTest::newRow("before") << qint64(-1) << false << false;
    QTest::newRow("at the start") << qint64(0) << true << false;
    QTest::newRow("inside") << qint64(60000) << true << false;
    QTest::newRow("at the end") << qint64(1800000) << false << false;
    QTest::newRow("after the end") << qint64(1800001) << false << true;
}

void TestMeeting::timeProperties()
{
    QFETCH(qint64, offsetMs);
    const Meeting m = Meeting::from(plainEvent());
    QCOMPARE(m.duration(), 1800.0);
    QTEST(m.isOngoing(kStart.addMSecs(offsetMs)), "ongoing");
    QTEST(m.isPast(kStart.addMSecs(offsetMs)), "past");

    Meeting backwards = m;
    std::swap(backwards.start, backwards.end);
    QCOMPARE(backwards.duration(), -1800.0);
}

void TestMeeting::equalityAndHash()
{
    const Meeting a = Meeting::from(plainEvent());
    Meeting b = a;
    QCOMPARE(qHash(a), qHash(b));
    b.notes = u"agenda"_s;
    QVERIFY(a != b);
    QCOMPARE(a.id, b.id);
    // Same instant written in another zone: still the same meeting.
    Meeting c = a;
    c.start = a.start.toTimeZone(QTimeZone("Asia/Seoul"));
    QCOMPARE(c, a);
    QCOMPARE(qHash(c), qHash(a));
}

QTEST_GUILESS_MAIN(TestMeeting)
#include "test_meeting.moc"
