// The groups and orders of the task screens: which task goes where, in
// which order, at every hour of a week in two zones and three work days.
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/Tasks/TaskSections.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TaskSections::Group;

Q_DECLARE_METATYPE(TaskSections::Group)

namespace {

const QString noBucket = u"<none>"_s;

std::shared_ptr<TaskModel> task(const QString& title, std::optional<QDateTime> due = {}, const QString& bucket = u"today"_s,
                                qint64 priority = 0, bool completed = false)
{
    auto t = TaskModel::make(title);
    t->setDueDate(due);
    t->setPlanningBucketRaw(bucket == noBucket ? std::nullopt : std::optional<QString>(bucket));
    t->setPriorityRaw(priority);
    t->setIsCompleted(completed);
    return t;
}

QStringList titles(const TaskSections::Tasks& tasks)
{
    QStringList out;
    for (const auto& t : tasks)
        out.append(t->title());
    return out;
}

} // namespace

class TestTaskSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { WorkDay::resetConfiguration(); }
    void cleanup() { WorkDay::resetConfiguration(); }
    void groups_data();
    void groups();
    void orders();
    void completedOrder();
    void everyOpenTaskInOneGroup_data();
    void everyOpenTaskInOneGroup();
};

void TestTaskSections::groups_data()
{
    QTest::addColumn<QString>("anchor"); // todayEnd, weekEnd, now, none
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("lastDay");
    QTest::addColumn<Group>("group");

    const QString t = u"today"_s;
    QTest::newRow("undated today") << u"none"_s << 0ll << t << false << false << Group::today;
    QTest::newRow("undated someday") << u"none"_s << 0ll << u"someday"_s << false << false << Group::later;
    QTest::newRow("overdue") << u"now"_s << -86'400'000ll << t << false << false << Group::today;
    QTest::newRow("1 ms before todayEnd") << u"todayEnd"_s << -1ll << t << false << false << Group::today;
    QTest::newRow("at todayEnd") << u"todayEnd"_s << 0ll << t << false << false << Group::week;
    QTest::newRow("1 ms before weekEnd") << u"weekEnd"_s << -1ll << t << false << false << Group::week;
    QTest::newRow("at weekEnd") << u"weekEnd"_s << 0ll << t << false << false << Group::later;
    QTest::newRow("scheduled this week") << u"todayEnd"_s << 3'600'000ll << u"scheduled"_s << false << false
                                         << Group::week;
    QTest::newRow("scheduled undated") << u"none"_s << 0ll << u"scheduled"_s << false << false << Group::today;
    QTest::newRow("empty bucket text") << u"todayEnd"_s << -1ll << u""_s << false << false << Group::today;
    QTest::newRow("no bucket text") << u"weekEnd"_s << 0ll << noBucket << false << false << Group::later;
    QTest::newRow("Someday is not someday") << u"none"_s << 0ll << u"Someday"_s << false << false << Group::today;
    QTest::newRow("someday due earlier today") << u"now"_s << -60'000ll << u"someday"_s << false << false
                                               << Group::later;
    QTest::newRow("completed due today") << u"todayEnd"_s << -1ll << t << true << false << Group::completed;
    QTest::newRow("completed this week") << u"todayEnd"_s << 0ll << t << true << false << Group::completed;
    QTest::newRow("completed someday") << u"none"_s << 0ll << u"someday"_s << true << false << Group::completed;
    QTest::newRow("last day: 1 ms before todayEnd") << u"todayEnd"_s << -1ll << t << false << true << Group::today;
    QTest::newRow("last day: at todayEnd") << u"todayEnd"_s << 0ll << t << false << true << Group::later;
}

void TestTaskSections::groups()
{
    QFETCH(QString, anchor);
    QFETCH(qint64, offsetMs);
    QFETCH(QString, bucket);
    QFETCH(bool, completed);
    QFETCH(bool, lastDay);
    QFETCH(Group, group);

    TempHome home("Asia/Seoul");
    // Tuesday 19:00 in Seoul, or the last work day of the week (Sunday).
    FakeClock clock(lastDay ? QDateTime(QDate(2026, 12, 20), QTime(3, 0), Qt::UTC)
                            : QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    const auto s = TaskSections::Snapshot::take(std::nullopt);
    QCOMPARE(s.todayEnd == s.weekEnd, lastDay);
    QCOMPARE(s.todayEnd, lastDay ? QDateTime(QDate(2026, 12, 20), QTime(21, 0), Qt::UTC)
                                 : QDateTime(QDate(2026, 12, 15), QTime(21, 0), Qt::UTC));

    std::optional<QDateTime> due;
    if (anchor == u"todayEnd")
        due = s.todayEnd.addMSecs(offsetMs);
    else if (anchor == u"weekEnd")
        due = s.weekEnd.addMSecs(offsetMs);
    else if (anchor == u"now")
        due = clock.currentDateTimeUtc().addMSecs(offsetMs);
    const auto t = task(u"t"_s, due, bucket, 0, completed);
    QCOMPARE(TaskSections::groupOf(*t, s), group);

    const auto sections = TaskSections::derive({t}, s);
    QCOMPARE(sections.group(group).size(), 1);
    QCOMPARE(sections.todoCount(), completed ? 0 : 1);
}

void TestTaskSections::orders()
{
    TempHome home("Asia/Seoul");
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(1, 0), Qt::UTC));
    const QDateTime now = clock.currentDateTimeUtc();
    const QDateTime due = now.addSecs(3600);

    // Created one minute apart, oldest first.
    TaskSections::Tasks tasks;
    auto add = [&](const QString& title, std::optional<QDateTime> d, qint64 priority) {
        tasks.append(task(title, d, u"today"_s, priority));
        tasks.last()->setCreatedAt(now.addSecs(60 * tasks.size()));
        return tasks.last();
    };
    const auto active = add(u"active undated p0"_s, std::nullopt, 0);
    add(u"undated p3"_s, std::nullopt, 3);
    add(u"undated p7"_s, std::nullopt, 7);
    add(u"undated p-1"_s, std::nullopt, -1);
    add(u"due p1 old"_s, due, 1);
    add(u"due p2"_s, due, 2);
    add(u"due p1 new"_s, due, 1);
    add(u"due earlier p0"_s, due.addSecs(-60), 0);
    add(u"undated p0"_s, std::nullopt, 0);

    const QStringList expected{u"active undated p0"_s, u"due earlier p0"_s, u"due p2"_s, u"due p1 new"_s,
                               u"due p1 old"_s,        u"undated p7"_s,     u"undated p3"_s, u"undated p0"_s,
                               u"undated p-1"_s};
    QCOMPARE(titles(TaskSections::sortedOpen(tasks, TaskSections::Snapshot::take(active->id()))), expected);
    // Without an active task it takes its place by the other keys.
    QStringList inactive = expected.mid(1);
    inactive.insert(inactive.indexOf(u"undated p0"_s) + 1, u"active undated p0"_s);
    QCOMPARE(titles(TaskSections::sortedOpen(tasks, TaskSections::Snapshot::take(std::nullopt))), inactive);

    // Equal on every key: the input order stays.
    auto a = task(u"a"_s), b = task(u"b"_s);
    b->setCreatedAt(a->createdAt());
    const auto s = TaskSections::Snapshot::take(std::nullopt);
    QCOMPARE(titles(TaskSections::sortedOpen({a, b}, s)), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(titles(TaskSections::sortedOpen({b, a}, s)), (QStringList{u"b"_s, u"a"_s}));
}

