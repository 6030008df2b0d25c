// The record changes of the task screens: the board's drop table and the
// list's move, the toggles, the deletion and its confirmation, and the
// pushes that follow a failed save too. Real store file, test backend, Seoul.
#include "TaskScreenFixture.h"
#include "TavikApp/State/EventIntakeController.h"

#include "support/DeleteQuestion.h"

#include "TavikAppCore/Support/IsoDate.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;

Q_DECLARE_METATYPE(TaskColumn)

class TestTaskOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void columns();
    void dropTable_data();
    void dropTable();
    void weekDropOnLastWorkDay();
    void listMove_data();
    void listMove();
    void refusedMovesChangeNothing();
    void completionToggle();
    void trackingToggle();
    void failedSaveStillPushes();
    void failedDeletionStillDeletesRemotely();
    void confirmation_data();
    void confirmation();
    void selection();
};

void TestTaskOperations::columns()
{
    QStringList titles;
    for (TaskColumn c : allTaskColumns())
        titles.append(toRaw(c));
    QCOMPARE(titles, (QStringList{u"오늘"_s, u"이번 주"_s, u"나중에"_s, u"완료"_s}));
    QCOMPARE(taskColumnFromRaw(u"이번 주"), std::optional(TaskColumn::week));
    QCOMPARE(taskColumnFromRaw(u"이번주"), std::nullopt);
}

void TestTaskOperations::dropTable_data()
{
    QTest::addColumn<QString>("source"); // "dated", "completed", "active"
    QTest::addColumn<TaskColumn>("column");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<QString>("completedAt"); // "now", "old" or "NULL"
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("due"); // "todayEnd", "kept" or "NULL"
    QTest::addColumn<bool>("stillActive");
    for (const QString& source : {u"dated"_s, u"completed"_s, u"active"_s}) {
        const QByteArray name = source.toUtf8();
        const char* s = name.constData();
        const bool active = source == u"active"_s;
        QTest::addRow("%s to today", s) << source << TaskColumn::today << u"0"_s << u"NULL"_s << u"today"_s << u"NULL"_s
                                        << active;
        QTest::addRow("%s to week", s) << source << TaskColumn::week << u"0"_s << u"NULL"_s << u"scheduled"_s
                                       << u"todayEnd"_s << active;
        QTest::addRow("%s to later", s) << source << TaskColumn::later << u"0"_s << u"NULL"_s << u"someday"_s
                                        << u"NULL"_s << active;
        // Done keeps bucket and due date and sets a new completion time,
        // also for a task that was already done.
        QTest::addRow("%s to done", s) << source << TaskColumn::done << u"1"_s << u"now"_s << u"today"_s << u"kept"_s
                                       << false;
    }
}

void TestTaskOperations::dropTable()
{
    QFETCH(QString, source);
    QFETCH(TaskColumn, column);
    QFETCH(QString, completed);
    QFETCH(QString, completedAt);
    QFETCH(QString, bucket);
    QFETCH(QString, due);
    QFETCH(bool, stillActive);
    Fixture f;
    const QDateTime dueAt = seoul(18, 15);
    const auto task = f.add(u"카드"_s, dueAt, source == u"completed"_s);
    f.save();
    if (source == u"active"_s)
        f.state.intake().setActiveTask(task->id());
    f.clock.advance(60'000);

    QVERIFY(f.ops->dropOnColumn(task->id(), column));
    const QUuid id = task->id();
    QCOMPARE(f.stored(id, u"isCompleted"_s), completed);
    const QString expectedCompletedAt = completedAt == u"now"_s ? IsoDate::format(f.now()) : completedAt;
    QCOMPARE(f.stored(id, u"completedAt"_s), expectedCompletedAt);
    QCOMPARE(f.stored(id, u"planningBucketRaw"_s), bucket);
    const QString expectedDue = due == u"todayEnd"_s ? IsoDate::format(seoul(16, 6))
        : due == u"kept"_s                           ? IsoDate::format(dueAt)
                                                     : due;
    QCOMPARE(f.stored(id, u"dueDate"_s), expectedDue);
    QCOMPARE(f.state.intake().activeTaskId().has_value(), stillActive);
    QTRY_COMPARE(f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(id)});
    if (column == TaskColumn::week)
        QCOMPARE(TaskSections::groupOf(*task, f.snapshot()), TaskSections::Group::week);
}

