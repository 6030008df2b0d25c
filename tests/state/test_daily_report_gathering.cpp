// The day's evidence for the AI report, gathered from a real store file in
// Seoul's time: which records count, how time adds up, the caps, meetings.
#include "support/FakeClock.h"
#include "support/RunTask.h"
#include "support/ScriptedCalendarStore.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/DailyReportGathering.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone seoul("Asia/Seoul");

// Monday 14 December 2026 in Seoul; the work day runs 06:00 to 06:00.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), seoul).toUTC();
}

const QDateTime now = at(14, 15);
const QDateTime windowStart = at(14, 6);
const QDateTime windowEnd = at(15, 6);

void session(RecordContext& ctx, const std::optional<QUuid>& task, const QDateTime& start, qint64 seconds,
             const std::optional<QString>& domain = u"work.example"_s, const std::optional<QString>& title = {},
             bool filtered = false)
{
    ctx.insert(ActivitySessionModel::make(ActivitySession::make(u"Chrome"_s, std::nullopt, domain, title, start,
                                                                start.addSecs(seconds), filtered, task)));
}

std::shared_ptr<TaskModel> task(RecordContext& ctx, const QString& title)
{
    auto t = TaskModel::make(title);
    ctx.insert(t);
    return t;
}

void comment(const std::shared_ptr<TaskModel>& t, const QString& text, const QDateTime& at)
{
    auto c = TaskCommentModel::make(text, at);
    c->setTask(t);
}

// One line per input record, in the order gathered; task domains sorted.
QStringList lines(const DailyReportInputs& in)
{
    QStringList out;
    for (const ReportTaskInput& t : in.tasks) {
        QStringList domains = t.domains;
        domains.sort();
        out << u"task %1 %2s done=%3 notes=%4"_s.arg(t.title)
                   .arg(t.seconds)
                   .arg(int(t.isDone))
                   .arg(t.notes.value_or(u"-"_s));
        for (const QString& c : t.comments)
            out << u"  comment "_s + c;
        for (const QString& s : t.chatSnippets)
            out << u"  chat "_s + s;
        if (!domains.isEmpty())
            out << u"  domains "_s + domains.join(u',');
    }
    for (const DomainActivityInput& d : in.domainHints)
        out << u"domain %1 %2s [%3]"_s.arg(d.domain).arg(d.seconds).arg(d.topTitles.join(u'|'));
    if (in.untrackedSeconds != 0)
        out << u"untracked %1s"_s.arg(in.untrackedSeconds);
    for (const ReportMeetingInput& m : in.meetings)
        out << u"meeting %1 %2min past=%3 [%4]"_s.arg(m.title)
                   .arg(m.durationMinutes)
                   .arg(int(m.isPast))
                   .arg(m.attendees.join(u','));
    for (const ReportEmailInput& e : in.emails)
        out << u"email [%1] %2 %3 %4"_s.arg(e.direction, e.from, e.subject, e.snippet);
    for (const ReportJiraCommentInput& j : in.jiraComments)
        out << u"jira %1 %2 %3 mine=%4"_s.arg(j.issueKey, j.author, j.text).arg(int(j.isMine));
    for (const ReportDocInput& d : in.docs)
        out << u"doc %1 %2 edit=%3"_s.arg(d.kind, d.title).arg(int(d.didEdit));
    return out;
}

