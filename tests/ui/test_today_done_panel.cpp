// The done panel over a real store file: done groups, visited pages and
// their AI summary against the fake AI server.
#include "ui/TodayPanelFixture.h"

#include "support/OpenedUrls.h"

#include "TavikApp/State/Today/TodayBrowserSummary.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Dashboard/DoneGroupRow.h"
#include "TavikApp/UI/Dashboard/DoneRow.h"
#include "TavikApp/UI/Dashboard/TodayDonePanel.h"
#include "TavikApp/UI/Dashboard/TodayPageRow.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QAbstractButton>

using namespace TodayPanelTest;

namespace {

struct DoneBench : PanelBench<TodayDonePanel>
{
    explicit DoneBench(bool withKey = true) : PanelBench(withKey) { panel = new TodayDonePanel(*today, frame.get()); }
    // A visited page of `seconds` today.
    void page(const QString& url, double seconds, const std::optional<QString>& title = {},
              const std::optional<QString>& domain = u"pages.example"_s)
    {
        session(at(14, 9), seconds, {}, title, url, domain);
    }
    QStringList pageTitles() const
    {
        QStringList out;
        for (auto* row : panel->pageRows())
            out << row->titleLabel()->text();
        return out;
    }
};

} // namespace

class TestTodayDonePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thirtyOneGroupsGiveThirtyRows();
    void rowsFollowTheStoreInPlace();
    void emptyDay_data();
    void emptyDay();
    void pagesHeaderCountsEveryPage();
    void pageRowColumns();
    void openButtonOnlyForWebAddresses_data();
    void openButtonOnlyForWebAddresses();
    void pageRowsKeepTheirWidgets();
    void summaryStates();
    void firstFailureShowsOnlyTheError();
    void withoutKeyNoButtonButTheSummaryStays();
};

void TestTodayDonePanel::thirtyOneGroupsGiveThirtyRows()
{
    DoneBench b;
    for (int i = 0; i < 31; ++i)
        b.taskAt(u"done%1"_s.arg(i), i, true);
    b.commit();
    b.show();
    QCOMPARE(b.today->snapshot().doneGroups.size(), 31);
    QCOMPARE(b.rowTitles(), countingDown(u"done"_s, 30, 1));
    QCOMPARE(b.panel->findChildren<DoneGroupRow*>().size(), 30);
    QVERIFY(!b.panel->emptyState()->isVisible());
    QVERIFY(!b.panel->divider()->isVisible());
}

void TestTodayDonePanel::rowsFollowTheStoreInPlace()
{
    DoneBench b;
    const auto older = b.taskAt(u"older"_s, 0, true);
    const auto newer = b.taskAt(u"newer"_s, 5, true);
    const auto extra = b.taskAt(u"extra"_s, 10, true);
    const QUuid group = QUuid::createUuid();
    newer->setManualGroupId(group);
    extra->setManualGroupId(group);
    b.commit();
    b.show();
    const QList<DoneGroupRow*> before = b.panel->groupRows();
    QCOMPARE(b.rowTitles(), (QStringList{u"newer"_s, u"older"_s}));
    before.first()->setExpanded(true);
    DoneRow* representative = before.first()->representativeDoneRow();

    // One new session: the same widgets, the new time drawn in place.
    b.session(at(14, 12), 600, newer->id());
    b.commit();
    QCOMPARE(b.panel->groupRows(), before);
    QVERIFY(before.first()->expanded());
    QCOMPARE(before.first()->representativeDoneRow(), representative);
    QCOMPARE(representative->tracked(), 600.0);

    // Opening a row opens the task's detail sheet.
    Q_EMIT before.last()->openRequested(older->id());
    QCOMPARE(b.today->detailTaskId(), std::optional(older->id()));

    // A task reopened leaves; the other row stays.
    older->setIsCompleted(false);
    older->setCompletedAt(std::nullopt);
    b.commit();
    QCOMPARE(b.panel->groupRows(), QList<DoneGroupRow*>{before.first()});
}

void TestTodayDonePanel::emptyDay_data()
{
    QTest::addColumn<bool>("pages");
    QTest::newRow("no task, no page") << false;
    QTest::newRow("no task, pages") << true;
}

