// The main window's root: its initial state, the sidebar's rows and badge
// over a real store file, the detail pane's screens, the two notifications.
#include "MainWindowSeeds.h"
#include "WindowCalls.h"

#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikNavLabel.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Illustrations/IllustrationGalleryView.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/MainWindow/DetailScreens.h"
#include "TavikApp/UI/Community/CommunityChatView.h"
#include "TavikApp/UI/MainWindow/SidebarModel.h"
#include "TavikApp/UI/Manual/ManualView.h"
#include "TavikApp/UI/Search/GlobalSearchView.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTest>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;
using Kind = SidebarModel::Kind;

namespace {

QString pageTitle(const ContentView& view)
{
    return view.detail() ? view.detail()->windowTitle() : QString();
}

QStringList rowTexts(const SidebarModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto kind = Kind(model.index(row).data(SidebarModel::KindRole).toInt());
        const QString prefix = kind == Kind::header ? u"header:"_s : kind == Kind::group ? u"group:"_s : QString();
        out.append(prefix + model.index(row).data().toString());
    }
    return out;
}

void clickRow(ContentView& view, int row, Qt::KeyboardModifiers modifiers = {})
{
    QListView* list = view.sidebar();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

} // namespace

class TestContentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void init();
    void cleanup();
    void initialState();
    void rowsInDisplayOrder();
    void choosingRows();
    void headerAndGroupsTakeNoClick();
    void selectedRowGlows();
    void noSelectionShowsToday();
    void unreadBadge_data();
    void unreadBadge();
    void searchNotificationOpensOneOverlay();
    void illustrationsKeepTheOverlay();
    void rebuiltViewStartsAgain();
    void splitHandleIsAHairline();
    void shortWindowShowsEveryRow();

private:
    std::unique_ptr<ContentView> makeView(bool shown = true);

    std::unique_ptr<seeds::Store> m_s;
    std::unique_ptr<AppState> m_state;
};

void TestContentView::init()
{
    m_s = std::make_unique<seeds::Store>();
    m_state = std::make_unique<AppState>();
}

void TestContentView::cleanup()
{
    m_state.reset();
    m_s.reset();
}

std::unique_ptr<ContentView> TestContentView::makeView(bool shown)
{
    auto view =
        std::make_unique<ContentView>(*m_state, m_s->context, ContentView::Environment{nullptr, windowcalls::quiet()});
    view->resize(1100, 760);
    if (shown)
        view->show();
    return view;
}

void TestContentView::initialState()
{
    UserDefaults::setBoolean(ContentView::extensionInstallPromptShownKey, true);
    auto view = makeView(false);
    QVERIFY(!view->didImportCloudSnapshot());
    view->show();
    QCOMPARE(view->selection(), Item::today);
    QCOMPARE(view->shownDestination(), Item::today);
    QCOMPARE(view->detail()->objectName(), u"TodayView"_s);
    QCOMPARE(pageTitle(*view), u"오늘"_s);
    QVERIFY(!view->showGlobalSearch());
    QVERIFY(!view->globalSearch());
    QVERIFY(!view->findChild<GlobalSearchView*>());
    QVERIFY(!view->allowNextChatSelection());
    QVERIFY(!view->allowNextBoardSelection());
    QVERIFY(!view->showChatNicknamePrompt());
    QCOMPARE(view->nicknamePromptFeature(), u"채팅"_s);
    QVERIFY(!view->backendRequiredMinVersion());
    QVERIFY(!view->showBackendMinVersionAlert());
    QVERIFY(!view->showExtensionInstallPrompt());
    QVERIFY(!view->forceUpdate());
    QCOMPARE(view->presented(), ContentView::Presentation::none);
    const ChromeExtensionInstallState installed{true, {}, u"설치됨"_s, {}, true, u"설치됨"_s, {}};
    QCOMPARE(view->extensionInstallState(), installed);
    QVERIFY(ContentView::extensionInstallPromptShown());
    UserDefaults::remove(ContentView::extensionInstallPromptShownKey);
    QVERIFY(!ContentView::extensionInstallPromptShown());

    const QModelIndexList lit = view->sidebar()->selectionModel()->selectedIndexes();
    QCOMPARE(lit.size(), 1);
    QCOMPARE(lit.first().row(), view->sidebarModel()->rowOf(Item::today));
    QVERIFY(view->sidebar()->width() >= 180);
    QCOMPARE(view->sidebar()->parentWidget()->minimumWidth(), 180);
    QVERIFY(!view->splitter()->isCollapsible(0));
}

