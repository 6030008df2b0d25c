// The task drag's own data and the scrolling near a view's edges. Real
// drags run under the desktop session (tests/desktop/test_task_board_drags).
#include "support/FakeScheduler.h"

#include "TavikApp/UI/Tasks/TaskDrag.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTaskDrag : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriedId();
    void edgeStep_data();
    void edgeStep();
    void edgeScroller();
};

void TestTaskDrag::carriedId()
{
    const QUuid id = QUuid::createUuid();
    std::unique_ptr<QMimeData> ours(TaskDrag::mimeData(id));
    QCOMPARE(TaskDrag::carriedId(ours.get()), std::optional(id));
    QCOMPARE(ours->formats(), QStringList{TaskDrag::mimeType});

    // Text from elsewhere (another program, a text field) moves nothing,
    // even when it reads as an id.
    QMimeData text;
    text.setText(UuidText::format(id));
    QCOMPARE(TaskDrag::carriedId(&text), std::nullopt);
    QMimeData junk;
    junk.setData(TaskDrag::mimeType, "not an id");
    QCOMPARE(TaskDrag::carriedId(&junk), std::nullopt);
    QCOMPARE(TaskDrag::carriedId(nullptr), std::nullopt);
}

void TestTaskDrag::edgeStep_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("step");
    // A 400 × 300 viewport, 48-point margins, at most 24 per tick.
    QTest::newRow("middle") << QPoint(200, 150) << QPoint(0, 0);
    QTest::newRow("left edge") << QPoint(0, 150) << QPoint(-24, 0);
    QTest::newRow("inside left margin") << QPoint(24, 150) << QPoint(-12, 0);
    QTest::newRow("just outside the margin") << QPoint(48, 150) << QPoint(0, 0);
    QTest::newRow("right edge") << QPoint(399, 150) << QPoint(23, 0);
    QTest::newRow("past the right edge") << QPoint(420, 150) << QPoint(24, 0);
    QTest::newRow("bottom right corner") << QPoint(390, 290) << QPoint(19, 19);
    QTest::newRow("top") << QPoint(200, 10) << QPoint(0, -19);
}

void TestTaskDrag::edgeStep()
{
    QFETCH(QPoint, pos);
    QFETCH(QPoint, step);
    QCOMPARE(TaskDrag::edgeStep(QSize(400, 300), pos), step);
    // A view too small for two margins never scrolls.
    QCOMPARE(TaskDrag::edgeStep(QSize(80, 80), QPoint(1, 1)), QPoint(0, 0));
}

void TestTaskDrag::edgeScroller()
{
    FakeScheduler scheduler;
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setFixedSize(2000, 200);
    area.setWidget(content);
    area.resize(400, 220);
    area.show();
    TaskDrag::EdgeScroller scroller(&area);
    const int width = area.viewport()->width();

    scroller.update(QPoint(width - 1, 100));
    QVERIFY(scroller.isScrolling());
    QCOMPARE(scheduler.count(u"TaskDrag.edgeScroll"_s), 1);
    scroller.update(QPoint(width - 2, 100)); // one job, whatever the moves
    QCOMPARE(scheduler.count(u"TaskDrag.edgeScroll"_s), 1);
    QVERIFY(scheduler.fire(u"TaskDrag.edgeScroll"_s));
    QVERIFY(scheduler.fire(u"TaskDrag.edgeScroll"_s));
    const int moved = area.horizontalScrollBar()->value();
    QVERIFY2(moved > 20, qPrintable(QString::number(moved)));

    scroller.update(QPoint(width / 2, 100)); // away from the edges: it stops
    QVERIFY(!scroller.isScrolling());
    QCOMPARE(scheduler.count(u"TaskDrag.edgeScroll"_s), 0);
    scroller.update(QPoint(0, 100));
    QVERIFY(scheduler.fire(u"TaskDrag.edgeScroll"_s));
    QVERIFY(area.horizontalScrollBar()->value() < moved);
    scroller.stop();
    QCOMPARE(scheduler.count(u"TaskDrag.edgeScroll"_s), 0);
}

QTEST_MAIN(TestTaskDrag)
#include "test_task_drag.moc"
