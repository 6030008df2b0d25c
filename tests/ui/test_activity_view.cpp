// The activity review screen over a real store file with a fixed clock: the
// ranges, the domain totals, the unlinked rows and the manual link.
#include "ReviewSeeds.h"
#include "support/SqliteShell.h"
#include "support/Settle.h"
#include "support/TestBackend.h"
#include "TavikApp/UI/Activity/ActivityView.h"
#include "TavikApp/UI/Activity/RangePicker.h"
#include "TavikApp/UI/Activity/UnlinkedRow.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;
using Filter = ActivityView::DateFilter;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role).toString());
    return out;
}

// Shows the screen and lets its first computation run.
void showAndSettle(QWidget& view)
{
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

// The totals that a computation over the store file reads on a worker.
void awaitTotals(const ActivityReview& review)
{
    QTRY_VERIFY_WITH_TIMEOUT(!review.totalsPending(), 30000);
}

void showAndSettle(ActivityView& view)
{
    showAndSettle(static_cast<QWidget&>(view));
    awaitTotals(*view.review());
}

} // namespace

class TestActivityView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterRawValues_data();
    void filterRawValues();
    void rangeStart_data();
    void rangeStart();
    void rangeBoundsAndFilteredSessions();
    void domainTotals();
    void notANumberTotalsSortLast();
    void rowTexts_data();
    void rowTexts();
    void manualLink();
    void linkMenuOffersOnlyOpenTasks();
    void clickOnTheRowButtonOpensTheMenu();
    void rowsStayPutAsCapturesArrive();
    void burstOfCommitsGivesOneRecompute();
    void storedRowsAreReadAPageAtATime();
    void unsavedSessionsCountAtOnce();
    void layout();
};

void TestActivityView::filterRawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("filter"); // -1: none
    QTest::newRow("today") << u"Today"_s << int(Filter::today);
    QTest::newRow("7") << u"Last 7 days"_s << int(Filter::last7);
    QTest::newRow("30") << u"Last 30 days"_s << int(Filter::last30);
    QTest::newRow("lower case") << u"today"_s << -1;
    QTest::newRow("trailing space") << u"Today "_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestActivityView::filterRawValues()
{
    QFETCH(QString, raw);
    QFETCH(int, filter);
    const auto parsed = dateFilterFromRaw(raw);
    QCOMPARE(parsed ? int(*parsed) : -1, filter);
    if (parsed)
        QCOMPARE(toRaw(*parsed), raw);
}

void TestActivityView::rangeStart_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QDateTime>("start");
    // 03:00 in Seoul on the 15th is 18:00 UTC on the 14th; the work day began at 06:00 on the 14th.
    QTest::newRow("today before the work day starts")
        << "Asia/Seoul"_ba << utc(2026, 12, 14, 18) << int(Filter::today) << utc(2026, 12, 13, 21);
    QTest::newRow("today after it starts")
        << "Asia/Seoul"_ba << utc(2026, 12, 15, 0) << int(Filter::today) << utc(2026, 12, 14, 21);
    // 12:00 EDT on 10 March; seven calendar days back is 12:00 EST, 17:00 UTC (not 16:00).
    QTest::newRow("7 days across daylight saving")
        << "America/New_York"_ba << utc(2026, 3, 10, 16) << int(Filter::last7) << utc(2026, 3, 3, 17);
    QTest::newRow("30 days") << "UTC"_ba << utc(2026, 12, 15, 9, 30) << int(Filter::last30) << utc(2026, 11, 15, 9, 30);
}

void TestActivityView::rangeStart()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(int, filter);
    QFETCH(QDateTime, start);
    TempHome home(zone);
    WorkDay::resetConfiguration();
    QCOMPARE(ActivityReview::rangeStart(Filter(filter), now, QTimeZone::systemTimeZone()), start);
}