void seed(const QString& fixture, RecordContext& ctx)
{
    if (fixture == u"overlap on a task") {
        const auto t = task(ctx, u"API"_s);
        session(ctx, t->id(), at(14, 10), 600);
        session(ctx, t->id(), at(14, 10, 5), 600);
    } else if (fixture == u"overlap without a task") {
        session(ctx, std::nullopt, at(14, 10), 600);
        session(ctx, std::nullopt, at(14, 10, 5), 600);
    } else if (fixture == u"edges") {
        const auto t = task(ctx, u"Edge"_s);
        session(ctx, t->id(), at(14, 5, 30), 3600);                            // began before the window
        session(ctx, t->id(), at(14, 11), 500, u"hidden.example"_s, {}, true); // filtered
        session(ctx, std::nullopt, at(14, 12), 300, u"hidden.example"_s, u"x"_s, true);
        session(ctx, std::nullopt, at(14, 4), 600);               // over before the window
        session(ctx, std::nullopt, at(15, 6), 600);               // the next day's
        session(ctx, std::nullopt, at(14, 13), 50, std::nullopt); // no domain
        session(ctx, std::nullopt, at(14, 14), 70, u""_s);
    } else if (fixture == u"sixteen domains") {
        for (int i = 1; i <= 16; ++i)
            session(ctx, std::nullopt, at(14, 7).addSecs(i * 1000), i * 10, u"d%1.example"_s.arg(i, 2, 10, QChar(u'0')),
                    u"  \n"_s);
        for (int i = 1; i <= 6; ++i)
            session(ctx, std::nullopt, at(14, 9).addSecs(i * 100), 200 + i, u"d16.example"_s, u" page %1\n"_s.arg(i));
        session(ctx, std::nullopt, at(14, 10), 300, u"d16.example"_s, u"page 1"_s);
    } else if (fixture == u"tasks taken") {
        const auto done = task(ctx, u"Done today"_s);
        done->setIsCompleted(true);
        done->setCompletedAt(at(14, 11));
        done->setNotes(u"line one\nline two"_s);
        const auto commented = task(ctx, u"Commented"_s);
        comment(commented, u"blocked on review"_s, at(14, 9, 7));
        const auto open = task(ctx, u"Planned"_s);
        open->setDueDate(at(14, 18));
        const auto yesterday = task(ctx, u"Done yesterday"_s);
        yesterday->setIsCompleted(true);
        yesterday->setCompletedAt(at(14, 5, 59));
        comment(yesterday, u"old"_s, at(13, 20));
    } else if (fixture == u"ten newest comments") {
        const auto t = task(ctx, u"Chatty"_s);
        for (int i = 0; i < 12; ++i)
            comment(t, u"c%1"_s.arg(i), at(3 + i, 9, i));
    } else if (fixture == u"chat lines") {
        const auto t = task(ctx, u"Linked"_s);
        session(ctx, t->id(), at(14, 10), 60);
        auto today = ChatConversationModel::make(u"t1"_s, u"room"_s, {u"kim"_s}, at(10, 9), at(14, 12));
        today->setTaskId(t->id());
        ctx.insert(today);
        for (int i = 0; i < 10; ++i)
            ChatSnippetModel::make(u"kim"_s, at(10 + i % 5, 9, i), u"m%1"_s.arg(i))->setConversation(today);
        auto old = ChatConversationModel::make(u"t2"_s, u"room"_s, {u"lee"_s}, at(12, 9), at(13, 12));
        old->setTaskId(t->id());
        ctx.insert(old);
        ChatSnippetModel::make(u"lee"_s, at(13, 12), u"yesterday"_s)->setConversation(old);
        auto other = ChatConversationModel::make(u"t3"_s, u"room"_s, {u"park"_s}, at(14, 9), at(14, 13));
        ctx.insert(other);
        ChatSnippetModel::make(u"park"_s, at(14, 13), u"unlinked"_s)->setConversation(other);
    } else if (fixture == u"mail, jira and documents") {
        ctx.insert(EmailMessageModel::make(u"m1"_s, std::nullopt, u"Subject"_s, u"body"_s, u"a@example.com"_s, {},
                                           at(14, 9), EmailDirection::outbound, std::nullopt));
        ctx.insert(EmailMessageModel::make(u"m2"_s, std::nullopt, u"Old"_s, u"body"_s, u"b@example.com"_s, {},
                                           at(14, 5), EmailDirection::inbound, std::nullopt));
        ctx.insert(JiraCommentModel::make(u"OPS-1"_s, u"c1"_s, u"kim"_s, u"fixed"_s, at(14, 10), true, std::nullopt));
        ctx.insert(JiraCommentModel::make(u"OPS-2"_s, u"c2"_s, u"lee"_s, u"later"_s, at(15, 7), false, std::nullopt));
        ctx.insert(GoogleDocActivityModel::make(u"doc1"_s, u"Docs"_s, u"OKR"_s, std::nullopt, true, 60, at(14, 9),
                                                at(14, 10)));
        ctx.insert(GoogleDocActivityModel::make(u"doc2"_s, u"Sheets"_s, u"Budget"_s, std::nullopt, false, 60, at(13, 9),
                                                at(13, 10)));
    }
}

} // namespace

