#include "TavikAppCore/Services/ActivityTrackerLogic.h"

#include "support/FakeClock.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

QDateTime at(double seconds)
{
    return t0.addMSecs(qRound64(seconds * 1000));
}

// One step of a fixture: an event, or a flush (no type) as the owner does
// when tracking is switched off or the program stops.
struct Step
{
    double t = 0;
    std::optional<BrowserEventType> type;
    std::optional<QString> url;
    std::optional<QString> title;
};

Step ev(double t, BrowserEventType type, std::optional<QString> url = std::nullopt,
        std::optional<QString> title = std::nullopt)
{
    return {t, type, std::move(url), std::move(title)};
}
Step tab(double t, const QString& url, std::optional<QString> title = std::nullopt)
{
    return ev(t, BrowserEventType::tabActivated, url, std::move(title));
}
Step beat(double t, const QString& url)
{
    return ev(t, BrowserEventType::heartbeat, url);
}
Step flushAt(double t)
{
    return {t, std::nullopt, std::nullopt, std::nullopt};
}

// An expected session, in seconds after t0.
struct Row
{
    double start = 0;
    double end = 0;
    std::optional<QString> url;
    bool filtered = false;

    bool operator==(const Row&) const = default;
};

using Steps = QList<Step>;
using Rows = QList<Row>;

AppSettings testSettings()
{
    AppSettings s = AppSettings::defaults();
    s.minSessionSeconds = 5;
    s.excludedDomains = {u"bank.example"_s};
    s.idleExemptDomains = {u"meet.example"_s};
    return s;
}

BrowserEvent toEvent(const Step& step)
{
    BrowserEvent e;
    e.type = *step.type;
    e.timestamp = at(step.t);
    e.url = step.url;
    e.title = step.title;
    return e;
}

QList<ActivitySession> run(ActivityTrackerLogic& tracker, const Steps& steps)
{
    QList<ActivitySession> out;
    for (const Step& step : steps) {
        if (step.type) {
            const auto sessions = tracker.handle(toEvent(step));
            if (sessions.size() > 1)
                QTest::qFail("one event ended more than one page", __FILE__, __LINE__);
            out += sessions;
        } else if (auto session = tracker.flush(at(step.t))) {
            out.append(*session);
        }
    }
    return out;
}

Row toRow(const ActivitySession& s)
{
    return {t0.msecsTo(s.startTime) / 1000.0, t0.msecsTo(s.endTime) / 1000.0, s.url, s.isFiltered};
}

QString describe(const Rows& rows)
{
    QStringList parts;
    for (const Row& r : rows)
        parts << u"(%1, %2, %3, %4)"_s.arg(r.start).arg(r.end).arg(r.url.value_or(u"-"_s)).arg(r.filtered);
    return parts.join(u", ");
}

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Rows)

class TestActivityTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sequences_data();
    void sequences();
    void sessionFields();
    void titleFollowsTheLatestReport();
    void pageKey_data();
    void pageKey();
    void flags();
    void settingsApplyFromTheNextDecision();
    void flushUsesTheClock();
    void decodedFixture();
};

