// The board offscreen: columns derived from the store after each commit,
// the active task and the work day's turn; drops through the board, the
// cards' texts and menus, a click that selects. Real drags run under the
// desktop session (tests/desktop/test_task_board_drags).
#include "TaskScreenFixture.h"
#include "TavikApp/State/EventIntakeController.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Tasks/TaskBoardColumn.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using Column = TaskKanbanView::Column;

namespace {

QStringList titles(const TaskKanbanView& board, Column column)
{
    QStringList out;
    for (const auto& task : board.tasks(column))
        out.append(task->title());
    return out;
}

// The width of what a card's title row draws, in pixels.
int inkWidth(const TaskCardDelegate::Card& card)
{
    QImage image(228, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        TaskCardDelegate::paintCard(p, QRectF(0, 0, 228, 80), card);
    }
    const QColor text = Theme::text.current();
    int left = image.width(), right = -1;
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(QColor(image.pixel(x, y)).lightness() - text.lightness()) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left;
}

} // namespace

class TestTaskKanbanView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void emptyBoard_data();
    void emptyBoard();
    void columnsFollowTheStore();
    void dropsThroughTheBoard();
    void workDayTurnRederives();
    void cardTexts();
    void titlesArePlainText();
    void metaReadsWhole_data();
    void metaReadsWhole();
    void cardMenu_data();
    void cardMenu();
    void menuDeleteAsksFirst();
    void clickSelects();
};

void TestTaskKanbanView::emptyBoard_data()
{
    QTest::addColumn<int>("boardWidth");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("room to spare: 260 each") << 1200 << 260 << false;
    // The main window at its default 1280 wide, beside the sidebar.
    QTest::newRow("the default window: shared, no bar") << 1034 << 242 << false;
    QTest::newRow("narrow: the least width, with the bar") << 700 << 220 << true;
}

void TestTaskKanbanView::emptyBoard()
{
    QFETCH(int, boardWidth);
    QFETCH(int, columnWidth);
    QFETCH(bool, scrolls);
    Fixture f;
    TaskKanbanView board(*f.ops, f.selection);
    board.resize(boardWidth, 700);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QStringList names;
    int right = 0;
    for (Column c : allTaskColumns()) {
        TaskBoardColumn* column = board.columnView(c);
        names.append(column->objectName());
        QCOMPARE(column->countBadge()->text(), u"0"_s);
        QVERIFY(column->emptyLabel()->isVisible());
        QCOMPARE(column->emptyLabel()->text(), u"비어 있어요"_s);
        QTRY_COMPARE(column->width(), columnWidth);
        right = column->mapTo(&board, QPoint(column->width(), 0)).x();
    }
    QCOMPARE(names, (QStringList{u"오늘"_s, u"이번 주"_s, u"나중에"_s, u"완료"_s}));
    // "완료" ends inside the board, or the bar says more is there.
    const QScrollBar* bar = board.findChild<QScrollArea*>()->horizontalScrollBar();
    QCOMPARE(right <= boardWidth, !scrolls);
    QCOMPARE(bar->isVisible(), scrolls);
}

