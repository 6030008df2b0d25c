// The dashboard's two sheets. The task sheet: what it sends (nothing on
// opening and closing, one ordered PUT per keystroke, nothing once its task
// is gone), notes and due date as stored, and the tracked time. The summary
// sheet: its three contents, the copy and its reset.
#include "ReportWorld.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TaskListFixture.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Dashboard/DailySummarySheet.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

QStringList sentTitles(const Fixture& f)
{
    QStringList out;
    for (const auto& r : f.backend.requests())
        if (r.method == "PUT")
            out.append(QJsonDocument::fromJson(r.body).object().value(u"title"_s).toString());
    return out;
}

} // namespace

class TestTodaySheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void openAndCloseSendNothing();
    void keystrokesPushInOrder();
    void notesAsStored();
    void dueDate();
    void failedSaveStillPushes();
    void deletedTaskWritesNothing();
    void trackedTime();
    void summaryContents_data();
    void summaryContents();
    void summaryCopy();
    void summaryClosedMidRun();
    void textAreasFollowAppearance();
};

void TestTodaySheets::openAndCloseSendNothing()
{
    Fixture f;
    const auto task = f.add(u"<b>x</b>"_s, seoul(16, 12));
    task->setNotes(u"메모"_s);
    f.save();
    QWidget window;
    window.show();
    QPointer<TodayTaskDetailSheet> sheet = TodayTaskDetailSheet::present(f.context(), task, {}, &window, f.api);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->titleField()->text(), u"<b>x</b>"_s);
    QCOMPARE(sheet->notesField()->toPlainText(), u"메모"_s);
    QVERIFY(!sheet->doneBadge()->isVisibleTo(sheet));
    QVERIFY(sheet->clearButton()->isVisibleTo(sheet));
    sheet->closeButton()->click();
    QTRY_VERIFY(sheet.isNull());
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
    QVERIFY(!f.context().hasChanges());
}

void TestTodaySheets::keystrokesPushInOrder()
{
    Fixture f;
    const auto task = f.add(QString(), std::nullopt, true);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    QVERIFY(sheet.doneBadge()->isVisible());
    f.backend.enqueue({.body = BackendFixtures::bytes(u"TaskPayload"_s), .delayMs = 500});
    QTest::keyClicks(sheet.titleField(), u"abc"_s);
    QCOMPARE(f.stored(task->id(), u"title"_s), u"abc"_s);
    f.settle();
    QTRY_COMPARE(sentTitles(f), (QStringList{u"a"_s, u"ab"_s, u"abc"_s}));
    QCOMPARE(f.taskRequests().size(), 3);
}

void TestTodaySheets::notesAsStored()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    task->setNotes(u"ab"_s);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    sheet.notesField()->selectAll();
    QTest::keyClick(sheet.notesField(), Qt::Key_Delete);
    QCOMPARE(f.stored(task->id(), u"notes"_s), u"NULL"_s);
    QTest::keyClicks(sheet.notesField(), u"  "_s);
    QCOMPARE(task->notes(), std::optional(u"  "_s));
    QCOMPARE(f.stored(task->id(), u"quote(notes)"_s), u"'  '"_s);
    QTRY_COMPARE(f.taskRequests().size(), 3);
}

void TestTodaySheets::dueDate()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    // Undated: today shown, nothing written, no "Clear".
    QCOMPARE(sheet.dateField()->date(), QDate(2026, 12, 15));
    QVERIFY(!sheet.clearButton()->isVisible());
    // The day already shown, picked in the popup: stored with the time of now.
    emit sheet.dateField()->calendarWidget()->clicked(QDate(2026, 12, 15));
    QCOMPARE(task->dueDate(), std::optional(seoul(15, 10)));
    QVERIFY(sheet.clearButton()->isVisible());
    // Another day keeps the time of day.
    f.clock.advance(3 * 3600 * 1000);
    sheet.dateField()->setDate(QDate(2026, 12, 18));
    QCOMPARE(task->dueDate(), std::optional(seoul(18, 10)));
    QVERIFY(f.stored(task->id(), u"dueDate"_s) != u"NULL"_s);
    sheet.clearButton()->click();
    QCOMPARE(f.stored(task->id(), u"dueDate"_s), u"NULL"_s);
    QVERIFY(!sheet.clearButton()->isVisible());
    QTRY_COMPARE(f.taskRequests().size(), 3);
}

