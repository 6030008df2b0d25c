#include "ui/TodayViewBench.h"
#include "TavikApp/State/EventIntakeController.h"

#include "ai/AiTestSupport.h"

#include "support/SqliteShell.h"

#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QLineEdit>

using namespace TodayTest;

class TestTodayView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void pills_data();
    void pills();
    void activeBanner();
    void punchPressWritesTheRowAndFlips();
    void titlesArePlainText();
    void detailSheetGivesWayOnceTheTaskIsGone();
    void detailSheetFollowsTheTasksSessions();
    void quickAddWithoutKeyReachesTheTodoList();
};

void TestTodayView::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("819 stacks") << 819;
    QTest::newRow("820 side by side") << 820;
}

void TestTodayView::layout()
{
    QFETCH(int, width);
    ViewBench b;
    b.show(width);
    QCOMPARE(b.view->todayState().isCompact, width < 820);
    using S = TodayView::Slot;
    for (auto [lhs, rhs] : {std::pair{S::done, S::todo}, std::pair{S::documents, S::meetings}}) {
        const QRect l = b.frameOf(lhs), r = b.frameOf(rhs);
        if (width < 820) {
            QVERIFY2(l.bottom() < r.top(), "left panel above");
        } else {
            QCOMPARE(l.top(), r.top());
            QVERIFY(qAbs(l.width() - r.width()) <= 1);
            QVERIFY(l.right() < r.left());
        }
    }
    // No active task: no gap between the punch card and the first pair.
    QVERIFY(!b.view->activeBanner()->isVisible());
    const int punchBottom = b.view->punchPanel()->mapTo(b.view.get(), QPoint(0, b.view->punchPanel()->height())).y();
    QCOMPARE(b.frameOf(S::done).top() - punchBottom, 16);
    // An active id of no stored task: still none.
    b.state.intake().setActiveTask(QUuid::createUuid());
    b.view->todayState().flush();
    QApplication::processEvents();
    QVERIFY(!b.view->activeBanner()->isVisible());
    QCOMPARE(b.frameOf(S::done).top() - punchBottom, 16);
}

void TestTodayView::pills_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("summary");
    QTest::addColumn<QStringList>("briefing");
    const QStringList zeros{u"0m"_s, u"0m"_s, u"0m"_s, u"0건"_s, u"0m / 0m"_s};
    QTest::newRow("empty day") << u"empty"_s << zeros << QStringList{u"0개"_s, u"0건"_s, u"0m"_s};
    QTest::newRow("linked time is all the active time")
        << u"linked"_s << QStringList{u"10m"_s, u"10m"_s, u"0m"_s, u"0건"_s, u"10m / 10m"_s}
        << QStringList{u"1개"_s, u"0건"_s, u"10m"_s};
    QTest::newRow("one group of three") << u"group"_s << zeros << QStringList{u"3개"_s, u"0건"_s, u"0m"_s};
    QTest::newRow("records outside the window") << u"outside"_s << zeros << QStringList{u"0개"_s, u"0건"_s, u"0m"_s};
}

void TestTodayView::pills()
{
    QFETCH(QString, day);
    QFETCH(QStringList, summary);
    QFETCH(QStringList, briefing);
    ViewBench b;
    if (day == u"linked") {
        const auto t = b.task(u"연결 작업"_s);
        b.session(at(14, 10), 600, t->id());
    } else if (day == u"group") {
        const QUuid group = QUuid::createUuid();
        for (const auto& title : {u"가"_s, u"나"_s, u"다"_s})
            b.task(title)->setManualGroupId(group);
    } else if (day == u"outside") {
        const auto t = b.task(u"지난 일"_s, at(13, 9));
        b.session(at(13, 10), 3600, t->id());
        b.session(at(15, 6), 600);       // the next work day's first second
        b.session(at(14, 5, 59, 59), 1); // the last second before this one
        b.punch(at(13, 9), at(13, 18));
        t->setIsCompleted(true);
        t->setCompletedAt(at(13, 18));
        b.task(u"다음 주 일"_s)->setDueDate(at(21, 9));
    }
    b.commit();
    if (day == u"group")
        QCOMPARE(b.view->todayState().snapshot().todoGroups.size(), 1);
    QCOMPARE(values(b.view->summaryPills()), summary);
    QCOMPARE(values(b.view->briefingPills()), briefing);
    const auto pills = b.view->summaryPills();
    for (auto* pill : pills)
        QCOMPARE(pill->tint(), pill->captionLabel()->text() == u"미연결"_s ? Theme::berry : Theme::leafDeep);
    QCOMPARE(pills.at(2)->captionLabel()->text(), u"미연결"_s);
}

void TestTodayView::activeBanner()
{
    ViewBench b;
    const auto t = b.task(u"보고서 쓰기"_s);
    b.commit();
    b.show(900);
    b.state.intake().setActiveTask(t->id());
    b.view->todayState().flush();
    QVERIFY(b.view->activeBanner()->isVisible());
    QCOMPARE(b.view->activeTitle()->text(), u"작업 중: 보고서 쓰기"_s);
    QCOMPARE(b.view->activeElapsed()->text(), u"· 0m"_s);
    QTest::mouseClick(b.view->stopButton(), Qt::LeftButton);
    QVERIFY(!b.state.intake().activeTaskId());
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey), std::nullopt);
    b.view->todayState().flush();
    QVERIFY(!b.view->activeBanner()->isVisible());
}

