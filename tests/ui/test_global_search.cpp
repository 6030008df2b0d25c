// The global search: what a query finds in a real store file, the limit,
// the cache of prepared texts, and the overlay's keys, clicks and life.
#include "MainWindowSeeds.h"
#include "WindowCalls.h"
#include "support/SqliteShell.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/Search/GlobalSearchView.h"
#include "TavikApp/UI/Search/SearchText.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;

namespace {

QStringList shown(const GlobalSearch& search)
{
    QStringList out;
    for (const auto& r : search.results())
        out.append(r.title + u'|' + r.subtitle);
    return out;
}

QString nfd(const QString& s)
{
    return s.normalized(QString::NormalizationForm_D);
}

} // namespace

class TestGlobalSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void init();
    void cleanup();
    void finds_data();
    void finds();
    void preeditCounts();
    void fortyNewestAcrossKinds();
    void changeRepreparesOnlyItsRecord();
    void savedChangeComparesOnlyItsRows_data();
    void savedChangeComparesOnlyItsRows();
    void returnOpensTheFirstHit();
    void closing_data();
    void closing();
    void notificationHitStaysUnread();
    void reopenedIsEmptyAndFollowsTheStore();
    void recordTextsArePlain();
    void longScanGoesOnBetweenKeys();

private:
    ContentView* openOverlay();

    std::unique_ptr<seeds::Store> m_s;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ContentView> m_view;
};

void TestGlobalSearch::init()
{
    m_s = std::make_unique<seeds::Store>();
    m_state = std::make_unique<AppState>();
}

void TestGlobalSearch::cleanup()
{
    m_view.reset();
    m_state.reset();
    m_s.reset();
}

ContentView* TestGlobalSearch::openOverlay()
{
    // Quiet outside calls: the real ones may open the extension's install
    // sheet over the overlay, which then takes the keys.
    m_view =
        std::make_unique<ContentView>(*m_state, m_s->context, ContentView::Environment{nullptr, windowcalls::quiet()});
    m_view->resize(1100, 760);
    m_view->show();
    m_view->activateWindow();
    if (!QTest::qWaitForWindowActive(m_view.get(), TestWait::eventuallyMs))
        qWarning("the view did not become active");
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    return m_view.get();
}

void TestGlobalSearch::finds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("completed task") << u"보고서"_s << QStringList{u"완료한 보고서|완료한 일"_s};
    QTest::newRow("open task, both fields hit, one row") << u"정리"_s << QStringList{u"할 일 정리|할 일"_s};
    QTest::newRow("upper finds lower") << u"ABC"_s << QStringList{u"할 일 정리|할 일"_s};
    QTest::newRow("ends trimmed") << u" \t보고서\u3000\n"_s << QStringList{u"완료한 보고서|완료한 일"_s};
    QTest::newRow("memo without title, by body") << u"본문"_s << QStringList{u"(제목 없음)|메모"_s};
    QTest::newRow("memo fallback is not searched") << u"제목 없음"_s << QStringList{};
    QTest::newRow("title of spaces shown as it is") << u"공백"_s << QStringList{u"   |메모"_s};
    QTest::newRow("meeting without title") << u"분기"_s << QStringList{u"회의 기록|회의록"_s};
    QTest::newRow("meeting with empty title") << u"빈 제목"_s << QStringList{u"|회의록"_s};
    QTest::newRow("meeting fallback is not searched") << u"회의 기록"_s << QStringList{};
    QTest::newRow("transcript") << u"전사문"_s << QStringList{u"회의 기록|회의록"_s};
    QTest::newRow("NFD text, NFC query") << u"한글"_s << QStringList{u"알림 제목|알림"_s};
    QTest::newRow("NFD query, NFC text") << nfd(u"보고서"_s) << QStringList{u"완료한 보고서|완료한 일"_s};
    QTest::newRow("inner space counts") << u"회의 록"_s << QStringList{};
    QTest::newRow("kinds in order") << u"회의록"_s << QStringList{u"(제목 없음)|메모"_s, u"회의 기록|회의록"_s};
    QTest::newRow("emoji inside a joined one") << u"👩"_s << QStringList{};
    QTest::newRow("the joined emoji") << u"👩‍💻"_s << QStringList{u"👩‍💻 개발|할 일"_s};
    QTest::newRow("spaces alone") << u"   "_s << QStringList{};
    QTest::newRow("tab alone") << u"\t"_s << QStringList{};
    QTest::newRow("ideographic space alone") << u"\u3000"_s << QStringList{};
}

