#include "ContentView.h"

#include "DetailScreens.h"
#include "ChromeExtensionInstallPromptView.h"
#include "SidebarList.h"
#include "SidebarModel.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/UI/Components/AppQuitWatch.h"
#include "TavikApp/UI/Components/TavikSplitter.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Search/GlobalSearchView.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"

#include "TavikApp/Services/Api/ApiService.h"

#include <QDialog>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int sidebarStartWidth = 240;

} // namespace

ContentView::ContentView(AppState& appState, RecordContext& context, QWidget* parent)
    : ContentView(appState, context, Environment{}, parent)
{
}

ContentView::ContentView(AppState& appState, RecordContext& context, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_context(context)
    , m_unread(new TypedRecordListModel<AppNotificationModel>(
          context, FetchDescriptor{Where::isNull(u"readAt"_s), {}, -1}, this))
    , m_sidebarModel(new SidebarModel(this))
    , m_splitter(new TavikSplitter(Qt::Horizontal, this))
    , m_sidebar(new SidebarList)
    , m_detailHost(new QWidget)
{
    m_api = environment.api;
    m_calls = std::move(environment.calls);
    setObjectName(u"ContentView"_s);
    // Its sheets' queue asks it, before the first sheet exists.
    AppQuitWatch::install();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    QWidget* sidebarColumn = buildSidebar();
    m_splitter->addWidget(sidebarColumn);
    auto* detailLayout = new QVBoxLayout(m_detailHost);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(m_detailHost);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarStartWidth, 1000});

    auto countUnread = [this] { m_sidebarModel->setUnreadCount(m_unread->rowCount()); };
    connect(m_unread, &QAbstractItemModel::rowsInserted, this, countUnread);
    connect(m_unread, &QAbstractItemModel::rowsRemoved, this, countUnread);
    connect(m_unread, &QAbstractItemModel::modelReset, this, countUnread);
    countUnread();

    AppNotifications& notifications = AppNotifications::shared();
    connect(&notifications, &AppNotifications::openGlobalSearch, this, [this] { setShowGlobalSearch(true); });
    connect(&notifications, &AppNotifications::openIllustrations, this,
            [this] { select(SidebarItem::illustrations, Writer::illustrationsRequest); });
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &ContentView::applyTint);
    applyTint();

    syncSidebar();
    showDetail();
}

ContentView::~ContentView()
{
    // Its sheets and alerts are its children; none may call back while it goes.
    dismissPresented();
}

ApiService& ContentView::api() const
{
    return m_api ? *m_api : ApiService::shared();
}

QWidget* ContentView::buildSidebar()
{
    auto* column = new TavikWallpaper(TavikWallpaper::Density::quiet);
    column->setObjectName(u"Sidebar"_s);
    column->setMinimumWidth(int(Theme::Layout::sidebarMinWidth));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sidebar->setModel(m_sidebarModel);
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebar->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_sidebar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list's own background is hidden: the wallpaper shows through.
    m_sidebar->viewport()->setAutoFillBackground(false);
    m_sidebar->setAutoFillBackground(false);
    layout->addWidget(m_sidebar);
    connect(m_sidebar->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList chosen = m_sidebar->selectionModel()->selectedIndexes();
        const std::optional<SidebarItem> item =
            chosen.isEmpty() ? std::nullopt : m_sidebarModel->itemAt(chosen.first().row());
        select(item, Writer::sidebar);
    });
    return column;
}

void ContentView::applyTint()
{
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Theme::leafDeep.current());
    setPalette(tinted);
}

GlobalSearchView* ContentView::globalSearch() const
{
    return m_search;
}

int ContentView::unreadNotificationCount() const
{
    return m_sidebarModel->unreadCount();
}

bool ContentView::extensionInstallPromptShown()
{
    return UserDefaults::boolean(extensionInstallPromptShownKey).value_or(false);
}

void ContentView::select(std::optional<SidebarItem> item, Writer)
{
    if (item == m_selection) {
        syncSidebar();
        return;
    }
    if (item == SidebarItem::chat || item == SidebarItem::board) {
        bool& permit = item == SidebarItem::chat ? m_allowNextChatSelection : m_allowNextBoardSelection;
        if (permit) {
            permit = false;
        } else {
            // Decided before the pane changes: the current screen stays until
            // the check lets the move through.
            ++m_selectionGeneration;
            syncSidebar();
            activateCommunityIfReady(QPointer<ContentView>(this), *item, m_selectionGeneration);
            return;
        }
    }
    apply(item);
}

void ContentView::apply(std::optional<SidebarItem> item)
{
    ++m_selectionGeneration;
    m_selection = item;
    syncSidebar();
    showDetail();
    Q_EMIT selectionChanged();
}

void ContentView::syncSidebar()
{
    m_syncing = true;
    QItemSelectionModel* model = m_sidebar->selectionModel();
    if (m_selection) {
        const QModelIndex index = m_sidebarModel->index(m_sidebarModel->rowOf(*m_selection));
        model->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        model->clearSelection();
    }
    m_syncing = false;
}

void ContentView::showDetail()
{
    if (m_detail) {
        // Deleted later: the change may come from inside the old screen.
        m_detailHost->layout()->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    m_detail = DetailScreens::make(shownDestination(), m_appState, m_context, m_api.data());
    m_detailHost->layout()->addWidget(m_detail);
    if (m_search)
        m_search->raise();
}

void ContentView::setShowGlobalSearch(bool show)
{
    if (show == m_showGlobalSearch)
        return;
    m_showGlobalSearch = show;
    if (show) {
        const QPointer<ContentView> self(this);
        auto navigate = [self](SidebarItem item) {
            if (self)
                self->select(item, Writer::search);
        };
        auto dismiss = [self] {
            if (self)
                self->setShowGlobalSearch(false);
        };
        m_search = new GlobalSearchView(m_context, navigate, dismiss, this);
        m_search->setGeometry(rect());
        m_search->show();
        m_search->raise();
        m_search->focusField();
    } else if (m_search) {
        // Deleted later: the overlay may be inside one of its own handlers.
        m_search->hide();
        m_search->deleteLater();
        m_search = nullptr;
    }
    Q_EMIT showGlobalSearchChanged();
}

void ContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TavikWallpaper::paint(painter, QRectF(rect()), TavikWallpaper::Density::playful);
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_search)
        m_search->setGeometry(rect());
}
