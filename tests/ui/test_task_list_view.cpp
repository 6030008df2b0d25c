// The task screen: row menus, completing and deleting from the list, the
// two menu commands (only while shown), the quick add selecting its task
// in list and board, and a selection cleared by a deletion elsewhere.
#include "TaskListFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/AIAutomationController.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"
#include "TavikApp/UI/Tasks/TaskDetailView.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"
#include "TavikApp/UI/Tasks/TaskRow.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QButtonGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

QStringList textsOf(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out.append(a->isSeparator() ? u"-"_s : a->text());
    return out;
}

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void select(Screen& s, const std::shared_ptr<TaskModel>& task)
{
    QListView* list = s.view->listView();
    list->selectionModel()->setCurrentIndex(s.model().index(s.model().rowOf(task->id())),
                                            QItemSelectionModel::ClearAndSelect);
}

} // namespace

class TestTaskListView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void emptyScreen();
    void viewModes();
    void menuTexts_data();
    void menuTexts();
    void completingTheActiveTaskStopsIt();
    void deleteAsks_data();
    void deleteAsks();
    void deletingTheActiveSelectedTask();
    void newTask_data();
    void newTask();
    void toggleActiveTask_data();
    void toggleActiveTask();
    void quickAddSelects_data();
    void quickAddSelects();
    void deletedElsewhereClearsTheSelection();
    void addButtonOffWhileTheAIWorks();
};

void TestTaskListView::emptyScreen()
{
    Fixture f;
    Screen s(f);
    QCOMPARE(s.view->windowTitle(), u"할 일"_s);
    QCOMPARE(s.view->todoBadge()->text(), u"해야 할 일 0"_s);
    QCOMPARE(s.view->completedBadge()->text(), u"완료 0"_s);
    QCOMPARE(s.view->detailStack()->currentIndex(), 0);
    QCOMPARE(s.view->viewMode(), TaskListView::ViewMode::list);
}

void TestTaskListView::viewModes()
{
    QCOMPARE(TaskListView::viewModeFromRaw(u"목록"), TaskListView::ViewMode::list);
    QCOMPARE(TaskListView::viewModeFromRaw(u"칸반"), TaskListView::ViewMode::kanban);
    QCOMPARE(TaskListView::viewModeFromRaw(u"list"), std::nullopt);
    Fixture f;
    const auto task = f.add(u"a"_s);
    f.save();
    Screen s(f);
    select(s, task);
    QCOMPARE(s.view->detailView()->task(), task);
    s.view->modePicker()->button(int(TaskListView::ViewMode::kanban))->click();
    QCOMPARE(s.view->viewMode(), TaskListView::ViewMode::kanban);
    QVERIFY(s.view->board()->isVisible());
    QCOMPARE(s.view->selection().task(), task); // the board has the same selection
    s.view->modePicker()->button(int(TaskListView::ViewMode::list))->click();
    QCOMPARE(s.view->detailView()->task(), task);
    QVERIFY(s.view->listView()->selectionModel()->isSelected(s.model().index(s.model().rowOf(task->id()))));
}

void TestTaskListView::menuTexts_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("inactive, open") << false << false
                                    << QStringList{u"열기"_s, u"추적 시작"_s, u"완료 처리"_s, u"-"_s, u"삭제"_s};
    QTest::newRow("active, open") << true << false
                                  << QStringList{u"열기"_s, u"추적 중지"_s, u"완료 처리"_s, u"-"_s, u"삭제"_s};
    QTest::newRow("inactive, completed") << false << true
                                         << QStringList{u"열기"_s, u"추적 시작"_s, u"완료 취소"_s, u"-"_s, u"삭제"_s};
    QTest::newRow("active, completed") << true << true
                                       << QStringList{u"열기"_s, u"추적 중지"_s, u"완료 취소"_s, u"-"_s, u"삭제"_s};
}