void TestGlobalSearch::finds()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    seeds::task(*m_s, u"완료한 보고서"_s, std::nullopt, true, 5);
    seeds::task(*m_s, u"할 일 정리"_s, u"xabcx 정리"_s, false, 4);
    seeds::task(*m_s, u"👩‍💻 개발"_s, std::nullopt, false, 3);
    seeds::memo(*m_s, QString(), u"메모 본문 회의록"_s, 2);
    seeds::memo(*m_s, u"   "_s, u"공백 제목"_s, 3);
    seeds::meeting(*m_s, std::nullopt, u"분기 회의록"_s, u"전사문"_s, 1);
    seeds::meeting(*m_s, QString(), u"빈 제목 회의"_s, std::nullopt, 2);
    seeds::notification(*m_s, u"알림 제목"_s, nfd(u"한글 문장"_s));
    m_s->save();

    GlobalSearch search(m_s->context);
    search.setQuery(query);
    QCOMPARE(shown(search), expected);
    QCOMPARE(search.queryIsEmpty(), query.trimmed().isEmpty());
}

void TestGlobalSearch::preeditCounts()
{
    seeds::memo(*m_s, u"회의"_s, u"본문"_s);
    m_s->save();
    ContentView* view = openOverlay();
    GlobalSearchView* overlay = view->globalSearch();
    QVERIFY(overlay);
    QTRY_COMPARE(QApplication::focusWidget(), overlay->field());
    QInputMethodEvent commit;
    commit.setCommitString(u"회"_s);
    QCoreApplication::sendEvent(overlay->field(), &commit);
    QInputMethodEvent composing(u"의"_s, {});
    QCoreApplication::sendEvent(overlay->field(), &composing);
    QCOMPARE(overlay->field()->text(), u"회"_s);
    QCOMPARE(overlay->search().query(), u"회의"_s);
    QCOMPARE(shown(overlay->search()), QStringList{u"회의|메모"_s});
}

void TestGlobalSearch::fortyNewestAcrossKinds()
{
    for (int i = 1; i <= 41; ++i)
        seeds::task(*m_s, u"일치 %1"_s.arg(i), std::nullopt, false, 100 - i); // 41 is the newest
    seeds::memo(*m_s, u"일치 메모"_s, QString(), 0);
    seeds::notification(*m_s, u"일치 알림"_s);
    m_s->save();
    GlobalSearch search(m_s->context);
    search.setQuery(u"일치"_s);
    QCOMPARE(search.results().size(), 40);
    QCOMPARE(search.results().first().title, u"일치 41"_s);
    QCOMPARE(search.results().last().title, u"일치 2"_s);
    for (const auto& r : search.results())
        QCOMPARE(r.destination, Item::tasks);
}

void TestGlobalSearch::changeRepreparesOnlyItsRecord()
{
    std::shared_ptr<TaskModel> first;
    for (int i = 0; i < 20; ++i) {
        auto t = seeds::task(*m_s, u"과제 %1"_s.arg(i), std::nullopt, false, 50 - i);
        if (!first)
            first = t;
    }
    m_s->save();
    GlobalSearch search(m_s->context);
    search.setQuery(u"없는 말"_s);
    QCOMPARE(search.preparations(), 20);
    search.setQuery(u"과제"_s);
    QCOMPARE(search.preparations(), 20);

    // A change saved by another context reaches this one as a store change.
    RecordContext other(*m_s->store);
    auto theirs = other.fetchFirst<TaskModel>(Where::eq(u"id"_s, first->id()));
    theirs->setTitle(u"바뀐 제목"_s);
    QString error;
    QVERIFY2(other.save(&error), qPrintable(error));
    QTRY_COMPARE(search.results().size(), 19);
    QCOMPARE(search.preparations(), 21);
    search.setQuery(u"바뀐"_s);
    QCOMPARE(shown(search), QStringList{u"바뀐 제목|할 일"_s});
    QCOMPARE(search.preparations(), 21);
}