void TestActivityView::rangeBoundsAndFilteredSessions()
{
    // 03:00 in Seoul: "Today" began at 06:00 of the previous day (21:00 UTC two days before).
    seeds::Store s("Asia/Seoul", utc(2026, 12, 14, 18));
    WorkDay::configure(6, 0);
    const QDateTime start = utc(2026, 12, 13, 21);
    seeds::add(s.context, {.start = start, .duration = 100, .domain = u"at-start.example"_s});
    seeds::add(s.context, {.start = start.addMSecs(-1), .duration = 100, .domain = u"before.example"_s});
    seeds::add(s.context,
               {.start = start.addSecs(60), .duration = 3, .domain = u"filtered.example"_s, .filtered = true});
    seeds::add(s.context,
               {.start = start.addSecs(120),
                .duration = 50,
                .domain = u"at-start.example"_s,
                .title = u"later"_s,
                .filtered = true});
    s.save();

    ActivityView view(s.context);
    showAndSettle(view);
    ActivityReview& review = *view.review();
    QCOMPARE(review.domainTotals()->totals(), (QList<DomainTotal>{{u"at-start.example"_s, 100}}));
    QCOMPARE(column(*review.unlinkedSessions(), UnlinkedSessionsModel::DomainRole), QStringList{u"at-start.example"_s});

    // A wider range takes the earlier session in; filtered ones still count nowhere.
    view.rangePicker()->segment(Filter::last7)->click();
    QCOMPARE(review.dateFilter(), Filter::last7);
    QCOMPARE(review.unlinkedSessions()->rowCount(), 2);
    awaitTotals(review);
    QCOMPARE(review.domainTotals()->rowCount(), 2);
    QCOMPARE(view.badge()->text(), u"2 sessions"_s);
}

void TestActivityView::domainTotals()
{
    seeds::Store s;
    const QDateTime base = utc(2026, 12, 15, 7);
    // Sixteen domains of 100..1600 s: the smallest one falls out.
    for (int i = 1; i <= 16; ++i)
        seeds::add(s.context, {.start = base.addSecs(i), .duration = 100.0 * i, .domain = u"d%1.example"_s.arg(i)});
    // Linked and unlinked count alike; absent and empty domains are separate groups.
    seeds::add(s.context,
               {.start = base.addSecs(30), .duration = 900, .domain = u"d16.example"_s, .taskId = QUuid::createUuid()});
    seeds::add(s.context, {.start = base.addSecs(40), .duration = 5000, .domain = std::nullopt, .title = u"t"_s});
    seeds::add(s.context, {.start = base.addSecs(41), .duration = 1000, .domain = std::nullopt});
    seeds::add(s.context, {.start = base.addSecs(50), .duration = 4000, .domain = u""_s});
    s.save();

    const auto lists = ActivityReview::lists(
        s.context.fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {{u"startTime"_s, false}}}));
    QCOMPARE(lists.domainTotals.size(), 15);
    QCOMPARE(lists.domainTotals.at(0), (DomainTotal{u"(none)"_s, 6000}));
    QCOMPARE(lists.domainTotals.at(1), (DomainTotal{u""_s, 4000}));
    QCOMPARE(lists.domainTotals.at(2), (DomainTotal{u"d16.example"_s, 2500}));
    QCOMPARE(lists.domainTotals.last(), (DomainTotal{u"d4.example"_s, 400}));
    QCOMPARE(lists.unlinkedSessions.size(), lists.filteredSessions.size() - 1);
    // Latest start first.
    QCOMPARE(lists.filteredSessions.first()->domain(), std::optional<QString>(u""_s));

    ActivityView view(s.context);
    showAndSettle(view);
    QCOMPARE(view.review()->domainTotals()->totals(), lists.domainTotals);
    QCOMPARE(view.review()->domainTotals()->index(2).data(DomainTotalsModel::TotalTextRole).toString(), u"41m"_s);
}

void TestActivityView::notANumberTotalsSortLast()
{
    // A record in memory may hold NaN (SQLite would store it as NULL).
    QList<std::shared_ptr<ActivitySessionModel>> sessions;
    const QList<std::pair<QString, double>> rows{
        {u"a"_s, 10}, {u"nan"_s, std::nan("")}, {u"b"_s, 30}, {u"c"_s, 20}, {u"nan"_s, 5}, {u"d"_s, 40}};
    for (const auto& [domain, seconds] : rows) {
        auto r = std::make_shared<ActivitySessionModel>();
        r->setDomain(domain);
        r->setDuration(seconds);
        sessions.append(r);
    }
    QStringList order;
    for (const DomainTotal& total : ActivityReview::lists(sessions).domainTotals)
        order.append(total.domain);
    QCOMPARE(order, (QStringList{u"d"_s, u"b"_s, u"c"_s, u"a"_s, u"nan"_s}));
}

