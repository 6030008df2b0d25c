// Every destination of the main window, the board included, fits or scrolls
// with a visible bar, at the window's minimum (900×640) and at its default
// size (1280×820): nothing is cut off without a sign that more is there. The
// sidebar shows all its rows at both sizes, and the board its four columns at
// the default size, without scrolling. The task list's rows and the board's
// cards show their dates, badges and times whole, none over another.
// Shots "fit-<destination>-<size>" go to $TAVIK_SCREENSHOT_DIR (default
// /tmp/tavik-screen-fit).
#include "ScreenshotDir.h"
#include "Screenshots.h"
#include "support/TestBackend.h"
#include "ui/MainWindowSeeds.h"
#include "ui/WindowCalls.h"

#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/Tasks/TaskSections.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/MainWindow/SidebarModel.h"
#include "TavikApp/UI/Tasks/TaskBoardColumn.h"
#include "TavikApp/UI/Tasks/TaskCardDelegate.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"
#include "TavikApp/UI/Tasks/TaskListModel.h"
#include "TavikApp/UI/Tasks/TaskListView.h"
#include "TavikApp/UI/Tasks/TaskRow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;

namespace {

// Scroll areas under `root` whose content is larger than what they show
// while the bar that would say so is hidden, and a page that needs more
// room than it is given.
QStringList cutOff(const QWidget* root)
{
    QStringList found;
    for (const QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible())
            continue;
        const QString name = QString::fromLatin1(area->metaObject()->className()) + u' ' + area->objectName();
        if (area->horizontalScrollBar()->maximum() > 0 && !area->horizontalScrollBar()->isVisible())
            found.append(name + u" (across)"_s);
        if (area->verticalScrollBar()->maximum() > 0 && !area->verticalScrollBar()->isVisible())
            found.append(name + u" (down)"_s);
    }
    const QSize least = root->minimumSizeHint();
    if (least.width() > root->width() || least.height() > root->height())
        found.append(u"page needs %1×%2 of %3×%4"_s.arg(least.width())
                         .arg(least.height())
                         .arg(root->width())
                         .arg(root->height()));
    return found;
}

QString fileName(Item item)
{
    static const QHash<Item, QString> names{
        {Item::today, u"today"_s},
        {Item::report, u"report"_s},
        {Item::tasks, u"tasks"_s},
        {Item::meetings, u"meetings"_s},
        {Item::board, u"board"_s},
        {Item::chat, u"chat"_s},
        {Item::sharedDrive, u"files"_s},
        {Item::memos, u"memos"_s},
        {Item::notifications, u"notifications"_s},
        {Item::illustrations, u"illustrations"_s},
        {Item::settings, u"settings"_s},
        {Item::manual, u"manual"_s},
    };
    return names.value(item);
}

// Rows of the task list wider than the list, whose elements lie over one
// another or whose meta label, badge or time is narrower than its text.
QStringList rowsCut(TaskListView& tasks)
{
    QStringList found;
    const QFontMetricsF caption(Theme::caption());
    QListView* list = tasks.listView();
    for (int row = 0; row < tasks.model().rowCount(); ++row) {
        const auto task = tasks.model().taskAt(row);
        if (!task)
            continue;
        const QRect whole = list->visualRect(tasks.model().index(row));
        if (whole.right() >= list->viewport()->width())
            found.append(task->title() + u": wider than the list"_s);
        const QRect rect = whole.adjusted(4, 0, -4, 0);
        const QList<TaskRow::Item> items = tasks.rowDelegate()->itemsAt(rect, *task);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TaskRow::Item& a = items.at(i);
            for (qsizetype j = i + 1; j < items.size(); ++j)
                if (a.rect.intersects(items.at(j).rect))
                    found.append(task->title() + u": "_s + a.label + u" over "_s + items.at(j).label);
            const qreal text = caption.horizontalAdvance(a.label);
            const bool whole = a.element == TaskRow::Element::priority ? a.rect.width() >= text + 16
                : a.element == TaskRow::Element::meta || a.element == TaskRow::Element::time
                ? a.rect.width() >= text + caption.height()
                : true;
            if (!whole)
                found.append(task->title() + u": "_s + a.label + u" cut"_s);
        }
    }
    return found;
}

// Cards of the board whose meta row shows a text cut.
QStringList cardsCut(TaskKanbanView& board)
{
    QStringList found;
    for (TaskColumn column : allTaskColumns()) {
        TaskBoardColumn::CardList* list = board.columnView(column)->list();
        for (int row = 0; row < list->cards()->rowCount(); ++row) {
            const auto task = list->cards()->taskAt(row);
            const TaskCardDelegate::Card card = board.cardOf(*task);
            const QRect rect = list->visualRect(list->cards()->index(row));
            for (const TaskCardDelegate::MetaEntry& entry : TaskCardDelegate::metaLayout(card, rect))
                if (entry.text != card.dateText && entry.text != card.tracked && entry.text != card.priority
                    && entry.text != u"나중에"_s)
                    found.append(card.title + u": "_s + entry.text);
        }
    }
    return found;
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { ScreenshotDir::resetLocale(); }
    void everyScreen_data();
    void everyScreen();

private:
    QDir m_dir;
    TestBackend m_backend; // the backend, refusing: the screens work without it
};

