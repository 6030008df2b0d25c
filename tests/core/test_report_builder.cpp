#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "support/TempHome.h"
#include "support/WallClock.h"

#include <QJsonArray>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A wall-clock time of the reported day's zone (Asia/Seoul, see init()).
QDateTime at(const QString& text)
{
    return WallClock::at(u"2026-"_s + text);
}

ActivitySession session(const QString& start, const QString& end, std::optional<QString> domain,
                        std::optional<QUuid> taskId = std::nullopt, bool filtered = false)
{
    return ActivitySession::make(u"Chrome"_s, std::nullopt, std::move(domain), std::nullopt, at(start), at(end),
                                 filtered, taskId,
                                 taskId ? std::optional(ActivitySession::LinkSource::autoSuggested) : std::nullopt);
}

TimeEntry entry(const QUuid& taskId, const QString& start, const QString& end)
{
    TimeEntry e;
    e.taskId = taskId;
    e.startTime = at(start);
    e.endTime = at(end);
    return e;
}

ChatConversation chat(QStringList participants, const QString& first, const QString& last)
{
    ChatConversation c;
    c.participants = std::move(participants);
    c.firstMessageAt = at(first);
    c.lastMessageAt = at(last);
    return c;
}

// The work day under test: 12-15 06:00 to 12-16 06:00.
const QString kDay = u"12-15 12:00"_s;

} // namespace

class TestReportBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home.emplace("Asia/Seoul");
        WorkDay::resetConfiguration();
    }
    void cleanup()
    {
        WorkDay::resetConfiguration();
        m_home.reset();
    }

    void emptyDay();
    void sessionTotals();
    void windowFollowsWorkDay();
    void topTenDomains();
    void taskBreakdown();
    void chatPartners();
    void completedTasks();
    void json();
    void format_data();
    void format();

private:
    std::optional<TempHome> m_home;
};

void TestReportBuilder::emptyDay()
{
    const DailyReport r = ReportBuilder::dailyReport(at(kDay), {}, {}, {}, {});
    DailyReport expected;
    expected.date = at(u"12-15 06:00"_s).toUTC();
    QCOMPARE(r, expected);
}

void TestReportBuilder::sessionTotals()
{
    const QUuid t1 = QUuid::createUuid();
    const QUuid t2 = QUuid::createUuid();
    const QList<ActivitySession> sessions{
        session(u"12-15 05:00"_s, u"12-15 07:00"_s, u"a.example"_s, t1),         // 3600 inside
        session(u"12-15 08:00"_s, u"12-15 09:00"_s, u"a.example"_s, t1, true),   // filtered
        session(u"12-16 07:00"_s, u"12-16 08:00"_s, u"a.example"_s),             // next day
        session(u"12-15 10:00"_s, u"12-15 10:00"_s, u"zero.example"_s),          // zero length
        session(u"12-15 10:00"_s, u"12-15 10:30"_s, std::nullopt),               // 1800, no domain
        session(u"12-15 11:00"_s, u"12-15 11:30"_s, QString()),                  // 1800, empty domain
        session(u"12-15 12:00"_s, u"12-15 12:10"_s, u"b.example"_s, t2),         // 600
        session(u"12-16 05:30"_s, u"12-16 06:30"_s, u"b.example"_s),             // 1800 of it
    };
    const DailyReport r = ReportBuilder::dailyReport(at(kDay), sessions, {}, {}, {});
    QCOMPARE(r.totalActiveSeconds, 9600.0);
    QCOMPARE(r.totalLinkedSeconds, 4200.0);
    QCOMPARE(r.totalUnlinkedSeconds, 5400.0);
    QCOMPARE(r.topDomains, (QList<DomainTime>{{u"a.example"_s, 3600}, {u"b.example"_s, 2400}}));
    QCOMPARE(r.taskBreakdown, (QList<TaskTime>{{t1, 3600}, {t2, 600}}));
}