class TestDailyReportGathering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void records_data();
    void records();
    void meetings();
    void unsavedRecords();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
};

void TestDailyReportGathering::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(now);
    WorkDay::resetConfiguration();
}

void TestDailyReportGathering::cleanup()
{
    WorkDay::resetConfiguration();
    m_clock.reset();
    m_home.reset();
}

void TestDailyReportGathering::records_data()
{
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("overlap on a task") << QStringList{u"task API 900s done=0 notes=-"_s, u"  domains work.example"_s,
                                                      u"domain work.example 1200s []"_s};
    QTest::newRow("overlap without a task") << QStringList{u"domain work.example 1200s []"_s, u"untracked 1200s"_s};
    QTest::newRow("edges") << QStringList{u"task Edge 3600s done=0 notes=-"_s, u"  domains work.example"_s,
                                          u"domain work.example 3600s []"_s, u"untracked 120s"_s};
    QStringList sixteen{u"domain d16.example 1681s [page 1|page 6|page 5|page 4|page 3]"_s};
    for (int i = 15; i >= 2; --i)
        sixteen << u"domain d%1.example %2s []"_s.arg(i, 2, 10, QChar(u'0')).arg(i * 10);
    sixteen << u"untracked 2881s"_s;
    QTest::newRow("sixteen domains") << sixteen;
    QTest::newRow("tasks taken") << QStringList{u"task Done today 0s done=1 notes=line one\nline two"_s,
                                                u"task Commented 0s done=0 notes=-"_s,
                                                u"  comment [12/14 09:07] blocked on review"_s};
    QStringList ten{u"task Chatty 0s done=0 notes=-"_s};
    for (int i = 11; i >= 2; --i)
        ten << u"  comment [12/%1 09:%2] c%3"_s.arg(3 + i).arg(i, 2, 10, QChar(u'0')).arg(i);
    QTest::newRow("ten newest comments") << ten;
    QStringList chat{u"task Linked 60s done=0 notes=-"_s};
    for (int i : {9, 4, 8, 3, 7, 2, 6, 1})
        chat << u"  chat kim: m%1"_s.arg(i);
    chat << u"  domains work.example"_s << u"domain work.example 60s []"_s;
    QTest::newRow("chat lines") << chat;
    QTest::newRow("mail, jira and documents") << QStringList{
        u"email [outbound] a@example.com Subject body"_s, u"jira OPS-1 kim fixed mine=1"_s, u"doc Docs OKR edit=1"_s};
}

void TestDailyReportGathering::records()
{
    QFETCH(QStringList, expected);
    // Stored, then read through a fresh context, as the program reads them.
    {
        auto store = openStore();
        RecordContext ctx(*store);
        seed(QString::fromUtf8(QTest::currentDataTag()), ctx);
        QString error;
        QVERIFY2(ctx.save(&error), qPrintable(error));
    }
    auto store = openStore();
    RecordContext ctx(*store);
    const QStringList got = lines(DailyReport::gather(ctx, windowStart, windowEnd, {}, now));
    QCOMPARE(got, expected);
}

