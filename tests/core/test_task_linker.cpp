#include "TavikAppCore/Services/TaskLinker.h"
#include "TavikAppCore/Services/URLNormalizer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

// Fixed ids so rows can name the expected task by position.
QUuid taskId(int n)
{
    return QUuid(0x11111111u + uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

VQTask task(int n, QStringList relatedDomains, QStringList keywords = {}, bool completed = false)
{
    VQTask t = VQTask::make(u"task %1"_s.arg(n));
    t.id = taskId(n);
    t.relatedDomains = std::move(relatedDomains);
    t.keywords = std::move(keywords);
    t.isCompleted = completed;
    return t;
}

ActivitySession session(std::optional<QString> url, std::optional<QString> title, std::optional<QString> domain,
                        QDateTime start = t0)
{
    return ActivitySession::make(u"Google Chrome"_s, std::move(url), std::move(domain), std::move(title), start,
                                 start.addSecs(60));
}

ActivitySession jiraSession()
{
    return session(u"https://jira.corp.example/browse/OPS-12?focus=Deploy"_s, u"Release checklist"_s,
                   u"jira.corp.example"_s);
}

using Tasks = QList<VQTask>;

} // namespace

Q_DECLARE_METATYPE(Tasks)
Q_DECLARE_METATYPE(ActivitySession)

class TestTaskLinker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scoring_data();
    void scoring();
    void activeTaskComesFirst_data();
    void activeTaskComesFirst();
};