void TestActivityView::rowTexts_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("domain");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("domainText");
    QTest::addColumn<QString>("durationText");
    const std::optional<QString> none;
    QTest::newRow("title") << std::optional(u"Spec review"_s) << std::optional(u"docs.example"_s) << 59.0
                           << u"Spec review"_s << u"docs.example"_s << u"0m"_s;
    QTest::newRow("no title: the domain")
        << none << std::optional(u"docs.example"_s) << 3600.0 << u"docs.example"_s << u"docs.example"_s << u"1h 0m"_s;
    QTest::newRow("neither: the app") << none << none << 5430.0 << u"Chrome"_s << QString() << u"1h 30m"_s;
    QTest::newRow("empty title stays empty") << std::optional(QString()) << std::optional(u"docs.example"_s) << 60.0
                                             << QString() << u"docs.example"_s << u"1m"_s;
    QTest::newRow("markup is text") << std::optional(u"<b>x</b>"_s) << std::optional(u"<img src=x>"_s) << 60.0
                                    << u"<b>x</b>"_s << u"<img src=x>"_s << u"1m"_s;
}

void TestActivityView::rowTexts()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, domain);
    QFETCH(double, duration);
    seeds::Store s;
    seeds::add(s.context, {.start = utc(2026, 12, 15, 8, 5), .duration = duration, .domain = domain, .title = title});
    s.save();
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    ActivityView view(s.context);
    showAndSettle(view);
    const QModelIndex row = view.review()->unlinkedSessions()->index(0);
    QTEST(row.data(UnlinkedSessionsModel::LabelRole).toString(), "label");
    QTEST(row.data(UnlinkedSessionsModel::DomainRole).toString(), "domainText");
    QTEST(row.data(UnlinkedSessionsModel::DurationTextRole).toString(), "durationText");
    QCOMPARE(row.data(UnlinkedSessionsModel::TimeTextRole).toString(), u"오전 8:05"_s);
    QCOMPARE(view.badge()->text(), u"1 sessions"_s);
    QLocale::setDefault(QLocale::c());
}

void TestActivityView::manualLink()
{
    TestBackend backend;
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    seeds::Store s;
    const auto task = seeds::task(s.context, u"R&D"_s);
    const auto session =
        seeds::add(s.context, {.start = utc(2026, 12, 15, 8), .duration = 600, .domain = u"a.example"_s});
    seeds::add(s.context, {.start = utc(2026, 12, 15, 7), .duration = 300, .domain = u"a.example"_s});
    s.save();

    ActivityView view(s.context);
    showAndSettle(view);
    QCOMPARE(view.badge()->text(), u"2 sessions"_s);
    const QList<DomainTotal> totals = view.review()->domainTotals()->totals();

    QMenu* menu = view.openLinkMenu(0);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"R&&D"_s);
    menu->actions().first()->trigger();

    // At once: the row leaves, the badge drops, the totals stay.
    QCOMPARE(view.review()->unlinkedSessions()->rowCount(), 1);
    QCOMPARE(view.badge()->text(), u"1 sessions"_s);
    const QString where = u"id = '"_s + UuidText::format(session->id()) + u'\'';
    QCOMPARE(
        SqliteShell::query(s.path, u"SELECT taskId || '|' || linkSourceRaw FROM ActivitySessionModel WHERE "_s + where),
        UuidText::format(task->id()) + u"|manual"_s);
    QCoreApplication::processEvents();
    awaitTotals(*view.review());
    QCOMPARE(view.review()->domainTotals()->totals(), totals);
    QCOMPARE(view.review()->unlinkedSessions()->rowCount(), 1);
    // A push would be queued by the link itself: none is left to come.
    QVERIFY(Settle::pushes({&backend}));
    QCOMPARE(backend.requestCount(), 0);
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

