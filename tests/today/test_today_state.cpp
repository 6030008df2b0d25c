#include "today/TodayFixture.h"

#include "support/ScriptedCalendarStore.h"

#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QProcess>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTimer>

using namespace TodayTest;

// The dashboard's state over the central state's own context: records saved
// through another context reach it through the store's change alone.
struct StateBench : Bench
{
    std::unique_ptr<CalendarService> calendar = denyingCalendar();
    AppState state;
    std::unique_ptr<TodayState> today;
    StateBench()
    {
        state.attach(*store);
        today = std::make_unique<TodayState>(state, *state.recordContext(), calendar.get());
    }
    void meeting(const QString& key, const QString& title, const QDateTime& start, const QDateTime& end)
    {
        context.insert(WebCalendarEventModel::make(key, title, start, end, std::nullopt, {}, std::nullopt, false,
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    }
    void recording(const std::optional<QString>& title, const QDateTime& start, const QDateTime& end)
    {
        context.insert(MeetingRecordingModel::make(u"/tmp/m.m4a"_s, start.secsTo(end), start, end, title));
    }
    void refresh()
    {
        QSignalSpy assigned(today.get(), &TodayState::meetingsChanged);
        today->refreshMeetings();
        QTRY_COMPARE(assigned.size(), 1);
    }
    QStringList meetingIds() const
    {
        QStringList ids;
        for (const Meeting& m : today->meetings())
            ids.append(m.id);
        return ids;
    }
    void commit()
    {
        QVERIFY(context.save());
        today->flush();
    }
};

// A desktop calendar whose first answer comes late, after a later refresh
// has already been answered.
// A store whose first answer comes late, as a slow store's would.
struct LateFirstAnswer : CalendarStore
{
    int calls = 0;
    int answered = 0; // the reader goes on from an answer before the next event
    CalendarAuthorizationStatus authorizationStatus() override { return CalendarAuthorizationStatus::fullAccess; }
    QCoro::Task<CalendarAccessAnswer> requestFullAccess() override { co_return CalendarAccessAnswer{}; }
    QCoro::Task<QList<CalendarInfo>> calendars() override
    {
        co_return QList<CalendarInfo>{CalendarInfo{u"work"_s, u"업무"_s, std::nullopt, CalendarInfo::Kind::local}};
    }
    QCoro::Task<QList<CalendarEvent>> events(QDateTime, QDateTime, QList<CalendarInfo>) override
    {
        const int call = ++calls;
        if (call == 1) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(200);
            co_await timer;
        }
        CalendarEvent e;
        e.identifier = call == 1 ? u"old"_s : u"new"_s;
        e.title = e.identifier;
        e.start = at(14, 10);
        e.end = at(14, 11);
        ++answered;
        co_return QList<CalendarEvent>{e};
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
    void sharedCalendarReaderIsFollowed();
    void activeElapsed_data();
    void activeElapsed();
    void hiddenMarksApplyWithoutARefresh();
    void recordingMatch_data();
    void recordingMatch();
    void attendedTimeAndCount();
    void staleAnswerIsDropped();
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
    QList<QUuid> ids;
    for (int i = 0; i < 10; ++i) {
        ids.append(b.task(u"할 일 %1"_s.arg(i))->id());
        QVERIFY(b.context.save());
    }
    // The active task and the calendar reader change in the same turn.
    b.state.intake().setActiveTask(ids.first());
    b.calendar->refreshAuthorizationStatus();
    QCOMPARE(b.today->rebuildCount(), before);
    QTRY_COMPARE(b.today->rebuildCount(), before + 1);
    QCOMPARE(b.today->snapshot().todoTasks.size(), 10);
    QCOMPARE(b.today->snapshot().active.id, std::optional(ids.first()));
    // A second rebuild still waiting would run now.
    b.today->flush();
    QCOMPARE(b.today->rebuildCount(), before + 1);
}

void TestTodayState::sharedCalendarReaderIsFollowed()
{
    StateBench b;
    TodayState today(b.state, *b.state.recordContext());
    QCOMPARE(&today.calendarReader(), &CalendarService::shared());
    const int before = today.rebuildCount();
    CalendarService::shared().refreshAuthorizationStatus();
    QTRY_COMPARE(today.rebuildCount(), before + 1);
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

void TestTodayState::hiddenMarksApplyWithoutARefresh()
{
    StateBench b;
    b.meeting(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 11));
    b.meeting(u"b"_s, u"리뷰"_s, at(14, 13), at(14, 14));
    b.meeting(u"c"_s, u"1:1"_s, at(14, 16), at(14, 16, 30));
    b.commit();
    b.refresh();
    QCOMPARE(b.meetingIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    b.state.meetings().hideMeeting(u"a"_s, u"주간 회의"_s);
    b.state.meetings().deleteMeeting(u"b"_s, u"리뷰"_s);
    // The stored marks renew the meetings themselves: no refresh is asked.
    b.today->flush();
    QTRY_COMPARE(b.meetingIds(), QStringList{u"c"_s});
}

void TestTodayState::recordingMatch_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("matches");
    const std::optional<QString> same(u"주간 회의"_s);
    QTest::newRow("overlaps") << same << at(14, 10, 30) << at(14, 12) << true;
    QTest::newRow("ends at the start") << same << at(14, 9) << at(14, 10) << false;
    QTest::newRow("starts at the end") << same << at(14, 11) << at(14, 12) << false;
    QTest::newRow("other case") << std::optional(u"주간 회의 "_s) << at(14, 10) << at(14, 11) << false;
    QTest::newRow("no title") << std::optional<QString>() << at(14, 10) << at(14, 11) << false;
}

void TestTodayState::recordingMatch()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, matches);
    StateBench b;
    b.meeting(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 11));
    b.recording(title, start, end);
    b.commit();
    b.refresh();
    QCOMPARE(b.today->meetings().size(), 1);
    QCOMPARE(b.today->hasRecording(b.today->meetings().first()), matches);
    QCOMPARE(b.today->attendedMeetingCount(), matches ? 1 : 0);
}

