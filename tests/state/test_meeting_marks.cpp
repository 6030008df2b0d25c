// The central state's calendar meeting marks: hidden, deleted and attended
// meetings, and the attended meeting's task.
#include "MeetingStateFixture.h"
#include "TavikApp/State/MeetingRecordingController.h"

using namespace MeetingStateTests;
using Phase = MeetingRecordingController::RecordingPhase;

class TestMeetingMarks : public QObject, public MeetingStateFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void marks_data();
    void marks();
    void attendedTask_data();
    void attendedTask();
    void marksWithoutContextOrId();
};

void TestMeetingMarks::marks_data()
{
    QTest::addColumn<QStringList>("calls");  // hide, delete, unhide, attend, unmark
    QTest::addColumn<QString>("hiddenMark"); // kind or "-"
    QTest::addColumn<int>("attended");       // marks (tasks alike)
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("posts");

    QTest::newRow("hide then delete: upgraded")
        << QStringList{u"hide"_s, u"delete"_s} << u"deleted"_s << 0
        << QStringList{u"meeting hide id=m1"_s, u"meeting upgraded hide→deleted id=m1"_s} << 0;
    QTest::newRow("delete then hide: stays deleted")
        << QStringList{u"delete"_s, u"hide"_s} << u"deleted"_s << 0 << QStringList{u"meeting deleted id=m1"_s} << 0;
    QTest::newRow("hide twice") << QStringList{u"hide"_s, u"hide"_s} << u"hide"_s << 0
                                << QStringList{u"meeting hide id=m1"_s} << 0;
    QTest::newRow("unhide") << QStringList{u"hide"_s, u"unhide"_s} << u"-"_s << 0
                            << QStringList{u"meeting hide id=m1"_s} << 0;
    QTest::newRow("delete an attended meeting")
        << QStringList{u"attend"_s, u"delete"_s} << u"deleted"_s << 0
        << QStringList{u"meeting marked attended id=m1"_s, u"meeting deleted id=m1"_s,
                       u"meeting attend mark removed id=m1"_s}
        << 1;
    QTest::newRow("attend twice") << QStringList{u"attend"_s, u"attend"_s} << u"-"_s << 1
                                  << QStringList{u"meeting marked attended id=m1"_s} << 1;
    QTest::newRow("unmark") << QStringList{u"attend"_s, u"unmark"_s} << u"-"_s << 0
                            << QStringList{u"meeting marked attended id=m1"_s, u"meeting attend mark removed id=m1"_s}
                            << 1;
    QTest::newRow("unmark without a mark") << QStringList{u"unmark"_s} << u"-"_s << 0 << QStringList() << 0;
    QTest::newRow("unmark after the task was deleted")
        << QStringList{u"attend"_s, u"delete task"_s, u"unmark"_s} << u"-"_s << 0
        << QStringList{u"meeting marked attended id=m1"_s, u"meeting attend mark removed id=m1"_s} << 1;
}

void TestMeetingMarks::marks()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, hiddenMark);
    QFETCH(int, attended);
    QFETCH(QStringList, lines);
    QFETCH(int, posts);
    AppState& state = *m_bench->state;
    for (const QString& call : calls) {
        if (call == u"hide")
            state.meetings().hideMeeting(u"m1"_s, u"주간"_s);
        else if (call == u"delete")
            state.meetings().deleteMeeting(u"m1"_s, u"주간"_s);
        else if (call == u"unhide")
            state.meetings().unhideMeeting(u"m1"_s);
        else if (call == u"attend")
            state.meetings().markAttended(u"m1"_s, u"주간"_s, kNow, kNow.addSecs(3600));
        else if (call == u"unmark")
            state.meetings().unmarkAttended(u"m1"_s);
        else if (call == u"delete task") {
            const auto task = m_bench->window->fetchFirst<TaskModel>();
            m_bench->window->remove(task);
            QVERIFY(m_bench->window->save());
        }
    }
    QCOMPARE(m_bench->sql(u"SELECT coalesce(max(kindRaw), '-') FROM HiddenMeetingModel"_s), hiddenMark);
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM HiddenMeetingModel"_s), hiddenMark == u"-" ? u"0"_s : u"1"_s);
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM AttendedMeetingModel"_s).toInt(), attended);
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM TaskModel"_s).toInt(), attended);
    QCOMPARE(LogLines::messages(u"meeting"_s), lines);
    m_bench->settlePushes();
    // Only the attended task goes out; never a mark, a deletion or an unmark.
    QCOMPARE(m_bench->taskPosts(), posts);
    QCOMPARE(m_bench->backend.requestCount(), posts);
}