void TestActivityView::linkMenuOffersOnlyOpenTasks()
{
    seeds::Store s;
    seeds::task(s.context, u"Done already"_s, true);
    seeds::add(s.context, {.start = utc(2026, 12, 15, 8), .domain = u"a.example"_s});
    s.save();
    ActivityView view(s.context);
    showAndSettle(view);
    QMenu* menu = view.openLinkMenu(0);
    QVERIFY(menu);
    QVERIFY(menu->actions().isEmpty());

    // The menu is filled when it opens: a task added meanwhile is there.
    seeds::task(s.context, u"First"_s);
    seeds::task(s.context, u"Second"_s);
    s.save();
    menu = view.openLinkMenu(0);
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->text());
    QCOMPARE(titles, (QStringList{u"First"_s, u"Second"_s}));
}

void TestActivityView::clickOnTheRowButtonOpensTheMenu()
{
    seeds::Store s;
    seeds::task(s.context, u"Task"_s);
    seeds::add(s.context, {.start = utc(2026, 12, 15, 8), .domain = u"a.example"_s});
    s.save();
    ActivityView view(s.context);
    showAndSettle(view);
    QListView* list = view.unlinkedList();
    const QRect row = list->visualRect(view.review()->unlinkedSessions()->index(0));
    QVERIFY(!row.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(4, 4));
    QVERIFY(!view.findChild<QMenu*>());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, UnlinkedRow::linkMenuRect(row).center().toPoint());
    QMenu* menu = view.findChild<QMenu*>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    menu->close();
}

void TestActivityView::rowsStayPutAsCapturesArrive()
{
    seeds::Store s;
    for (int i = 0; i < 40; ++i)
        seeds::add(s.context, {.start = utc(2026, 12, 15, 7).addSecs(60 * i), .domain = u"a.example"_s});
    s.save();
    ActivityView view(s.context);
    showAndSettle(view);
    UnlinkedSessionsModel& model = *view.review()->unlinkedSessions();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const auto oldest = model.sessionAt(39);

    // A capture from another context: one new row at the top, the others stay.
    RecordContext capture(*s.store);
    seeds::add(capture, {.start = utc(2026, 12, 15, 8, 30), .domain = u"b.example"_s});
    QVERIFY(capture.save());
    QTRY_COMPARE(model.rowCount(), 41);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(model.sessionAt(40), oldest);
    QCOMPARE(model.sessionAt(0)->domain(), std::optional<QString>(u"b.example"_s));
}