void TestScreenFit::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-screen-fit"_s));
    ScreenshotDir::useKoreanLocale();
    ThemeController::shared().setThemeMode(u"light"_s);
    m_backend.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_backend.baseUrl().toEncoded());
}

void TestScreenFit::everyScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("900x640") << QSize(900, 640);
    QTest::newRow("1280x820") << QSize(1280, 820);
}

void TestScreenFit::everyScreen()
{
    QFETCH(QSize, size);
    const QString sizeName = u"%1x%2"_s.arg(size.width()).arg(size.height());
    seeds::Store s;
    // Due before the work week ends: the week group has rows whatever the day.
    const TaskSections::Snapshot now = TaskSections::Snapshot::take(std::nullopt);
    const QDateTime inWeek = now.todayEnd < now.weekEnd ? now.weekEnd.addSecs(-60) : seeds::ago(-60 * 24 * 3);
    for (int i = 0; i < 14; ++i) {
        auto task =
            seeds::task(s, u"할 일 %1: 분기 보고서 초안 정리와 검토 요청"_s.arg(i + 1), std::nullopt, i % 4 == 3, i);
        if (i % 4 == 1)
            task->setDueDate(inWeek);
        if (i % 4 == 2)
            task->setPlanningBucketRaw(u"someday"_s);
        if (i % 3 != 0)
            task->setPriority(i % 3 == 1 ? VQTask::Priority::high : VQTask::Priority::medium);
        if (i % 2 == 1)
            task->setEstimatedDuration(5400);
        if (i == 5)
            task->setNotes(u"출처 https://docs.example.com/q4"_s);
    }
    for (int i = 0; i < 6; ++i) {
        seeds::memo(s, u"메모 %1"_s.arg(i + 1), u"회의 때 나온 아이디어"_s, i);
        seeds::notification(s, u"메모 목표 시각 %1"_s.arg(i + 1), std::nullopt, i);
        seeds::meeting(s, u"주간 회의 %1"_s.arg(i + 1), u"회의록"_s, u"전사문"_s, 60 * i);
    }
    s.save();
    CommunityIdentity::setProfile(QUuid::createUuid(), u"라쿤"_s, std::nullopt);
    AppState state;
    // As the main window holds it: under the menu bar.
    QMainWindow window;
    window.menuBar()->addMenu(u"파일"_s);
    window.menuBar()->addMenu(u"보기"_s);
    auto* content = new ContentView(state, s.context, ContentView::Environment{nullptr, windowcalls::quiet()});
    window.setCentralWidget(content);
    ContentView& view = *content;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    QCOMPARE(window.size(), size);

    // The sidebar shows every destination without scrolling.
    QTRY_COMPARE(cutOff(view.sidebar()), QStringList());
    QCOMPARE(view.sidebar()->verticalScrollBar()->maximum(), 0);
    for (const auto& destination : SidebarModel::destinations()) {
        // As a user reaches it: clicked where it is.
        QListView* list = view.sidebar();
        const QModelIndex row = view.sidebarModel()->index(view.sidebarModel()->rowOf(destination.item));
        QVERIFY2(list->viewport()->rect().contains(list->visualRect(row)), qPrintable(destination.label));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QTRY_COMPARE(view.shownDestination(), destination.item);
        QWidget* page = view.detail();
        QVERIFY(page);
        QTRY_VERIFY2(cutOff(page).isEmpty(), qPrintable(destination.label + u": "_s + cutOff(page).join(u", "_s)));
        // The first and the last row (the sidebar whole, its rows lit at both
        // ends) and the task list's rows in both appearances.
        const bool both =
            destination.item == Item::today || destination.item == Item::manual || destination.item == Item::tasks;
        QVERIFY(Screenshots::shoot(window, m_dir, u"fit-%1-%2"_s.arg(fileName(destination.item), sizeName),
                                   both ? QStringList{u"light"_s, u"dark"_s} : QStringList{u"light"_s}));
        if (destination.item != Item::tasks)
            continue;
        auto* tasks = qobject_cast<TaskListView*>(page);
        QVERIFY(tasks);
        QTRY_VERIFY(tasks->model().rowCount() > 14);
        QCOMPARE(rowsCut(*tasks), QStringList());
        // The week's rows, scrolled to as a user would.
        for (int row = 0; row < tasks->model().rowCount(); ++row)
            if (tasks->model().row(row).kind == TaskListModel::Kind::groupHeader
                && tasks->model().row(row).group == TaskSections::Group::week) {
                tasks->listView()->scrollTo(tasks->model().index(row), QAbstractItemView::PositionAtTop);
                break;
            }
        QVERIFY(Screenshots::shoot(window, m_dir, u"fit-tasks-week-%1"_s.arg(sizeName)));
        tasks->modePicker()->button(int(TaskListView::ViewMode::kanban))->click();
        QTRY_VERIFY2(cutOff(page).isEmpty(), qPrintable(u"칸반: "_s + cutOff(page).join(u", "_s)));
        // At the default size the four columns fit: no bar at all.
        auto* board = page->findChild<TaskKanbanView*>();
        QVERIFY(board);
        if (size.width() >= 1280)
            QTRY_COMPARE(board->findChild<QAbstractScrollArea*>()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(cardsCut(*board), QStringList());
        QVERIFY(Screenshots::shoot(window, m_dir, u"fit-kanban-%1"_s.arg(sizeName)));
        tasks->modePicker()->button(int(TaskListView::ViewMode::list))->click();
    }
}

QTEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