void TestGlobalSearch::savedChangeComparesOnlyItsRows_data()
{
    // 120 tasks, the even ones hits (row i is task i, the newest first): the
    // scan of "일치" stops after 40 hits, at task 78. 20 memos, all hits of
    // "찾기", and 20 notifications, the even ones hits: that scan reaches the
    // lists' end. `compared`: the most rows compared again (-1: any).
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shownChanges");
    QTest::addColumn<int>("compared");
    QTest::newRow("shown hit renamed away, the next comes in") << u"일치"_s << u"rename task 10 away"_s << true << 4;
    QTest::newRow("miss inside the scan becomes a hit") << u"일치"_s << u"rename task 11 in"_s << true << 1;
    QTest::newRow("miss beyond the scan becomes a hit") << u"일치"_s << u"rename task 101 in"_s << false << 0;
    QTest::newRow("hit beyond the scan deleted") << u"일치"_s << u"delete task 100"_s << false << 0;
    QTest::newRow("shown hit deleted") << u"일치"_s << u"delete task 0"_s << true << 4;
    QTest::newRow("new newest hit") << u"일치"_s << u"insert newest task"_s << true << 1;
    QTest::newRow("new task beyond the scan") << u"일치"_s << u"insert oldest task"_s << false << 0;
    QTest::newRow("shown hit completed") << u"일치"_s << u"complete task 2"_s << true << 1;
    QTest::newRow("shown hit's notes, still a hit") << u"일치"_s << u"notes of task 2"_s << false << 1;
    QTest::newRow("a commit of many reads the list again") << u"일치"_s << u"rename 40 tasks away"_s << true << -1;
    QTest::newRow("edited memo moves to the top") << u"찾기"_s << u"edit memo 15"_s << true << 2;
    QTest::newRow("memo renamed away") << u"찾기"_s << u"rename memo 3 away"_s << true << 1;
    QTest::newRow("oldest hit added after a whole scan") << u"찾기"_s << u"insert oldest notification"_s << true << 1;
}

