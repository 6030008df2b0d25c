// The day's snapshot on a real store file in Seoul's time: which sessions
// and tasks count, the seconds and totals, the first and last moment, the
// documents and visited pages, and the narrowed reader against the whole lists.
#include "TodayFixture.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace TodayTest;

namespace {

QString moment(const std::optional<QDateTime>& m)
{
    return m ? m->toTimeZone(seoul).toString(u"dd HH:mm"_s) : u"none"_s;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// The snapshot's values by name, tasks and sessions by their titles.
QMap<QString, QString> describe(const TodayData& d, const QList<std::shared_ptr<TaskModel>>& allTasks)
{
    QHash<QUuid, QString> names;
    for (const auto& t : allTasks)
        names.insert(t->id(), t->title());
    QStringList sessions, secs;
    for (const auto& s : d.todaySessions)
        sessions << s->title().value_or(u"-"_s);
    for (auto it = d.sessionSecondsByTask.cbegin(); it != d.sessionSecondsByTask.cend(); ++it)
        secs << names.value(it.key(), u"?"_s) + u':' + number(it.value());
    secs.sort();
    return {
        {u"sessions"_s, sessions.join(u',')},
        {u"secs"_s, secs.join(u',')},
        {u"done"_s, titles(d.doneTasks)},
        {u"todo"_s, titles(d.todoTasks)},
        {u"totals"_s, QStringList{number(d.totalActiveSecondsToday), number(d.totalLinkedSecondsToday),
                                  number(d.totalTrackedSecondsToday), number(d.totalWorkedSecondsToday)}
                          .join(u'/')},
        {u"first"_s, moment(d.firstAccessAt)},
        {u"last"_s, moment(d.lastAccessAt)},
    };
}

void seedWorkDay(const QString& fixture, Bench& b)
{
    if (fixture == u"window edges") {
        b.session(at(14, 6), 100, {}, u"at start"_s);
        b.session(at(15, 6), 100, {}, u"at end"_s);
        b.session(at(14, 5, 59), 3660, {}, u"ran into the day"_s);
        b.session(at(15, 5, 59), 600, {}, u"last minute"_s);
    } else if (fixture == u"filtered only in access") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 7), 1800, t->id(), u"hidden"_s, {}, {}, true);
        b.session(at(14, 9), 600, {}, u"shown"_s);
    } else if (fixture == u"overlapping sessions of a task") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 9), 1800, t->id(), u"a"_s);
        b.session(at(14, 9, 20), 2400, t->id(), u"b"_s);
    } else if (fixture == u"touching sessions") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 9), 600, t->id(), u"a"_s);
        b.session(at(14, 9, 10), 600, t->id(), u"b"_s);
    } else if (fixture == u"active run replaces merged") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 9), 1000, t->id(), u"a"_s);
        b.active = {t->id(), b.now().addSecs(-300), 600};
    } else if (fixture == u"active without start") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 9), 1000, t->id(), u"a"_s);
        b.active = {t->id(), std::nullopt, 600};
    } else if (fixture == u"60 s against 59.9 s") {
        const auto running = b.task(u"Running"_s, at(14, 7));
        const auto almost = b.task(u"Almost"_s);
        const auto minute = b.task(u"Minute"_s);
        b.session(at(14, 9), 59.9, almost->id(), u"a"_s);
        b.session(at(14, 10), 60, minute->id(), u"b"_s);
        b.active = {running->id(), b.now().addSecs(-60), 0};
    } else if (fixture == u"done order and flags") {
        const auto completed = b.task(u"Completed"_s);
        completed->setIsCompleted(true);
        completed->setCompletedAt(at(14, 11));
        const auto open = b.task(u"Open"_s);
        const auto unflagged = b.task(u"Unflagged"_s);
        unflagged->setCompletedAt(at(14, 10));
        const auto yesterday = b.task(u"Yesterday"_s);
        yesterday->setIsCompleted(true);
        yesterday->setCompletedAt(at(14, 5, 59));
        b.session(at(14, 9), 10, completed->id(), u"c"_s);
        b.session(at(14, 10), 3000, open->id(), u"o"_s);
        b.session(at(14, 12), 3000, yesterday->id(), u"y"_s);
    } else if (fixture == u"to-do keys") {
        const auto lowly = b.task(u"Active"_s, at(14, 7));
        b.active = {lowly->id(), std::nullopt, 0};
        const auto fromChat = b.task(u"FromChat"_s, at(14, 7));
        b.chat(fromChat->id(), u"t1"_s, {}, true);
        const auto linked = b.task(u"Linked"_s, at(14, 7));
        b.chat(linked->id(), u"t2"_s, {}, false);
        linked->setDueDate(at(14, 20));
        const auto overdue = b.task(u"Overdue"_s, at(14, 7));
        overdue->setDueDate(at(13, 9));
        const auto atEnd = b.task(u"DueAtEnd"_s);
        atEnd->setDueDate(at(15, 6));
        const auto someday = b.task(u"Someday"_s);
        someday->setPlanningBucket(TaskPlanningBucket::someday);
        const auto high = b.task(u"High"_s, at(14, 7));
        high->setDueDate(at(14, 20));
        high->setPriorityRaw(3);
        const auto newer = b.task(u"Newer"_s, at(14, 9));
        newer->setDueDate(at(14, 20));
        const auto plain = b.task(u"Plain"_s, at(14, 9));
        plain->setPriorityRaw(1);
        const auto done = b.task(u"Done"_s);
        done->setIsCompleted(true);
    } else if (fixture == u"no work") {
        b.task(u"T"_s);
        b.session(at(14, 5), 60, {}, u"before"_s);
    } else if (fixture == u"open punch and a session") {
        b.punch(at(14, 8));
        b.session(at(14, 16), 3600, {}, u"s"_s);
    } else if (fixture == u"capped session, uncapped punch") {
        b.session(at(15, 5), 7200, {}, u"s"_s);
        b.punch(at(14, 9), at(15, 8));
        b.punch(at(14, 5), at(14, 7)); // began yesterday: no candidate
    } else if (fixture == u"run restored from yesterday") {
        const auto t = b.task(u"T"_s);
        b.active = {t->id(), at(13, 20), 5000};
    } else if (fixture == u"run starting in the future") {
        const auto t = b.task(u"T"_s);
        b.active = {t->id(), b.now().addSecs(300), 600};
    } else if (fixture == u"unusable durations") {
        const auto t = b.task(u"T"_s);
        b.session(at(14, 9), -50, t->id(), u"negative"_s);
        b.session(at(14, 10), 100, t->id(), u"plain"_s)->setDuration(std::numeric_limits<double>::infinity());
        b.session(at(14, 11), 30, {}, u"ok"_s);
    }
}

} // namespace

