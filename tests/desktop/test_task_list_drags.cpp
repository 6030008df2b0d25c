// Real drags of list rows under the desktop session: a week row dropped on
// today's header moves to today without a due date; on another week row it
// changes nothing; a completed row dropped on today stays completed.
#include "desktop/RealDrag.h"
#include "support/Settle.h"
#include "ui/TaskListFixture.h"

#include <QCursor>

using namespace Qt::StringLiterals;
using namespace RealDrag;
using namespace TaskScreenTest;
using namespace TaskListTest;

class TestTaskListDrags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QCursor::setPos(1599, 999);
    }
    void drags_data();
    void drags();
};

void TestTaskListDrags::drags_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("moved");
    QTest::newRow("week row on today's header") << u"week"_s << u"G|오늘 할 일|0"_s << true;
    QTest::newRow("week row on a week row") << u"week"_s << u"T|주간 둘"_s << false;
    QTest::newRow("completed row on today's header") << u"done"_s << u"G|오늘 할 일|0"_s << false;
}

void TestTaskListDrags::drags()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, moved);
    Fixture f;
    const auto week = f.add(u"주간 하나"_s, seoul(16, 12));
    f.add(u"주간 둘"_s, seoul(16, 13));
    const auto done = f.add(u"끝난 일"_s, {}, true);
    f.save();
    // Placed before it is shown: the window manager takes a move of a shown window later.
    Screen s(f, false);
    s.view->move(0, 0);
    s.view->show();
    QVERIFY(Settle::framed(*s.view));
    const auto task = dragged == u"done"_s ? done : week;
    QListView* list = s.view->listView();
    const QPoint from = list->visualRect(s.model().index(s.model().rowOf(task->id()))).center();
    const int targetRow = int(rowTexts(s.model()).indexOf(target));
    QVERIFY(targetRow >= 0);
    const QPoint to = list->visualRect(s.model().index(targetRow)).center();
    const QString bucket = f.stored(task->id(), u"planningBucketRaw"_s);
    QVERIFY(dragFrom(list->viewport(), from, [&] { releaseOver(list->viewport(), to); }));
    QCOMPARE(s.view->drag().draggedTaskId(), std::nullopt);
    if (moved) {
        QCOMPARE(f.stored(task->id(), u"dueDate"_s), u"NULL"_s);
        QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), u"today"_s);
        QTRY_COMPARE(s.model().row(s.model().rowOf(task->id())).group, TaskSections::Group::today);
    } else {
        QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), bucket);
        QCOMPARE(f.stored(task->id(), u"dueDate"_s) == u"NULL"_s, dragged == u"done"_s);
        QCOMPARE(f.stored(task->id(), u"isCompleted"_s), dragged == u"done"_s ? u"1"_s : u"0"_s);
    }
}

QTEST_MAIN(TestTaskListDrags)
#include "test_task_list_drags.moc"