void TestContentView::rowsInDisplayOrder()
{
    SidebarModel model;
    QCOMPARE(rowTexts(model),
             (QStringList{u"header:모르반 앱"_s, u"group:업무"_s, u"오늘"_s, u"할 일"_s, u"회의록"_s, u"오늘 보고"_s,
                          u"group:커뮤니티"_s, u"게시판"_s, u"채팅"_s, u"group:도구"_s, u"메모장"_s, u"파일"_s,
                          u"알림"_s, u"group:시스템"_s, u"일러스트 보기"_s, u"설정"_s, u"도움말"_s}));
    QList<Item> items;
    for (const auto& d : SidebarModel::destinations())
        items.append(d.item);
    QCOMPARE(items,
             (QList<Item>{Item::today, Item::tasks, Item::meetings, Item::report, Item::board, Item::chat, Item::memos,
                          Item::sharedDrive, Item::notifications, Item::illustrations, Item::settings, Item::manual}));
}

void TestContentView::choosingRows()
{
    auto view = makeView();
    QPointer<QWidget> before = view->detail();
    clickRow(*view, view->sidebarModel()->rowOf(Item::manual));
    QCOMPARE(view->selection(), Item::manual);
    QVERIFY(qobject_cast<ManualView*>(view->detail()));
    QTRY_VERIFY(!before); // the old screen is gone

    clickRow(*view, view->sidebarModel()->rowOf(Item::illustrations));
    QVERIFY(qobject_cast<IllustrationGalleryView*>(view->detail()));
    CommunityIdentity::setProfile(QUuid::createUuid(), u"라쿤"_s, std::nullopt);
    clickRow(*view, view->sidebarModel()->rowOf(Item::chat));
    QTRY_COMPARE(view->selection(), Item::chat);
    QVERIFY(qobject_cast<CommunityChatView*>(view->detail()));
    QCOMPARE(pageTitle(*view), u"채팅"_s);
}

void TestContentView::headerAndGroupsTakeNoClick()
{
    auto view = makeView();
    clickRow(*view, view->sidebarModel()->rowOf(Item::memos));
    QPointer<QWidget> detail = view->detail();
    for (int row : {0, 1, 6}) {
        clickRow(*view, row);
        QCOMPARE(view->selection(), Item::memos);
        QCOMPARE(view->detail(), detail.data());
    }
    QCOMPARE(view->sidebarModel()->flags(view->sidebarModel()->index(0)), Qt::NoItemFlags);
}

void TestContentView::selectedRowGlows()
{
    auto view = makeView();
    QListView* list = view->sidebar();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // A point just below a row's label, at its trailing end (no text there):
    // below the selected row the glow shows, below another row nothing does.
    const auto below = [&](Item item) {
        const QRectF label =
            SidebarDelegate::labelRect(list->visualRect(list->model()->index(view->sidebarModel()->rowOf(item), 0)));
        return QPoint(int(label.right()) - 12, int(label.bottom()) + 6);
    };
    const auto pixel = [&](QPoint at) { return list->viewport()->grab().toImage().pixelColor(at); };
    const QColor underToday = pixel(below(Item::today));
    const QColor underMemos = pixel(below(Item::memos));
    QVERIFY2(underToday != underMemos, qPrintable(underToday.name(QColor::HexArgb)));
    clickRow(*view, view->sidebarModel()->rowOf(Item::memos));
    // The glow moves with the selection and leaves no trace behind.
    QTRY_COMPARE(pixel(below(Item::today)), underMemos);
    QCOMPARE(pixel(below(Item::memos)), underToday);
}

void TestContentView::noSelectionShowsToday()
{
    auto view = makeView();
    clickRow(*view, view->sidebarModel()->rowOf(Item::settings));
    // Control-click takes the selection away, as the list allows.
    clickRow(*view, view->sidebarModel()->rowOf(Item::settings), Qt::ControlModifier);
    QCOMPARE(view->selection(), std::nullopt);
    QCOMPARE(view->shownDestination(), Item::today);
    QCOMPARE(pageTitle(*view), u"오늘"_s);
    QVERIFY(view->sidebar()->selectionModel()->selectedIndexes().isEmpty());
}

void TestContentView::unreadBadge_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<QVariant>("badge");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("none") << 0 << QVariant() << u"bell"_s;
    QTest::newRow("one") << 1 << QVariant(1) << u"bell.badge.fill"_s;
    QTest::newRow("120, no cap") << 120 << QVariant(120) << u"bell.badge.fill"_s;
}

