// The list's rows: sections, groups, empty rows and tasks derived from the
// store; commits move rows by layout changes that carry the selection;
// drops on a row move by its group; a new session redraws only its row.
#include "TaskListFixture.h"

#include "TavikApp/UI/Tasks/TaskRow.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

struct Seeded
{
    std::shared_ptr<TaskModel> today, week, later, done;
    explicit Seeded(Fixture& f)
    {
        today = f.add(u"오늘 일"_s);
        week = f.add(u"주간 일"_s, seoul(16, 12));
        later = f.add(u"나중 일"_s, {}, false, u"someday"_s);
        done = f.add(u"끝난 일"_s, {}, true);
        f.save();
    }
};

} // namespace

class TestTaskListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void rows_data();
    void rows();
    void onlyTaskRowsSelect();
    void commitMovesRowsKeepingSelection();
    void drops_data();
    void drops();
    void sessionRedrawsOnlyItsRow();
    void trackedFollowsEveryCommit();
};

void TestTaskListModel::rows_data()
{
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no tasks") << false
                              << QStringList{u"S|해야 할 일|0"_s,
                                             u"G|오늘 할 일|0"_s,
                                             u"E|오늘 할 일이 없습니다."_s,
                                             u"G|이번 주 할 일|0"_s,
                                             u"E|이번 주 안에 마감되는 할 일이 없습니다."_s,
                                             u"G|차후에 해야 할 일|0"_s,
                                             u"E|차후로 미뤄둔 일이 없습니다."_s,
                                             u"S|완료한 일|0"_s,
                                             u"E|완료한 일이 없습니다."_s};
    QTest::newRow("seeded") << true
                            << QStringList{u"S|해야 할 일|3"_s,   u"G|오늘 할 일|1"_s,       u"T|오늘 일"_s,
                                           u"G|이번 주 할 일|1"_s, u"T|주간 일"_s,           u"G|차후에 해야 할 일|1"_s,
                                           u"T|나중 일"_s,         u"S|완료한 일|1"_s,       u"T|끝난 일"_s};
}

void TestTaskListModel::rows()
{
    QFETCH(bool, seeded);
    QFETCH(QStringList, expected);
    Fixture f;
    if (seeded)
        Seeded s(f);
    TaskListModel model(*f.ops);
    QCOMPARE(rowTexts(model), expected);
    QCOMPARE(model.todoCount(), seeded ? 3 : 0);
    QCOMPARE(model.completedCount(), seeded ? 1 : 0);
}

void TestTaskListModel::onlyTaskRowsSelect()
{
    Fixture f;
    Seeded s(f);
    TaskListModel model(*f.ops);
    for (int i = 0; i < model.rowCount(); ++i) {
        const bool task = model.row(i).kind == TaskListModel::Kind::task;
        QCOMPARE(bool(model.flags(model.index(i)) & Qt::ItemIsSelectable), task);
        QCOMPARE(bool(model.flags(model.index(i)) & Qt::ItemIsDragEnabled), task);
    }
}