class TestTodayData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workDay_data();
    void workDay();
    void docIds_data();
    void docIds();
    void todayDocs();
    void newTabPages_data();
    void newTabPages();
    void visitedPages();
    void readerEqualsWholeLists();
};

void TestTodayData::workDay_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* name, QStringList expected) {
        QTest::newRow(name) << QString::fromUtf8(name) << expected;
    };
    row("window edges", {u"sessions=at start,last minute"_s, u"totals=700/0/0/86400"_s, u"first=14 06:00"_s,
                         u"last=15 06:00"_s});
    row("filtered only in access", {u"sessions=shown"_s, u"secs="_s, u"totals=600/0/0/7800"_s, u"first=14 07:00"_s,
                                    u"last=14 09:10"_s});
    row("overlapping sessions of a task", {u"secs=T:3600"_s, u"totals=4200/4200/3600/3600"_s});
    row("touching sessions", {u"secs=T:1200"_s, u"totals=1200/1200/1200/1200"_s});
    row("active run replaces merged", {u"secs=T:900"_s, u"totals=1000/1000/900/1000"_s, u"done=T"_s});
    row("active without start", {u"secs=T:1000"_s});
    row("60 s against 59.9 s", {u"secs=Almost:59.9,Minute:60,Running:60"_s, u"done=Minute,Running"_s});
    row("done order and flags", {u"done=Completed,Open,Unflagged"_s});
    row("to-do keys", {u"todo=Active,FromChat,Overdue,High,Newer,Linked,Plain"_s});
    row("no work", {u"first=none"_s, u"last=none"_s, u"totals=0/0/0/0"_s, u"sessions="_s});
    row("open punch and a session", {u"first=14 08:00"_s, u"last=14 17:00"_s, u"totals=3600/0/0/32400"_s});
    row("capped session, uncapped punch", {u"first=14 09:00"_s, u"last=15 08:00"_s});
    row("run restored from yesterday", {u"secs=T:32400"_s});
    row("run starting in the future", {u"secs=T:600"_s});
    row("unusable durations", {u"totals=30/0/0/7230"_s, u"secs=T:0"_s});
}

void TestTodayData::workDay()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, expected);
    Bench b;
    seedWorkDay(fixture, b);
    b.save();
    const auto all = b.context.fetch<TaskModel>();
    const auto read = describe(b.snapshot(), all);
    QCOMPARE(read, describe(TodayData::make(b.everything()), all));
    for (const QString& e : expected) {
        const QString key = e.section(u'=', 0, 0);
        QCOMPARE(key + u'=' + read.value(key), e);
    }
}