void TestTodaySheets::failedSaveStillPushes()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    f.refuseTaskWrites();
    QTest::keyClick(sheet.titleField(), Qt::Key_X);
    QCOMPARE(task->title(), u"tx"_s);
    QTRY_COMPARE(sentTitles(f), QStringList{u"tx"_s});
    // Logged as the task screens log it.
    const QStringList lines = logLines(u"TaskOperations"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"TaskOperations: saving the task failed: "_s), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(u"refused by trigger"_s), qPrintable(lines.first()));
    f.allowTaskWrites();
}

void TestTodaySheets::deletedTaskWritesNothing()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    f.context().remove(task);
    f.save();
    QTest::keyClick(sheet.titleField(), Qt::Key_X);
    sheet.notesField()->setPlainText(u"n"_s);
    sheet.saveTask();
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
    QVERIFY(!f.context().hasChanges());
}

void TestTodaySheets::trackedTime()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    const auto other = f.add(u"o"_s);
    f.save();
    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    sheet.show();
    QCOMPARE(sheet.totalLabel()->text(), u"0m"_s);
    QVERIFY(sheet.findChildren<TavikLabel*>(u"domain"_s).isEmpty());

    sheet.setSessions({
        session(task->id(), seoul(15, 10), 1800), session(task->id(), seoul(15, 10, 15), 1800),
        session(task->id(), seoul(10, 8), 600, u"old.com"_s),        // an earlier day
        session(task->id(), seoul(15, 12), 300, u"old.com"_s, true), // filtered
        session(task->id(), seoul(15, 13), 60, std::nullopt),        // no domain
        session(other->id(), seoul(15, 14), 999, u"a.com"_s),        // another task
        session(std::nullopt, seoul(15, 15), 999, u"a.com"_s),       // none
    });
    QCOMPARE(sheet.totalLabel()->text(), u"1h 1m"_s); // 45 + 10 + 5 + 1 minutes
    const auto rows = sheet.domainRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QPair<QString, double>(u"a.com"_s, 3600)));
    QCOMPARE(rows[1], (QPair<QString, double>(u"old.com"_s, 900)));
    QCOMPARE(rows[2], (QPair<QString, double>(u"(none)"_s, 60)));
    QCOMPARE(sheet.findChildren<TavikLabel*>(u"domainSeconds"_s).first()->text(), u"1h 0m"_s);

    sheet.setSessions({session(task->id(), seoul(15, 10), 1800), session(task->id(), seoul(15, 10, 15), 1800)});
    QCOMPARE(sheet.totalLabel()->text(), u"45m"_s);

    // Edits of the task leave the totals be: they follow the sessions only.
    const QPointer<TavikLabel> shown = sheet.findChildren<TavikLabel*>(u"domainSeconds"_s).first();
    QTest::keyClicks(sheet.titleField(), u"x"_s);
    QCOMPARE(task->title(), u"tx"_s);
    QVERIFY(shown);
    QCOMPARE(sheet.findChildren<TavikLabel*>(u"domainSeconds"_s).first(), shown.data());
}

void TestTodaySheets::summaryContents_data()
{
    // Steps: "report" (a run answered at once), "failure" (a run answered
    // with a 500), "running" (a run left going).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("content");
    QTest::addColumn<bool>("canRegenerate");
    QTest::addColumn<bool>("failure");
    using C = DailySummarySheet::Content;
    QTest::newRow("nothing") << QStringList{} << int(C::nothing) << true << false;
    QTest::newRow("busy") << QStringList{u"running"_s} << int(C::busy) << false << false;
    QTest::newRow("report") << QStringList{u"report"_s} << int(C::report) << true << false;
    QTest::newRow("old report while busy")
        << QStringList{u"report"_s, u"running"_s} << int(C::report) << false << false;
    QTest::newRow("old report after a failure")
        << QStringList{u"report"_s, u"failure"_s} << int(C::report) << true << true;
}