void TestTaskListModel::commitMovesRowsKeepingSelection()
{
    Fixture f;
    Seeded s(f);
    Screen screen(f);
    TaskListModel& model = screen.model();
    QListView* list = screen.view->listView();
    const QModelIndex today = model.index(model.rowOf(s.today->id()));
    list->selectionModel()->setCurrentIndex(today, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(screen.view->selection().task(), s.today);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    f.ops->toggleCompletion(s.today);
    QTRY_VERIFY(!layouts.isEmpty());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(rowTexts(model).mid(1, 2), (QStringList{u"G|오늘 할 일|0"_s, u"E|오늘 할 일이 없습니다."_s}));
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(model.taskAt(selected.first().row()), s.today);
    QCOMPARE(list->currentIndex().row(), model.rowOf(s.today->id()));
    QCOMPARE(model.row(selected.first().row()).group, TaskSections::Group::completed);
}

void TestTaskListModel::drops_data()
{
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<bool>("dated");
    QTest::newRow("week on today's header") << u"week"_s << u"G|오늘 할 일|1"_s << true << u"today"_s << false;
    QTest::newRow("week on a today row") << u"week"_s << u"T|오늘 일"_s << true << u"today"_s << false;
    QTest::newRow("week on a week row") << u"week"_s << u"T|주간 일"_s << false << u"today"_s << true;
    QTest::newRow("week on the week header") << u"week"_s << u"G|이번 주 할 일|1"_s << false << u"today"_s << true;
    QTest::newRow("week on later's header") << u"week"_s << u"G|차후에 해야 할 일|1"_s << true << u"someday"_s
                                            << false;
    QTest::newRow("week on the completed row") << u"week"_s << u"T|끝난 일"_s << false << u"today"_s << true;
    QTest::newRow("week on a section header") << u"week"_s << u"S|해야 할 일|3"_s << false << u"today"_s << true;
    QTest::newRow("completed on today's header") << u"done"_s << u"G|오늘 할 일|1"_s << false << u"today"_s
                                                 << false;
    QTest::newRow("nothing carried") << QString() << u"G|오늘 할 일|1"_s << false << u"today"_s << true;
}

void TestTaskListModel::drops()
{
    QFETCH(QString, carried);
    QFETCH(QString, target);
    QFETCH(bool, moved);
    QFETCH(QString, bucket);
    QFETCH(bool, dated);
    Fixture f;
    Seeded s(f);
    Screen screen(f, false);
    const auto task = carried == u"done"_s ? s.done : s.week;
    const int row = int(rowTexts(screen.model()).indexOf(target));
    QVERIFY(row >= 0);
    const std::optional<QUuid> id = carried.isEmpty() ? std::nullopt : std::optional(task->id());
    QCOMPARE(screen.view->handleDrop(row, id), moved);
    QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), bucket);
    QCOMPARE(f.stored(task->id(), u"dueDate"_s) != u"NULL"_s, dated);
    if (carried == u"done"_s)
        QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s);
}

void TestTaskListModel::sessionRedrawsOnlyItsRow()
{
    Fixture f;
    Seeded s(f);
    TaskListModel model(*f.ops);
    QCOMPARE(model.trackedSeconds(s.week->id()), 0.0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    f.context().insert(session(s.week->id(), f.now().addSecs(-600), 300));
    f.save();
    // A re-derivation the save queued would run now and change the layout.
    QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(changed.size(), 1);
    const int row = model.rowOf(s.week->id());
    QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), row);
    QCOMPARE(model.trackedSeconds(s.week->id()), 300.0);
}

// The times are read from the store per task and kept: commits of another
// context (the intake's, an import's) and removals must reach them.
void TestTaskListModel::trackedFollowsEveryCommit()
{
    Fixture f;
    Seeded s(f);
    TaskListModel model(*f.ops);
    QCOMPARE(model.trackedSeconds(s.week->id()), 0.0);
    QCOMPARE(model.trackedSeconds(s.today->id()), 0.0);
    RecordContext other(*f.store);
    const auto first = session(s.week->id(), f.now().addSecs(-600), 300);
    other.insert(first);
    QVERIFY(other.save());
    QCOMPARE(model.trackedSeconds(s.week->id()), 300.0);
    // Overlapping time counts once; another task's time stays.
    other.insert(session(s.week->id(), f.now().addSecs(-500), 300));
    other.insert(session(s.today->id(), f.now().addSecs(-900), 60));
    QVERIFY(other.save());
    QCOMPARE(model.trackedSeconds(s.week->id()), 400.0);
    QCOMPARE(model.trackedSeconds(s.today->id()), 60.0);
    QCOMPARE(model.sessionsOf(s.week->id()).size(), 2);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy sessions(&model, &TaskListModel::sessionsChanged);
    other.remove(first);
    QVERIFY(other.save());
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), model.rowCount() - 1);
    QCOMPARE(model.trackedSeconds(s.week->id()), 300.0);
    QCOMPARE(model.trackedSeconds(s.today->id()), 60.0);
}

QTEST_MAIN(TestTaskListModel)
#include "test_task_list_model.moc"
