// The to-do panel over a real store file: its title-bar buttons, the chat
// grouping's status line against the fake AI server, and the grouped rows.
#include "ui/TodayPanelFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/AIAutomationController.h"

#include "state/AIStateFixture.h"

#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Dashboard/TodayTodoPanel.h"
#include "TavikApp/UI/Dashboard/TodoGroupRow.h"
#include "TavikApp/UI/Dashboard/TodoRow.h"
#include "TavikApp/UI/Dashboard/TodayView.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"

#include "support/SqliteShell.h"

#include <QApplication>

using namespace TodayPanelTest;

namespace {

using Outcome = AIAutomationController::ChatGroupingOutcome;

struct TodoBench : PanelBench<TodayTodoPanel>
{
    explicit TodoBench(bool withKey = true) : PanelBench(withKey) { panel = new TodayTodoPanel(*today, frame.get()); }

    // A chat of today not yet linked to a task.
    std::shared_ptr<ChatConversationModel> todaysChat(const QString& room)
    {
        auto c = ChatConversationModel::make(std::nullopt, room, {u"나"_s}, at(14, 9), at(14, 10));
        context.insert(c);
        return c;
    }
};

} // namespace

class TestTodayTodoPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fortyOneGroupsGiveFortyRows();
    void rowsKeepTheirStateAcrossRefreshes();
    void rowGetsTheFirstStoredChat();
    void dropOnAnotherRepresentativeSavesLocally();
    void titleButtons();
    void withoutKeyOnlyTheAddButtonOpensTheQuickAdd();
    void busyDisablesBothAndGroupingThenChangesNothing();
    void groupingStatus_data();
    void groupingStatus();
    void statusStaysAboveTheEmptyState();
};

void TestTodayTodoPanel::fortyOneGroupsGiveFortyRows()
{
    TodoBench b;
    for (int i = 0; i < 41; ++i)
        b.taskAt(u"todo%1"_s.arg(i), i);
    b.commit();
    b.show();
    QCOMPARE(b.today->snapshot().todoGroups.size(), 41);
    QCOMPARE(b.rowTitles(), countingDown(u"todo"_s, 40, 1));
    QCOMPARE(b.panel->findChildren<TodoGroupRow*>().size(), 40);
    QVERIFY(!b.panel->emptyState()->isVisible());
}

void TestTodayTodoPanel::rowsKeepTheirStateAcrossRefreshes()
{
    TodoBench b;
    b.taskAt(u"lone"_s, 0);
    const auto rep = b.taskAt(u"rep"_s, 5);
    const auto member = b.taskAt(u"member"_s, 10);
    const QUuid group = QUuid::createUuid();
    rep->setManualGroupId(group);
    member->setManualGroupId(group);
    b.commit();
    b.show();
    const QList<TodoGroupRow*> before = b.panel->groupRows();
    QCOMPARE(b.rowTitles(), (QStringList{u"rep"_s, u"lone"_s}));
    TodoGroupRow* grouped = before.at(0);
    TodoGroupRow* single = before.at(1);
    grouped->setExpanded(true);
    TodoRow* representative = grouped->representativeTodoRow();
    // A drag hovering over the lone row's representative.
    QVERIFY(dragOnto(single->dropTarget(), member->id(), false));
    QVERIFY(single->dropTargeted());

    // A new session, then the active task: no row is built again.
    b.session(at(14, 12), 300, member->id());
    b.commit();
    b.state.intake().setActiveTask(rep->id());
    b.today->flush();
    QCOMPARE(b.panel->groupRows(), before);
    QVERIFY(grouped->expanded());
    QVERIFY(single->dropTargeted());
    QCOMPARE(grouped->representativeTodoRow(), representative);
    QCOMPARE(representative->tracked(), 300.0);
    QVERIFY(representative->isActive());
    QCOMPARE(grouped->extraRows().size(), 1);
    QCOMPARE(grouped->extraRows().first()->tracked(), 300.0);

    QTest::mouseClick(representative->textBlock(), Qt::LeftButton);
    QCOMPARE(b.today->detailTaskId(), std::optional(rep->id()));
    b.state.intake().setActiveTask(std::nullopt);
}

void TestTodayTodoPanel::rowGetsTheFirstStoredChat()
{
    TodoBench b;
    const auto t = b.taskAt(u"채팅 두 개"_s, 0);
    b.chat(t->id(), u"thread-1"_s, u"https://chat.example/first"_s, false);
    b.chat(t->id(), u"thread-2"_s, u"https://chat.example/second"_s, true);
    b.commit();
    b.show();
    QCOMPARE(b.panel->groupRows().size(), 1);
    TodoRow* row = b.panel->groupRows().first()->representativeTodoRow();
    QCOMPARE(row->chatUrl(), std::optional<QString>(u"https://chat.example/first"_s));
    QVERIFY(!row->isAuto());
}

