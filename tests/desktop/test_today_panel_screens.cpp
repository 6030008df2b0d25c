// Screenshots of the Today dashboard's done and to-do panels, full and
// empty, light and dark, for people to look at. Set TAVIK_SCREENSHOT_DIR to
// keep them (default: /tmp/tavik-today-panel-screens).
#include "desktop/ScreenshotDir.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/AIAutomationController.h"
#include "desktop/Screenshots.h"
#include "ui/TodayPanelFixture.h"

#include "state/StateFixture.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Dashboard/TodayDonePanel.h"
#include "TavikApp/UI/Dashboard/DoneGroupRow.h"
#include "TavikApp/UI/Dashboard/TodayTodoPanel.h"
#include "TavikApp/UI/Dashboard/TodoGroupRow.h"

#include "TavikAppCore/Services/ReportBuilder.h"


using namespace TodayPanelTest;

namespace {

// The bench's frame on the dashboard's wallpaper, as a window.
template <typename Panel>
std::unique_ptr<QWidget> windowOf(PanelBench<Panel>& b, int height)
{
    auto* column = new QVBoxLayout;
    column->addWidget(b.frame.release());
    column->addStretch(1);
    std::unique_ptr<QWidget> window(
        tavikWallpaper(tavikScreenContent(column, 24, std::nullopt), TavikWallpaper::Density::playful));
    window->resize(560, height);
    window->move(0, 0);
    window->show();
    return window;
}

} // namespace

class TestTodayPanelScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        StateTest::refuseLogUploads();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-today-panel-screens"_s));
    }
    void done();
    void todo();

private:
    QDir m_dir;
};

void TestTodayPanelScreens::done()
{
    {
        PanelBench<TodayDonePanel> b(true, u"오늘 한 일"_s, u"checkmark.circle.fill"_s);
        b.panel = new TodayDonePanel(*b.today, b.frame.get());
        b.commit();
        auto window = windowOf(b, 420);
        QVERIFY(Screenshots::shoot(*window, m_dir, u"today-done-empty"_s));
    }
    PanelBench<TodayDonePanel> b(true, u"오늘 한 일"_s, u"checkmark.circle.fill"_s);
    b.panel = new TodayDonePanel(*b.today, b.frame.get());
    const auto report = b.taskAt(u"주간 보고서 정리하고 팀 채널에 공유하기"_s, 0, true);
    const auto review = b.taskAt(u"디자인 리뷰 피드백 반영"_s, 10, true);
    const auto followUp = b.taskAt(u"리뷰 후속 메일 보내기"_s, 20, true);
    const QUuid group = QUuid::createUuid();
    review->setManualGroupId(group);
    followUp->setManualGroupId(group);
    b.taskAt(u"<b>채팅에서 온 제목</b> & 그대로"_s, 30, true);
    b.session(at(14, 9), 1500, report->id(), u"보고서"_s, u"https://docs.example.com/weekly"_s, u"docs.example.com"_s);
    b.session(at(14, 10), 900, review->id(), u"피드백"_s, u"https://design.example.com/review"_s,
              u"design.example.com"_s);
    b.session(at(14, 11), 300, followUp->id());
    const QStringList titles{u"사내 위키 - 배포 절차"_s, u""_s, u"고객 문의 대시보드"_s, u"javascript 링크"_s};
    for (int i = 0; i < 12; ++i)
        b.session(at(14, 12), 60.0 * (12 - i), {}, titles.value(i % 4),
                  i % 4 == 3 ? u"javascript:alert(1)"_s : u"https://site%1.example.com/p/%2"_s.arg(i % 3).arg(i),
                  i % 4 == 1 ? u""_s : u"site%1.example.com"_s.arg(i % 3));
    b.commit();
    b.fakeAI.enqueue({.body = AiTest::answer(u"오전에는 주간 보고서를 정리했고, 오후에는 디자인 리뷰 피드백을 반영하며 "
                                             u"사내 위키의 배포 절차를 자주 참고했습니다."_s)});
    b.panel->runBrowserSummary();
    QTRY_VERIFY(b.panel->summaryBox()->isVisibleTo(b.panel));
    b.panel->groupRows().at(1)->setExpanded(true);
    b.frame->setAccessory(
        tavikBadge(ReportBuilder::format(b.today->snapshot().totalLinkedSecondsToday), Theme::success));
    auto window = windowOf(b, 940);
    QVERIFY(Screenshots::shoot(*window, m_dir, u"today-done-full"_s));
    // A failed second run keeps the summary, with the error below.
    b.fakeAI.enqueue({.status = 500});
    b.panel->runBrowserSummary();
    QTRY_VERIFY(b.panel->errorLine()->isVisible());
    QVERIFY(Screenshots::shoot(*window, m_dir, u"today-done-error"_s));
}

void TestTodayPanelScreens::todo()
{
    {
        PanelBench<TodayTodoPanel> b(true, u"오늘 해야 할 일"_s, u"list.bullet.clipboard"_s);
        b.panel = new TodayTodoPanel(*b.today, b.frame.get());
        b.commit();
        auto window = windowOf(b, 360);
        QVERIFY(Screenshots::shoot(*window, m_dir, u"today-todo-empty"_s));
    }
    PanelBench<TodayTodoPanel> b(true, u"오늘 해야 할 일"_s, u"list.bullet.clipboard"_s);
    b.panel = new TodayTodoPanel(*b.today, b.frame.get());
    const auto active = b.taskAt(u"견적서 작성해서 고객사에 보내기"_s, 0);
    active->setDueDate(at(14, 18));
    const auto chatTask = b.taskAt(u"배포 일정 조율"_s, 10);
    b.chat(chatTask->id(), u"thread-1"_s, u"https://chat.google.com/room/AAA"_s, true);
    const auto lead = b.taskAt(u"분기 계획 검토"_s, 20);
    const auto member = b.taskAt(u"분기 예산표 확인"_s, 30);
    const QUuid group = QUuid::createUuid();
    lead->setManualGroupId(group);
    member->setManualGroupId(group);
    b.taskAt(u"아주 긴 제목이 두 줄을 넘으면 잘리는지 확인하기 위한 예시 작업의 제목입니다 더 길게 계속 이어지는 글"_s,
             40);
    b.session(at(14, 9), 2400, active->id());
    b.session(at(14, 10), 600, member->id());
    b.commit();
    b.state.intake().setActiveTask(active->id());
    b.today->flush();
    RunTask::run(b.panel->groupChatsIntoTasks()); // no chat to group: the status line reads done
    b.panel->groupRows().at(1)->setExpanded(true);
    auto window = windowOf(b, 560);
    QVERIFY(Screenshots::shoot(*window, m_dir, u"today-todo-full"_s));
    // Busy: the first AI button turns into a spinner.
    b.context.insert(ChatConversationModel::make(std::nullopt, u"새 방"_s, {u"나"_s}, at(14, 13), at(14, 14)));
    b.save();
    // Held until the shot is taken.
    b.fakeAI.enqueue({.hang = true});
    b.panel->scanButton()->click();
    QVERIFY(b.state.automation().isAIBusy());
    QVERIFY(Screenshots::shoot(*window, m_dir, u"today-todo-busy"_s, {u"light"_s}));
    QTRY_COMPARE(b.fakeAI.inFlight(), 1);
    b.fakeAI.answerHanging({.body = AiTest::answer(u"{\"results\": []}"_s)});
    QTRY_VERIFY(!b.state.automation().isAIBusy());
    b.state.intake().setActiveTask(std::nullopt);
}

QTEST_MAIN(TestTodayPanelScreens)
#include "test_today_panel_screens.moc"