void TestActivityTracker::sequences_data()
{
    using T = BrowserEventType;
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Rows>("expected");
    QTest::addColumn<QString>("openAtEnd"); // url of the page still open; empty: none

    const QString a = u"https://a.example/page"_s;
    const QString b = u"https://b.example/"_s;
    const QString bank = u"https://bank.example/login"_s;
    const QString meet = u"https://meet.example/abc-def"_s;

    QTest::newRow("fresh tracker: heartbeat opens a page")
        << Steps{beat(3, a), flushAt(20)} << Rows{{3, 20, a, false}} << QString();
    QTest::newRow("same url again only continues")
        << Steps{tab(0, a), tab(10, a)} << Rows{} << a;
    QTest::newRow("change of query or fragment keeps the page")
        << Steps{tab(0, a + u"?q=1"_s), ev(10, T::tabUpdated, a + u"?q=2#top"_s), tab(30, b)}
        << Rows{{0, 30, a + u"?q=1"_s, false}} << b;
    QTest::newRow("raw | in the query keeps the page")
        << Steps{tab(0, u"https://a.example/logs?q=a|b"_s), ev(10, T::tabUpdated, u"https://a.example/logs?q=c|d"_s)}
        << Rows{} << u"https://a.example/logs?q=a|b"_s;
    QTest::newRow("trailing slash and port do not count")
        << Steps{tab(0, u"https://a.example:8443/docs/"_s), tab(10, u"https://a.example/docs"_s)} << Rows{}
        << u"https://a.example:8443/docs/"_s;
    QTest::newRow("change of path ends the page")
        << Steps{tab(0, a), tab(10, a + u"/2"_s)} << Rows{{0, 10, a, false}} << a + u"/2"_s;
    QTest::newRow("reports without url are never the same page")
        << Steps{ev(0, T::tabActivated), ev(7, T::tabUpdated), ev(15, T::tabUpdated)}
        << Rows{{0, 7, std::nullopt, false}, {7, 15, std::nullopt, false}} << u"<no url>"_s;
    QTest::newRow("unparsable urls are never the same page")
        << Steps{tab(0, u"http://[::1"_s), tab(8, u"http://[::1"_s)} << Rows{{0, 8, u"http://[::1"_s, false}}
        << u"http://[::1"_s;
    QTest::newRow("equal timestamps: first page ends without a session")
        << Steps{tab(5, a), tab(5, b), flushAt(12)} << Rows{{5, 12, b, false}} << QString();
    QTest::newRow("earlier timestamp: page dropped, next one opens")
        << Steps{tab(10, a), tab(4, b), flushAt(20)} << Rows{{4, 20, b, false}} << QString();
    QTest::newRow("4.9 s is filtered")
        << Steps{tab(0, a), tab(4.9, b)} << Rows{{0, 4.9, a, true}} << b;
    QTest::newRow("4.999 s is filtered")
        << Steps{tab(0, a), tab(4.999, b)} << Rows{{0, 4.999, a, true}} << b;
    QTest::newRow("5.0 s counts")
        << Steps{tab(0, a), tab(5.0, b)} << Rows{{0, 5.0, a, false}} << b;
    QTest::newRow("5.9 s counts")
        << Steps{tab(0, a), tab(5.9, b)} << Rows{{0, 5.9, a, false}} << b;
    QTest::newRow("excluded domain: ends the page, heartbeats open nothing")
        << Steps{tab(0, a), tab(10, bank), beat(20, bank), beat(30, bank), tab(40, b), flushAt(50)}
        << Rows{{0, 10, a, false}, {40, 50, b, false}} << QString();
    QTest::newRow("excluded subdomain too")
        << Steps{tab(0, u"https://www.login.bank.example/"_s), beat(5, a)} << Rows{} << a;
    QTest::newRow("heartbeat never replaces the open page")
        << Steps{tab(0, a), beat(10, b), beat(20, b)} << Rows{} << a;
    QTest::newRow("heartbeat without url opens nothing")
        << Steps{ev(0, T::heartbeat)} << Rows{} << QString();
    QTest::newRow("idle-exempt page survives userIdle, idle stretch counts")
        << Steps{tab(0, meet), ev(60, T::userIdle), beat(120, meet), beat(180, a), ev(600, T::windowFocusLost)}
        << Rows{{0, 600, meet, false}} << QString();
    QTest::newRow("userIdle ends any other page; idle heartbeats open nothing")
        << Steps{tab(0, a), ev(60, T::userIdle), beat(120, a), ev(200, T::userActive), beat(230, a), flushAt(300)}
        << Rows{{0, 60, a, false}, {230, 300, a, false}} << QString();
    QTest::newRow("idle user: a page report still opens a page")
        << Steps{ev(0, T::userIdle), tab(10, a), beat(20, b)} << Rows{} << a;
    QTest::newRow("focus lost then a heartbeat opens nothing")
        << Steps{tab(0, a), ev(30, T::windowFocusLost), beat(40, a), ev(50, T::windowFocusChanged), beat(70, b),
                 flushAt(90)}
        << Rows{{0, 30, a, false}, {70, 90, b, false}} << QString();
    QTest::newRow("focus changed alone opens nothing")
        << Steps{ev(0, T::windowFocusLost), ev(5, T::windowFocusChanged)} << Rows{} << QString();
    QTest::newRow("page report after focus lost opens again")
        << Steps{ev(0, T::windowFocusLost), tab(5, a), beat(6, b)} << Rows{} << a;
    QTest::newRow("payload events change nothing")
        << Steps{tab(0, a), ev(1, T::chatMessage, b), ev(2, T::chatRoomOpened, b), ev(3, T::jiraIssue, b),
                 ev(4, T::jiraComment, b), ev(5, T::emailMessage, b), ev(6, T::webCalendarEvent, b),
                 ev(7, T::gwsDocActivity, b)}
        << Rows{} << a;
    QTest::newRow("tracking switched off closes the open session")
        << Steps{tab(0, a), flushAt(42)} << Rows{{0, 42, a, false}} << QString();
    QTest::newRow("second flush gives nothing")
        << Steps{tab(0, a), flushAt(42), flushAt(50)} << Rows{{0, 42, a, false}} << QString();
    QTest::newRow("flush not after the start drops the page")
        << Steps{tab(10, a), flushAt(10), beat(11, b)} << Rows{} << b;
    QTest::newRow("flush with no page")
        << Steps{flushAt(10)} << Rows{} << QString();
}

