#pragma once

#include "LoginGate.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class GoogleSignInService;
class QAction;
class QVBoxLayout;

// The main window "모르반 앱": the main-menu commands, and in its middle
// whatever the login gate answers (the sign-in screen or the main content),
// rebuilt when the answer or the gate's epoch changes. Closing it hides it;
// the program goes on in the system tray.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 820};
    static constexpr QSize minimumContentSize{900, 640};
    static inline const QString title = QStringLiteral("모르반 앱");

    // `signIn` (default: the process's) is what the sign-in screen runs.
    explicit MainWindow(LoginGate& gate, GoogleSignInService* signIn = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    LoginGate::Screen shownScreen() const { return m_shown; }
    // The widget the gate's answer built; replaced, never reused.
    QWidget* gatedContent() const { return m_content; }
    QAction* command(AppNotifications::Name name) const { return m_commands.value(name); }
    // "창 닫기" (Ctrl+W): closes the window as its close button does.
    QAction* closeCommand() const { return m_closeCommand; }

    // What the main content is made of once the program has its store (a
    // placeholder stands until then); shown at once when it is due.
    using ContentFactory = std::function<QWidget*()>;
    void setMainContentFactory(ContentFactory factory);

Q_SIGNALS:
    // Once, when the window's content is first painted.
    void firstPainted();
    void screenShown(LoginGate::Screen screen);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addCommand(QMenu* menu, const QString& title, const QKeySequence& shortcut, AppNotifications::Name name);
    void showGate(bool rebuild);
    QWidget* build(LoginGate::Screen screen);
    QCoro::Task<void> completeSignIn(GoogleSignInResult result);
    void reconcileWhenRestored();

    LoginGate& m_gate;
    GoogleSignInService* m_signIn;
    QVBoxLayout* m_host;
    QPointer<QWidget> m_content;
    LoginGate::Screen m_shown = LoginGate::Screen::pending;
    QHash<AppNotifications::Name, QAction*> m_commands;
    QAction* m_closeCommand = nullptr;
    bool m_reconcilePending = false;
    ContentFactory m_mainContent;
};