void TestGlobalSearch::savedChangeComparesOnlyItsRows()
{
    QFETCH(QString, query);
    QFETCH(QString, change);
    QFETCH(bool, shownChanges);
    QFETCH(int, compared);
    QList<std::shared_ptr<TaskModel>> tasks;
    for (int i = 0; i < 120; ++i)
        tasks.append(
            seeds::task(*m_s, u"과제 %1%2"_s.arg(i).arg(i % 2 ? QString() : u" 일치"_s), std::nullopt, false, i));
    QList<std::shared_ptr<MemoModel>> memos;
    for (int i = 0; i < 20; ++i)
        memos.append(seeds::memo(*m_s, u"메모 %1 찾기"_s.arg(i), u"본문"_s, i));
    for (int i = 0; i < 20; ++i)
        seeds::notification(*m_s, u"알림 %1%2"_s.arg(i).arg(i % 2 ? QString() : u" 찾기"_s), std::nullopt, i);
    m_s->save();
    GlobalSearch search(m_s->context);
    search.setQuery(query);
    QVERIFY(!search.results().isEmpty());
    const QSignalSpy signalled(&search, &GlobalSearch::resultsChanged);
    const qint64 before = search.examinations();

    // Saved by another context, as the intake and the other screens do.
    RecordContext other(*m_s->store);
    const auto theirs = [&other](const auto& mine) {
        using Model = typename std::decay_t<decltype(mine)>::element_type;
        return other.fetchFirst<Model>(Where::eq(u"id"_s, mine->id()));
    };
    if (change.startsWith(u"rename task "_s)) {
        const int i = change.section(u' ', 2, 2).toInt();
        theirs(tasks.at(i))->setTitle(change.endsWith(u"away"_s) ? u"과제"_s : u"과제 일치"_s);
    } else if (change.startsWith(u"delete task "_s)) {
        other.remove(theirs(tasks.at(change.section(u' ', 2, 2).toInt())));
    } else if (change.startsWith(u"insert "_s) && change.endsWith(u" task"_s)) {
        auto t = TaskModel::make(u"새 일치"_s);
        t->setCreatedAt(seeds::ago(change.contains(u"newest"_s) ? -1 : 1000));
        other.insert(t);
    } else if (change == u"complete task 2"_s) {
        theirs(tasks.at(2))->setIsCompleted(true);
    } else if (change == u"notes of task 2"_s) {
        theirs(tasks.at(2))->setNotes(u"메모 더함"_s);
    } else if (change == u"rename 40 tasks away"_s) {
        for (int i = 0; i < 80; i += 2)
            theirs(tasks.at(i))->setTitle(u"과제"_s);
    } else if (change == u"edit memo 15"_s) {
        auto m = theirs(memos.at(15));
        m->setBodyText(u"고친 본문"_s);
        m->setUpdatedAt(seeds::ago(-1));
    } else if (change == u"rename memo 3 away"_s) {
        theirs(memos.at(3))->setTitle(u"메모"_s);
    } else {
        QCOMPARE(change, u"insert oldest notification"_s);
        auto n = AppNotificationModel::make(u"memo"_s, u"오래된 찾기"_s, std::nullopt, std::nullopt);
        n->setCreatedAt(seeds::ago(1000));
        other.insert(n);
    }
    QString error;
    QVERIFY2(other.save(&error), qPrintable(error));
    // Posted after the save, so it runs after the refresh the save queued.
    bool settled = false;
    QMetaObject::invokeMethod(
        this, [&settled] { settled = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(settled);

    GlobalSearch fresh(m_s->context);
    fresh.setQuery(query);
    QCOMPARE(shown(search), shown(fresh));
    QCOMPARE(signalled.size(), shownChanges ? 1 : 0);
    if (compared >= 0)
        QVERIFY2(search.examinations() - before <= compared,
                 qPrintable(u"%1 rows compared"_s.arg(search.examinations() - before)));
}

void TestGlobalSearch::returnOpensTheFirstHit()
{
    seeds::memo(*m_s, u"장보기"_s, u"우유"_s);
    m_s->save();
    ContentView* view = openOverlay();
    GlobalSearchView* overlay = view->globalSearch();
    overlay->field()->insert(u"없음없음"_s); // typed text (keyClicks knows only ASCII)
    QCOMPARE(overlay->emptyText(), u"일치하는 결과가 없어요"_s);
    QTest::keyClick(overlay->field(), Qt::Key_Return);
    QVERIFY(view->showGlobalSearch());
    QCOMPARE(view->selection(), Item::today);

    overlay->field()->clear();
    QCOMPARE(overlay->emptyText(), u"검색어를 입력하세요"_s);
    QTest::keyClick(overlay->field(), Qt::Key_Return);
    QVERIFY(view->showGlobalSearch());

    overlay->field()->insert(u"우유"_s);
    QCOMPARE(overlay->rows().size(), 1);
    QVERIFY(overlay->rows().first()->isVisible());
    QVERIFY(overlay->rows().first()->height() > 30); // the area holds its row
    QTest::keyClick(overlay->field(), Qt::Key_Return);
    QVERIFY(!view->showGlobalSearch());
    QVERIFY(!view->globalSearch());
    QCOMPARE(view->selection(), Item::memos);
}

void TestGlobalSearch::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << u"escape"_s << true;
    QTest::newRow("esc button") << u"button"_s << true;
    QTest::newRow("backdrop") << u"backdrop"_s << true;
    QTest::newRow("panel") << u"panel"_s << false;
}

void TestGlobalSearch::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    ContentView* view = openOverlay();
    QPointer<GlobalSearchView> overlay = view->globalSearch();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(overlay->geometry(), view->rect());
    QCOMPARE(overlay->panel()->width(), 560);
    QCOMPARE(overlay->panel()->y(), 80);
    view->resize(900, 700); // the overlay follows the content's size
    QCOMPARE(overlay->geometry(), view->rect());
    QCOMPARE(overlay->panel()->x(), (900 - 560) / 2);
    if (how == u"escape")
        QTest::keyClick(overlay->field(), Qt::Key_Escape);
    else if (how == u"button")
        QTest::mouseClick(overlay->escButton(), Qt::LeftButton);
    else if (how == u"backdrop")
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, view->height() - 10));
    else
        QTest::mouseClick(overlay->panel(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(view->showGlobalSearch(), !closes);
    QCOMPARE(view->selection(), Item::today);
    if (closes)
        QTRY_VERIFY(!overlay);
}

void TestGlobalSearch::notificationHitStaysUnread()
{
    auto n = seeds::notification(*m_s, u"마감 알림"_s, u"내일까지"_s);
    m_s->save();
    ContentView* view = openOverlay();
    GlobalSearchView* overlay = view->globalSearch();
    overlay->field()->insert(u"마감"_s);
    QCOMPARE(overlay->rows().size(), 1);
    QTest::mouseClick(overlay->rows().first(), Qt::LeftButton);
    QCOMPARE(view->selection(), Item::notifications);
    QVERIFY(!view->showGlobalSearch());
    QCOMPARE(SqliteShell::query(m_s->path, u"SELECT count(*) FROM AppNotificationModel WHERE readAt IS NULL"_s),
             u"1"_s);
    QVERIFY(!m_s->context.hasChanges());
}

void TestGlobalSearch::reopenedIsEmptyAndFollowsTheStore()
{
    ContentView* view = openOverlay();
    view->globalSearch()->field()->insert(u"새 일"_s);
    QCOMPARE(view->globalSearch()->rows().size(), 0);
    // Saved while the overlay is open, in another context.
    RecordContext other(*m_s->store);
    other.insert(TaskModel::make(u"새 일 하나"_s));
    QString error;
    QVERIFY2(other.save(&error), qPrintable(error));
    QTRY_COMPARE(view->globalSearch()->rows().size(), 1);

    QTest::keyClick(view->globalSearch()->field(), Qt::Key_Escape);
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    QVERIFY(view->globalSearch());
    QCOMPARE(view->globalSearch()->field()->text(), QString());
    QCOMPARE(view->globalSearch()->rows().size(), 0);
    QCOMPARE(view->globalSearch()->emptyText(), u"검색어를 입력하세요"_s);
}

void TestGlobalSearch::recordTextsArePlain()
{
    seeds::task(*m_s, u"<b>x</b><img src=x>"_s, u"표시"_s);
    m_s->save();
    ContentView* view = openOverlay();
    view->globalSearch()->field()->insert(u"표시"_s);
    QCOMPARE(view->globalSearch()->rows().size(), 1);
    auto* title = view->globalSearch()->rows().first()->findChild<TavikLabel*>(u"title"_s);
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), u"<b>x</b><img src=x>"_s);
}