void TestActivityTracker::sequences()
{
    QFETCH(Steps, steps);
    QFETCH(Rows, expected);
    QFETCH(QString, openAtEnd);

    ActivityTrackerLogic tracker(testSettings());
    const auto sessions = run(tracker, steps);
    Rows actual;
    for (const auto& s : sessions)
        actual.append(toRow(s));
    QCOMPARE(describe(actual), describe(expected));
    QCOMPARE(tracker.current() ? tracker.current()->url.value_or(u"<no url>"_s) : QString(), openAtEnd);
}

void TestActivityTracker::sessionFields()
{
    ActivityTrackerLogic tracker(testSettings());
    tracker.handle(toEvent(tab(0, u"https://WWW.Docs.Example:8443/a?q=1"_s, u"Docs"_s)));
    const auto sessions = tracker.handle(toEvent(tab(4.25, u"https://b.example/"_s)));
    QCOMPARE(sessions.size(), 1);
    const ActivitySession& s = sessions.first();
    QCOMPARE(s.appName, u"Google Chrome"_s);
    QCOMPARE(s.url, u"https://WWW.Docs.Example:8443/a?q=1"_s);
    QCOMPARE(s.domain, u"docs.example"_s);
    QCOMPARE(s.title, u"Docs"_s);
    QCOMPARE(s.duration, 4.25); // not rounded
    QVERIFY(s.isFiltered);
    QVERIFY(!s.taskId && !s.linkSource);

    const auto next = *tracker.flush(at(10));
    QVERIFY(next.id != s.id);
    QCOMPARE(next.domain, u"b.example"_s);
    QCOMPARE(next.title, std::nullopt);
}

void TestActivityTracker::titleFollowsTheLatestReport()
{
    ActivityTrackerLogic tracker(testSettings());
    const QString a = u"https://a.example/x"_s;
    tracker.handle(toEvent(tab(0, a, u"One"_s)));
    tracker.handle(toEvent(ev(5, BrowserEventType::tabUpdated, a + u"#frag"_s)));
    QCOMPARE(tracker.current()->title, u"One"_s); // absent title keeps the old one
    tracker.handle(toEvent(ev(6, BrowserEventType::tabUpdated, a + u"?p=2"_s, u"Two"_s)));
    QCOMPARE(*tracker.current(), (ActivityTrackerLogic::PendingTab{u"Google Chrome"_s, a, u"Two"_s, at(0)}));
    tracker.handle(toEvent(ev(7, BrowserEventType::heartbeat, a, u"Three"_s)));
    QCOMPARE(tracker.current()->title, u"Two"_s); // heartbeats never touch the page
}

