#include "today/TodayFixture.h"

#include "support/BackendFixtures.h"
#include "support/SqliteShell.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/ApiService.h"
#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayView.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QApplication>
#include <QNetworkAccessManager>

using namespace TodayTest;

struct ViewBench : Bench
{
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AppState state;
    std::unique_ptr<TodayView> view;
    ViewBench()
    {
        backend.setDefaultAnswer({.body = "{}"});
        backend.setAnswer("POST", u"/api/work-punches"_s, {.body = BackendFixtures::bytes(u"WorkPunchPayload"_s)});
        state.attach(*store);
        state.setBackendClient(&api);
        view = std::make_unique<TodayView>(state, *state.recordContext());
    }
    ~ViewBench()
    {
        view.reset();
        QTest::qWait(20);
        (void)QTest::qWaitFor([this] { return backend.inFlight() == 0; }, 5000);
        (void)QTest::qWaitFor([] { return !AppLogService::Testing::busy(); }, 5000);
    }
    void commit()
    {
        QVERIFY(context.save());
        view->todayState().flush();
    }
    void show(int width)
    {
        view->resize(width, 1400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QApplication::processEvents();
    }
    QRect frameOf(TodayView::Slot slot) const
    {
        QWidget* p = view->panel(slot);
        return QRect(p->mapTo(view.get(), QPoint(0, 0)), p->size());
    }
};

QStringList values(const QList<TavikMetricPill*>& pills)
{
    QStringList out;
    for (auto* p : pills)
        out.append(p->valueLabel()->text());
    return out;
}

class TestTodayView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void emptyDayPills();
    void unlinkedNeverNegativeInBerry();
    void activeBanner();
    void punchPressWritesTheRowAndFlips();
    void titlesArePlainText();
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
}

void TestTodayView::emptyDayPills()
{
    ViewBench b;
    b.session(at(13, 10), 3600); // another work day
    b.commit();
    QCOMPARE(values(b.view->summaryPills()), (QStringList{u"0m"_s, u"0m"_s, u"0m"_s, u"0건"_s, u"0m / 0m"_s}));
    QCOMPARE(values(b.view->briefingPills()), (QStringList{u"0개"_s, u"0건"_s, u"0m"_s}));
}

void TestTodayView::unlinkedNeverNegativeInBerry()
{
    ViewBench b;
    const auto t = b.task(u"연결 작업"_s);
    b.session(at(14, 10), 600, t->id());
    b.commit();
    const auto pills = b.view->summaryPills();
    QCOMPARE(pills.at(2)->captionLabel()->text(), u"미연결"_s);
    QCOMPARE(pills.at(2)->valueLabel()->text(), u"0m"_s);
    QCOMPARE(pills.at(2)->tint(), Theme::berry);
    QCOMPARE(pills.at(0)->tint(), Theme::leafDeep);
}

void TestTodayView::activeBanner()
{
    ViewBench b;
    const auto t = b.task(u"보고서 쓰기"_s);
    b.commit();
    b.show(900);
    b.state.setActiveTask(t->id());
    b.view->todayState().flush();
    QVERIFY(b.view->activeBanner()->isVisible());
    QCOMPARE(b.view->activeTitle()->text(), u"작업 중: 보고서 쓰기"_s);
    QCOMPARE(b.view->activeElapsed()->text(), u"· 0m"_s);
    QTest::mouseClick(b.view->stopButton(), Qt::LeftButton);
    QVERIFY(!b.state.activeTaskId());
    QCOMPARE(UserDefaults::string(AppState::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(AppState::activeTaskStartedAtKey), std::nullopt);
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
    b.state.setActiveTask(t->id());
    b.view->todayState().flush();
    QCOMPARE(b.view->activeTitle()->textFormat(), Qt::PlainText);
    QCOMPARE(b.view->activeTitle()->text(), u"작업 중: <b>x</b>"_s);
}

QTEST_MAIN(TestTodayView)
#include "test_today_view.moc"