void TestContentView::unreadBadge()
{
    QFETCH(int, unread);
    QFETCH(QVariant, badge);
    QFETCH(QString, symbol);
    for (int i = 0; i < unread; ++i)
        seeds::notification(*m_s, u"알림 %1"_s.arg(i));
    auto read = seeds::notification(*m_s, u"읽은 알림"_s);
    read->setReadAt(Clock::now());
    m_s->save();

    auto view = makeView();
    const QModelIndex bell = view->sidebarModel()->index(view->sidebarModel()->rowOf(Item::notifications));
    QCOMPARE(view->unreadNotificationCount(), unread);
    QCOMPARE(bell.data(SidebarModel::BadgeRole), badge);
    QCOMPARE(bell.data(SidebarModel::SymbolRole).toString(), symbol);
    if (unread != 1)
        return;

    // Read elsewhere (another context on the same file): the badge goes by itself.
    RecordContext other(*m_s->store);
    for (const auto& n : other.fetch<AppNotificationModel>(FetchDescriptor{Where::isNull(u"readAt"_s), {}, -1}))
        n->setReadAt(Clock::now());
    QString error;
    QVERIFY2(other.save(&error), qPrintable(error));
    QTRY_COMPARE(view->unreadNotificationCount(), 0);
    QCOMPARE(bell.data(SidebarModel::BadgeRole), QVariant());
    QCOMPARE(bell.data(SidebarModel::SymbolRole).toString(), u"bell"_s);
}

void TestContentView::searchNotificationOpensOneOverlay()
{
    auto view = makeView();
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    QPointer<GlobalSearchView> first = view->globalSearch();
    QVERIFY(first);
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    QCOMPARE(view->globalSearch(), first.data());
    QCOMPARE(view->findChildren<GlobalSearchView*>().size(), 1);

    view->setShowGlobalSearch(false);
    QTRY_VERIFY(!first);
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    QVERIFY(view->globalSearch());
    QCOMPARE(view->findChildren<GlobalSearchView*>().size(), 1);
}

void TestContentView::illustrationsKeepTheOverlay()
{
    auto view = makeView();
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    AppNotifications::post(AppNotifications::Name::openIllustrations);
    QCOMPARE(view->selection(), Item::illustrations);
    QVERIFY(qobject_cast<IllustrationGalleryView*>(view->detail()));
    QVERIFY(view->showGlobalSearch());
    QVERIFY(view->globalSearch()->isVisible());
    // Still on top of the new screen.
    QCOMPARE(view->children().last(), view->globalSearch());
}

void TestContentView::rebuiltViewStartsAgain()
{
    auto view = makeView();
    clickRow(*view, view->sidebarModel()->rowOf(Item::manual));
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    view.reset();
    // As the shell does after a sign-out and a new sign-in.
    view = makeView();
    QCOMPARE(view->selection(), Item::today);
    QVERIFY(!view->showGlobalSearch());
    QCOMPARE(pageTitle(*view), u"오늘"_s);
}

// Between the sidebar and the page: one thin line, no dotted grip.
void TestContentView::splitHandleIsAHairline()
{
    auto view = makeView();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    for (const QString& mode : {u"light"_s, u"dark"_s}) {
        ThemeController::shared().setThemeMode(mode);
        const QImage image = view->splitter()->handle(1)->grab().toImage();
        QVERIFY(image.width() >= 1 && image.height() > 100);
        // Every row alike; across, the background and at most one other column.
        QSet<QRgb> across;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb top = image.pixel(x, 0);
            for (int y = 1; y < image.height(); ++y)
                QVERIFY2(image.pixel(x, y) == top, qPrintable(u"%1 at %2,%3"_s.arg(mode).arg(x).arg(y)));
            across.insert(top);
        }
        QVERIFY2(across.size() <= 2, qPrintable(mode));
    }
    ThemeController::shared().setThemeMode(u"light"_s);
}

// The window's least height under its menu bar: every row in view, each
// label whole; a tall window keeps the roomy rows.
void TestContentView::shortWindowShowsEveryRow()
{
    auto view = makeView();
    QListView* list = view->sidebar();
    auto* rows = qobject_cast<SidebarDelegate*>(list->itemDelegate());
    QVERIFY(rows);
    const int labelHeight = TavikNavLabel::sizeFor(QString()).height();
    for (const int height : {610, 820}) {
        view->resize(900, height);
        QTRY_COMPARE(view->height(), height);
        QTRY_COMPARE(list->verticalScrollBar()->maximum(), 0);
        QCOMPARE(rows->isTight(), height < 700);
        for (const auto& destination : SidebarModel::destinations()) {
            const QRect row = list->visualRect(list->model()->index(view->sidebarModel()->rowOf(destination.item), 0));
            QVERIFY2(list->viewport()->rect().contains(row), qPrintable(destination.label));
            QCOMPARE(qRound(SidebarDelegate::labelRect(row).height()), labelHeight);
        }
    }
}

QTEST_MAIN(TestContentView)
#include "test_content_view.moc"