void TestActivityView::burstOfCommitsGivesOneRecompute()
{
    seeds::Store s;
    ActivityView view(s.context);
    ActivityReview& review = *view.review();
    // Hidden: commits compute nothing.
    seeds::add(s.context, {.start = utc(2026, 12, 15, 7), .domain = u"a.example"_s});
    s.save();
    QCoreApplication::processEvents();
    QCOMPARE(review.recomputeCount(), 0);
    showAndSettle(view);
    QCOMPARE(review.recomputeCount(), 1);

    RecordContext capture(*s.store);
    for (int i = 0; i < 100; ++i) {
        seeds::add(capture, {.start = utc(2026, 12, 15, 8).addSecs(i), .domain = u"b.example"_s});
        QVERIFY(capture.save());
    }
    QCOMPARE(review.recomputeCount(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(review.recomputeCount(), 2);
    QCOMPARE(review.unlinkedSessions()->rowCount(), 101);
    QCOMPARE(view.badge()->text(), u"101 sessions"_s);

    // A change of range computes at once, without waiting for the loop.
    view.rangePicker()->segment(Filter::last30)->click();
    QCOMPARE(review.recomputeCount(), 3);
}

void TestActivityView::storedRowsAreReadAPageAtATime()
{
    seeds::Store s;
    const int count = 3 * UnlinkedSessionsModel::pageSize + 10;
    for (int i = 0; i < count; ++i)
        seeds::add(s.context, {.start = utc(2026, 12, 15, 7).addSecs(i), .duration = 2, .domain = u"d%1"_s.arg(i)});
    seeds::add(s.context, {.start = utc(2026, 12, 15, 6), .domain = u"d0"_s, .taskId = QUuid::createUuid()});
    s.save();
    ActivityView view(s.context);
    showAndSettle(view);
    UnlinkedSessionsModel& model = *view.review()->unlinkedSessions();
    QCOMPARE(model.rowCount(), count);
    // Only the first page stands in memory; the latest start comes first.
    QCOMPARE(model.loadedCount(), UnlinkedSessionsModel::pageSize);
    QCOMPARE(model.index(0).data(UnlinkedSessionsModel::DomainRole).toString(), u"d%1"_s.arg(count - 1));
    const int far = 2 * UnlinkedSessionsModel::pageSize + 5;
    QCOMPARE(model.sessionAt(far)->domain(), std::optional(u"d%1"_s.arg(count - 1 - far)));
    QCOMPARE(model.loadedCount(), 2 * UnlinkedSessionsModel::pageSize);
    // The totals count every session, linked ones too.
    QCOMPARE(view.review()->domainTotals()->totals().first(), (DomainTotal{u"d0"_s, 62}));

    // Linking a row read late leaves the rest in place.
    const auto task = seeds::task(s.context, u"T"_s);
    s.save();
    view.review()->link(model.sessionAt(far), task);
    QCOMPARE(model.rowCount(), count - 1);
    QCoreApplication::processEvents();
    awaitTotals(*view.review());
    QCOMPARE(model.rowCount(), count - 1);
    QCOMPARE(model.sessionAt(far)->domain(), std::optional(u"d%1"_s.arg(count - 2 - far)));
}

void TestActivityView::unsavedSessionsCountAtOnce()
{
    seeds::Store s;
    seeds::add(s.context, {.start = utc(2026, 12, 15, 7), .duration = 100, .domain = u"a.example"_s});
    s.save();
    ActivityView view(s.context);
    showAndSettle(view);
    ActivityReview& review = *view.review();
    // An unsaved session is in the lists as soon as they are computed, totals too.
    seeds::add(s.context, {.start = utc(2026, 12, 15, 8), .duration = 50, .domain = u"a.example"_s});
    review.recompute();
    QVERIFY(!review.totalsPending());
    QCOMPARE(review.domainTotals()->totals(), (QList<DomainTotal>{{u"a.example"_s, 150}}));
    QCOMPARE(review.unlinkedSessions()->rowCount(), 2);
    QCOMPARE(review.unlinkedSessions()->sessionAt(0)->duration(), 50.0);
    // Saved, the same lists come from the store.
    s.save();
    review.recompute();
    awaitTotals(review);
    QCOMPARE(review.domainTotals()->totals(), (QList<DomainTotal>{{u"a.example"_s, 150}}));
    QCOMPARE(review.unlinkedSessions()->rowCount(), 2);
    QCOMPARE(review.unlinkedSessions()->sessionAt(0)->duration(), 50.0);
}

void TestActivityView::layout()
{
    seeds::Store s;
    QWidget host;
    ActivityView* view = new ActivityView(s.context, &host);
    QCOMPARE(view->windowTitle(), u"Activity"_s);
    showAndSettle(host);
    QCOMPARE(host.windowTitle(), u"Activity"_s);

    QCOMPARE(view->banner()->accessory(), view->rangePicker());
    QCOMPARE(view->banner()->titleLabel()->text(), u"활동 가지 살펴보기"_s);
    QCOMPARE(view->rangePicker()->width(), 340);
    QButtonGroup* group = view->rangePicker()->group();
    QVERIFY(group->exclusive());
    QStringList segments;
    for (QAbstractButton* button : group->buttons())
        segments.append(button->text());
    QCOMPARE(segments, (QStringList{u"Today"_s, u"Last 7 days"_s, u"Last 30 days"_s}));
    QCOMPARE(group->checkedButton(), view->rangePicker()->segment(Filter::today));

    QCOMPARE(view->splitter()->count(), 2);
    QCOMPARE(view->splitter()->widget(0)->minimumWidth(), 320);
    QCOMPARE(view->splitter()->widget(1)->minimumWidth(), 380);
    QCOMPARE(view->badge()->text(), u"0 sessions"_s);
    QCOMPARE(view->domainList()->model()->rowCount(), 0);
}

QTEST_MAIN(TestActivityView)
#include "test_activity_view.moc"