void TestTaskOperations::weekDropOnLastWorkDay()
{
    Fixture f;
    f.clock.set(seoul(20, 10)); // Sunday: the work day ends with the week
    const auto task = f.add(u"카드"_s);
    f.save();
    const TaskSections::Snapshot s = f.snapshot();
    QCOMPARE(s.todayEnd, s.weekEnd);
    QCOMPARE(TaskOperations::defaultWeekDueDate(s), seoul(21, 5, 59));
    QVERIFY(f.ops->dropOnColumn(task->id(), TaskColumn::week));
    QCOMPARE(f.stored(task->id(), u"dueDate"_s), IsoDate::format(seoul(21, 5, 59)));
    QCOMPARE(TaskSections::groupOf(*task, f.snapshot()), TaskSections::Group::today);
}

void TestTaskOperations::listMove_data()
{
    QTest::addColumn<bool>("toLater");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<int>("group");
    QTest::newRow("to later") << true << u"someday"_s << int(TaskSections::Group::later);
    QTest::newRow("to today") << false << u"today"_s << int(TaskSections::Group::today);
}

void TestTaskOperations::listMove()
{
    QFETCH(bool, toLater);
    QFETCH(QString, bucket);
    QFETCH(int, group);
    Fixture f;
    const auto task = f.add(u"이번 주 일"_s, seoul(18, 12));
    task->setPriorityRaw(3);
    f.save();
    QVERIFY(f.ops->moveTask(task->id(), toLater));
    QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), bucket);
    QCOMPARE(f.stored(task->id(), u"dueDate"_s), u"NULL"_s);
    QCOMPARE(f.stored(task->id(), u"priorityRaw"_s), u"3"_s);
    QCOMPARE(int(TaskSections::groupOf(*task, f.snapshot())), group);
    QTRY_COMPARE(f.taskRequests().size(), 1);
}

void TestTaskOperations::refusedMovesChangeNothing()
{
    Fixture f;
    const auto done = f.add(u"끝난 일"_s, seoul(15, 12), true);
    f.save();
    const QByteArray before = sha256(f.storePath);
    QVERIFY(!f.ops->dropOnColumn(QUuid::createUuid(), TaskColumn::done));
    QVERIFY(!f.ops->moveTask(QUuid::createUuid(), false));
    QVERIFY(!f.ops->moveTask(done->id(), false));
    QVERIFY(!f.ops->moveTask(done->id(), true));
    QVERIFY(!f.context().hasChanges());
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
    QCOMPARE(sha256(f.storePath), before);
    QCOMPARE(f.stored(done->id(), u"isCompleted"_s), u"1"_s);
}

void TestTaskOperations::completionToggle()
{
    Fixture f;
    const auto task = f.add(u"할 일"_s, seoul(15, 12));
    f.save();
    f.state.intake().setActiveTask(task->id());
    f.ops->toggleCompletion(task);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s);
    QCOMPARE(f.stored(task->id(), u"completedAt"_s), IsoDate::format(f.now()));
    f.ops->toggleCompletion(task);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt); // reopening starts nothing
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"0"_s);
    QCOMPARE(f.stored(task->id(), u"completedAt"_s), u"NULL"_s);
    QCOMPARE(f.stored(task->id(), u"dueDate"_s), IsoDate::format(seoul(15, 12)));
    QTRY_COMPARE(f.taskRequests().size(), 2);
}

void TestTaskOperations::trackingToggle()
{
    Fixture f;
    const auto a = f.add(u"A"_s);
    const auto b = f.add(u"B"_s);
    f.save();
    f.ops->toggleTracking(*a);
    QCOMPARE(f.state.intake().activeTaskId(), std::optional(a->id()));
    f.ops->toggleTracking(*b); // replaces the other
    QCOMPARE(f.state.intake().activeTaskId(), std::optional(b->id()));
    f.ops->toggleTracking(*b);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
}

