// The report screen offscreen: what shows in each state, the copy and its
// reset, and that the rendered report loads nothing and opens only web links.
// The states come from real runs of the central state on a store file, its AI
// on a loopback stand-in, its calendar without access, in Seoul's time.
#include "ReportWorld.h"
#include "TavikApp/State/AIAutomationController.h"

#include "support/OpenedUrls.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Report/ReportTextView.h"
#include "TavikApp/UI/Report/ReportView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextTable>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace reportWorld;

class TestReportView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void emptyScreen();
    void states_data();
    void states();
    void autoReportText();
    void copyResets();
    void safeRendering();
    void textFollowsAppearance();

private:
    std::unique_ptr<TestBackend> m_logBackend;
};

void TestReportView::initTestCase()
{
    // Log lines go nowhere: the backend that would take them refuses.
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}

void TestReportView::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestReportView::emptyScreen()
{
    TempHome home;
    AiTest::setKey({});
    AppState state;
    ReportView view(state);
    view.resize(800, 900);
    view.show();
    QVERIFY(view.emptyState()->isVisible());
    QVERIFY(!view.copyButton()->isVisible());
    QVERIFY(!view.generateButton()->isEnabled());
    QVERIFY(view.aiBadge()->isVisible());
    QVERIFY(!view.autoReportLabel()->isVisible());
    QVERIFY(!view.busyPanel()->isVisible());
    // The key set while open: read again when the screen is drawn.
    AiTest::setKey("k");
    view.refresh();
    QVERIFY(view.generateButton()->isEnabled());
    QVERIFY(!view.aiBadge()->isVisible());
}

void TestReportView::states_data()
{
    // Steps, in order: "no key" (the key removed), "report" (a run that
    // answers at once), "failure" (a run answered with a 500), "automatic"
    // (the automatic run at 17:30) and "running" (a run left going).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("result"); // "empty", "busy" or "report"
    QTest::addColumn<bool>("canGenerate");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("failure");
    QTest::addColumn<bool>("automatic");

    QTest::newRow("empty") << QStringList{} << u"empty"_s << true << false << false << false << false;
    QTest::newRow("no key") << QStringList{u"no key"_s} << u"empty"_s << false << false << true << false << false;
    QTest::newRow("busy without report") << QStringList{u"running"_s} << u"busy"_s << false << false << false << false
                                         << false;
    QTest::newRow("report") << QStringList{u"report"_s} << u"report"_s << true << true << false << false << false;
    QTest::newRow("report kept while busy")
        << QStringList{u"report"_s, u"running"_s} << u"report"_s << false << true << false << false << false;
    QTest::newRow("report kept after a failure")
        << QStringList{u"report"_s, u"failure"_s} << u"report"_s << true << true << false << true << false;
    QTest::newRow("automatic report") << QStringList{u"automatic"_s} << u"report"_s << true << true << false << false
                                      << true;
}

void TestReportView::states()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, result);
    ReportWorld world;
    AppState& state = world.state;
    ReportView view(state);
    view.resize(900, 1000);
    view.show();

    const bool running = steps.contains(u"running"_s);
    for (const QString& step : steps) {
        if (step == u"no key") {
            AiTest::setKey({});
            view.refresh();
        } else if (step == u"report" || step == u"failure" || step == u"running") {
            if (step == u"failure")
                world.ai.enqueue({.status = 500});
            if (step == u"running")
                world.ai.enqueue({.body = AiTest::answer(u"새 보고"_s), .delayMs = 1500});
            QVERIFY(view.generateButton()->isEnabled());
            view.generateButton()->click();
            QVERIFY(state.automation().isAIBusy());
            if (step != u"running")
                QTRY_VERIFY(!state.automation().isAIBusy());
        } else if (step == u"automatic") {
            state.report().checkAndFireAutoReport();
            QTRY_VERIFY(state.report().lastAutoReportAt().has_value());
        }
    }

    QCOMPARE(view.emptyState()->isVisible(), result == u"empty");
    QCOMPARE(view.busyPanel()->isVisible(), result == u"busy");
    QCOMPARE(view.reportSurface()->isVisible(), result == u"report");
    if (result == u"empty") {
        auto* picture = qobject_cast<TavikIllustrationView*>(view.emptyState()->picture());
        QVERIFY(picture);
        QCOMPARE(picture->illustration(), TavikIllustration::hammock);
    }
    if (result == u"report")
        QCOMPARE(view.reportText()->report(), firstReport);
    QTEST(view.generateButton()->isEnabled(), "canGenerate");
    QCOMPARE(view.generateButton()->text(), running ? u"생성 중…"_s : u"지금 생성"_s);
    QCOMPARE(view.buttonSpinner()->isVisible(), running);
    QTEST(view.copyButton()->isVisible(), "copy");
    QTEST(view.aiBadge()->isVisible(), "badge");
    QTEST(view.failureLabel()->isVisible(), "failure");
    if (view.failureLabel()->isVisible())
        QCOMPARE(view.failureLabel()->text(), DailyReportController::reportFailedText);
    QTEST(view.autoReportLabel()->isVisible(), "automatic");
    if (view.autoReportLabel()->isVisible()) {
        QCOMPARE(view.autoReportLabel()->text(), u"최근 자동 생성: 2026. 12. 14. 오후 5:30:00"_s);
        QCOMPARE(view.autoReportLabel()->color(), Theme::success);
    }

    if (running) {
        // When the run ends its report replaces what was shown.
        QTRY_VERIFY(!state.automation().isAIBusy());
        QVERIFY(view.reportSurface()->isVisible());
        QVERIFY(!view.busyPanel()->isVisible());
        QCOMPARE(view.reportText()->report(), u"새 보고"_s);
        QVERIFY(view.copyButton()->isVisible());
        QCOMPARE(view.generateButton()->text(), u"지금 생성"_s);
        QVERIFY(!view.buttonSpinner()->isVisible());
        QVERIFY(view.generateButton()->isEnabled());
    }
}