void TestTaskListView::menuTexts()
{
    QFETCH(bool, active);
    QFETCH(bool, completed);
    QFETCH(QStringList, texts);
    Fixture f;
    const auto task = f.add(u"a"_s, {}, completed);
    f.save();
    if (active)
        f.state.intake().setActiveTask(task->id());
    Screen s(f);
    std::unique_ptr<QMenu> menu(s.view->rowMenu(task, s.view.get()));
    QCOMPARE(textsOf(menu.get()), texts);
    action(menu.get(), active ? u"추적 중지"_s : u"추적 시작"_s)->trigger();
    QCOMPARE(f.state.intake().activeTaskId(), active ? std::nullopt : std::optional(task->id()));
    std::unique_ptr<QMenu> again(s.view->rowMenu(task, s.view.get()));
    action(again.get(), u"열기"_s)->trigger();
    QCOMPARE(s.view->selection().task(), task);
}

void TestTaskListView::completingTheActiveTaskStopsIt()
{
    Fixture f;
    const auto task = f.add(u"a"_s);
    f.save();
    f.state.intake().setActiveTask(task->id());
    Screen s(f);
    std::unique_ptr<QMenu> menu(s.view->rowMenu(task, s.view.get()));
    action(menu.get(), u"완료 처리"_s)->trigger();
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s);
    QCOMPARE(task->completedAt(), std::optional(f.now()));
    QTRY_COMPARE(s.model().completedCount(), 1);
    std::unique_ptr<QMenu> reopen(s.view->rowMenu(task, s.view.get()));
    action(reopen.get(), u"완료 취소"_s)->trigger();
    QCOMPARE(f.stored(task->id(), u"completedAt"_s), u"NULL"_s);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
}

void TestTaskListView::deleteAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Delete key") << u"key"_s;
    QTest::newRow("button") << u"button"_s;
    QTest::newRow("menu") << u"menu"_s;
}

void TestTaskListView::deleteAsks()
{
    QFETCH(QString, how);
    Fixture f;
    const auto task = f.add(u"a"_s);
    f.save();
    Screen s(f);
    select(s, task);
    QListView* list = s.view->listView();
    if (how == u"key"_s) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
    } else if (how == u"button"_s) {
        const QRect row = list->visualRect(s.model().index(s.model().rowOf(task->id())));
        for (const auto& i : s.view->rowDelegate()->itemsAt(row.adjusted(4, 0, -4, 0), *task))
            if (i.element == TaskRow::Element::remove)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, i.rect.center().toPoint());
    } else {
        std::unique_ptr<QMenu> menu(s.view->rowMenu(task, s.view.get()));
        action(menu.get(), u"삭제"_s)->trigger();
    }
    QMessageBox* box = s.view->operations().deletionDialog();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), u"삭제"_s);
    box->reject(); // 취소 keeps it
    QVERIFY(!s.view->operations().pendingDeletion());
    QCOMPARE(f.stored(task->id(), u"title"_s), u"a"_s);
}

void TestTaskListView::deletingTheActiveSelectedTask()
{
    Fixture f;
    const auto task = f.add(u"a"_s);
    auto comment = TaskCommentModel::make(u"c"_s, f.now());
    comment->setTask(task);
    f.context().insert(comment);
    f.save();
    f.state.intake().setActiveTask(task->id());
    Screen s(f);
    select(s, task);
    QCOMPARE(s.view->detailStack()->currentIndex(), 1);
    QMessageBox* box = s.view->operations().confirmDeletion(task, s.view.get(), &s.view->selection());
    QPushButton* remove = nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"삭제"_s)
            remove = qobject_cast<QPushButton*>(b);
    QVERIFY(remove);
    remove->click();
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QVERIFY(!s.view->selection().task());
    QCOMPARE(s.view->detailStack()->currentIndex(), 0);
    QCOMPARE(f.stored(task->id(), u"title"_s), QString());
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT count(*) FROM TaskCommentModel"_s), u"0"_s);
    QTRY_COMPARE(f.taskRequests(), QStringList{u"DELETE /api/tasks/"_s + UuidText::format(task->id())});
}

void TestTaskListView::newTask_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("board");
    QTest::addColumn<bool>("opens");
    QTest::newRow("list") << true << false << true;
    QTest::newRow("board") << true << true << true;
    QTest::newRow("hidden") << false << false << false;
}