void TestTodayState::attendedTimeAndCount()
{
    StateBench b;
    b.meeting(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30));
    b.meeting(u"b"_s, u"거꾸로"_s, at(14, 13), at(14, 12));
    b.commit();
    b.refresh();
    QCOMPARE(b.today->meetings().size(), 2);
    const Meeting a =
        b.today->meetings().first().id == u"a"_s ? b.today->meetings().first() : b.today->meetings().last();
    b.state.meetings().markAttended(u"a"_s, a.title, a.start, a.end);
    b.recording(a.title, a.start, a.end); // mark and recording: counted once
    b.commit();
    QCOMPARE(b.today->attendedMeetingCount(), 1);
    QCOMPARE(b.today->attendedMeetingSeconds(), 1800.0);
    b.state.meetings().markAttended(u"b"_s, u"거꾸로"_s, at(14, 13), at(14, 12));
    b.today->flush();
    QCOMPARE(b.today->attendedMeetingCount(), 2);
    QCOMPARE(b.today->attendedMeetingSeconds(), 1800.0);
}

void TestTodayState::staleAnswerIsDropped()
{
    StateBench b;
    auto store = std::make_unique<LateFirstAnswer>();
    const LateFirstAnswer* answers = store.get();
    CalendarService late(std::move(store));
    late.refreshAuthorizationStatus();
    TodayState today(b.state, *b.state.recordContext(), &late);
    QSignalSpy assigned(&today, &TodayState::meetingsChanged);
    today.refreshMeetings();
    today.refreshMeetings();
    QTRY_COMPARE(assigned.size(), 1);
    QTRY_COMPARE(answers->answered, 2);
    QCOMPARE(assigned.size(), 1);
    QCOMPARE(today.meetings().size(), 1);
    QCOMPARE(today.meetings().first().title, u"new"_s);
}

QTEST_GUILESS_MAIN(TestTodayState)
#include "test_today_state.moc"
