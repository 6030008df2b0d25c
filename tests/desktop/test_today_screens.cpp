// Screenshots of the Today page on a seeded day, wide and compact, light and
// dark, and of the detail sheet's not-found text, for people to look at. Set
// TAVIK_SCREENSHOT_DIR to keep them (default: /tmp/tavik-today-screens).
#include "desktop/Screenshots.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "ui/TodayViewBench.h"

#include "TavikApp/Models/WebCalendarEventModel.h"

#include <QCursor>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>

using namespace TodayTest;

namespace {

// Monday at 15:00: a morning stint and an afternoon one still open, tasks
// done and to do (one group of three), browsing, two meetings of which one
// was attended, and a task running for 25 minutes.
void seed(ViewBench& b)
{
    b.punch(at(14, 9, 2), at(14, 12, 4));
    b.punch(at(14, 13, 1));

    const auto report = b.task(u"주간 보고서 초안 정리하고 팀 채널에 공유하기"_s, at(14, 8));
    const auto review = b.task(u"디자인 리뷰 피드백 반영"_s, at(14, 8, 30));
    const auto contract = b.task(u"계약서 서명 받기"_s, at(14, 9));
    contract->setIsCompleted(true);
    contract->setCompletedAt(at(14, 11, 40));
    const QUuid launch = QUuid::createUuid();
    for (const auto& title : {u"출시 공지 문구 쓰기"_s, u"출시 공지 번역 확인"_s, u"출시 공지 이미지 고르기"_s})
        b.task(title, at(14, 10))->setManualGroupId(launch);
    b.task(u"<b>채팅에서 온 제목</b> & 그대로 보이기"_s, at(14, 11));

    b.session(at(14, 9, 5), 2400, report->id(), u"주간 보고서 - Google Docs"_s,
              u"https://docs.google.com/document/d/abc/edit"_s, u"docs.google.com"_s);
    b.session(at(14, 9, 50), 1500, contract->id(), u"계약서 검토"_s, u"https://mail.example.com/x"_s,
              u"mail.example.com"_s);
    b.session(at(14, 10, 30), 1800, review->id(), u"리뷰 보드"_s, u"https://figma.example.com/f"_s,
              u"figma.example.com"_s);
    b.session(at(14, 13, 10), 1200, {}, u"뉴스"_s, u"https://news.example.com/"_s, u"news.example.com"_s);
    b.session(at(14, 13, 40), 900, {}, u"검색"_s, u"https://search.example.com/"_s, u"search.example.com"_s);

    b.context.insert(WebCalendarEventModel::make(u"standup"_s, u"데일리 스탠드업"_s, at(14, 10), at(14, 10, 30),
                                                 std::nullopt, {}, std::nullopt, false, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt));
    b.context.insert(WebCalendarEventModel::make(u"review"_s, u"디자인 리뷰"_s, at(14, 16), at(14, 17), std::nullopt,
                                                 {}, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt));
    b.commit();
    b.state.meetings().markAttended(u"standup"_s, u"데일리 스탠드업"_s, at(14, 10), at(14, 10, 30));

    b.clock.set(at(14, 14, 35));
    b.state.intake().setActiveTask(review->id());
    b.clock.set(at(14, 15));
    b.view->todayState().flush();
}

} // namespace

class TestTodayScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_logBackend.setRefusing(true);
        qputenv("TAVIK_APP_API_BASE_URL", m_logBackend.baseUrl().toEncoded());
        m_dir.setPath(qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", QDir::tempPath() + u"/tavik-today-screens"_s));
        QVERIFY(m_dir.mkpath(u"."_s));
        QCursor::setPos(1599, 999);
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
        ThemeController::shared().setThemeMode(u"light"_s);
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void seededDay_data();
    void seededDay();
    void missingTaskSheet();

private:
    TestBackend m_logBackend;
    QDir m_dir;
};

void TestTodayScreens::seededDay_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::newRow("wide") << 1180 << u"today-wide"_s;
    QTest::newRow("compact") << 760 << u"today-compact"_s;
}

void TestTodayScreens::seededDay()
{
    QFETCH(int, width);
    QFETCH(QString, name);
    ViewBench b;
    seed(b);
    b.view->move(0, 0);
    b.show(width);
    b.view->resize(width, 1000);
    QTRY_COMPARE(b.view->todayState().meetings().size(), 2);
    QCOMPARE(b.view->todayState().isCompact, width < TodayView::compactWidth);
    QCOMPARE(values(b.view->briefingPills()), (QStringList{u"6개"_s, u"1건"_s, u"2h 10m"_s}));
    QVERIFY(b.view->activeBanner()->isVisible());
    QVERIFY(Screenshots::shoot(*b.view, m_dir, name));
    // The lower half: the second pair and the day's totals.
    auto* scroll = b.view->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QVERIFY(Screenshots::shoot(*b.view, m_dir, name + u"-end"_s));
}

void TestTodayScreens::missingTaskSheet()
{
    ViewBench b;
    const auto task = b.task(u"곧 지울 작업"_s);
    b.commit();
    b.view->move(0, 0);
    b.show(1000);
    b.view->todayState().openTaskDetail(task->id());
    QPointer<QDialog> detail = b.view->detailSheet();
    QVERIFY(detail && QTest::qWaitForWindowExposed(detail, TestWait::eventuallyMs));
    const QSize size = detail->size();
    RecordContext& context = *b.state.recordContext();
    context.remove(context.fetchFirst<TaskModel>(Where::eq(u"id"_s, QVariant::fromValue(task->id()))));
    QVERIFY(context.save());
    QTRY_VERIFY(detail.isNull());
    QDialog* missing = b.view->detailSheet();
    QVERIFY(missing && QTest::qWaitForWindowExposed(missing, TestWait::eventuallyMs));
    QCOMPARE(missing->size(), size);
    QVERIFY(Screenshots::shoot(*missing, m_dir, u"today-task-missing"_s));
    missing->reject();
}

QTEST_MAIN(TestTodayScreens)
#include "test_today_screens.moc"
