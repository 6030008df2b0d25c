// Screenshots of the dashboard's meeting rows (every state, and the delete
// question), document rows (every kind and time band), the task detail
// sheet and the daily summary sheet (nothing, busy, report, busy and a failure
// over a kept report), light and dark, for people to look at. Set
// TAVIK_SCREENSHOT_DIR to keep them (default: /tmp/tavik-today-rows).
#include "desktop/ScreenshotDir.h"
#include "TavikApp/State/AIAutomationController.h"
#include "desktop/Screenshots.h"
#include "ui/ReportWorld.h"
#include "ui/TaskListFixture.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Dashboard/DailySummarySheet.h"
#include "TavikApp/UI/Dashboard/GwsDocRow.h"
#include "TavikApp/UI/Dashboard/MeetingRow.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"

#include <QMessageBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

// A panel of rows on the wallpaper, as the dashboard shows them.
struct PanelWindow
{
    PanelWindow(const QString& title, const QString& symbol, const QList<QWidget*>& rows)
    {
        auto* body = new QWidget;
        auto* list = new QVBoxLayout(body);
        list->setContentsMargins(0, 0, 0, 0);
        for (QWidget* row : rows)
            list->addWidget(row);
        auto* frame = new QVBoxLayout;
        frame->setContentsMargins(24, 24, 24, 24);
        frame->addWidget(new TavikPanel(title, symbol, nullptr, body));
        frame->addStretch(1);
        auto* page = new QWidget;
        page->setLayout(frame);
        window.reset(tavikWallpaper(page));
        window->resize(620, 40 + 70 * int(rows.size()) + 60);
        window->move(0, 0);
    }

    std::unique_ptr<QWidget> window;
};

Meeting meeting(const QString& title, int startHour, int startMinute, int minutes)
{
    Meeting m;
    m.id = title;
    m.title = title;
    m.start = seoul(15, startHour, startMinute);
    m.end = m.start.addSecs(minutes * 60);
    return m;
}

} // namespace

class TestTodayRowScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-today-rows"_s));
        ScreenshotDir::useKoreanLocale();
        ThemeController::shared().setThemeMode(u"light"_s);
    }
    void cleanupTestCase() { ScreenshotDir::resetLocale(); }
    void meetingRows();
    void documentRows();
    void taskSheet();
    void summarySheet();

private:
    QDir m_dir;
};

void TestTodayRowScreens::meetingRows()
{
    // The clock of the fixture: 10:00 in Seoul.
    const TempHome home{"Asia/Seoul"};
    const FakeClock clock{seoul(15, 10)};
    Meeting attended = meeting(u"주간 스프린트 계획"_s, 8, 30, 60);
    attended.url = QUrl(u"https://meet.example.com/abc-defg-hij"_s);
    attended.attendees = {u"김하늘"_s, u"이도윤"_s, u"박서연"_s, u"최민준"_s};
    attended.calendarName = u"업무"_s;
    Meeting locked = meeting(u"고객사 제안 미팅 (녹음됨)"_s, 9, 0, 30);
    locked.calendarName = u"업무"_s;
    Meeting ongoing = meeting(u"디자인 리뷰"_s, 9, 45, 45);
    ongoing.url = QUrl(u"https://meet.example.com/xyz"_s);
    ongoing.attendees = {u"정유진"_s};
    Meeting past = meeting(u"아침 스탠드업"_s, 7, 0, 15);
    Meeting upcoming = meeting(u"<b>분기 목표</b> & 예산 검토 — 아주 긴 제목이 한 줄을 넘으면 잘려서 보이는지 확인"_s,
                               14, 0, 90);
    upcoming.url = QUrl(u"javascript:alert(1)"_s); // no link button
    upcoming.attendees = {u"김하늘"_s, u"이도윤"_s, u"박서연"_s, u"최민준"_s, u"한지우"_s, u"오세훈"_s};
    upcoming.calendarName = u"팀 캘린더"_s;
    Meeting empty = meeting(u"길이 없는 일정"_s, 16, 0, 0);

    auto none = [] {};
    QList<QWidget*> rows{
        new MeetingRow(attended, true, false, none, none, none),
        new MeetingRow(locked, true, true, none, none, none),
        new MeetingRow(ongoing, false, false, none, none, none),
        new MeetingRow(past, false, false, none, none, none),
        new MeetingRow(upcoming, false, false, none, none, none),
        new MeetingRow(empty, false, false, none, none, none),
    };
    PanelWindow panel(u"오늘 회의"_s, u"calendar"_s, rows);
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get(), TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(*panel.window, m_dir, u"today-meeting-rows"_s));

    auto* row = static_cast<MeetingRow*>(rows[2]);
    row->askToDelete();
    QMessageBox* box = row->deleteDialog();
    QVERIFY(QTest::qWaitForWindowExposed(box, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(*box, m_dir, u"today-meeting-delete"_s));
    box->reject();
}