void TestActivityTracker::pageKey_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::newRow("query and fragment dropped") << u"https://a.example/p/q?x=1#f"_s << u"https://a.example/p/q"_s;
    QTest::newRow("trailing slash dropped") << u"https://a.example/p/"_s << u"https://a.example/p"_s;
    QTest::newRow("lone slash stays") << u"https://a.example/"_s << u"https://a.example/"_s;
    QTest::newRow("no path") << u"https://a.example"_s << u"https://a.example"_s;
    QTest::newRow("port and user dropped") << u"https://me:pw@a.example:81/p"_s << u"https://a.example/p"_s;
    QTest::newRow("path decoded") << u"https://a.example/%ED%95%9C%20b"_s << u"https://a.example/한 b"_s;
    QTest::newRow("raw characters a browser leaves in the query")
        << u"https://a.example/logs?q={level|error}&x=a^b"_s << u"https://a.example/logs"_s;
    QTest::newRow("no host") << u"about:blank"_s << u"about://blank"_s;
    QTest::newRow("relative") << u"just/a/path/"_s << u"://just/a/path"_s;
    QTest::newRow("empty text") << QString() << QString();
    QTest::newRow("rejected") << u"http://[::1"_s << QString();
}

void TestActivityTracker::pageKey()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QCOMPARE(ActivityTrackerLogic::normalizedKey(url), key);
    QCOMPARE(ActivityTrackerLogic::normalizedKey(std::nullopt), QString());
}

void TestActivityTracker::flags()
{
    using T = BrowserEventType;
    ActivityTrackerLogic tracker(testSettings());
    QVERIFY(!tracker.isIdle());
    QVERIFY(tracker.isBrowserFocused());

    run(tracker, {ev(0, T::windowFocusLost), tab(1, u"https://bank.example/"_s)});
    QVERIFY2(!tracker.isBrowserFocused(), "an excluded report leaves the focus flag alone");
    run(tracker, {tab(2, u"https://a.example/"_s)});
    QVERIFY(tracker.isBrowserFocused());

    run(tracker, {ev(3, T::userIdle), flushAt(4)});
    QVERIFY2(tracker.isIdle(), "flush leaves the flags");
    run(tracker, {ev(5, T::userActive)});
    QVERIFY(!tracker.isIdle());
}

void TestActivityTracker::settingsApplyFromTheNextDecision()
{
    ActivityTrackerLogic tracker(testSettings());
    const QString a = u"https://a.example/"_s;
    run(tracker, {tab(0, a)});
    AppSettings changed = testSettings();
    changed.excludedDomains.append(u"a.example"_s);
    changed.minSessionSeconds = 100;
    tracker.update(changed);
    QCOMPARE(tracker.settings(), changed);
    QCOMPARE(tracker.current()->url, a); // already open: not tested again
    const auto sessions = run(tracker, {tab(60, u"https://b.example/"_s)});
    QCOMPARE(sessions.size(), 1);
    QVERIFY2(sessions.first().isFiltered, "the new minimum applies at the ending");
    QVERIFY(!run(tracker, {tab(70, a)}).isEmpty());
    QVERIFY2(!tracker.current(), "the new exclusion applies at the next opening");
}

void TestActivityTracker::flushUsesTheClock()
{
    FakeClock clock(at(0));
    ActivityTrackerLogic tracker(testSettings());
    run(tracker, {tab(0, u"https://a.example/"_s)});
    clock.set(at(90));
    const auto session = tracker.flush();
    QVERIFY(session);
    QCOMPARE(session->endTime, at(90));
}

void TestActivityTracker::decodedFixture()
{
    // The wire form, decoded as the intake does.
    const QByteArray lines = R"({"type":"tabActivated","timestamp":"2026-12-15T09:00:00.000Z","url":"https://a.example/x","title":"A","tabId":3}
{"type":"tabUpdated","timestamp":"2026-12-15T09:00:20Z","url":"https://a.example/x?y=1","windowId":1}
{"type":"userIdle","timestamp":"2026-12-15T09:01:00.500+00:00"}
{"type":"heartbeat","timestamp":"2026-12-15T09:02:00Z","url":"https://a.example/x"})";
    ActivityTrackerLogic tracker(testSettings());
    QList<ActivitySession> sessions;
    for (const QByteArray& line : lines.split('\n')) {
        QString error;
        const auto event = BrowserEvent::fromJsonLine(line, &error);
        QVERIFY2(event, qPrintable(error));
        sessions += tracker.handle(*event);
    }
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(toRow(sessions.first()), (Row{0, 60.5, u"https://a.example/x"_s, false}));
    QCOMPARE(sessions.first().title, u"A"_s);
    QVERIFY(!tracker.current());
}

QTEST_GUILESS_MAIN(TestActivityTracker)
#include "test_activity_tracker.moc"
