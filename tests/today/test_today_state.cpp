#include "today/TodayFixture.h"

#include "TavikApp/Services/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QProcess>
#include <QSignalSpy>

using namespace TodayTest;

// The dashboard's state over the central state's own context: records saved
// through another context reach it through the store's change alone.
struct StateBench : Bench
{
    AppState state;
    std::unique_ptr<TodayState> today;
    StateBench()
    {
        state.attach(*store);
        today = std::make_unique<TodayState>(state, *state.recordContext());
    }
    void commit()
    {
        QVERIFY(context.save());
        today->flush();
    }
};

class TestTodayState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void greeting_data();
    void greeting();
    void punchPanel_data();
    void punchPanel();
    void openPunchIsTheOnePunchOutCloses();
    void emptyDayTotals();
    void tenCommitsInOneTurnRebuildOnce();
    void activeElapsed_data();
    void activeElapsed();
};

void TestTodayState::greeting_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("text");
    QTest::newRow("4:59") << 4 << 59 << u"늦은 시간까지 함께 정리할게요"_s;
    QTest::newRow("5:00") << 5 << 0 << u"좋은 아침이에요"_s;
    QTest::newRow("9:59") << 9 << 59 << u"좋은 아침이에요"_s;
    QTest::newRow("10:00") << 10 << 0 << u"오전 흐름을 정리해볼게요"_s;
    QTest::newRow("12:00") << 12 << 0 << u"점심 이후 다시 맞춰볼게요"_s;
    QTest::newRow("14:00") << 14 << 0 << u"좋은 오후예요"_s;
    QTest::newRow("18:00") << 18 << 0 << u"오늘 마무리를 준비해볼게요"_s;
    QTest::newRow("22:00") << 22 << 0 << u"늦은 시간까지 함께 정리할게요"_s;
}

void TestTodayState::greeting()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, text);
    TempHome home{"Asia/Seoul"};
    QCOMPARE(TodayState::heroGreeting(at(14, hour, minute)), text);
}

using Punches = QList<std::pair<QDateTime, std::optional<QDateTime>>>;
using Sessions = QList<std::pair<QDateTime, double>>;

void TestTodayState::punchPanel_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<Punches>("punches");
    QTest::addColumn<Sessions>("sessions");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<bool>("open");

    QTest::newRow("nothing") << at(14, 15) << Punches{} << Sessions{} << u"오늘 아직 출근 도장 안 찍었습니다"_s
                             << QString() << false;
    QTest::newRow("sessions, no punch") << at(14, 15) << Punches{} << Sessions{{at(14, 9, 5), 600}}
                                        << u"출근 09:05 ⋅ 퇴근 09:15"_s << QString() << false;
    QTest::newRow("across midnight") << at(15, 3) << Punches{{at(14, 23, 30), at(15, 1, 10)}} << Sessions{}
                                     << u"출근 23:30 ⋅ 퇴근 익일 01시"_s << u"23:30→01:10"_s << false;
    QTest::newRow("first session after midnight") << at(15, 4) << Punches{} << Sessions{{at(15, 2, 15), 60}}
                                                  << u"출근 익일 02시 ⋅ 퇴근 익일 02시"_s << QString() << false;
    QTest::newRow("session end capped") << at(14, 15) << Punches{} << Sessions{{at(15, 5), 9000}}
                                        << u"출근 익일 05시 ⋅ 퇴근 익일 06시"_s << QString() << false;
    QTest::newRow("punch end uncapped") << at(14, 15) << Punches{{at(15, 5), at(15, 7, 30)}} << Sessions{}
                                        << u"출근 익일 05시 ⋅ 퇴근 익일 07시"_s << u"05:00→07:30"_s << false;
    QTest::newRow("punch-in at dayStart") << at(14, 15) << Punches{{at(14, 6), std::nullopt}} << Sessions{}
                                          << u"출근 06:00 ⋅ 퇴근 근무 중"_s << QString() << true;
    QTest::newRow("punch-in at dayEnd") << at(14, 15) << Punches{{at(15, 6), std::nullopt}} << Sessions{}
                                        << u"오늘 아직 출근 도장 안 찍었습니다"_s << QString() << false;
    QTest::newRow("earlier day's open punch") << at(14, 15) << Punches{{at(13, 9), std::nullopt}} << Sessions{}
                                              << u"오늘 아직 출근 도장 안 찍었습니다"_s << QString() << false;
    QTest::newRow("open, browsing after")
        << at(14, 15) << Punches{{at(14, 9), std::nullopt}} << Sessions{{at(14, 14), 600}}
        << u"출근 09:00 ⋅ 퇴근 근무 중"_s << QString() << true;
    QTest::newRow("two completed") << at(14, 19) << Punches{{at(14, 13), at(14, 18, 30)}, {at(14, 9), at(14, 12)}}
                                   << Sessions{} << u"출근 09:00 ⋅ 퇴근 18:30"_s << u"09:00→12:00 · 13:00→18:30"_s
                                   << false;
    QTest::newRow("session ends before start") << at(14, 15) << Punches{} << Sessions{{at(14, 10), -300}}
                                               << u"출근 10:00 ⋅ 퇴근 10:00"_s << QString() << false;
}