void TestTodayRowScreens::documentRows()
{
    const QDateTime at = seoul(15, 9);
    const QList<std::tuple<QString, QString, double, bool>> docs{
        {u"sheet"_s, u"2026 예산 집계"_s, 1500, true},
        {u"doc"_s, u"주간 보고서 초안"_s, 1499, true},
        {u"slide"_s, u"분기 발표 자료"_s, 300, false},
        {u"form"_s, u"워크숍 참가 신청"_s, 299, false},
        {u"word"_s, u"계약서 검토본.docx"_s, 4000, true},
        {u"excel"_s, u"<b>재고</b> & 발주.xlsx"_s, 60, false},
        {u"ppt"_s, u"제안서 — 아주 긴 파일 이름이 한 줄을 넘으면 잘려서 보이는지 확인하는 예시.pptx"_s, 900, true},
    };
    QList<QWidget*> rows;
    for (const auto& [kind, title, seconds, edited] : docs) {
        const QString id = kind == u"word" || kind == u"excel" || kind == u"ppt" ? u"office:/tmp/"_s + title : u"id1"_s;
        rows.append(new GwsDocRow(GoogleDocActivityModel::make(id, kind, title, {}, edited, seconds, at, at), seconds));
    }
    PanelWindow panel(u"오늘 작업한 문서"_s, u"doc.text"_s, rows);
    panel.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get(), TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(*panel.window, m_dir, u"today-doc-rows"_s));
}

void TestTodayRowScreens::taskSheet()
{
    Fixture f;
    const auto task = f.add(u"결제 API 연동 <b>마무리</b>"_s, seoul(18, 17));
    task->setNotes(u"토큰 갱신 오류 확인\n통합 테스트 추가"_s);
    f.save();
    QWidget window;
    window.resize(900, 700);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    const TodayTaskDetailSheet::Sessions sessions{
        session(task->id(), seoul(15, 8), 1800, u"github.com"_s),
        session(task->id(), seoul(15, 8, 15), 1800, u"github.com"_s),
        session(task->id(), seoul(15, 9), 1200, u"jira.example.com"_s),
        session(task->id(), seoul(15, 9, 30), 300, std::nullopt),
    };
    const QPointer<TodayTaskDetailSheet> sheet =
        TodayTaskDetailSheet::present(f.context(), task, sessions, &window, f.api);
    QVERIFY(QTest::qWaitForWindowExposed(sheet, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-task-sheet"_s));
    delete sheet;
    QVERIFY(Settle::pushes({&f.backend, &f.fakeAI}));
    QCOMPARE(f.taskRequests(), QStringList());
}

void TestTodayRowScreens::summarySheet()
{
    reportWorld::ReportWorld world;
    QWidget window;
    window.resize(900, 700);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    const QPointer<DailySummarySheet> sheet = DailySummarySheet::present(world.state, &window);
    QVERIFY(QTest::qWaitForWindowExposed(sheet, TestWait::eventuallyMs));
    QCOMPARE(sheet->content(), DailySummarySheet::Content::nothing);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-summary-nothing"_s));

    // The answer is held until both shots are taken.
    world.ai.enqueue({.hang = true});
    world.state.report().generateDailySummary();
    QTRY_COMPARE(sheet->content(), DailySummarySheet::Content::busy);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-summary-busy"_s));
    QTRY_COMPARE(world.ai.inFlight(), 1);
    world.ai.answerHanging({.body = AiTest::answer(u"새 보고"_s)});
    QTRY_VERIFY(!world.state.automation().isAIBusy());

    world.state.report().generateDailySummary();
    QTRY_VERIFY(!world.state.automation().isAIBusy());
    QCOMPARE(sheet->content(), DailySummarySheet::Content::report);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-summary-report"_s));

    world.ai.enqueue({.hang = true});
    world.state.report().generateDailySummary();
    QVERIFY(world.state.automation().isAIBusy());
    QCOMPARE(sheet->content(), DailySummarySheet::Content::report);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-summary-busy-kept"_s));
    QTRY_COMPARE(world.ai.inFlight(), 1);
    world.ai.answerHanging({.body = AiTest::answer(u"새 보고"_s)});
    QTRY_VERIFY(!world.state.automation().isAIBusy());

    world.ai.enqueue({.status = 500});
    world.state.report().generateDailySummary();
    QTRY_VERIFY(!world.state.automation().isAIBusy());
    QCOMPARE(sheet->content(), DailySummarySheet::Content::report);
    QVERIFY(Screenshots::shoot(*sheet, m_dir, u"today-summary-failure"_s));
    delete sheet;
}

QTEST_MAIN(TestTodayRowScreens)
#include "test_today_row_screens.moc"