void TestTaskLinker::scoring_data()
{
    QTest::addColumn<ActivitySession>("session");
    QTest::addColumn<Tasks>("candidates");
    QTest::addColumn<int>("recent");    // task number, -1: none
    QTest::addColumn<int>("topTask");   // task number, -1: no candidate
    QTest::addColumn<qint64>("topScore");
    QTest::addColumn<bool>("suggested"); // link() returns the top candidate

    const auto s = jiraSession();
    QTest::newRow("no candidates") << s << Tasks{} << -1 << -1 << qint64(0) << false;
    QTest::newRow("only completed tasks")
        << s << Tasks{task(1, {u"jira.corp.example"_s}, {u"ops"_s}, true)} << 1 << -1 << qint64(0) << false;
    QTest::newRow("exact domain") << s << Tasks{task(1, {u"jira.corp.example"_s})} << -1 << 1 << qint64(50) << true;
    QTest::newRow("subdomain") << s << Tasks{task(1, {u"corp.example"_s})} << -1 << 1 << qint64(50) << true;
    QTest::newRow("same letters without the dot")
        << s << Tasks{task(1, {u"rp.example"_s, u"a.corp.example"_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("letter case differs")
        << s << Tasks{task(1, {u"Corp.Example"_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("related domain is not trimmed")
        << s << Tasks{task(1, {u" corp.example"_s, u"corp.example "_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("no wildcard form")
        << s << Tasks{task(1, {u"*.corp.example"_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("domain counted once")
        << s << Tasks{task(1, {u"corp.example"_s, u"corp.example"_s, u"example"_s})} << -1 << 1 << qint64(50)
        << true;
    QTest::newRow("session without domain")
        << session(u"https://jira.corp.example/"_s, {}, std::nullopt) << Tasks{task(1, {u"jira.corp.example"_s})}
        << -1 << -1 << qint64(0) << false;
    QTest::newRow("empty domain meets empty related domain")
        << session(u"file:///tmp/x"_s, {}, u""_s) << Tasks{task(1, {u""_s})} << -1 << 1 << qint64(50) << true;
    QTest::newRow("empty related domain vs a real domain")
        << s << Tasks{task(1, {u""_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("one keyword stays below the threshold")
        << s << Tasks{task(1, {}, {u"checklist"_s})} << -1 << 1 << qint64(30) << false;
    QTest::newRow("two keywords, url and title")
        << s << Tasks{task(1, {}, {u"ops-12"_s, u"checklist"_s})} << -1 << 1 << qint64(60) << true;
    QTest::newRow("keyword twice counts twice")
        << s << Tasks{task(1, {}, {u"release"_s, u"release"_s})} << -1 << 1 << qint64(60) << true;
    QTest::newRow("upper-case keyword matches; inside a word; in the query")
        << s << Tasks{task(1, {}, {u"RELEASE"_s, u"deplo"_s})} << -1 << 1 << qint64(60) << true;
    QTest::newRow("empty keywords never match")
        << s << Tasks{task(1, {}, {u""_s, u""_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("first letter seen early, match later; at the very end")
        << s << Tasks{task(1, {}, {u"klist"_s, u"checklis"_s})} << -1 << 1 << qint64(60) << true;
    QTest::newRow("runs past the end; longer than the text")
        << s << Tasks{task(1, {}, {u"checklists"_s, u"https://jira.corp.example/browse/ops-12?focus=deploy release checklist!"_s})}
        << -1 << -1 << qint64(0) << false;
    QTest::newRow("whole text as a keyword")
        << s << Tasks{task(1, {}, {u"https://jira.corp.example/browse/OPS-12?focus=Deploy Release checklist"_s})}
        << 1 << 1 << qint64(50) << true;
    QTest::newRow("keyword spanning url and title meets the space")
        << s << Tasks{task(1, {}, {u"deploy release"_s, u"zzz"_s})} << -1 << 1 << qint64(30) << false;
    QTest::newRow("korean keyword in the title")
        << session(u"https://chat.example/r/1"_s, u"배포 회의록"_s, u"chat.example"_s)
        << Tasks{task(1, {}, {u"배포"_s, u"회의"_s})} << -1 << 1 << qint64(60) << true;
    // Greek final sigma: "ΟΔΟΣ" lower-cases to "οδος", not "οδοσ".
    QTest::newRow("lower-casing with the final sigma")
        << session(u"https://wiki.example/a"_s, u"ΟΔΟΣ ΕΡΜΟΥ"_s, u"wiki.example"_s)
        << Tasks{task(1, {}, {u"οδος"_s, u"ΕΡΜΟΥ"_s})} << -1 << 1 << qint64(60) << true;
    QTest::newRow("unicode related domain meets the ascii host")
        << session(u"https://docs.bücher.example/d"_s, {}, URLNormalizer::domain(u"https://docs.bücher.example/d"_s))
        << Tasks{task(1, {u"bücher.example"_s})} << -1 << 1 << qint64(50) << true;
    QTest::newRow("ascii label of a unicode related domain keeps its case")
        << session(u"https://docs.한국.kr/d"_s, {}, URLNormalizer::domain(u"https://docs.한국.kr/d"_s))
        << Tasks{task(1, {u"한국.KR"_s})} << -1 << -1 << qint64(0) << false;
    QTest::newRow("absent url and title")
        << session(std::nullopt, std::nullopt, std::nullopt) << Tasks{task(1, {}, {u"a"_s})} << -1 << -1
        << qint64(0) << false;
    QTest::newRow("recent task alone") << s << Tasks{task(1, {})} << 1 << 1 << qint64(20) << false;
    QTest::newRow("recent task with one keyword")
        << s << Tasks{task(1, {}, {u"ops"_s})} << 1 << 1 << qint64(50) << true;
    QTest::newRow("recent id that is not a candidate")
        << s << Tasks{task(1, {}, {u"ops"_s})} << 9 << 1 << qint64(30) << false;
    QTest::newRow("all signals") << s << Tasks{task(1, {u"example"_s}, {u"ops"_s, u"jira"_s})} << 1 << 1
                                 << qint64(130) << true;
    QTest::newRow("ties keep the first")
        << s << Tasks{task(1, {}, {u"ops"_s}), task(2, {u"corp.example"_s}), task(3, {u"example"_s})}
        << -1 << 2 << qint64(50) << true;
    QTest::newRow("equal top scores, earlier wins")
        << s << Tasks{task(1, {}, {u"ops"_s, u"jira"_s}), task(2, {}, {u"release"_s, u"checklist"_s})} << -1 << 1
        << qint64(60) << true;
    QTest::newRow("a later higher score wins")
        << s << Tasks{task(1, {u"corp.example"_s}), task(2, {u"corp.example"_s}, {u"ops"_s})} << -1 << 2
        << qint64(80) << true;
    QTest::newRow("completed task skipped, even when best")
        << s << Tasks{task(1, {u"corp.example"_s}, {u"ops"_s}, true), task(2, {}, {u"ops"_s})} << -1 << 2
        << qint64(30) << false;
}

void TestTaskLinker::scoring()
{
    QFETCH(ActivitySession, session);
    QFETCH(Tasks, candidates);
    QFETCH(int, recent);
    QFETCH(int, topTask);
    QFETCH(qint64, topScore);
    QFETCH(bool, suggested);

    const std::optional<QUuid> recentId = recent < 0 ? std::nullopt : std::optional(taskId(recent));
    const auto top = TaskLinker::topCandidate(session, candidates, recentId);
    const std::optional<LinkSuggestion> expectedTop =
        topTask < 0 ? std::nullopt : std::optional(LinkSuggestion{taskId(topTask), topScore});
    QCOMPARE(top, expectedTop);

    // No active task: scored, and the session comes back untouched.
    const auto result = TaskLinker::link(session, {}, candidates, recentId);
    QCOMPARE(result.linked, session);
    QCOMPARE(result.suggestion, suggested ? expectedTop : std::nullopt);
}

void TestTaskLinker::activeTaskComesFirst_data()
{
    QTest::addColumn<ActiveTaskContext>("context");
    QTest::addColumn<bool>("linked");

    const QUuid active = taskId(7);
    QTest::newRow("session starts with the task") << ActiveTaskContext{active, t0, t0} << true;
    QTest::newRow("session starts after it") << ActiveTaskContext{active, t0.addSecs(-600), std::nullopt} << true;
    QTest::newRow("one second before the start") << ActiveTaskContext{active, t0.addSecs(1), t0} << false;
    QTest::newRow("task without a start time") << ActiveTaskContext{active, std::nullopt, t0} << false;
    QTest::newRow("start time without a task") << ActiveTaskContext{std::nullopt, t0, t0} << false;
}

void TestTaskLinker::activeTaskComesFirst()
{
    QFETCH(ActiveTaskContext, context);
    QFETCH(bool, linked);

    const ActivitySession s = jiraSession();
    const Tasks candidates{task(1, {u"corp.example"_s}, {u"ops"_s, u"jira"_s})};
    const auto result = TaskLinker::link(s, context, candidates, taskId(1));
    if (linked) {
        ActivitySession expected = s;
        expected.taskId = taskId(7);
        expected.linkSource = ActivitySession::LinkSource::activeTask;
        QCOMPARE(result.linked, expected); // duration and the rest unchanged
        QCOMPARE(result.suggestion, std::nullopt);
    } else {
        QCOMPARE(result.linked, s);
        QCOMPARE(result.suggestion, (LinkSuggestion{taskId(1), 130}));
    }
}

QTEST_GUILESS_MAIN(TestTaskLinker)
#include "test_task_linker.moc"