void TestTodaySheets::summaryContents()
{
    QFETCH(QStringList, steps);
    QFETCH(int, content);
    reportWorld::ReportWorld world;
    DailySummarySheet sheet(world.state);
    sheet.show();
    QVERIFY(!world.state.automation().isAIBusy()); // showing starts nothing
    for (const QString& step : steps) {
        if (step == u"failure")
            world.ai.enqueue({.status = 500});
        if (step == u"running")
            world.ai.enqueue({.body = AiTest::answer(u"새 보고"_s), .delayMs = 1500});
        world.state.report().generateDailySummary();
        if (step != u"running")
            QTRY_VERIFY(!world.state.automation().isAIBusy());
    }
    QCOMPARE(int(sheet.content()), content);
    QTEST(sheet.regenerateButton()->isEnabled(), "canRegenerate");
    QCOMPARE(sheet.copyButton()->isVisible(), content == int(DailySummarySheet::Content::report));
    QTEST(sheet.failureLabel()->isVisible(), "failure");
    if (content == int(DailySummarySheet::Content::report))
        QCOMPARE(sheet.reportView()->toPlainText(), reportWorld::firstReport);
    QTRY_VERIFY(!world.state.automation().isAIBusy());
}

void TestTodaySheets::summaryCopy()
{
    const QString markdown = u"# 오늘\n\n- **한 일**\n<b>x</b>"_s;
    reportWorld::ReportWorld world(markdown);
    world.state.report().generateDailySummary();
    QTRY_VERIFY(!world.state.automation().isAIBusy());
    auto sheet = std::make_unique<DailySummarySheet>(world.state);
    sheet->show();
    QCOMPARE(sheet->reportView()->toPlainText(), markdown);
    sheet->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), markdown);
    QCOMPARE(sheet->copyButton()->text(), u"복사됨!"_s);
    world.scheduler.advance(500ms);
    sheet->copyButton()->click();
    world.scheduler.advance(999ms);
    QCOMPARE(sheet->copyButton()->text(), u"복사됨!"_s);
    world.scheduler.advance(1ms);
    QCOMPARE(sheet->copyButton()->text(), u"클립보드로 복사"_s);
    QVERIFY(!sheet->copied());
    // Closed before the reset: the reset goes with it.
    sheet->copyButton()->click();
    sheet.reset();
    QCOMPARE(world.scheduler.count(u"DailySummarySheet.copied"_s), 0);
    world.scheduler.advance(2000ms);
}

void TestTodaySheets::summaryClosedMidRun()
{
    reportWorld::ReportWorld world;
    world.ai.enqueue({.body = AiTest::answer(u"새 보고"_s), .delayMs = 500});
    QWidget window;
    window.show();
    QPointer<DailySummarySheet> sheet = DailySummarySheet::present(world.state, &window);
    world.state.report().generateDailySummary();
    QVERIFY(sheet->regenerateButton()->isEnabled() == false);
    sheet->closeButton()->click();
    QTRY_VERIFY(sheet.isNull());
    QTRY_VERIFY(!world.state.automation().isAIBusy());
    QCOMPARE(world.state.report().lastSummaryMarkdown(), std::optional(u"새 보고"_s));
}

// Sheets made in light, then turned dark: the notes field and the report turn
// with them (they kept a light field before).
void TestTodaySheets::textAreasFollowAppearance()
{
    ThemeController::shared().setThemeMode(u"light"_s);
    Fixture f;
    const auto task = f.add(u"t"_s);
    task->setNotes(u"메모"_s);
    f.save();
    TodayTaskDetailSheet taskSheet(f.context(), task, {}, f.api);
    reportWorld::ReportWorld world;
    world.state.report().generateDailySummary();
    QTRY_VERIFY(!world.state.automation().isAIBusy());
    DailySummarySheet summarySheet(world.state);
    summarySheet.resize(560, 480);
    ThemeController::shared().setThemeMode(u"dark"_s);
    QList<QPair<QColor, QColor>> looks;
    for (QPlainTextEdit* area : {taskSheet.notesField(), summarySheet.reportView()}) {
        const QImage shot = area->grab().toImage();
        looks.append({shot.pixelColor(shot.width() / 2, shot.height() / 2), area->palette().color(QPalette::Text)});
    }
    ThemeController::shared().setThemeMode(u"light"_s);
    for (const auto& [field, text] : looks) {
        QVERIFY2(field.lightness() < 110, qPrintable(field.name()));
        QVERIFY2(text.lightness() > 150, qPrintable(text.name()));
    }
}

QTEST_MAIN(TestTodaySheets)
#include "test_today_sheets.moc"