void TestTaskOperations::failedSaveStillPushes()
{
    Fixture f;
    const auto a = f.add(u"A"_s);
    const auto b = f.add(u"B"_s);
    f.save();
    f.refuseTaskWrites();
    QVERIFY(f.ops->dropOnColumn(a->id(), TaskColumn::later)); // the local change stands
    // The push goes out with the change the store refused.
    QTRY_COMPARE(f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(a->id())});
    QCOMPARE(f.backend.requests().last().json().value(u"planningBucket"_s).toString(), u"someday"_s);
    QCOMPARE(f.stored(a->id(), u"planningBucketRaw"_s), u"today"_s);
    const QStringList lines = logLines(u"TaskOperations"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"TaskOperations: saving the task failed: "_s), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(u"refused by trigger"_s), qPrintable(lines.first()));

    // A later good save stores what the failed one left pending; the first
    // task is not pushed again.
    f.allowTaskWrites();
    f.ops->toggleCompletion(b);
    QCOMPARE(f.stored(a->id(), u"planningBucketRaw"_s), u"someday"_s);
    QTRY_COMPARE(f.taskRequests().size(), 2);
    QCOMPARE(f.taskRequests().last(), u"PUT /api/tasks/"_s + UuidText::format(b->id()));
    QCOMPARE(logLines(u"TaskOperations"_s).size(), 1);
}

void TestTaskOperations::failedDeletionStillDeletesRemotely()
{
    Fixture f;
    const auto a = f.add(u"A"_s);
    f.save();
    f.refuseTaskWrites(u"DELETE"_s);
    f.ops->deleteTask(a);
    QTRY_COMPARE(f.taskRequests(), QStringList{u"DELETE /api/tasks/"_s + UuidText::format(a->id())});
    QCOMPARE(count(f.storePath, u"TaskModel"_s), u"1"_s);
    QCOMPARE(logLines(u"TaskOperations"_s).size(), 1);
    QVERIFY(!f.ops->find(a->id())); // gone from the screen's context all the same
}

void TestTaskOperations::confirmation_data()
{
    QTest::addColumn<QString>("answer"); // "삭제", "취소" or "Esc"
    QTest::addColumn<bool>("deleted");
    QTest::newRow("삭제") << u"삭제"_s << true;
    QTest::newRow("취소") << u"취소"_s << false;
    QTest::newRow("Esc") << u"Esc"_s << false;
}

void TestTaskOperations::confirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    Fixture f;
    const auto task = f.add(u"지울 일"_s);
    const auto other = f.add(u"남을 일"_s);
    auto comment = TaskCommentModel::make(u"메모"_s);
    comment->setTask(task);
    f.context().insert(comment);
    f.save();
    f.state.intake().setActiveTask(task->id());
    f.selection.select(task);

    QWidget window;
    window.resize(400, 300);
    window.show();
    QMessageBox* box = f.ops->confirmDeletion(task, &window, &f.selection);
    QCOMPARE(f.ops->pendingDeletion(), task);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->windowTitle(), u"삭제"_s);
    QCOMPARE(box->text(), QString());
    QCOMPARE(deleteQuestion::buttons(box), deleteQuestion::expectedButtons());
    QVERIFY(deleteQuestion::answer(box, answer));
    QCOMPARE(f.ops->pendingDeletion(), nullptr);
    QCOMPARE(count(f.storePath, u"TaskModel"_s), deleted ? u"1"_s : u"2"_s);
    QCOMPARE(count(f.storePath, u"TaskCommentModel"_s), deleted ? u"0"_s : u"1"_s);
    QCOMPARE(f.state.intake().activeTaskId().has_value(), !deleted);
    QCOMPARE(f.selection.task() == task, !deleted);
    f.settle();
    QCOMPARE(f.taskRequests(),
             deleted ? QStringList{u"DELETE /api/tasks/"_s + UuidText::format(task->id())} : QStringList());
    QCOMPARE(f.stored(other->id(), u"title"_s), u"남을 일"_s);
}

void TestTaskOperations::selection()
{
    Fixture f;
    const auto task = f.add(u"방금 만든 일"_s); // not saved yet: found all the same
    QSignalSpy changed(&f.selection, &TaskSelection::changed);
    f.selection.selectId(f.context(), task->id());
    QCOMPARE(f.selection.task(), task);
    QCOMPARE(f.selection.id(), std::optional(task->id()));
    f.selection.select(task);
    QCOMPARE(changed.size(), 1);
    f.selection.selectId(f.context(), QUuid::createUuid());
    QCOMPARE(f.selection.task(), nullptr);
    QCOMPARE(changed.size(), 2);
}

QTEST_MAIN(TestTaskOperations)
#include "test_task_operations.moc"
