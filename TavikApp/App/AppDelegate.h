#pragma once

#include <QObject>
#include <memory>

class AppState;
class MenuBarController;

// The program's three moments outside its windows: launch finished, quit
// and reopen. It owns the central state (built idle with the delegate) and
// the tray item for the life of the process. Main thread.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    AppState& appState() const { return *m_appState; }
    MenuBarController* menuBarController() const { return m_menuBarController.get(); }

    // In this order: the crash capture, the log queue, the central state
    // attached to the shared record store, the tray item, the central state
    // started.
    void applicationDidFinishLaunching();
    // Stops the central state, once however often it is called.
    void applicationWillTerminate();
    // A second start of the program: with no window visible, every window
    // comes forward. Always true (the caller goes on with its own handling).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

private:
    const std::unique_ptr<AppState> m_appState;
    std::unique_ptr<MenuBarController> m_menuBarController;
    bool m_terminated = false;
};
