#pragma once

#include "ContentView.h"

class ApiService;
class AppState;
class RecordContext;
class QWidget;

// The one factory of the detail pane's screens: a new screen for a
// destination, each time it becomes current. A destination whose screen has
// not landed yet shows a named page: its row's label and "준비 중".
namespace DetailScreens {

// `api` (nullptr: the process's client) is the community screens' backend.
QWidget* make(ContentView::SidebarItem item, AppState& appState, RecordContext& context, ApiService* api = nullptr);
// The object name of a named page.
inline const QString pendingPageName = QStringLiteral("PendingScreen");

} // namespace DetailScreens