void TestMeetingMarks::attendedTask_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<int>("endMinutes"); // after a 10:00 start; 0: no start and end
    QTest::addColumn<QString>("taskTitle");
    QTest::addColumn<std::optional<double>>("duration");

    const QString now = LocaleFormat::shortTime(kNow);
    QTest::newRow("an hour") << std::optional(u"주간"_s) << 60 << u"회의: 주간"_s << std::optional(3600.0);
    QTest::newRow("end before start") << std::optional(u"주간"_s) << -5 << u"회의: 주간"_s << std::optional<double>();
    QTest::newRow("no start or end") << std::optional(u"주간"_s) << 0 << u"회의: 주간"_s << std::optional<double>();
    QTest::newRow("empty title") << std::optional(QString()) << 60 << u"회의: "_s << std::optional(3600.0);
    // The time of marking, not the meeting's start.
    QTest::newRow("no title") << std::optional<QString>() << 60 << u"회의 "_s + now << std::optional(3600.0);
}

void TestMeetingMarks::attendedTask()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(int, endMinutes);
    QFETCH(QString, taskTitle);
    QFETCH(std::optional<double>, duration);
    const QDateTime start = kNow.addSecs(-7200);
    std::optional<QDateTime> s, e;
    if (endMinutes != 0) {
        s = start;
        e = start.addSecs(endMinutes * 60);
    }
    m_bench->state->meetings().markAttended(u"cal-1"_s, title, s, e);

    RecordContext fresh(*m_bench->store);
    const auto mark = fresh.fetchFirst<AttendedMeetingModel>();
    QVERIFY(mark);
    QCOMPARE(mark->meetingId(), u"cal-1"_s);
    QCOMPARE(mark->title(), title);
    QCOMPARE(mark->attendedAt(), kNow);
    QCOMPARE(mark->meetingStart(), s);
    QCOMPARE(mark->meetingEnd(), e);
    const auto task = taskWithId(mark->taskId());
    QVERIFY(task);
    QCOMPARE(task->title(), taskTitle);
    QCOMPARE(task->notes(), std::optional(u"📅 캘린더 회의 참석 완료\n(녹음 없음)"_s));
    QVERIFY(task->isCompleted());
    QCOMPARE(task->completedAt(), std::optional(kNow));
    QCOMPARE(task->dueDate(), std::nullopt);
    QCOMPARE(task->planningBucketRaw(), std::optional(u"today"_s));
    QCOMPARE(task->priorityRaw(), 0);
    QCOMPARE(task->estimatedDuration(), duration);
    QCOMPARE(task->keywords(), QStringList());
    QVERIFY(!task->project());
    m_bench->settlePushes();
    QCOMPARE(m_bench->taskPosts(), 1);
    QCOMPARE(m_bench->backend.requests().first().json().value(u"title"_s).toString(), taskTitle);
}

void TestMeetingMarks::marksWithoutContextOrId()
{
    AppState detached;
    detached.meetings().hideMeeting(u"m1"_s, std::nullopt);
    detached.meetings().markAttended(u"m1"_s, std::nullopt, std::nullopt, std::nullopt);
    AppState& state = *m_bench->state;
    state.meetings().hideMeeting(QString(), u"주간"_s);
    state.meetings().deleteMeeting(QString(), u"주간"_s);
    state.meetings().markAttended(QString(), u"주간"_s, std::nullopt, std::nullopt);
    state.meetings().unmarkAttended(QString());
    state.meetings().unhideMeeting(QString());
    QCOMPARE(m_bench->sql(u"SELECT (SELECT count(*) FROM HiddenMeetingModel) + (SELECT count(*) FROM "
                          u"AttendedMeetingModel) + (SELECT count(*) FROM TaskModel)"_s),
             u"0"_s);
    QCOMPARE(LogLines::messages(u"meeting"_s), QStringList());
    m_bench->settlePushes();
    QCOMPARE(m_bench->backend.requestCount(), 0);
}

QTEST_MAIN(TestMeetingMarks)
#include "test_meeting_marks.moc"