void TestGlobalSearch::longScanGoesOnBetweenKeys()
{
    // Three meetings, newest first, whose transcripts are each half a
    // slice's work once prepared and more than a slice's while preparing.
    const QString filler = u"가나다 "_s.repeated(GlobalSearch::sliceUnits / 8);
    for (int i = 0; i < 3; ++i)
        seeds::meeting(*m_s, u"회의 %1"_s.arg(i), std::nullopt, filler + (i == 2 ? u" 찾는말"_s : QString()), i);
    m_s->save();
    ContentView* view = openOverlay();
    GlobalSearchView* overlay = view->globalSearch();
    const GlobalSearch& search = overlay->search();

    // The keystroke reads one record and returns; the scan goes on at later
    // turns, and "no hit" is said only once it has read every record.
    overlay->field()->insert(u"없는말"_s);
    QCOMPARE(search.examinations(), 1);
    QVERIFY(search.searching());
    QCOMPARE(overlay->emptyText(), QString());
    QTRY_VERIFY(!search.searching());
    QCOMPARE(search.examinations(), 3);
    QCOMPARE(overlay->emptyText(), u"일치하는 결과가 없어요"_s);

    // Hits show as the slices find them, in their order.
    overlay->field()->setText(u"회의"_s);
    QCOMPARE(shown(search), (QStringList{u"회의 0|회의록"_s, u"회의 1|회의록"_s}));
    QVERIFY(search.searching());
    QTRY_COMPARE(overlay->rows().size(), 3);
    QVERIFY(!search.searching());

    // A key typed while a scan runs starts the next query's scan.
    overlay->field()->setText(u"없는말"_s);
    QVERIFY(search.searching());
    overlay->field()->setText(u"회의 1"_s);
    QTRY_VERIFY(!search.searching());
    QCOMPARE(shown(search), QStringList{u"회의 1|회의록"_s});

    // Return before the scan reached the only hit scans on to it at once.
    overlay->field()->setText(u"찾는말"_s);
    QVERIFY(search.results().isEmpty() && search.searching());
    QTest::keyClick(overlay->field(), Qt::Key_Return);
    QVERIFY(!view->showGlobalSearch());
    QCOMPARE(view->selection(), Item::meetings);
}

QTEST_MAIN(TestGlobalSearch)
#include "test_global_search.moc"
