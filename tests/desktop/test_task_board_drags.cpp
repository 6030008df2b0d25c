// Real drags on the board under the desktop session: a card dropped on
// another column lands there; a release outside the columns or Esc changes
// nothing and clears the dragged id; the drag after a cancelled one moves
// only its own card; a click selects.
#include "desktop/RealDrag.h"
#include "support/Settle.h"
#include "ui/TaskScreenFixture.h"

#include "TavikApp/UI/Tasks/TaskBoardColumn.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"

#include <QCursor>

using namespace Qt::StringLiterals;
using namespace RealDrag;
using namespace TaskScreenTest;
using Column = TaskKanbanView::Column;

namespace {

struct Board
{
    Fixture f;
    TaskKanbanView view{*f.ops, f.selection};
    std::shared_ptr<TaskModel> first, second;

    Board()
    {
        first = f.add(u"first card"_s, seoul(15, 18));
        second = f.add(u"second card"_s, seoul(15, 19));
        f.save();
        view.resize(1400, 700);
        view.move(0, 0);
        view.show();
    }

    QWidget* cards(Column column) const { return view.columnView(column)->list()->viewport(); }
    QPoint cardCentre(Column column, const QUuid& id) const
    {
        return view.columnView(column)->list()->cardRect(id).center();
    }
    QStringList titles(Column column) const
    {
        QStringList out;
        for (const auto& task : view.tasks(column))
            out.append(task->title());
        return out;
    }
};

} // namespace

class TestTaskBoardDrags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QCursor::setPos(1599, 999);
    }
    void cardLandsOnDone();
    void cancelledDragsChangeNothing_data();
    void cancelledDragsChangeNothing();
    void clickSelects();
};

void TestTaskBoardDrags::cardLandsOnDone()
{
    Board b;
    QVERIFY(Settle::framed(b.view));
    QTRY_COMPARE(b.titles(Column::today), (QStringList{u"first card"_s, u"second card"_s}));
    std::optional<QUuid> during;
    QVERIFY(dragFrom(b.cards(Column::today), b.cardCentre(Column::today, b.first->id()), [&] {
        during = b.view.draggedTaskId();
        releaseOver(b.cards(Column::done), QPoint(100, 40));
    }));
    QCOMPARE(during, std::optional(b.first->id()));
    QCOMPARE(b.view.draggedTaskId(), std::nullopt);
    QCOMPARE(b.f.stored(b.first->id(), u"isCompleted"_s), u"1"_s);
    QTRY_COMPARE(b.titles(Column::done), QStringList{u"first card"_s});
    QCOMPARE(b.titles(Column::today), QStringList{u"second card"_s});
    QTRY_COMPARE(b.f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(b.first->id())});
}

void TestTaskBoardDrags::cancelledDragsChangeNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("release outside the columns") << false;
    QTest::newRow("Esc") << true;
}

void TestTaskBoardDrags::cancelledDragsChangeNothing()
{
    QFETCH(bool, escape);
    Board b;
    QVERIFY(Settle::framed(b.view));
    QTRY_COMPARE(b.titles(Column::today).size(), 2);
    const QByteArray before = sha256(b.f.storePath);
    std::optional<QUuid> during;
    QVERIFY(dragFrom(b.cards(Column::today), b.cardCentre(Column::today, b.first->id()), [&] {
        during = b.view.draggedTaskId();
        if (escape) {
            QTest::mouseMove(b.cards(Column::done), QPoint(100, 40));
            QTest::keyClick(b.view.window(), Qt::Key_Escape);
        } else {
            releaseOver(&b.view, QPoint(1300, 600)); // the board's background, beside the columns
        }
    }));
    QCOMPARE(during, std::optional(b.first->id()));
    QCOMPARE(b.view.draggedTaskId(), std::nullopt);
    QVERIFY(Settle::pushes({&b.f.backend, &b.f.fakeAI}));
    QCOMPARE(sha256(b.f.storePath), before);
    QCOMPARE(b.f.taskRequests(), QStringList());
    QCOMPARE(b.titles(Column::today), (QStringList{u"first card"_s, u"second card"_s}));

    // The next drag moves its own card only.
    QVERIFY(dragFrom(b.cards(Column::today), b.cardCentre(Column::today, b.second->id()),
                     [&] { releaseOver(b.cards(Column::later), QPoint(100, 40)); }));
    QTRY_COMPARE(b.titles(Column::later), QStringList{u"second card"_s});
    QCOMPARE(b.titles(Column::today), QStringList{u"first card"_s});
    QCOMPARE(b.f.stored(b.first->id(), u"planningBucketRaw"_s), u"today"_s);
    QCOMPARE(b.f.stored(b.second->id(), u"planningBucketRaw"_s), u"someday"_s);
    QTRY_COMPARE(b.f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(b.second->id())});
}

void TestTaskBoardDrags::clickSelects()
{
    Board b;
    QVERIFY(Settle::framed(b.view));
    QTRY_COMPARE(b.titles(Column::today).size(), 2);
    QTest::mouseClick(b.cards(Column::today), Qt::LeftButton, {}, b.cardCentre(Column::today, b.second->id()));
    QCOMPARE(b.f.selection.task(), b.second);
    QCOMPARE(b.view.draggedTaskId(), std::nullopt);
}

QTEST_MAIN(TestTaskBoardDrags)
#include "test_task_board_drags.moc"