void TestTodayData::docIds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");
    QTest::newRow("sheet") << u"https://docs.google.com/spreadsheets/d/1AbC_x-9/edit"_s << u"1AbC_x-9"_s;
    QTest::newRow("account prefix") << u"https://docs.google.com/u/1/document/d/XyZ/edit"_s << u"XyZ"_s;
    QTest::newRow("forms stop at the slash") << u"https://docs.google.com/forms/d/e/1FAIp/viewform"_s << u"e"_s;
    QTest::newRow("slides") << u"https://docs.google.com/presentation/d/P1/"_s << u"P1"_s;
    QTest::newRow("folder") << u"https://drive.google.com/drive/folders/abc"_s << QString();
    QTest::newRow("file") << u"https://drive.google.com/file/d/abc/view"_s << QString();
    QTest::newRow("case counts") << u"https://docs.google.com/Document/d/abc"_s << QString();
}

void TestTodayData::docIds()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QCOMPARE(TodayData::extractDocId(url).value_or(QString()), id);
}

void TestTodayData::todayDocs()
{
    Bench b;
    const auto doc = [&](const QString& id, bool edited, double active, const QDateTime& last) {
        b.context.insert(GoogleDocActivityModel::make(id, u"Docs"_s, id, std::nullopt, edited, active, at(14, 7), last));
    };
    const QString url = u"https://docs.google.com/document/d/D1/edit"_s;
    b.session(at(14, 9), 120, {}, u"x"_s, url);
    b.session(at(14, 10), 30, {}, u"x"_s, url);
    b.session(at(14, 10), 500, {}, u"filtered"_s, u"https://docs.google.com/document/d/D2/edit"_s, {}, true);
    doc(u"D1"_s, false, 50, at(14, 12));       // 200
    doc(u"quiet"_s, false, 200, at(14, 13));   // 200, not edited
    doc(u"edited"_s, true, 200, at(14, 9));    // 200, edited, older
    doc(u"edited2"_s, true, 200, at(14, 10));  // 200, edited, newer
    doc(u"atStart"_s, false, 1, at(14, 6));
    doc(u"atEnd"_s, false, 900, at(15, 6));
    doc(u"office:x"_s, false, 10, at(14, 11));
    b.save();
    const TodayData d = b.snapshot();
    QStringList ids;
    for (const auto& r : d.todayDocs)
        ids << r->docId() + u':' + number(d.docSecondsFor(r));
    QCOMPARE(ids.join(u' '), u"edited2:200 edited:200 quiet:200 D1:200 office:x:10 atStart:1"_s);
}

void TestTodayData::newTabPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title"); // "<none>" for no title
    QTest::addColumn<bool>("newTab");
    QTest::newRow("chrome newtab prefix") << u"chrome://newtab/x"_s << u"<none>"_s << true;
    QTest::newRow("new-tab-page") << u"chrome://new-tab-page"_s << u"Page"_s << true;
    QTest::newRow("edge") << u"edge://newtab"_s << u"<none>"_s << true;
    QTest::newRow("prefix in other case") << u"Chrome://NewTab"_s << u"<none>"_s << false;
    QTest::newRow("korean title") << u"https://a.example"_s << u"  새 탭\n"_s << true;
    QTest::newRow("korean title decomposed") << u"https://a.example"_s
                                             << QString(u"새 탭"_s).normalized(QString::NormalizationForm_D) << true;
    QTest::newRow("korean without space") << u"https://a.example"_s << u"새탭"_s << false;
    QTest::newRow("english any case") << u"https://a.example"_s << u"  NeW TaB "_s << true;
    QTest::newRow("other title") << u"https://a.example"_s << u"New tabs"_s << false;
}

void TestTodayData::newTabPages()
{
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(bool, newTab);
    const auto t = title == u"<none>" ? std::nullopt : std::optional<QString>(title);
    QCOMPARE(TodayData::isNewTabPage(url, t), newTab);
}