void TestDailyReportGathering::meetings()
{
    auto store = openStore();
    {
        RecordContext ctx(*store);
        auto web = [&](const QString& key, const QString& title, const QDateTime& start, const QDateTime& end) {
            ctx.insert(WebCalendarEventModel::make(key, title, start, end, std::nullopt, {u"kim"_s, u"lee"_s},
                                                   std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt));
        };
        web(u"k1"_s, u"Attended"_s, at(14, 9), at(14, 10));
        web(u"k2"_s, u"Over, unmarked"_s, at(14, 10), at(14, 11));
        web(u"k3"_s, u"Recorded"_s, at(14, 11), at(14, 11, 59));
        web(u"k4"_s, u"Other title"_s, at(14, 12), at(14, 13));
        web(u"k5"_s, u"Late recording"_s, at(14, 13), at(14, 14));
        web(u"k6"_s, u"Later today"_s, at(14, 16), at(14, 16, 30));
        web(u"k7"_s, u"Yesterday"_s, at(13, 9), at(13, 10));
        // A mark of an earlier day still counts.
        ctx.insert(AttendedMeetingModel::make(u"k1"_s, u"Attended"_s, std::nullopt, std::nullopt, std::nullopt));
        ctx.insert(AttendedMeetingModel::make(u"k6"_s, u"Later today"_s, std::nullopt, std::nullopt, std::nullopt));
        ctx.insert(AttendedMeetingModel::make(u"k7"_s, u"Yesterday"_s, std::nullopt, std::nullopt, std::nullopt));
        ctx.insert(MeetingRecordingModel::make(u"/r1.m4a"_s, 600, at(14, 11, 10), at(14, 11, 20), u"Recorded"_s));
        ctx.insert(MeetingRecordingModel::make(u"/r2.m4a"_s, 600, at(14, 12, 10), at(14, 12, 20), u"Different"_s));
        ctx.insert(MeetingRecordingModel::make(u"/r3.m4a"_s, 600, at(14, 14), at(14, 14, 10), u"Late recording"_s));
        QVERIFY(ctx.save());
    }
    RecordContext ctx(*store);
    auto calendarStore = std::make_unique<ScriptedCalendarStore>();
    calendarStore->status = CalendarAuthorizationStatus::denied;
    CalendarService calendar(std::move(calendarStore));
    calendar.refreshAuthorizationStatus();
    const QList<Meeting> meetings = RunTask::run(calendar.events(windowStart, windowEnd, &ctx)).value.value();
    QCOMPARE(meetings.size(), 6);

    const QStringList got = lines(DailyReport::gather(ctx, windowStart, windowEnd, meetings, now));
    QCOMPARE(got,
             (QStringList{u"meeting Attended 60min past=1 [kim,lee]"_s, u"meeting Recorded 59min past=1 [kim,lee]"_s,
                          u"meeting Later today 30min past=0 [kim,lee]"_s}));
}

void TestDailyReportGathering::unsavedRecords()
{
    // Records of the context not yet saved count as stored ones, in the same order.
    auto store = openStore();
    RecordContext ctx(*store);
    const auto stored = task(ctx, u"Stored"_s);
    comment(stored, u"old"_s, at(12, 9));
    const auto quiet = task(ctx, u"Quiet"_s);
    QVERIFY(ctx.save());
    comment(stored, u"today"_s, at(14, 9));
    comment(quiet, u"yesterday"_s, at(13, 9));
    const auto fresh = task(ctx, u"Fresh"_s);
    comment(fresh, u"new"_s, at(14, 10));
    const auto done = task(ctx, u"Done"_s);
    done->setIsCompleted(true);
    done->setCompletedAt(at(14, 11));
    const auto tracked = task(ctx, u"Tracked"_s);
    session(ctx, tracked->id(), at(14, 12), 60);
    task(ctx, u"Untouched"_s);

    QCOMPARE(lines(DailyReport::gather(ctx, windowStart, windowEnd, {}, now)),
             (QStringList{u"task Stored 0s done=0 notes=-"_s, u"  comment [12/14 09:00] today"_s,
                          u"  comment [12/12 09:00] old"_s, u"task Fresh 0s done=0 notes=-"_s,
                          u"  comment [12/14 10:00] new"_s, u"task Done 0s done=1 notes=-"_s,
                          u"task Tracked 60s done=0 notes=-"_s, u"  domains work.example"_s,
                          u"domain work.example 60s []"_s}));
}

QTEST_GUILESS_MAIN(TestDailyReportGathering)
#include "test_daily_report_gathering.moc"
