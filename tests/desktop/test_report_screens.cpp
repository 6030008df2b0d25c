// The report screen on the headless desktop, light and dark: empty, busy,
// and a Korean report with a table from the automatic run. Set
// TAVIK_SCREENSHOT_DIR to keep the shots (default: a folder under /tmp).
#include "ScreenshotDir.h"
#include "TavikApp/State/AIAutomationController.h"
#include "Screenshots.h"
#include "ui/ReportWorld.h"

#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Report/ReportTextView.h"
#include "TavikApp/UI/Report/ReportView.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace reportWorld;

namespace {

const QString koreanReport = uR"(## 오늘 한 일
- **결제 API 연동**: 토큰 갱신 오류를 고치고 통합 테스트를 추가했습니다. ([OPS-142](https://jira.example.com/browse/OPS-142))
- 주간 회의: 다음 스프린트 범위를 정하고 배포 일정을 12월 18일로 합의했습니다.
- 고객 문의 메일 3건에 답장했습니다.

## 시간 배분
| 작업 | 시간 | 비고 |
|---|---:|---|
| 결제 API 연동 | 3시간 20분 | 리뷰 대기 |
| 주간 회의 | 1시간 | 회의록 공유 |
| 메일·채팅 | 45분 | |

## 내일 할 일
1. 리뷰 의견 반영 후 `release/1.4` 브랜치에 병합
2. 배포 체크리스트 작성)"_s;

} // namespace

class TestReportScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenshots();

private:
    std::unique_ptr<TestBackend> m_logBackend;
    QDir m_dir;
};

void TestReportScreens::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-report-screens"_s));
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
    ScreenshotDir::useKoreanLocale();
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestReportScreens::cleanupTestCase()
{
    ScreenshotDir::resetLocale();
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestReportScreens::screenshots()
{
    ReportWorld world(koreanReport);
    ReportView view(world.state);
    view.resize(1000, 1000);
    view.move(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QVERIFY(view.emptyState()->isVisible());
    QVERIFY(Screenshots::shoot(view, m_dir, u"report-empty"_s));

    // The answer is held until both shots are taken.
    world.ai.enqueue({.hang = true});
    view.generateButton()->click();
    QVERIFY(view.busyPanel()->isVisible());
    QVERIFY(Screenshots::shoot(view, m_dir, u"report-busy"_s));
    QTRY_COMPARE(world.ai.inFlight(), 1);
    world.ai.answerHanging({.body = AiTest::answer(u"수동 보고"_s)});
    QTRY_VERIFY(!world.state.automation().isAIBusy());

    world.state.report().checkAndFireAutoReport();
    QTRY_VERIFY(world.state.report().lastAutoReportAt().has_value());
    QCOMPARE(view.reportText()->report(), koreanReport);
    QVERIFY(view.autoReportLabel()->isVisible());
    QVERIFY(Screenshots::shoot(view, m_dir, u"report"_s));
}

QTEST_MAIN(TestReportScreens)
#include "test_report_screens.moc"
