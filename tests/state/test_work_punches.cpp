// Work punches of the central state: one open punch per work day, the
// punch-out with its push, log line and daily summary, and a punch left open
// by an earlier work day.
#include "state/StateFixture.h"

#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/State/DailyReportController.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace StateTest;

namespace {

const QString punches = u"/api/work-punches"_s;

QList<std::shared_ptr<WorkPunchModel>> stored(RecordContext& context)
{
    return context.fetch<WorkPunchModel>(FetchDescriptor{Where::all(), {{u"punchInAt"_s, true}}});
}

} // namespace

class TestWorkPunches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        for (const char* key : {"TAVIK_APP_GEMINI_API_KEY", "GEMINI_API_KEY", "GOOGLE_API_KEY"})
            qunsetenv(key);
    }
    void secondPunchInOfTheDayWritesNothing();
    void punchOutPushesLogsAndStartsTheSummary();
    void punchOutWithoutPunchInDoesNothing();
    void punchInAgainAfterPunchOut();
    void punchLeftOpenByAnEarlierDayIsClosed();
    void outsideANineToSixWindow();
};

void TestWorkPunches::secondPunchInOfTheDayWritesNothing()
{
    Fixture f;
    f.state.intake().punchIn();
    f.clock.advance(60'000);
    QSignalSpy commits(f.store.get(), &RecordStore::committed);
    f.state.intake().punchIn();
    QCOMPARE(commits.size(), 0);
    QCOMPARE(f.rows(u"WorkPunchModel"_s), u"1"_s);
    const QList<QJsonObject> posted = f.posted(punches, 1);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().value("direction"_L1).toString(), u"in"_s);
    QCOMPARE(posted.first().value("punchTime"_L1).toString(), u"2026-12-15T10:00:00.000Z"_s);
    QCOMPARE(logLines(u"punch-"_s), QStringList{u"punch-in @2026-12-15 10:00:00 +0000"_s});
    QVERIFY(f.state.intake().openPunchToday());
}

void TestWorkPunches::punchOutPushesLogsAndStartsTheSummary()
{
    Fixture f;
    f.state.intake().punchIn();
    f.clock.advance((89 * 60 + 59) * 1000);
    f.state.intake().punchOut();

    const auto punch = stored(f.context()).first();
    QCOMPARE(punch->punchOutAt(), at(11, 29, 59));
    QCOMPARE(f.rows(u"WorkPunchModel"_s, u"punchOutAt IS NOT NULL"_s), u"1"_s);
    const QList<QJsonObject> posted = f.posted(punches, 2);
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.last().value("direction"_L1).toString(), u"out"_s);
    QCOMPARE(posted.last().value("punchTime"_L1).toString(), u"2026-12-15T11:29:59.000Z"_s);
    QCOMPARE(logLines(u"punch-out"_s), QStringList{u"punch-out duration=89min — generating daily summary"_s});
    QCOMPARE(f.state.intake().openPunchToday(), nullptr);

    // The summary starts on the next turn, after punchOut() returned.
    QCOMPARE(f.state.report().lastSummaryMarkdown(), std::nullopt);
    QVERIFY(f.scheduler.fire(u"AppState.dailySummaryAfterPunchOut"_s));
    QTRY_COMPARE(f.state.report().lastSummaryMarkdown(), DailyReportController::reportNoKeyText);
}

void TestWorkPunches::punchOutWithoutPunchInDoesNothing()
{
    Fixture f;
    QSignalSpy commits(f.store.get(), &RecordStore::committed);
    f.state.intake().punchOut();
    QCOMPARE(commits.size(), 0);
    QCOMPARE(f.posted(punches, 0).size(), 0);
    QCOMPARE(logLines(u"punch-"_s), QStringList{});
    QVERIFY(f.scheduler.jobs().isEmpty());
}

void TestWorkPunches::punchInAgainAfterPunchOut()
{
    Fixture f;
    f.state.intake().punchIn();
    f.clock.advance(3600'000);
    f.state.intake().punchOut();
    f.clock.advance(600'000);
    f.state.intake().punchIn();
    QCOMPARE(f.rows(u"WorkPunchModel"_s, u"punchOutAt IS NOT NULL"_s), u"1"_s);
    QCOMPARE(f.rows(u"WorkPunchModel"_s, u"punchOutAt IS NULL"_s), u"1"_s);
    QCOMPARE(f.state.intake().openPunchToday()->punchInAt(), at(11, 10));
}

void TestWorkPunches::punchLeftOpenByAnEarlierDayIsClosed()
{
    Fixture f;
    // Opened at 09:00 the day before and never closed in its work day.
    auto stale = WorkPunchModel::make(at(9, 0).addDays(-1), std::nullopt, std::nullopt);
    f.context().insert(stale);
    QVERIFY(f.context().save());
    QCOMPARE(f.state.intake().openPunchToday(), nullptr);

    f.state.intake().punchOut();
    QCOMPARE(stale->punchOutAt(), at(10, 0));
    QCOMPARE(f.rows(u"WorkPunchModel"_s, u"punchOutAt IS NULL"_s), u"0"_s);
    QCOMPARE(logLines(u"punch-out"_s), QStringList{u"punch-out duration=1500min — generating daily summary"_s});

    // With one open today beside an older one, the punch-out closes today's.
    auto older = WorkPunchModel::make(at(8, 0).addDays(-2), std::nullopt, std::nullopt);
    f.context().insert(older);
    QVERIFY(f.context().save());
    f.state.intake().punchIn(); // the older one does not hold it up
    f.clock.advance(60'000);
    f.state.intake().punchOut();
    QCOMPARE(older->punchOutAt(), std::nullopt);
    QCOMPARE(f.rows(u"WorkPunchModel"_s, u"punchOutAt IS NULL"_s), u"1"_s);
}

void TestWorkPunches::outsideANineToSixWindow()
{
    Fixture f;
    WorkDay::configure(9, 0, 18, 0);
    f.clock.set(at(19, 0));
    f.state.intake().punchIn();
    f.clock.set(at(19, 5));
    f.state.intake().punchIn(); // the first lies in no work day's window
    QCOMPARE(f.rows(u"WorkPunchModel"_s), u"2"_s);
    QCOMPARE(f.state.intake().openPunchToday(), nullptr);
}

QTEST_GUILESS_MAIN(TestWorkPunches)
#include "test_work_punches.moc"
