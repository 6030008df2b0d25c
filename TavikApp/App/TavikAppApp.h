#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class AppDelegate;
class LoginGate;
class MainWindow;
class SettingsView;
class ZadeAuthSession;

// The application: its delegate (and with it the central state), the login
// gate and the main window, the appearance chosen in the user default
// "themeMode", and the process's entry.
class TavikAppApp : public QObject
{
    Q_OBJECT

public:
    // The process's entry: one running program per user (a later start
    // shows the running one's windows and exits), then the event loop. The
    // central state is stopped at the quit and when the display goes (Qt
    // ends the process then); what runs on threads of the program's own ends
    // before the static destruction.
    static int main(int argc, char* argv[]);

    // What a later start says on standard error before it ends with 0, the
    // running program having been asked to show its windows.
    static constexpr const char* handedOverMessage =
        "tavik-app: already running for this user: that program was asked to show its windows where it runs, "
        "and this start ends. To run it here, quit that one first (its tray menu's \"Quit\").\n";

    // Shown once after the launch when the store file could not be used.
    static inline const QString storeInMemoryMessage =
        QStringLiteral("데이터 저장소를 열지 못했습니다. 이번 실행에서 만든 내용은 앱을 종료하면 남지 않습니다. "
                       "브라우저 활동은 저장소를 다시 열 수 있을 때까지 따로 보관해 두었다가 그때 저장합니다.");

    // The delegate, and the gate over `session` (which must outlive this).
    explicit TavikAppApp(ZadeAuthSession& session, QObject* parent = nullptr);
    ~TavikAppApp() override;

    AppDelegate& delegate() const { return *m_delegate; }
    LoginGate& gate() const { return *m_gate; }
    MainWindow& mainWindow() const { return *m_window; }

    // Shows the main window; the delegate's launch runs right after its
    // content is first painted, so the first picture waits for no store.
    void launch();
    bool isLaunched() const { return m_launched; }

    // A later start of the program asked for the windows.
    void reopen();

    // The settings window: a new settings screen each time it opens, raised
    // when it is open; nothing before the launch attached the store.
    void showSettings();
    SettingsView* settingsWindow() const;

Q_SIGNALS:
    void launched();

private:
    void finishLaunching();
    void tellStoreInMemory();

    const std::unique_ptr<AppDelegate> m_delegate;
    const std::unique_ptr<LoginGate> m_gate;
    std::unique_ptr<MainWindow> m_window;
    QPointer<SettingsView> m_settings;
    bool m_launched = false;
};