void TestTodayData::visitedPages()
{
    Bench b;
    const QString page = u"https://a.example/p"_s;
    // Title A ends at 10:00, B at 09:00: A wins, whichever comes first.
    b.session(at(14, 9, 59), 60, {}, u" A "_s, page, std::nullopt);
    b.session(at(14, 8, 58), 120, {}, u"B"_s, u"  "_s + page + u"\n"_s, u"a.example"_s);
    b.session(at(14, 12), 30, {}, u"  "_s, page, u"a.example"_s);
    b.session(at(14, 9), 200, {}, u"B"_s, u"https://b.example/"_s, u"b.example"_s);
    b.session(at(14, 9), 40, {}, u"A"_s, u"https://b.example/other"_s, u"b.example"_s);
    b.session(at(14, 8), 20, {}, u"A"_s, u"https://b.example/other"_s, u"b.example"_s);
    b.session(at(14, 9), 10, {}, {}, u"https://B.example/"_s);
    b.session(at(14, 9), 10, {}, u" "_s, u"https://c.example/"_s);
    b.session(at(14, 9), 999, {}, u"새 탭"_s, u"https://d.example/"_s);
    b.session(at(14, 9), 999, {}, u"x"_s, u"chrome://newtab/"_s);
    b.session(at(14, 9), 999, {}, u"x"_s, u"   "_s);
    b.session(at(14, 9), 999, {}, u"x"_s);
    b.session(at(14, 9), 999, {}, u"x"_s, u"https://e.example/"_s, {}, true);
    b.session(at(14, 5), 999, {}, u"x"_s, u"https://f.example/"_s);
    b.save();
    QStringList out;
    for (const auto& e : b.snapshot().todayVisitedPages)
        out << u"%1 [%2] %3 %4s %5"_s.arg(e.url, e.displayTitle(), e.domain.value_or(u"-"_s), number(e.seconds))
                   .arg(e.visits);
    QCOMPARE(out, (QStringList{u"https://a.example/p [A] - 210s 3"_s, u"https://b.example/ [B] b.example 200s 1"_s,
                               u"https://b.example/other [A] b.example 60s 2"_s,
                               u"https://B.example/ [https://B.example/] - 10s 1"_s,
                               u"https://c.example/ [https://c.example/] - 10s 1"_s}));
}

// Ten days of random records: the narrowed reader gives what the whole
// lists give, at several moments of the last day.
void TestTodayData::readerEqualsWholeLists()
{
    Bench b;
    QRandomGenerator rng(30);
    const auto moment = [&] { return at(5, 0).addSecs(qint64(rng.bounded(10 * 86400))); };
    QList<std::shared_ptr<TaskModel>> tasks;
    for (int i = 0; i < 60; ++i) {
        auto t = b.task(u"일 %1 보고서 %2"_s.arg(i % 7).arg(i % 5), moment());
        if (rng.bounded(3) == 0) {
            t->setIsCompleted(rng.bounded(4) != 0);
            t->setCompletedAt(moment());
        }
        if (rng.bounded(3) == 0)
            t->setDueDate(moment());
        if (rng.bounded(8) == 0)
            t->setPlanningBucket(TaskPlanningBucket::someday);
        if (rng.bounded(6) == 0)
            t->setManualGroupId(QUuid::fromString(u"{00000000-0000-0000-0000-00000000000%1}"_s.arg(rng.bounded(3))));
        t->setPriorityRaw(rng.bounded(4));
        tasks << t;
    }
    const auto anyTask = [&] { return tasks.at(rng.bounded(int(tasks.size())))->id(); };
    for (int i = 0; i < 400; ++i) {
        const std::optional<QUuid> task = rng.bounded(2) ? std::optional(anyTask()) : std::nullopt;
        b.session(moment(), rng.bounded(4000), task, u"page %1"_s.arg(rng.bounded(20)),
                  u"https://docs.google.com/document/d/D%1/edit"_s.arg(rng.bounded(8)),
                  u"d%1.example"_s.arg(rng.bounded(5)), rng.bounded(5) == 0);
    }
    for (int i = 0; i < 30; ++i) {
        b.chat(anyTask(), u"t%1"_s.arg(rng.bounded(5)), u"https://chat.example/%1"_s.arg(i), rng.bounded(2));
        b.jira(anyTask(), u"K-%1"_s.arg(rng.bounded(5)));
        b.email(anyTask(), u"m%1"_s.arg(i), std::nullopt);
        b.context.insert(GoogleDocActivityModel::make(u"D%1"_s.arg(i % 8), u"Docs"_s, u"doc"_s, std::nullopt,
                                                      rng.bounded(2), rng.bounded(600), moment(), moment()));
        b.punch(moment(), rng.bounded(2) ? std::optional(moment()) : std::nullopt);
    }
    b.save();
    const auto all = b.context.fetch<TaskModel>();
    for (const QDateTime& when : {at(14, 5, 59), at(14, 6), at(14, 15), at(15, 2)}) {
        b.clock.set(when);
        b.active = {anyTask(), when.addSecs(-rng.bounded(90000)), double(rng.bounded(3000))};
        const TodayData read = b.snapshot();
        const TodayData whole = TodayData::make(b.everything());
        QCOMPARE(describe(read, all), describe(whole, all));
        QCOMPARE(groups(read.todoGroups), groups(whole.todoGroups));
        QCOMPARE(groups(read.doneGroups), groups(whole.doneGroups));
        QCOMPARE(read.todayDocs, whole.todayDocs);
        QCOMPARE(read.docSecondsToday, whole.docSecondsToday);
        QCOMPARE(read.todayVisitedPages, whole.todayVisitedPages);
        QVERIFY(!read.todaySessions.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestTodayData)
#include "test_today_data.moc"
