// Screenshots of the board and the quick-add sheet, light and dark, for
// people to look at. Set TAVIK_SCREENSHOT_DIR to keep them (default:
// /tmp/tavik-task-screens).
#include "desktop/ScreenshotDir.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/AIAutomationController.h"
#include "desktop/Screenshots.h"
#include "ui/TaskScreenFixture.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;

class TestTaskScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-task-screens"_s));
        ScreenshotDir::useKoreanLocale();
    }
    void cleanupTestCase() { ScreenshotDir::resetLocale(); }
    void board();
    void sheet();

private:
    QDir m_dir;
};

void TestTaskScreens::board()
{
    Fixture f;
    const auto active = f.add(u"주간 보고서 초안 정리하고 팀 채널에 공유하기"_s, seoul(15, 17));
    active->setPriority(VQTask::Priority::high);
    f.add(u"<b>채팅에서 온 제목</b> & 그대로 보이기"_s);
    f.add(u"디자인 리뷰 피드백 반영"_s, seoul(17, 14), false, u"scheduled"_s)->setPriority(VQTask::Priority::medium);
    f.add(u"분기 계획 검토"_s, seoul(18, 10));
    f.add(u"언젠가 읽을 논문 목록"_s, {}, false, u"someday"_s);
    f.add(u"다음 달 워크숍 준비"_s, seoul(28, 10))->setPriority(VQTask::Priority::low);
    f.add(u"계약서 서명 받기"_s, seoul(14, 11), true);
    f.add(u"아주 긴 제목이 세 줄을 넘으면 잘려서 카드의 높이가 일정하게 유지되는지 확인하기 위한 예시 작업의 "
          "제목입니다 더 길게 더 길게 계속 이어지는 글"_s,
          {}, true);
    const auto session =
        ActivitySession::make(u"Chrome"_s, {}, {}, {}, seoul(15, 9), seoul(15, 10, 25), false, active->id());
    f.context().insert(ActivitySessionModel::make(session));
    f.save();
    f.state.intake().setActiveTask(active->id());

    ThemeController::shared().setThemeMode(u"light"_s);
    TaskKanbanView view(*f.ops, f.selection);
    view.resize(1180, 720);
    view.move(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QTRY_COMPARE(view.tasks(TaskKanbanView::Column::done).size(), 2);
    QVERIFY(Screenshots::shoot(view, m_dir, u"task-board"_s));
}

void TestTaskScreens::sheet()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    QWidget window;
    window.resize(900, 640);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    const QPointer<NaturalTaskAddSheet> sheet = NaturalTaskAddSheet::present(f.state, &window);
    QVERIFY(QTest::qWaitForWindowExposed(sheet, TestWait::eventuallyMs));
    sheet->setTaskText(u"내일 오후 3시까지 고객사 제안서 검토하고\n수정 사항을 정리해서 메일로 보내기"_s);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"task-sheet"_s));
    // While the AI shapes the text, a spinner stands in for the label.
    f.fakeAI.enqueue({.hang = true});
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fakeAI.requests().size(), 1);
    QVERIFY(sheet->createSpinner()->isVisible());
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"task-sheet-busy"_s));
    f.fakeAI.answerHanging({.status = 500, .body = "{}"});
    QTRY_VERIFY(!f.state.automation().isAIBusy());
    delete sheet;
}

QTEST_MAIN(TestTaskScreens)
#include "test_task_screens.moc"
