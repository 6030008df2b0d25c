#pragma once

#include "ExtensionTabFields.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <optional>

class AppState;
class QToolButton;
class QWidget;
class TavikBadge;
class TavikLabel;
class TavikPillButton;

// The extension tab of the settings screen: the extension's installation
// and its link to the program, the install assistant with its installation
// monitor, the host registration and the reload request. The settings
// screen places it as its second tab and calls refreshChromeExtensionState()
// each time it is shown.
class ExtensionSettingsTab : public QScrollArea
{
    Q_OBJECT

public:
    explicit ExtensionSettingsTab(AppState* appState, QWidget* parent = nullptr);
    ~ExtensionSettingsTab() override;

    static QString tabTitle() { return QStringLiteral("확장"); }
    static QString tabSymbol() { return QStringLiteral("puzzlepiece.extension.fill"); }
    // The colour of a status badge: success only for exactly "설치됨" or "연결됨".
    static bool isPositiveStatus(const QString& text);
    // A reload request's time: no date, the locale's time with seconds.
    static QString reloadTimeText(const QDateTime& moment);

    const ExtensionTabFields& fields() const { return m_fields; }

    void refreshChromeExtensionState();
    void refreshChromeExtensionState(const ChromeExtensionInstallState& s);
    void refreshNativeMessagingState(const std::optional<ChromeExtensionInstallState>& extensionState = std::nullopt);
    void openChromeInstallHelper();
    void openChromeExtensionFolder();
    void checkChromeExtensionInstall();
    void registerNativeMessagingHost();

    // The installation monitor: checks every 2 s, at most this many times.
    static constexpr int monitorChecks = 60;
    bool isMonitorRunning() const { return m_monitorRunning; }

    // For tests and the screenshots.
    TavikBadge* installBadge() const { return m_installBadge; }
    TavikBadge* connectionBadge() const { return m_connectionBadge; }
    TavikPillButton* nextActionButton() const { return m_nextAction; }
    TavikPillButton* registerButton() const { return m_register; }
    TavikPillButton* reloadButton() const { return m_reload; }
    QWidget* lastReloadRow() const { return m_lastReloadRow; }
    QWidget* reloadErrorRow() const { return m_reloadErrorRow; }
    TavikLabel* lastReloadLabel() const { return m_lastReloadText; }
    QWidget* loadStepsBody() const { return m_stepsBody; }
    // What to open by hand after a press whose page or folder the desktop
    // did not open; hidden otherwise.
    TavikLabel* openingHelp() const { return m_openingHelp; }

Q_SIGNALS:
    // After every change of the fields.
    void fieldsChanged();
    void monitorFinished();

private:
    QWidget* introSection();
    QWidget* installSection();
    QWidget* nativeMessagingSection();
    void bind();
    void bindReload();
    void setLoadStepsShown(bool shown);
    void showOpening(const ChromeExtensionInstallService::InstallOpening& opening);

    static QCoro::Task<void> monitorChromeExtensionInstall(QPointer<ExtensionSettingsTab> tab);
    static QCoro::Task<void> autoInstallNativeHostIfPossible(QPointer<ExtensionSettingsTab> tab,
                                                             std::optional<ChromeExtensionInstallState> s);
    static QCoro::Task<void> runCompletionCheck(QPointer<ExtensionSettingsTab> tab);

    QPointer<AppState> m_appState;
    ExtensionTabFields m_fields;
    bool m_monitorRunning = false;
    int m_monitorChecksLeft = 0;

    TavikBadge* m_installBadge = nullptr;
    TavikLabel* m_guide = nullptr;
    TavikPillButton* m_nextAction = nullptr;
    TavikLabel* m_directory = nullptr;
    TavikLabel* m_openingHelp = nullptr;
    QToolButton* m_stepsToggle = nullptr;
    QWidget* m_stepsBody = nullptr;
    TavikLabel* m_extensionId = nullptr;
    TavikBadge* m_connectionBadge = nullptr;
    TavikLabel* m_nativeStatus = nullptr;
    TavikLabel* m_manifestPath = nullptr;
    TavikLabel* m_hostPath = nullptr;
    TavikPillButton* m_register = nullptr;
    TavikPillButton* m_reload = nullptr;
    QWidget* m_lastReloadRow = nullptr;
    TavikLabel* m_lastReloadText = nullptr;
    QWidget* m_reloadErrorRow = nullptr;
    TavikLabel* m_reloadErrorText = nullptr;
};