void TestTaskKanbanView::columnsFollowTheStore()
{
    Fixture f;
    TaskKanbanView board(*f.ops, f.selection);
    board.show();
    const auto undated = f.add(u"undated scheduled"_s, {}, false, u"scheduled"_s);
    f.add(u"scheduled this week"_s, seoul(17, 9), false, u"scheduled"_s);
    f.add(u"due next week"_s, seoul(23, 9));
    f.add(u"someday"_s, {}, false, u"someday"_s);
    const auto done = f.add(u"done"_s, seoul(14, 9), true);
    f.add(u"low and undated"_s);
    f.save();
    // Made at one moment: newest first puts the one made last first.
    QTRY_COMPARE(titles(board, Column::today), (QStringList{u"low and undated"_s, u"undated scheduled"_s}));
    QCOMPARE(titles(board, Column::week), QStringList{u"scheduled this week"_s});
    QCOMPARE(titles(board, Column::later), (QStringList{u"due next week"_s, u"someday"_s}));
    QCOMPARE(titles(board, Column::done), QStringList{u"done"_s});
    QCOMPARE(board.columnView(Column::today)->countBadge()->text(), u"2"_s);
    QVERIFY(!board.columnView(Column::today)->emptyLabel()->isVisible());

    // The active task leads its column as soon as it is active.
    f.state.intake().setActiveTask(undated->id());
    QTRY_COMPARE(titles(board, Column::today), (QStringList{u"undated scheduled"_s, u"low and undated"_s}));
    QVERIFY(board.cardOf(*undated).active);

    // A commit from another context reaches the board too.
    RecordContext other(*f.store);
    other.remove(other.fetchFirst<TaskModel>(Where::eq(u"id"_s, done->id())));
    QVERIFY(other.save());
    QTRY_COMPARE(titles(board, Column::done), QStringList());
    QVERIFY(board.columnView(Column::done)->emptyLabel()->isVisible());
}

void TestTaskKanbanView::dropsThroughTheBoard()
{
    Fixture f;
    TaskKanbanView board(*f.ops, f.selection);
    const auto task = f.add(u"card"_s, seoul(15, 18));
    f.save();
    QTRY_COMPARE(titles(board, Column::today), QStringList{u"card"_s});
    QVERIFY(!board.handleDrop(Column::done, std::nullopt));
    QVERIFY(!board.handleDrop(Column::done, QUuid::createUuid()));
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());

    QCOMPARE(board.defaultWeekDueDate(), seoul(16, 6));
    QVERIFY(board.handleDrop(Column::week, task->id()));
    QTRY_COMPARE(titles(board, Column::week), QStringList{u"card"_s});
    QVERIFY(board.handleDrop(Column::done, task->id()));
    QTRY_COMPARE(titles(board, Column::done), QStringList{u"card"_s});
    QVERIFY(board.handleDrop(Column::today, task->id())); // reopened, no due date
    QTRY_COMPARE(titles(board, Column::today), QStringList{u"card"_s});
    QCOMPARE(f.stored(task->id(), u"dueDate"_s), u"NULL"_s);
    QTRY_COMPARE(f.taskRequests().size(), 3);
}

void TestTaskKanbanView::workDayTurnRederives()
{
    Fixture f;
    TaskKanbanView board(*f.ops, f.selection);
    f.add(u"tomorrow noon"_s, seoul(16, 12));
    f.save();
    QTRY_COMPARE(titles(board, Column::week), QStringList{u"tomorrow noon"_s});
    QCOMPARE(board.todayEnd(), seoul(16, 6));
    QCOMPARE(board.weekEnd(), seoul(21, 6));
    const auto jobs = f.scheduler.jobs();
    const auto turn = std::find_if(jobs.begin(), jobs.end(),
                                   [](const auto& job) { return job.name == u"TaskKanbanView.todayEnd"_s; });
    QVERIFY(turn != jobs.end());
    QCOMPARE(turn->interval, std::chrono::milliseconds(std::chrono::hours(20))); // at todayEnd
    f.scheduler.advance(std::chrono::hours(20));                                 // 06:00 on Wednesday and past it
    QCOMPARE(titles(board, Column::today), QStringList{u"tomorrow noon"_s});
    QCOMPARE(titles(board, Column::week), QStringList());
    QCOMPARE(f.scheduler.count(u"TaskKanbanView.todayEnd"_s), 1); // the next turn, Thursday
}