void TestTodayView::punchPressWritesTheRowAndFlips()
{
    ViewBench b;
    b.show(900);
    QCOMPARE(b.view->punchButton()->text(), u"출근 도장"_s);
    QTest::mouseClick(b.view->punchButton(), Qt::LeftButton);
    QCOMPARE(
        SqliteShell::query(b.storePath, u"SELECT COUNT(*) FROM WorkPunchModel WHERE punchOutAt IS NULL"_s).trimmed(),
        u"1"_s);
    QCOMPARE(b.view->punchButton()->text(), u"출근 도장"_s); // not yet: the store change is still queued
    QTRY_COMPARE(b.view->punchButton()->text(), u"퇴근 도장"_s);
    QCOMPARE(b.view->punchStatus()->text(), u"출근 15:00 ⋅ 퇴근 근무 중"_s);
    // The punch-in's row is answered first: an hour passing while it is in
    // flight would be its deadline.
    QVERIFY(Settle::pushes({&b.backend}));
    b.clock.advance(3600'000);
    QTest::mouseClick(b.view->punchButton(), Qt::LeftButton);
    QTRY_COMPARE(b.view->punchButton()->text(), u"출근 도장"_s);
    QCOMPARE(b.view->punchCompleted()->text(), u"15:00→16:00"_s);
    QTRY_COMPARE(b.backend.requests(u"/api/work-punches"_s).size(), 2);
}

void TestTodayView::titlesArePlainText()
{
    ViewBench b;
    const auto t = b.task(u"<b>x</b>"_s);
    b.commit();
    b.state.intake().setActiveTask(t->id());
    b.view->todayState().flush();
    QCOMPARE(b.view->activeTitle()->textFormat(), Qt::PlainText);
    QCOMPARE(b.view->activeTitle()->text(), u"작업 중: <b>x</b>"_s);
}

void TestTodayView::detailSheetGivesWayOnceTheTaskIsGone()
{
    ViewBench b;
    const auto t = b.task(u"지울 작업"_s);
    b.commit();
    b.show(900);
    TodayState& today = b.view->todayState();
    today.openTaskDetail(t->id());
    auto* sheet = qobject_cast<TodayTaskDetailSheet*>(b.view->detailSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->titleField()->text(), u"지울 작업"_s);

    // Its own close action clears the id; the task opens again.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QVERIFY(!today.detailTaskId());
    QVERIFY(!b.view->detailSheet());
    today.openTaskDetail(t->id());
    QPointer<QDialog> open = b.view->detailSheet();
    QVERIFY(qobject_cast<TodayTaskDetailSheet*>(open.data()));

    // Deleted elsewhere while open: the store change alone swaps the sheet.
    RecordContext& context = *b.state.recordContext();
    context.remove(context.fetchFirst<TaskModel>(Where::eq(u"id"_s, QVariant::fromValue(t->id()))));
    QVERIFY(context.save());
    QTRY_VERIFY(open.isNull());
    QDialog* missing = b.view->detailSheet();
    QVERIFY(missing && missing->isVisible());
    QCOMPARE(missing->windowModality(), Qt::WindowModal);
    auto* text = missing->findChild<TavikLabel*>();
    QVERIFY(text);
    QCOMPARE(text->text(), u"태스크를 찾을 수 없습니다."_s);
    QCOMPARE(text->color(), Theme::textMuted);
    QCOMPARE(today.detailTaskId(), std::optional(t->id()));
    // Further changes keep the same stand-in.
    b.session(at(14, 11), 60);
    b.commit();
    QCOMPARE(b.view->detailSheet(), missing);

    // Closed by the system: the id clears, and an id of no task opens the
    // stand-in at once.
    missing->close();
    QVERIFY(!today.detailTaskId());
    QVERIFY(!b.view->detailSheet());
    today.openTaskDetail(QUuid::createUuid());
    QVERIFY(b.view->detailSheet() && !qobject_cast<TodayTaskDetailSheet*>(b.view->detailSheet()));
    b.view->detailSheet()->reject();
    QVERIFY(!today.detailTaskId());
}

void TestTodayView::detailSheetFollowsTheTasksSessions()
{
    ViewBench b;
    const auto t = b.task(u"오래 한 일"_s);
    const auto other = b.task(u"다른 일"_s);
    b.session(at(12, 10), 600, t->id());                                     // two days ago
    b.session(at(14, 9), 300, t->id(), {}, {}, u"mail.example.com"_s, true); // filtered
    b.session(at(14, 10), 900, other->id());
    b.commit();
    b.show(900);
    b.view->todayState().openTaskDetail(t->id());
    auto* sheet = qobject_cast<TodayTaskDetailSheet*>(b.view->detailSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->totalSeconds(), 900.0);
    b.session(at(14, 14), 120, t->id());
    b.commit();
    QCOMPARE(b.view->detailSheet(), sheet);
    QCOMPARE(sheet->totalSeconds(), 1020.0);
}

void TestTodayView::quickAddWithoutKeyReachesTheTodoList()
{
    AiTest::setKey({});
    ViewBench b;
    b.show(900);
    TodayState& today = b.view->todayState();
    const int rebuilds = today.rebuildCount();

    today.setShowManualAdd(true);
    QPointer<NaturalTaskAddSheet> sheet = b.view->manualAddSheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QVERIFY(!today.showManualAdd());
    QTRY_VERIFY(sheet.isNull());

    today.setShowManualAdd(true);
    sheet = b.view->manualAddSheet();
    QVERIFY(sheet);
    sheet->setTaskText(u"  견적서 보내기 \n"_s);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    QTRY_VERIFY(sheet.isNull());
    QVERIFY(!today.showManualAdd());
    QVERIFY(!b.view->manualAddSheet());
    // No flush, no refresh: the store change alone brings it.
    QTRY_COMPARE(titles(today.snapshot().todoTasks), u"견적서 보내기"_s);
    QCOMPARE(values(b.view->briefingPills()).first(), u"1개"_s);
    QVERIFY(today.rebuildCount() > rebuilds);
}

QTEST_MAIN(TestTodayView)
#include "test_today_view.moc"
