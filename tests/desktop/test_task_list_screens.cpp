// Screenshots of the task list (rows and the detail pane) and the comments
// popover, light and dark, for people to look at. Set TAVIK_SCREENSHOT_DIR
// to keep them (default: /tmp/tavik-task-list-screens).
#include "desktop/ScreenshotDir.h"
#include "TavikApp/State/EventIntakeController.h"
#include "desktop/Screenshots.h"
#include "ui/TaskListFixture.h"

#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

class TestTaskListScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-task-list-screens"_s));
        ScreenshotDir::useKoreanLocale();
    }
    void cleanupTestCase() { ScreenshotDir::resetLocale(); }
    void listAndPane();
    void popover();

private:
    std::shared_ptr<TaskModel> seed(Fixture& f);
    QDir m_dir;
};

std::shared_ptr<TaskModel> TestTaskListScreens::seed(Fixture& f)
{
    const auto active = f.add(u"주간 보고서 초안 정리하고 팀 채널에 공유하기"_s, seoul(15, 17));
    active->setPriority(VQTask::Priority::high);
    active->setNotes(u"참고 자료 https://docs.example.com/weekly 확인\n<b>굵게</b> 보이면 안 됨"_s);
    active->setEstimatedDuration(5400);
    f.add(u"<b>채팅에서 온 제목</b> & 그대로 보이기"_s);
    f.add(u"디자인 리뷰 피드백 반영"_s, seoul(17, 14), false, u"scheduled"_s)->setPriority(VQTask::Priority::medium);
    f.add(u"분기 계획 검토"_s, seoul(18, 10), false, u"scheduled"_s);
    f.add(u"언젠가 읽을 논문 목록"_s, {}, false, u"someday"_s);
    f.add(u"다음 달 워크숍 준비"_s, seoul(28, 10), false, u"scheduled"_s)->setPriority(VQTask::Priority::low);
    f.add(u"계약서 서명 받기"_s, seoul(14, 11), true);
    f.add(u"아주 긴 제목이 한 줄을 넘으면 잘리는지 확인하기 위한 예시 작업의 제목입니다 더 길게 더 길게 계속 이어지는 글"_s);
    for (int i = 0; i < 3; ++i) {
        auto c = TaskCommentModel::make(i == 0 ? u"고객사 피드백 반영 완료.\n\n두 번째 단락은 줄바꿈을 그대로 둠"_s
                                               : u"코멘트 %1 <i>그대로</i>"_s.arg(i),
                                        f.now().addSecs(-3600 * (i + 1)));
        c->setTask(active);
        f.context().insert(c);
    }
    f.context().insert(session(active->id(), seoul(15, 9), 1500, u"docs.example.com"_s));
    f.context().insert(session(active->id(), seoul(15, 9, 30), 900, u"mail.example.com"_s));
    f.save();
    f.state.intake().setActiveTask(active->id());
    return active;
}

void TestTaskListScreens::listAndPane()
{
    Fixture f;
    const auto active = seed(f);
    ThemeController::shared().setThemeMode(u"light"_s);
    Screen s(f, false);
    s.view->move(0, 0);
    s.view->show();
    // The list derives its rows on a later turn of the event loop.
    QVERIFY(Settle::posted());
    s.view->selectTask(active->id());
    QVERIFY(Settle::posted());
    QVERIFY(Screenshots::shoot(*s.view, m_dir, u"task-list"_s));
}

void TestTaskListScreens::popover()
{
    Fixture f;
    const auto active = seed(f);
    ThemeController::shared().setThemeMode(u"light"_s);
    const QPointer<TaskCommentsPopover> view =
        TaskCommentsPopover::present(*f.ops, active, QRect(400, 200, 28, 28), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(view.data(), TestWait::eventuallyMs));
    view->editor()->setPlainText(u"새 코멘트 초안"_s);
    QVERIFY(Screenshots::shoot(*view, m_dir, u"task-comments"_s));
    delete view;
}

QTEST_MAIN(TestTaskListScreens)
#include "test_task_list_screens.moc"