void TestTaskKanbanView::cardTexts()
{
    Fixture f;
    const auto plain = f.add(u"plain"_s);
    const auto someday = f.add(u"someday dated"_s, seoul(18, 9), false, u"someday"_s);
    someday->setPriority(VQTask::Priority::high);
    const auto undatedSomeday = f.add(u"someday"_s, {}, false, u"someday"_s);
    undatedSomeday->setPriorityRaw(7); // out of range: none
    // Two overlapping sessions count once: 10:00–11:00 and 10:30–11:30.
    for (int start : {0, 30}) {
        const auto session = ActivitySession::make(u"Chrome"_s, {}, {}, {}, seoul(14, 10).addSecs(start * 60),
                                                   seoul(14, 11).addSecs(start * 60), false, plain->id());
        f.context().insert(ActivitySessionModel::make(session));
    }
    f.save();
    TaskKanbanView board(*f.ops, f.selection);

    const auto card = board.cardOf(*plain);
    QCOMPARE(card.tracked, ReportBuilder::format(5400));
    QVERIFY(card.dateText.isEmpty() && !card.someday && card.priority.isEmpty());
    const auto dated = board.cardOf(*someday);
    QCOMPARE(dated.dateText, u"2026년 12월 18일"_s);
    QCOMPARE(dated.priority, u"높음"_s);
    QCOMPARE(board.cardOf(*undatedSomeday).priority, QString());
    QVERIFY(board.cardOf(*undatedSomeday).someday);
    QCOMPARE(board.cardOf(*undatedSomeday).tracked, ReportBuilder::format(0));

    // New sessions show on the next draw.
    const auto more =
        ActivitySession::make(u"Chrome"_s, {}, {}, {}, seoul(15, 9), seoul(15, 9, 30), false, plain->id());
    f.context().insert(ActivitySessionModel::make(more));
    f.save();
    QTRY_COMPARE(board.cardOf(*plain).tracked, ReportBuilder::format(7200));
}

void TestTaskKanbanView::titlesArePlainText()
{
    TaskCardDelegate::Card markup{.title = u"<b>x</b>"_s, .tracked = u"0m"_s};
    TaskCardDelegate::Card plain{.title = u"x"_s, .tracked = u"0m"_s};
    const int markupWidth = inkWidth(markup);
    const int plainWidth = inkWidth(plain);
    QVERIFY2(markupWidth > 4 * std::max(plainWidth, 1), qPrintable(u"%1 vs %2"_s.arg(markupWidth).arg(plainWidth)));
}

void TestTaskKanbanView::metaReadsWhole_data()
{
    // Cards of the narrowest and the widest column (less its padding and
    // the list's spacing), and wider.
    QTest::addColumn<int>("width");
    for (int width : {TaskBoardColumn::leastWidth - 40, 200, TaskBoardColumn::fixedWidth - 40, 300})
        QTest::newRow(qPrintable(QString::number(width))) << width;
}

void TestTaskKanbanView::metaReadsWhole()
{
    QFETCH(int, width);
    using Card = TaskCardDelegate::Card;
    const QList<Card> cards{
        {.title = u"분기 보고서 초안"_s,
         .dateText = u"2026년 12월 18일"_s,
         .tracked = u"12h 30m"_s,
         .priority = u"보통"_s},
        {.title = u"날짜만"_s, .dateText = u"2026년 12월 18일"_s, .tracked = u"0m"_s},
        {.title = u"나중에 할 일"_s, .someday = true, .tracked = u"1h 5m"_s, .priority = u"높음"_s},
        {.title = u"아무것도"_s, .tracked = u"0m"_s},
    };
    for (const Card& card : cards) {
        Card shape = card;
        shape.tracked.clear(); // sized without its time
        const QRectF rect(QPointF(0, 0), QSizeF(TaskCardDelegate::cardSize(shape, width)));
        // A text's rectangle is a point wider than its advance.
        const QRectF inner = rect.adjusted(Theme::Space::lg, Theme::Space::lg, 1 - Theme::Space::lg, -Theme::Space::lg);
        const QList<TaskCardDelegate::MetaEntry> entries = TaskCardDelegate::metaLayout(card, rect);
        QStringList texts;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            texts.append(entries.at(i).text);
            QVERIFY2(inner.contains(entries.at(i).rect), qPrintable(entries.at(i).text));
            for (qsizetype j = i + 1; j < entries.size(); ++j)
                QVERIFY(!entries.at(i).rect.intersects(entries.at(j).rect));
        }
        QStringList whole;
        if (!card.dateText.isEmpty())
            whole.append(card.dateText);
        else if (card.someday)
            whole.append(u"나중에"_s);
        whole.append(card.tracked);
        if (!card.priority.isEmpty())
            whole.append(card.priority);
        QCOMPARE(texts, whole);
    }
}