void TestTaskListView::newTask()
{
    QFETCH(bool, shown);
    QFETCH(bool, board);
    QFETCH(bool, opens);
    Fixture f;
    Screen s(f, shown);
    if (board)
        s.view->setViewMode(TaskListView::ViewMode::kanban);
    AppNotifications::post(AppNotifications::Name::quickAddTask);
    QCOMPARE(bool(s.view->quickAddSheet()), opens);
    if (opens) {
        QPointer<NaturalTaskAddSheet> first = s.view->quickAddSheet();
        AppNotifications::post(AppNotifications::Name::quickAddTask);
        QCOMPARE(s.view->quickAddSheet(), first.data()); // one at a time
        QCOMPARE(s.view->window()->findChildren<NaturalTaskAddSheet*>().size(), 1);
        first->reject();
    }
}

void TestTaskListView::toggleActiveTask_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("activeAfter");
    QTest::newRow("none selected: nothing") << false << false << false;
    QTest::newRow("selected: starts") << true << false << true;
    QTest::newRow("active: stops") << true << true << false;
    QTest::newRow("another active: stops") << false << true << false;
}

void TestTaskListView::toggleActiveTask()
{
    QFETCH(bool, selected);
    QFETCH(bool, active);
    QFETCH(bool, activeAfter);
    Fixture f;
    const auto task = f.add(u"a"_s);
    const auto other = f.add(u"b"_s);
    f.save();
    if (active)
        f.state.intake().setActiveTask(selected ? task->id() : other->id());
    Screen s(f);
    if (selected)
        select(s, task);
    AppNotifications::post(AppNotifications::Name::toggleActiveTask);
    QCOMPARE(f.state.intake().activeTaskId(), activeAfter ? std::optional(task->id()) : std::nullopt);
    // A hidden screen does nothing.
    s.view->hide();
    AppNotifications::post(AppNotifications::Name::toggleActiveTask);
    QCOMPARE(f.state.intake().activeTaskId(), activeAfter ? std::optional(task->id()) : std::nullopt);
}

void TestTaskListView::quickAddSelects_data()
{
    QTest::addColumn<bool>("board");
    QTest::newRow("list") << false;
    QTest::newRow("board") << true;
}

void TestTaskListView::quickAddSelects()
{
    QFETCH(bool, board);
    Fixture f;
    Screen s(f);
    if (board)
        s.view->setViewMode(TaskListView::ViewMode::kanban);
    s.view->openQuickAdd();
    QPointer<NaturalTaskAddSheet> sheet = s.view->quickAddSheet();
    QVERIFY(sheet);
    sheet->setTaskText(u"새로 만든 일"_s);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    QTRY_VERIFY(s.view->selection().task());
    QCOMPARE(s.view->selection().task()->title(), u"새로 만든 일"_s);
    QCOMPARE(s.view->detailView()->task(), s.view->selection().task());
    if (!board) {
        QTRY_VERIFY(s.view->listView()->selectionModel()->hasSelection());
        QCOMPARE(s.model().taskAt(s.view->listView()->selectionModel()->selectedRows().first().row()),
                 s.view->selection().task());
    }
    QTRY_VERIFY(!sheet);
}

void TestTaskListView::deletedElsewhereClearsTheSelection()
{
    Fixture f;
    const auto task = f.add(u"a"_s);
    f.save();
    Screen s(f);
    select(s, task);
    QCOMPARE(s.view->detailView()->task(), task);
    // Another context of the same store deletes it.
    RecordContext other(*f.store);
    other.remove(other.fetchFirst<TaskModel>(Where::eq(u"id"_s, task->id())));
    QVERIFY(other.save());
    QTRY_VERIFY(!s.view->selection().task());
    QVERIFY(!s.view->detailView()->task());
    QCOMPARE(s.view->detailStack()->currentIndex(), 0);
}

void TestTaskListView::addButtonOffWhileTheAIWorks()
{
    Fixture f;
    Screen s(f);
    QVERIFY(s.view->addButton()->isEnabled());
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.setDefaultAnswer({.body = AIStateTest::aiAnswer({{u"title"_s, u"t"_s}}), .delayMs = 400});
    s.view->openQuickAdd();
    s.view->quickAddSheet()->setTaskText(u"x"_s);
    QTest::mouseClick(s.view->quickAddSheet()->createButton(), Qt::LeftButton);
    QTRY_VERIFY(f.state.automation().isAIBusy());
    QVERIFY(!s.view->addButton()->isEnabled());
    QTRY_VERIFY(s.view->addButton()->isEnabled());
}

QTEST_MAIN(TestTaskListView)
#include "test_task_list_view.moc"