void TestTaskSections::completedOrder()
{
    TempHome home("Asia/Seoul");
    FakeClock clock;
    const QDateTime now = clock.currentDateTimeUtc();
    auto done = [&](const QString& title, const QDateTime& created, std::optional<QDateTime> completedAt) {
        auto t = task(title, std::nullopt, u"today"_s, 0, true);
        t->setCreatedAt(created);
        t->setCompletedAt(completedAt);
        return t;
    };
    const TaskSections::Tasks tasks{done(u"completed early"_s, now.addSecs(-9000), now.addSecs(-3000)),
                                    done(u"no completedAt, created late"_s, now.addSecs(-1000), std::nullopt),
                                    done(u"completed late, created early"_s, now.addSecs(-9999), now.addSecs(-10)),
                                    done(u"no completedAt, created early"_s, now.addSecs(-8000), std::nullopt)};
    QCOMPARE(titles(TaskSections::derive(tasks, TaskSections::Snapshot::take(std::nullopt)).completed),
             (QStringList{u"completed late, created early"_s, u"no completedAt, created late"_s,
                          u"completed early"_s, u"no completedAt, created early"_s}));
}

void TestTaskSections::everyOpenTaskInOneGroup_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("monday");
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("endHour");
    const QList<std::pair<int, int>> days{{6, 6}, {9, 18}, {22, 6}};
    for (const auto& [start, end] : days) {
        const QByteArray name = QByteArray::number(start) + "-" + QByteArray::number(end);
        QTest::newRow(("Seoul " + name).constData()) << QByteArray("Asia/Seoul") << QDate(2026, 12, 14) << start << end;
        // The week in which New York leaves daylight saving time (1 November),
        // and the one in which it enters it (8 March).
        QTest::newRow(("New York autumn " + name).constData())
            << QByteArray("America/New_York") << QDate(2026, 10, 26) << start << end;
        QTest::newRow(("New York spring " + name).constData())
            << QByteArray("America/New_York") << QDate(2026, 3, 2) << start << end;
    }
}

void TestTaskSections::everyOpenTaskInOneGroup()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, monday);
    QFETCH(int, startHour);
    QFETCH(int, endHour);
    TempHome home(zone);
    WorkDay::configure(startHour, 0, endHour, 0);
    const QDateTime first = monday.startOfDay(QTimeZone::systemTimeZone()).toUTC();
    FakeClock clock(first);

    // Dated every 5 hours across three weeks, in each bucket text.
    TaskSections::Tasks tasks;
    for (int h = -24 * 7; h < 24 * 14; h += 5)
        for (const QString& bucket : {u"today"_s, u"someday"_s, u"scheduled"_s})
            tasks.append(task(u"t"_s, first.addSecs(qint64(h) * 3600), bucket));
    tasks.append(task(u"undated"_s));
    tasks.append(task(u"undated someday"_s, std::nullopt, u"someday"_s));
    tasks.append(task(u"done"_s, first, u"today"_s, 0, true));

    for (int hour = 0; hour < 24 * 8; ++hour) {
        clock.set(first.addSecs(qint64(hour) * 3600));
        const auto s = TaskSections::Snapshot::take(tasks.first()->id());
        QVERIFY2(s.todayEnd <= s.weekEnd, qPrintable(clock.currentDateTimeUtc().toString(Qt::ISODate)));
        const auto sections = TaskSections::derive(tasks, s);
        QCOMPARE(sections.todoCount(), tasks.size() - 1);
        QCOMPARE(sections.completed.size(), 1);
        QSet<const TaskModel*> seen;
        for (const auto* group : {&sections.today, &sections.week, &sections.later})
            for (const auto& t : *group)
                QVERIFY(!seen.contains(t.get()) && (seen.insert(t.get()), true));
        QCOMPARE(seen.size(), tasks.size() - 1);
    }
}

QTEST_GUILESS_MAIN(TestTaskSections)
#include "test_task_sections.moc"