void TestTodayTodoPanel::dropOnAnotherRepresentativeSavesLocally()
{
    TodoBench b;
    const auto target = b.taskAt(u"target"_s, 0);
    const auto dragged = b.taskAt(u"dragged"_s, 5);
    const auto partner = b.taskAt(u"partner"_s, 10);
    const QUuid group = QUuid::createUuid();
    dragged->setManualGroupId(group);
    partner->setManualGroupId(group);
    b.commit();
    b.show();
    QCOMPARE(b.rowTitles(), (QStringList{u"dragged"_s, u"target"_s}));
    TodoGroupRow* targetRow = b.panel->groupRows().at(1);
    // The other group's representative is dropped: its manual group comes along.
    QVERIFY(dragOnto(targetRow->dropTarget(), dragged->id(), true));

    const QString ids = u"'%1','%2','%3'"_s.arg(UuidText::format(target->id()), UuidText::format(dragged->id()),
                                                UuidText::format(partner->id()));
    QCOMPARE(SqliteShell::query(b.storePath,
                                u"SELECT COUNT(DISTINCT manualGroupId) || '/' || COUNT(manualGroupId) "
                                "FROM TaskModel WHERE id IN (%1)"_s.arg(ids))
                 .trimmed(),
             u"1/3"_s);
    QTRY_COMPARE(b.panel->groupRows().size(), 1);
    QCOMPARE(b.panel->groupRows().first(), targetRow);
    QCOMPARE(targetRow->group().extras.size(), 2);
    // A push would have been queued by the drop: none is left to come.
    QVERIFY(Settle::pushes({&b.backend, &b.fakeAI}));
    QCOMPARE(b.backend.requestCount(), 0);
}

void TestTodayTodoPanel::titleButtons()
{
    TodoBench b;
    b.show();
    QCOMPARE(b.frame->accessory(), b.panel->accessory());
    const QList<TavikIconButton*> buttons{b.panel->scanButton(), b.panel->groupButton(), b.panel->addButton()};
    const QStringList symbols{u"sparkles"_s, u"rectangle.stack.badge.plus"_s, u"plus"_s};
    const QStringList help{u"AI로 새 채팅에서 액션 아이템 추출"_s, u"AI로 오늘 채팅을 업무 단위로 그룹화"_s,
                           u"붙여넣기로 태스크 추가"_s};
    const QList<AdaptiveColor> tints{Theme::berry, Theme::link, Theme::leafDeep};
    int lastX = -1;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(buttons[i]->isVisible());
        QVERIFY(buttons[i]->isEnabled());
        QCOMPARE(buttons[i]->systemImage(), symbols[i]);
        QCOMPARE(buttons[i]->toolTip(), help[i]);
        QCOMPARE(buttons[i]->tint(), tints[i]);
        const int x = buttons[i]->mapTo(b.frame.get(), QPoint()).x();
        QVERIFY(x > lastX);
        lastX = x;
    }
    QVERIFY(!b.panel->scanSpinner()->isVisible());
    QVERIFY(!b.panel->statusLine()->isVisible());
    QVERIFY(b.panel->emptyState()->isVisible());
    QCOMPARE(b.panel->emptyState()->messageLabel()->text(), TodayTodoPanel::emptyText);
    QVERIFY(!b.panel->emptyState()->actionButton());
}

