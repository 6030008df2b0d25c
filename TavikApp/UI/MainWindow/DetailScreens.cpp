#include "DetailScreens.h"

#include "SidebarModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/UI/Community/BoardView.h"
#include "TavikApp/UI/Community/CommunityChatView.h"
#include "TavikApp/UI/Dashboard/TodayView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Illustrations/IllustrationGalleryView.h"
#include "TavikApp/UI/Manual/ManualView.h"
#include "TavikApp/UI/Memo/MemoListView.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsView.h"
#include "TavikApp/UI/Notifications/NotificationCenterView.h"
#include "TavikApp/UI/Report/ReportView.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/UI/SharedDrive/SharedDriveView.h"
#include "TavikApp/UI/Tasks/TaskListView.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget* pendingPage(const QString& label)
{
    auto* page = new TavikWallpaper(TavikWallpaper::Density::quiet);
    page->setObjectName(DetailScreens::pendingPageName);
    page->setWindowTitle(label);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(int(Theme::Space::sm));
    column->addStretch(1);
    column->addWidget(new TavikLabel(label, Theme::hero(), Theme::text), 0, Qt::AlignHCenter);
    column->addWidget(new TavikLabel(u"준비 중"_s, Theme::body(), Theme::textMuted), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

namespace DetailScreens {

QWidget* make(ContentView::SidebarItem item, AppState& state, RecordContext& context, ApiService* api)
{
    using Item = ContentView::SidebarItem;
    switch (item) {
    case Item::board: {
        auto* board = api ? new BoardView(*api) : new BoardView;
        QObject::connect(board, &BoardView::openSettingsRequested, board,
                         [] { AppNotifications::post(AppNotifications::Name::openSettings); });
        return board;
    }
    case Item::chat: return api ? new CommunityChatView(*api) : new CommunityChatView;
    case Item::memos: return new MemoListView(context, api ? *api : ApiService::shared());
    case Item::notifications: return new NotificationCenterView(state, context);
    case Item::settings: {
        SettingsScreenOptions options;
        options.api = api;
        return new SettingsView(state, context, options);
    }
    case Item::sharedDrive: return new SharedDriveView(context);
    case Item::illustrations: return new IllustrationGalleryView;
    case Item::manual: return new ManualView;
    case Item::report: return new ReportView(state);
    case Item::meetings: return new MeetingsView(state, context);
    case Item::tasks: return new TaskListView(state, context, api);
    case Item::today: return new TodayView(state, context, nullptr, api);
    default: return pendingPage(SidebarModel::label(item));
    }
}

} // namespace DetailScreens