void TestReportView::autoReportText()
{
    const QDateTime moment(QDate(2025, 3, 5), QTime(17, 31, 12), QTimeZone("Asia/Seoul"));
    TempHome home("Asia/Seoul");
    QCOMPARE(ReportView::autoReportText(moment, QLocale(u"ko_KR"_s)), u"최근 자동 생성: 2025. 3. 5. 오후 5:31:12"_s);
}

void TestReportView::copyResets()
{
    {
        FakeScheduler scheduler;
        TempHome home;
        AppState state;
        ReportView view(state);
        view.show();
        QVERIFY(!view.copyButton()->isVisible());
        view.copyButton()->click(); // nothing to copy
        QVERIFY(!view.isCopied());
        QCOMPARE(scheduler.count(u"ReportView.copied"_s), 0);
    }

    ReportWorld world;
    auto view = std::make_unique<ReportView>(world.state);
    view->show();
    view->generateButton()->click();
    QTRY_VERIFY(view->copyButton()->isVisible());
    QGuiApplication::clipboard()->setText(u"before"_s);

    // The markdown exactly as the AI wrote it, its table and markup too.
    view->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), firstReport);
    QCOMPARE(QGuiApplication::clipboard()->text(), world.state.report().lastSummaryMarkdown());
    QCOMPARE(view->copyButton()->text(), u"복사됨"_s);
    const QList<FakeScheduler::Entry> jobs = world.scheduler.jobs();
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first().name, u"ReportView.copied"_s);
    QCOMPARE(jobs.first().interval, 1500ms);

    // A second press 1 s later: "복사" comes back 1.5 s after the first.
    world.scheduler.advance(1000ms);
    view->copyButton()->click();
    QCOMPARE(world.scheduler.count(u"ReportView.copied"_s), 2);
    world.scheduler.advance(499ms);
    QCOMPARE(view->copyButton()->text(), u"복사됨"_s);
    world.scheduler.advance(1ms);
    QCOMPARE(view->copyButton()->text(), u"복사"_s);
    QVERIFY(!view->isCopied());
    world.scheduler.advance(1000ms);
    QCOMPARE(view->copyButton()->text(), u"복사"_s);

    // Leaving the screen keeps the reset; the screen gone takes it along.
    view->copyButton()->click();
    view->hide();
    QCOMPARE(world.scheduler.count(u"ReportView.copied"_s), 1);
    view.reset();
    QCOMPARE(world.scheduler.count(u"ReportView.copied"_s), 0);
    world.scheduler.advance(2000ms);
}

void TestReportView::safeRendering()
{
    const OpenedUrls recorder({u"https"_s, u"http"_s, u"file"_s, u"javascript"_s});
    ReportTextView text;
    text.setReport(
        u"<b>x</b> <img src=\"file:///etc/hostname\">\n\n![a](file:///etc/hostname)\n\n| h |\n|---|\n| c |\n"_s);
    const QString plain = text.document()->toPlainText();
    QVERIFY2(plain.contains(u"<b>x</b>"_s), qPrintable(plain));
    QVERIFY2(plain.contains(u"<img src=\"file:///etc/hostname\">"_s), qPrintable(plain));
    QVERIFY2(plain.contains(u'a'), qPrintable(plain));
    QVERIFY(text.document()->toHtml().contains(u"<table"_s));
    QVERIFY(!text.loadResource(QTextDocument::ImageResource, QUrl(u"file:///etc/hostname"_s)).isValid());
    for (const QString& link : {u"javascript:alert(1)"_s, u"file:///etc/passwd"_s, u"https://example.com/a?b=1"_s})
        Q_EMIT text.anchorClicked(QUrl(link));
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(u"https://example.com/a?b=1"_s)});
}

void TestReportView::textFollowsAppearance()
{
    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(u"light"_s);
    ReportTextView text;
    text.setReport(u"본문 [링크](https://example.com)\n\n| 작업 | 시간 |\n|---|---|\n| API | 1시간 |\n"_s);
    const QList<QTextFrame*> frames = text.document()->rootFrame()->childFrames();
    QCOMPARE(frames.size(), 1);
    auto* table = qobject_cast<QTextTable*>(frames.first());
    QVERIFY(table);
    for (const auto& [mode, appearance] :
         {std::pair{u"dark"_s, Appearance::dark}, std::pair{u"light"_s, Appearance::light}}) {
        theme.setThemeMode(mode);
        QCOMPARE(text.palette().color(QPalette::Text), Theme::text.resolve(appearance));
        QCOMPARE(text.palette().color(QPalette::Link), Theme::link.resolve(appearance));
        QCOMPARE(table->format().borderBrush().color(), Theme::border.resolve(appearance));
    }
}

QTEST_MAIN(TestReportView)
#include "test_report_view.moc"