void TestTodayTodoPanel::withoutKeyOnlyTheAddButtonOpensTheQuickAdd()
{
    AiTest::setKey({});
    TodayTest::Bench home;
    AppState state;
    state.attach(*home.store);
    TodayView view(state, *state.recordContext());
    view.resize(900, 1400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* panel = view.findChild<TodayTodoPanel*>();
    QVERIFY(panel);
    QCOMPARE(view.panel(TodayView::Slot::todo)->accessory(), panel->accessory());
    QVERIFY(!panel->scanButton()->isVisible());
    QVERIFY(!panel->groupButton()->isVisible());
    QVERIFY(panel->addButton()->isVisible());
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    QVERIFY(view.todayState().showManualAdd());
    QPointer<NaturalTaskAddSheet> sheet = view.manualAddSheet();
    QVERIFY(sheet && sheet->isVisible());
    sheet->reject();
    QTRY_VERIFY(sheet.isNull());
}

void TestTodayTodoPanel::busyDisablesBothAndGroupingThenChangesNothing()
{
    TodoBench b;
    b.todaysChat(u"방"_s);
    b.commit();
    b.show();
    b.fakeAI.enqueue({.body = AIStateTest::aiAnswer({{u"results"_s, QJsonArray()}}), .delayMs = 500});
    QTest::mouseClick(b.panel->scanButton(), Qt::LeftButton);
    QVERIFY(b.state.automation().isAIBusy());
    QVERIFY(!b.panel->scanButton()->isEnabled());
    QVERIFY(!b.panel->groupButton()->isEnabled());
    QVERIFY(b.panel->scanSpinner()->isVisible());
    QCOMPARE(b.panel->scanButton()->systemImage(), QString());
    QVERIFY(b.panel->addButton()->isEnabled());

    // A grouping that slipped in now asks nothing and leaves the line alone.
    RunTask::run(b.panel->groupChatsIntoTasks());
    QVERIFY(!b.today->chatGroupStatus);
    QVERIFY(!b.panel->statusLine()->isVisible());

    QTRY_VERIFY(!b.state.automation().isAIBusy());
    QVERIFY(b.panel->scanButton()->isEnabled());
    QVERIFY(b.panel->groupButton()->isEnabled());
    QVERIFY(!b.panel->scanSpinner()->isVisible());
    QCOMPARE(b.panel->scanButton()->systemImage(), u"sparkles"_s);
    QCOMPARE(b.fakeAI.requestCount(), 1);
    // The scan ran with force: the chat was sent though nothing was scanned before.
    QVERIFY(AiTest::sentPrompt(b.fakeAI.requests().first()).contains(u"방"_s));
}

void TestTodayTodoPanel::groupingStatus_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("final");
    QTest::addColumn<int>("tasks");
    QTest::newRow("made") << u"made"_s << TodayTodoPanel::groupedText << 1;
    QTest::newRow("nothing to group") << u"nothing"_s << TodayTodoPanel::groupedText << 0;
    QTest::newRow("failed") << u"500"_s << TodayTodoPanel::groupingFailedText << 0;
    QTest::newRow("unavailable") << u"no key"_s << TodayTodoPanel::groupingFailedText << 0;
}

void TestTodayTodoPanel::groupingStatus()
{
    QFETCH(QString, setup);
    QFETCH(QString, final);
    QFETCH(int, tasks);
    TodoBench b;
    std::shared_ptr<ChatConversationModel> chat;
    if (setup != u"nothing")
        chat = b.todaysChat(u"배포 방"_s);
    b.commit();
    b.show();
    if (setup == u"made") {
        const QJsonArray groups{
            QJsonObject{{u"title"_s, u"배포 준비"_s}, {u"chat_ids"_s, QJsonArray{AIStateTest::key(chat->id())}}}};
        b.fakeAI.enqueue({.body = AIStateTest::aiAnswer({{u"tasks"_s, groups}}), .delayMs = 300});
    } else if (setup == u"500") {
        b.fakeAI.enqueue({.status = 500, .delayMs = 300});
    } else if (setup == u"no key") {
        AiTest::setKey({});
    }
    b.backend.setAnswer("POST", u"/api/tasks"_s, {.body = BackendFixtures::bytes(u"TaskPayload"_s)});

    // The line as it reads whenever the job's busy flag moves.
    QStringList seen;
    QObject::connect(&b.state.automation(), &AIAutomationController::isAIBusyChanged, b.panel,
                     [&] { seen << (b.panel->statusLine()->isVisible() ? b.panel->statusLine()->text() : u"-"_s); });
    auto run = RunTask::start(b.panel->groupChatsIntoTasks());
    QVERIFY(RunTask::wait(run));
    QCOMPARE(seen, (QStringList{TodayTodoPanel::groupingText, TodayTodoPanel::groupingText}));
    QCOMPARE(b.today->chatGroupStatus, std::optional<QString>(final));
    QCOMPARE(b.panel->statusLine()->text(), final);
    QCOMPARE(b.panel->statusLine()->textFormat(), Qt::PlainText);
    b.today->flush();
    QTRY_COMPARE(b.today->snapshot().todoTasks.size(), tasks);
    QCOMPARE(b.panel->emptyState()->isVisible(), tasks == 0);
    // Nothing clears it afterwards.
    b.session(at(14, 11), 60);
    b.commit();
    QCOMPARE(b.panel->statusLine()->text(), final);
}

void TestTodayTodoPanel::statusStaysAboveTheEmptyState()
{
    TodoBench b;
    b.commit();
    b.show();
    RunTask::run(b.panel->groupChatsIntoTasks());
    QCOMPARE(b.panel->statusLine()->text(), TodayTodoPanel::groupedText);
    QVERIFY(b.panel->emptyState()->isVisible());
    QVERIFY(b.panel->statusLine()->mapTo(b.panel, QPoint()).y() < b.panel->emptyState()->mapTo(b.panel, QPoint()).y());
}

QTEST_MAIN(TestTodayTodoPanel)
#include "test_today_todo_panel.moc"