void TestTaskKanbanView::cardMenu_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QStringList>("items");
    const QString open = u"열기 arrow.up.right.square"_s;
    const QString remove = u"삭제 trash"_s;
    QTest::newRow("inactive open") << false << false
                                   << QStringList{open, u"추적 시작 play.circle"_s, u"완료 처리 checkmark.circle"_s,
                                                  remove};
    QTest::newRow("inactive completed") << false << true
                                        << QStringList{open, u"추적 시작 play.circle"_s,
                                                       u"완료 취소 arrow.uturn.backward"_s, remove};
    QTest::newRow("active open") << true << false
                                 << QStringList{open, u"추적 중지 stop.circle"_s, u"완료 처리 checkmark.circle"_s,
                                                remove};
    QTest::newRow("active completed") << true << true
                                      << QStringList{open, u"추적 중지 stop.circle"_s,
                                                     u"완료 취소 arrow.uturn.backward"_s, remove};
}

void TestTaskKanbanView::cardMenu()
{
    QFETCH(bool, active);
    QFETCH(bool, completed);
    QFETCH(QStringList, items);
    Fixture f;
    const auto task = f.add(u"card"_s, {}, completed);
    f.save();
    if (active)
        f.state.intake().setActiveTask(task->id());
    TaskKanbanView board(*f.ops, f.selection);
    std::unique_ptr<QMenu> menu(board.cardMenu(task, &board));
    QStringList shown;
    for (QAction* a : menu->actions()) {
        QVERIFY(a->isEnabled() && !a->isSeparator());
        shown.append(a->text() + u' ' + a->property("symbol").toString());
    }
    QCOMPARE(shown, items);

    menu->actions().at(1)->trigger(); // the tracking toggle
    QCOMPARE(f.state.intake().activeTaskId().has_value(), !active);
    menu->actions().at(2)->trigger(); // the completion toggle
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), completed ? u"0"_s : u"1"_s);
    if (!completed) // completing the task just started stops it
        QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    menu->actions().at(0)->trigger();
    QCOMPARE(f.selection.task(), task);
}

void TestTaskKanbanView::menuDeleteAsksFirst()
{
    Fixture f;
    const auto task = f.add(u"card"_s);
    f.save();
    TaskKanbanView board(*f.ops, f.selection);
    board.show();
    std::unique_ptr<QMenu> menu(board.cardMenu(task, &board));
    menu->actions().at(3)->trigger();
    QCOMPARE(f.ops->pendingDeletion(), task);
    QMessageBox* box = f.ops->deletionDialog();
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), board.window());
    QCOMPARE(count(f.storePath, u"TaskModel"_s), u"1"_s);
    box->reject();
    QCOMPARE(f.ops->pendingDeletion(), nullptr);
    QCOMPARE(count(f.storePath, u"TaskModel"_s), u"1"_s);
}

void TestTaskKanbanView::clickSelects()
{
    Fixture f;
    const auto first = f.add(u"first"_s);
    const auto second = f.add(u"second"_s, seoul(15, 20));
    f.save();
    TaskKanbanView board(*f.ops, f.selection);
    board.resize(1200, 700);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QTRY_COMPARE(titles(board, Column::today).size(), 2);
    auto* list = board.columnView(Column::today)->list();
    const QRect rect = list->cardRect(first->id());
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(f.selection.task(), first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(second->id()).center());
    QCOMPARE(f.selection.task(), second);
    QCOMPARE(board.draggedTaskId(), std::nullopt);
}

QTEST_MAIN(TestTaskKanbanView)
#include "test_task_kanban_view.moc"