void TestTodayDonePanel::emptyDay()
{
    QFETCH(bool, pages);
    DoneBench b;
    if (pages)
        b.page(u"https://a.example/x"_s, 60);
    b.commit();
    b.show();
    QVERIFY(b.panel->emptyState()->isVisible());
    QCOMPARE(b.panel->emptyState()->messageLabel()->text(), TodayDonePanel::emptyText);
    QVERIFY(b.panel->groupRows().isEmpty());
    QCOMPARE(b.panel->divider()->isVisible(), pages);
    QCOMPARE(b.panel->pagesHeader()->isVisible(), pages);
    QCOMPARE(b.panel->pageRows().size(), pages ? 1 : 0);
    QVERIFY(!b.panel->summaryBox()->isVisible());
    QVERIFY(!b.panel->errorLine()->isVisible());
}

void TestTodayDonePanel::pagesHeaderCountsEveryPage()
{
    DoneBench b;
    double total = 0;
    for (int i = 1; i <= 14; ++i) {
        b.page(u"https://p%1.example/"_s.arg(i), 60.0 * i, u"page %1"_s.arg(i));
        total += 60.0 * i;
    }
    b.commit();
    b.show();
    QCOMPARE(b.panel->pagesTotal()->text(), u"14페이지 · 합계 "_s + ReportBuilder::format(total));
    QCOMPARE(b.panel->pagesTotal()->text(), u"14페이지 · 합계 1h 45m"_s);
    QStringList ten;
    for (int i = 14; i >= 5; --i)
        ten << u"page %1"_s.arg(i);
    QCOMPARE(b.pageTitles(), ten);
    QCOMPARE(b.panel->pageRows().first()->timeLabel()->text(), u"14m"_s);
}

void TestTodayDonePanel::pageRowColumns()
{
    DoneBench b;
    b.page(u"https://untitled.example/a?b=1"_s, 300, std::nullopt, u""_s);
    b.page(u"https://titled.example/"_s, 200, u"<b>굵게</b>"_s, u"titled.example"_s);
    b.commit();
    b.show();
    const auto rows = b.panel->pageRows();
    QCOMPARE(rows.size(), 2);
    // An untitled page shows its URL; an empty domain shows nothing.
    QCOMPARE(rows.at(0)->titleLabel()->text(), u"https://untitled.example/a?b=1"_s);
    QVERIFY(!rows.at(0)->domainLabel()->isVisible());
    QCOMPARE(rows.at(1)->titleLabel()->text(), u"<b>굵게</b>"_s);
    QCOMPARE(rows.at(1)->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(rows.at(1)->titleLabel()->toolTip(), OutsideText::toolTip(u"https://titled.example/"_s));
    QVERIFY(rows.at(1)->domainLabel()->isVisible());
    QCOMPARE(rows.at(1)->domainLabel()->text(), u"titled.example"_s);
    QCOMPARE(rows.at(1)->openButton()->toolTip(), u"바로가기"_s);
}

void TestTodayDonePanel::openButtonOnlyForWebAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("button");
    QTest::newRow("https") << u"https://docs.example/x?y=1"_s << true;
    QTest::newRow("http") << u"http://intranet.example/"_s << true;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("path") << u"/home/user/notes.txt"_s << false;
    QTest::newRow("no host") << u"https:///nohost"_s << false;
    QTest::newRow("not a URL") << u"ht tp://x y"_s << false;
}

void TestTodayDonePanel::openButtonOnlyForWebAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, button);
    DoneBench b;
    b.page(url, 120, u"page"_s);
    b.commit();
    b.show();
    QCOMPARE(b.panel->pageRows().size(), 1);
    TodayPageRow* row = b.panel->pageRows().first();
    QCOMPARE(row->openButton()->isVisible(), button);
    QCOMPARE(row->titleLabel()->text(), u"page"_s);
    OpenedUrls opened;
    row->openButton()->click();
    QCOMPARE(opened.urls, button ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
}

void TestTodayDonePanel::pageRowsKeepTheirWidgets()
{
    DoneBench b;
    b.page(u"https://a.example/"_s, 120, u"A"_s);
    b.page(u"https://b.example/"_s, 60, u"B"_s);
    b.commit();
    const auto before = b.panel->pageRows();
    // More time on B moves it first; both rows stay the same widgets.
    b.page(u"https://b.example/"_s, 120, u"B2"_s);
    b.commit();
    const auto after = b.panel->pageRows();
    QCOMPARE(after, (QList<TodayPageRow*>{before.at(1), before.at(0)}));
    QCOMPARE(after.at(0)->titleLabel()->text(), u"B2"_s);
    QCOMPARE(after.at(0)->timeLabel()->text(), u"3m"_s);
}