void TestReportBuilder::windowFollowsWorkDay()
{
    WorkDay::configure(22, 0, 6, 0);
    const QList<ActivitySession> sessions{
        session(u"12-15 21:00"_s, u"12-15 23:00"_s, u"a.example"_s),
        session(u"12-16 05:00"_s, u"12-16 07:00"_s, u"a.example"_s),
    };
    const DailyReport r = ReportBuilder::dailyReport(at(u"12-16 03:00"_s), sessions, {}, {}, {});
    QCOMPARE(r.date, at(u"12-15 22:00"_s).toUTC());
    QCOMPARE(r.totalActiveSeconds, 7200.0);
}

void TestReportBuilder::topTenDomains()
{
    QList<ActivitySession> sessions;
    for (int i = 1; i <= 11; ++i) {
        const QString start = u"12-15 %1:00"_s.arg(i + 6, 2, 10, QChar(u'0'));
        const QString end = u"12-15 %1:%2"_s.arg(i + 6, 2, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0'));
        sessions << session(start, end, u"d%1.example"_s.arg(i));
    }
    // Two sessions of one domain add up: d1 now has 1 + 11 minutes.
    sessions << session(u"12-15 20:00"_s, u"12-15 20:11"_s, u"d1.example"_s);

    const DailyReport r = ReportBuilder::dailyReport(at(kDay), sessions, {}, {}, {});
    QList<DomainTime> expected{{u"d1.example"_s, 720}};
    for (int i = 11; i >= 3; --i)
        expected << DomainTime{u"d%1.example"_s.arg(i), i * 60.0};
    QCOMPARE(r.topDomains, expected);
    QCOMPARE(r.totalActiveSeconds, (66 + 11) * 60.0);
}

void TestReportBuilder::taskBreakdown()
{
    const QUuid t1 = QUuid::createUuid();
    const QUuid t2 = QUuid::createUuid();
    const QUuid t3 = QUuid::createUuid();
    const QUuid t4 = QUuid::createUuid();
    const QList<ActivitySession> sessions{session(u"12-15 09:00"_s, u"12-15 09:10"_s, u"a.example"_s, t1)};
    const QList<TimeEntry> entries{
        entry(t1, u"12-15 09:05"_s, u"12-15 09:10"_s), // same minutes as the session: still adds
        entry(t2, u"12-15 05:00"_s, u"12-15 06:30"_s), // clipped to 1800
        entry(t3, u"12-15 05:00"_s, u"12-15 06:00"_s), // ends at the day's start: nothing
        entry(t4, u"12-15 10:00"_s, u"12-15 09:00"_s), // end before start: a row of 0
        entry(t3, u"12-16 06:00"_s, u"12-16 07:00"_s), // starts at the day's end: nothing
    };
    const DailyReport r = ReportBuilder::dailyReport(at(kDay), sessions, entries, {}, {});
    QCOMPARE(r.taskBreakdown, (QList<TaskTime>{{t2, 1800}, {t1, 900}, {t4, 0}}));
    QCOMPARE(r.totalActiveSeconds, 600.0);
    QCOMPARE(r.totalLinkedSeconds, 600.0);
    QCOMPARE(r.totalUnlinkedSeconds, 0.0);
}

void TestReportBuilder::chatPartners()
{
    const QList<ChatConversation> chats{
        chat({u"민지"_s, u"Bob"_s}, u"12-15 09:00"_s, u"12-15 10:00"_s),
        chat({u"Bob"_s, u"Alice"_s}, u"12-14 20:00"_s, u"12-15 06:01"_s),
        chat({u"Dana"_s}, u"12-14 20:00"_s, u"12-15 06:00"_s), // ends exactly at the day's start
        chat({u"Eve"_s}, u"12-16 06:00"_s, u"12-16 07:00"_s),  // begins at the day's end
    };
    const DailyReport r = ReportBuilder::dailyReport(at(kDay), {}, {}, chats, {});
    QCOMPARE(r.chatPartners, (QStringList{u"Alice"_s, u"Bob"_s, u"민지"_s}));
}

void TestReportBuilder::completedTasks()
{
    const auto task = [](std::optional<QString> completed) {
        VQTask t = VQTask::make(u"t"_s);
        t.isCompleted = true;
        if (completed)
            t.completedAt = at(*completed);
        return t;
    };
    const QList<VQTask> tasks{task(u"12-15 13:00"_s), task(u"12-16 06:00"_s), task(std::nullopt),
                              task(u"12-15 06:00"_s), task(u"12-15 05:59"_s)};
    const DailyReport r = ReportBuilder::dailyReport(at(kDay), {}, {}, {}, tasks);
    QCOMPARE(r.completedTaskIds, (QList<QUuid>{tasks[0].id, tasks[3].id}));
}

void TestReportBuilder::json()
{
    DailyReport r;
    r.date = QDateTime(QDate(2026, 12, 14), QTime(21, 0), Qt::UTC);
    r.totalActiveSeconds = 90.5;
    r.totalLinkedSeconds = 60;
    r.totalUnlinkedSeconds = 30.5;
    r.topDomains = {{u"a.example"_s, 90.5}};
    r.taskBreakdown = {{QUuid::createUuid(), 60}};
    r.chatPartners = {u"Alice"_s};
    r.completedTaskIds = {QUuid::createUuid()};

    const QJsonObject o = r.toJson();
    QVERIFY(!o.contains("summary"_L1));
    QCOMPARE(o.value("date"_L1).toString(), u"2026-12-14T21:00:00.000Z"_s);
    QCOMPARE(DailyReport::fromJson(o), std::optional(r));
    r.summary = u"요약"_s;
    QCOMPARE(DailyReport::fromJson(r.toJson()), std::optional(r));

    QString error;
    QJsonObject missing = o;
    missing.remove("topDomains"_L1);
    QVERIFY(!DailyReport::fromJson(missing, &error));
    QVERIFY2(error.contains("topDomains"_L1), qPrintable(error));
    QJsonObject badId = o;
    badId.insert("completedTaskIds"_L1, QJsonArray{u"not-a-uuid"_s});
    QVERIFY(!DailyReport::fromJson(badId, &error));
    QVERIFY2(error.contains("completedTaskIds"_L1), qPrintable(error));
}

void TestReportBuilder::format_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0.0 << u"0m"_s;
    QTest::newRow("59") << 59.0 << u"0m"_s;
    QTest::newRow("59.9") << 59.9 << u"0m"_s;
    QTest::newRow("60") << 60.0 << u"1m"_s;
    QTest::newRow("3599") << 3599.0 << u"59m"_s;
    QTest::newRow("3599.9") << 3599.9 << u"59m"_s;
    QTest::newRow("3600") << 3600.0 << u"1h 0m"_s;
    QTest::newRow("3661") << 3661.0 << u"1h 1m"_s;
    QTest::newRow("7200") << 7200.0 << u"2h 0m"_s;
    QTest::newRow("25h 61s") << 90061.0 << u"25h 1m"_s;
    QTest::newRow("-59") << -59.0 << u"0m"_s;
    QTest::newRow("-90") << -90.0 << u"-1m"_s;
    QTest::newRow("-4000") << -4000.0 << u"-6m"_s;
    QTest::newRow("NaN") << std::nan("") << u"0m"_s;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << u"0m"_s;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << u"0m"_s;
    // Beyond 64 bits: saturates at the largest and smallest second counts.
    QTest::newRow("1e300") << 1e300 << u"2562047788015215h 30m"_s;
    QTest::newRow("-1e300") << -1e300 << u"-30m"_s;
    QTest::newRow("2^63") << 9223372036854775808.0 << u"2562047788015215h 30m"_s;
}

void TestReportBuilder::format()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(ReportBuilder::format(seconds), text);
}

QTEST_GUILESS_MAIN(TestReportBuilder)
#include "test_report_builder.moc"