void TestTodayState::punchPanel()
{
    QFETCH(QDateTime, now);
    QFETCH(Punches, punches);
    QFETCH(Sessions, sessions);
    QFETCH(QString, status);
    QFETCH(QString, completed);
    QFETCH(bool, open);
    StateBench b;
    b.clock.set(now);
    for (const auto& [in, out] : punches)
        b.punch(in, out);
    for (const auto& [start, seconds] : sessions)
        b.session(start, seconds);
    b.commit();
    QCOMPARE(b.today->punchStatusLine(), status);
    QCOMPARE(b.today->completedPunchLine(), completed);
    QCOMPARE(bool(b.today->todayOpenPunch()), open);
}

void TestTodayState::openPunchIsTheOnePunchOutCloses()
{
    StateBench b;
    b.punch(at(14, 9));
    b.punch(at(14, 11));
    const auto second = b.punch(at(14, 11));
    b.punch(at(14, 10));
    b.commit();
    const auto open = b.today->todayOpenPunch();
    QVERIFY(open);
    QCOMPARE(open->punchInAt(), at(14, 11));
    QCOMPARE(open->persistentId(), second->persistentId());
}

void TestTodayState::emptyDayTotals()
{
    StateBench b;
    // Records of other work days change nothing.
    b.session(at(13, 10), 3600);
    b.punch(at(13, 9), at(13, 18));
    b.session(at(15, 7), 3600);
    b.commit();
    const TodayData& s = b.today->snapshot();
    QCOMPARE(ReportBuilder::format(s.totalActiveSecondsToday), u"0m"_s);
    QCOMPARE(ReportBuilder::format(s.totalWorkedSecondsToday), u"0m"_s);
    QCOMPARE(b.today->unlinkedSecondsToday(), 0.0);
    QCOMPARE(b.today->attendedMeetingCount(), 0);
    QVERIFY(!b.today->activeTask());
    QCOMPARE(b.today->punchStatusLine(), u"오늘 아직 출근 도장 안 찍었습니다"_s);
}

void TestTodayState::tenCommitsInOneTurnRebuildOnce()
{
    StateBench b;
    const int before = b.today->rebuildCount();
    for (int i = 0; i < 10; ++i) {
        b.task(u"할 일 %1"_s.arg(i));
        QVERIFY(b.context.save());
    }
    QCOMPARE(b.today->rebuildCount(), before);
    QTRY_COMPARE(b.today->rebuildCount(), before + 1);
    QCOMPARE(b.today->snapshot().todoTasks.size(), 10);
    QTest::qWait(20);
    QCOMPARE(b.today->rebuildCount(), before + 1);
}

void TestTodayState::activeElapsed_data()
{
    QTest::addColumn<std::optional<QDateTime>>("startedAt");
    QTest::addColumn<double>("prior");
    QTest::addColumn<std::optional<double>>("seconds");
    QTest::newRow("prior plus run") << std::optional(at(14, 14, 58, 30)) << 600.0 << std::optional(690.0);
    QTest::newRow("no start time") << std::optional<QDateTime>() << 600.0 << std::optional<double>();
    QTest::newRow("from yesterday: from today's start")
        << std::optional(at(14, 5)) << 600.0 << std::optional(9.0 * 3600);
    QTest::newRow("future start: never negative") << std::optional(at(14, 16)) << 0.0 << std::optional(0.0);
}

void TestTodayState::activeElapsed()
{
    QFETCH(std::optional<QDateTime>, startedAt);
    QFETCH(double, prior);
    QFETCH(std::optional<double>, seconds);
    TempHome home{"Asia/Seoul"};
    TodayData d;
    d.now = at(14, 15);
    d.dayStart = at(14, 6);
    d.dayEnd = at(15, 6);
    d.active = {QUuid::createUuid(), startedAt, prior};
    QCOMPARE(TodayState::activeElapsedSeconds(d), seconds);
    if (seconds && *seconds == 690.0)
        QCOMPARE(ReportBuilder::format(*seconds), u"11m"_s);
}

QTEST_GUILESS_MAIN(TestTodayState)
#include "test_today_state.moc"