void TestTodayDonePanel::summaryStates()
{
    DoneBench b;
    b.page(u"https://a.example/"_s, 600, u"A"_s, u"a.example"_s);
    b.commit();
    b.show();
    TavikPillButton* button = b.panel->summaryButton();
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), u"AI 요약"_s);
    QCOMPARE(button->toolTip(), u"들어간 페이지 활동으로 오늘 한 일 요약"_s);

    // While it runs: a spinner in place of the label, and no second press.
    b.fakeAI.enqueue({.body = AiTest::answer(u"  <i>문서</i> 작업이 많았어요.\n"_s), .delayMs = 400});
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    QVERIFY(b.panel->summarySpinner()->isVisible());
    QCOMPARE(button->text(), QString());
    QTRY_VERIFY(b.panel->summaryBox()->isVisible());
    QVERIFY(button->isEnabled());
    QVERIFY(!b.panel->summarySpinner()->isVisible());
    QCOMPARE(button->text(), u"AI 요약"_s);
    QCOMPARE(b.panel->summaryText()->text(), u"<i>문서</i> 작업이 많았어요."_s);
    QCOMPARE(b.panel->summaryText()->textFormat(), Qt::PlainText);
    QVERIFY(b.panel->summaryText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!b.panel->errorLine()->isVisible());
    QCOMPARE(b.fakeAI.requestCount(), 1);

    // A failed second run keeps the old box, with the error below it.
    b.fakeAI.enqueue({.status = 500, .delayMs = 200});
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(b.panel->summaryBox()->isVisible());
    QTRY_VERIFY(b.panel->errorLine()->isVisible());
    QCOMPARE(b.panel->errorLine()->text(), TodayBrowserSummary::failureText);
    QCOMPARE(b.panel->errorLine()->textFormat(), Qt::PlainText);
    QVERIFY(b.panel->summaryBox()->isVisible());
    QCOMPARE(b.panel->summaryText()->text(), u"<i>문서</i> 작업이 많았어요."_s);
    QVERIFY(b.panel->summaryBox()->mapTo(b.panel, QPoint()).y() < b.panel->errorLine()->mapTo(b.panel, QPoint()).y());

    // Hiding clears both; a later snapshot keeps them hidden.
    QCOMPARE(b.panel->hideSummaryButton()->toolTip(), u"요약 숨기기"_s);
    QTest::mouseClick(b.panel->hideSummaryButton(), Qt::LeftButton);
    QVERIFY(!b.panel->summaryBox()->isVisible());
    QVERIFY(!b.panel->errorLine()->isVisible());
    b.page(u"https://b.example/"_s, 60);
    b.commit();
    QVERIFY(!b.panel->summaryBox()->isVisible());
    QVERIFY(!b.panel->errorLine()->isVisible());
}

void TestTodayDonePanel::firstFailureShowsOnlyTheError()
{
    DoneBench b;
    b.page(u"https://a.example/"_s, 600, u"A"_s, u"a.example"_s);
    b.commit();
    b.show();
    b.fakeAI.enqueue({.status = 500});
    b.panel->runBrowserSummary();
    QTRY_VERIFY(b.panel->errorLine()->isVisible());
    QVERIFY(!b.panel->summaryBox()->isVisible());
    QVERIFY(!b.panel->hideSummaryButton()->isVisible());
    // The next run clears it at its start.
    b.fakeAI.enqueue({.body = AiTest::answer(u"요약"_s), .delayMs = 300});
    b.panel->runBrowserSummary();
    QVERIFY(!b.panel->errorLine()->isVisible());
    QTRY_VERIFY(b.panel->summaryBox()->isVisible());
}

void TestTodayDonePanel::withoutKeyNoButtonButTheSummaryStays()
{
    DoneBench b;
    b.page(u"https://a.example/"_s, 600, u"A"_s, u"a.example"_s);
    b.commit();
    b.show();
    b.fakeAI.enqueue({.body = AiTest::answer(u"요약"_s)});
    b.panel->runBrowserSummary();
    QTRY_VERIFY(b.panel->summaryBox()->isVisible());
    AiTest::setKey({});
    b.page(u"https://a.example/"_s, 60);
    b.commit();
    QVERIFY(!b.panel->summaryButton()->isVisible());
    QVERIFY(b.panel->summaryBox()->isVisible());
    QVERIFY(b.panel->pagesTotal()->isVisible());
}

QTEST_MAIN(TestTodayDonePanel)
#include "test_today_done_panel.moc"
