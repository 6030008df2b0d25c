// The browser summary: the payload from today's sessions on a real store,
// and runs against the fake AI server.
#include "TodayFixture.h"

#include "ai/AiTestSupport.h"
#include "support/RunTask.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/State/Today/TodayBrowserSummary.h"

using namespace Qt::StringLiterals;
using namespace TodayTest;

namespace {

void seedPayload(const QString& fixture, Bench& b)
{
    const auto s = [&](const std::optional<QString>& domain, double seconds, const std::optional<QString>& title = {}) {
        b.session(at(14, 9), seconds, {}, title, std::nullopt, domain);
    };
    if (fixture == u"119 and 120") {
        s(u"short.example"_s, 119);
        s(u"enough.example"_s, 60, u"a"_s);
        s(u"enough.example"_s, 60, u"a"_s);
    } else if (fixture == u"eleven domains") {
        for (int i = 1; i <= 11; ++i)
            s(u"d%1.example"_s.arg(i, 2, 10, QChar(u'0')), 120 + i);
    } else if (fixture == u"six titles") {
        for (int i = 1; i <= 6; ++i)
            s(u"t.example"_s, 10 * i, u"title %1"_s.arg(i));
        s(u"t.example"_s, 100);
    } else if (fixture == u"trimmed and blank titles") {
        s(u"w.example"_s, 100, u" page \n"_s);
        s(u"w.example"_s, 50, u"page"_s);
        s(u"w.example"_s, 70, u"  \n"_s);
    } else if (fixture == u"no domain") {
        s(std::nullopt, 500, u"lost"_s);
        s(u""_s, 500, u"lost"_s);
        s(u"x.example"_s, 130, u"kept"_s);
    } else if (fixture == u"same title, two domains") {
        s(u"a.example"_s, 200, u"같은 제목"_s);
        s(u"b.example"_s, 150, u"같은 제목"_s);
        b.session(at(14, 9), 900, {}, u"filtered"_s, std::nullopt, u"a.example"_s, true);
        b.session(at(14, 5), 900, {}, u"yesterday"_s, std::nullopt, u"a.example"_s);
    }
}

QStringList describe(const QList<DomainActivityInput>& payload)
{
    QStringList out;
    for (const auto& d : payload)
        out << u"%1 %2 [%3]"_s.arg(d.domain).arg(d.seconds).arg(d.topTitles.join(u'|'));
    return out;
}

struct Runs : Bench
{
    TestBackend fakeAI;
    AIService ai{fakeAI.originUrl()};
    QList<DomainActivityInput> payload{{u"a.example"_s, 300, {u"A"_s}}};

    Runs() { AiTest::setKey("today-key"); }
    ~Runs()
    {
        if (!TestWait::until([this] { return fakeAI.inFlight() == 0; }))
            qWarning("AI requests still in flight");
        AiTest::setKey({});
    }
};

} // namespace

class TestTodaySummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payload_data();
    void payload();
    void oneRunAtATime();
    void failureKeepsSummary();
    void emptyPayloadSendsNothing();
    void ownerGoneMidRequest();
};

void TestTodaySummary::payload_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("119 and 120") << u"119 and 120"_s << QStringList{u"enough.example 120 [a]"_s};
    QStringList ten;
    for (int i = 11; i >= 2; --i)
        ten << u"d%1.example %2 []"_s.arg(i, 2, 10, QChar(u'0')).arg(120 + i);
    QTest::newRow("eleven domains") << u"eleven domains"_s << ten;
    QTest::newRow("six titles") << u"six titles"_s
                                << QStringList{u"t.example 310 [title 6|title 5|title 4|title 3]"_s};
    QTest::newRow("trimmed and blank titles") << u"trimmed and blank titles"_s
                                              << QStringList{u"w.example 220 [page]"_s};
    QTest::newRow("no domain") << u"no domain"_s << QStringList{u"x.example 130 [kept]"_s};
    QTest::newRow("same title, two domains")
        << u"same title, two domains"_s << QStringList{u"a.example 200 [같은 제목]"_s, u"b.example 150 [같은 제목]"_s};
}

void TestTodaySummary::payload()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, expected);
    Bench b;
    seedPayload(fixture, b);
    b.save();
    QCOMPARE(describe(b.snapshot().browserSummaryPayload), expected);
}

void TestTodaySummary::oneRunAtATime()
{
    Runs r;
    r.fakeAI.setDefaultAnswer({.body = AiTest::answer(u"  \n오늘은 문서 작업 \n"_s), .delayMs = 300});
    TodayBrowserSummary summary(&r.ai);
    auto first = RunTask::start(summary.run(r.payload));
    QVERIFY(summary.summarizing());
    auto second = RunTask::start(summary.run(r.payload));
    QVERIFY(RunTask::wait(first));
    QVERIFY(RunTask::wait(second));
    QCOMPARE(r.fakeAI.requestCount(), 1);
    QCOMPARE(summary.summary(), std::optional<QString>(u"오늘은 문서 작업"_s));
    QVERIFY(!summary.summarizing());
    QVERIFY(!summary.error());
}

void TestTodaySummary::failureKeepsSummary()
{
    Runs r;
    TodayBrowserSummary summary(&r.ai);
    r.fakeAI.enqueue({.body = AiTest::answer(u"첫 요약"_s)});
    RunTask::run(summary.run(r.payload));
    r.fakeAI.enqueue({.status = 500});
    RunTask::run(summary.run(r.payload));
    QCOMPARE(summary.summary(), std::optional<QString>(u"첫 요약"_s));
    QCOMPARE(summary.error(), std::optional<QString>(u"요약을 생성하지 못했습니다. 잠시 후 다시 시도해 주세요."_s));

    // The next run clears the error as it starts and replaces the summary at its end.
    r.fakeAI.enqueue({.body = AiTest::answer(u"둘째 요약"_s), .delayMs = 200});
    auto third = RunTask::start(summary.run(r.payload));
    QVERIFY(!summary.error());
    QCOMPARE(summary.summary(), std::optional<QString>(u"첫 요약"_s));
    QVERIFY(RunTask::wait(third));
    QCOMPARE(summary.summary(), std::optional<QString>(u"둘째 요약"_s));
    QVERIFY(!summary.error());
    summary.clear();
    QVERIFY(!summary.summary() && !summary.error());
}

void TestTodaySummary::emptyPayloadSendsNothing()
{
    Runs r;
    r.session(at(14, 9), 119, {}, u"x"_s, std::nullopt, u"short.example"_s);
    r.save();
    TodayBrowserSummary summary(&r.ai);
    // The run has ended, and it awaits every request it makes.
    RunTask::run(summary.run(r.snapshot().browserSummaryPayload));
    QCOMPARE(r.fakeAI.requestCount(), 0);
    QCOMPARE(summary.error(), std::optional<QString>(TodayBrowserSummary::failureText));
    QVERIFY(!summary.summarizing());
}

void TestTodaySummary::ownerGoneMidRequest()
{
    Runs r;
    r.fakeAI.setDefaultAnswer({.body = AiTest::answer(u"늦은 요약"_s), .delayMs = 200});
    auto summary = std::make_unique<TodayBrowserSummary>(&r.ai);
    auto run = RunTask::start(summary->run(r.payload));
    QTRY_COMPARE(r.fakeAI.requestCount(), 1);
    summary.reset();
    QVERIFY(RunTask::wait(run));
}

QTEST_GUILESS_MAIN(TestTodaySummary)
#include "test_today_summary.moc"
