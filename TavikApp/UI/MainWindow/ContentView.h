#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class AppNotificationModel;
class AppState;
class GlobalSearchView;
class QListView;
class QSplitter;
class RecordContext;
class SidebarModel;
template <typename T>
class TypedRecordListModel;

// The root of the main window's content: a split view of the sidebar (the
// app's name and twelve destinations in four groups) and the detail pane
// showing the chosen destination's screen, over the playful wallpaper, with
// the global search overlay above both. It holds the window-level state; a
// new one (after each sign-in and sign-out) starts from the initial values.
// Main thread.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    // The destinations, in declaration order (the sidebar shows another).
    enum class SidebarItem {
        today,
        report,
        tasks,
        meetings,
        board,
        chat,
        sharedDrive,
        memos,
        notifications,
        illustrations,
        settings,
        manual,
    };
    Q_ENUM(SidebarItem)

    // Who writes the selection; every write passes one method, where the
    // community gate will act.
    enum class Writer { sidebar, search, illustrationsRequest };

    static inline const QString extensionInstallPromptShownKey = QStringLiteral("extensionInstallPromptShown");

    // `appState` and `context` (the main record context) must outlive the view.
    ContentView(AppState& appState, RecordContext& context, QWidget* parent = nullptr);
    ~ContentView() override;

    AppState& appState() const { return m_appState; }
    RecordContext& recordContext() const { return m_context; }

    std::optional<SidebarItem> selection() const { return m_selection; }
    void select(std::optional<SidebarItem> item, Writer writer);
    // What the detail pane shows: the selection, or today when there is none.
    SidebarItem shownDestination() const { return m_selection.value_or(SidebarItem::today); }
    QWidget* detail() const { return m_detail.data(); }

    bool showGlobalSearch() const { return m_showGlobalSearch; }
    void setShowGlobalSearch(bool show);
    GlobalSearchView* globalSearch() const;

    // The window state the gate, the start-up and the prompts will use.
    bool allowNextChatSelection() const { return m_allowNextChatSelection; }
    bool allowNextBoardSelection() const { return m_allowNextBoardSelection; }
    bool showChatNicknamePrompt() const { return m_showChatNicknamePrompt; }
    QString nicknamePromptFeature() const { return m_nicknamePromptFeature; }
    std::optional<QString> backendRequiredMinVersion() const { return m_backendRequiredMinVersion; }
    bool showBackendMinVersionAlert() const { return m_showBackendMinVersionAlert; }
    bool showExtensionInstallPrompt() const { return m_showExtensionInstallPrompt; }
    bool didImportCloudSnapshot() const { return m_didImportCloudSnapshot; }
    // The stored mark; false when the key is absent.
    static bool extensionInstallPromptShown();

    QSplitter* splitter() const { return m_splitter; }
    QListView* sidebar() const { return m_sidebar; }
    SidebarModel* sidebarModel() const { return m_sidebarModel; }
    // The live count of unread notifications.
    int unreadNotificationCount() const;

Q_SIGNALS:
    void selectionChanged();
    void showGlobalSearchChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidebar();
    void showDetail();
    void syncSidebar();
    void applyTint();

    AppState& m_appState;
    RecordContext& m_context;
    std::optional<SidebarItem> m_selection = SidebarItem::today;
    bool m_allowNextChatSelection = false;
    bool m_allowNextBoardSelection = false;
    bool m_showChatNicknamePrompt = false;
    QString m_nicknamePromptFeature = QStringLiteral("채팅");
    bool m_showGlobalSearch = false;
    std::optional<QString> m_backendRequiredMinVersion;
    bool m_showBackendMinVersionAlert = false;
    bool m_showExtensionInstallPrompt = false;
    bool m_didImportCloudSnapshot = false;

    TypedRecordListModel<AppNotificationModel>* m_unread;
    SidebarModel* m_sidebarModel;
    QSplitter* m_splitter;
    QListView* m_sidebar;
    QWidget* m_detailHost;
    QPointer<QWidget> m_detail;
    QPointer<GlobalSearchView> m_search;
    bool m_syncing = false;
};
