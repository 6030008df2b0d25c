#include "MainWindow.h"

#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/LoginView.h"
#include "TavikApp/UI/MenuBar/AppWindows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWindow, "tavik.app.window", QtInfoMsg)

namespace {

// Holds the gated content and tells when it is first painted.
class GateHost : public QWidget
{
public:
    explicit GateHost(MainWindow* window) : m_window(window) { setMinimumSize(MainWindow::minimumContentSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        qCDebug(lcWindow) << "main window painted";
        Q_EMIT m_window->firstPainted();
    }

private:
    MainWindow* m_window;
    bool m_painted = false;
};

// The main content's place until the main window's screens exist.
QWidget* mainContentPlaceholder()
{
    auto* wallpaper = new TavikWallpaper(TavikWallpaper::Density::standard);
    wallpaper->setObjectName(u"MainContentPlaceholder"_s);
    auto* column = new QVBoxLayout(wallpaper);
    column->setSpacing(int(Theme::Space::sm));
    column->addStretch(1);
    column->addWidget(new TavikLabel(MainWindow::title, Theme::hero(), Theme::text), 0, Qt::AlignHCenter);
    column->addWidget(new TavikLabel(u"준비 중"_s, Theme::body(), Theme::textMuted), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return wallpaper;
}

QCoro::Task<void> nothing()
{
    co_return;
}

const char* screenName(LoginGate::Screen screen)
{
    switch (screen) {
    case LoginGate::Screen::pending: return "waiting for the sign-in session";
    case LoginGate::Screen::signIn: return "sign-in screen";
    case LoginGate::Screen::mainContent: return "main content";
    }
    return "?";
}

} // namespace

MainWindow::MainWindow(LoginGate& gate, GoogleSignInService* signIn, QWidget* parent)
    : QMainWindow(parent)
    , m_gate(gate)
    , m_signIn(signIn)
{
    setWindowTitle(title);
    resize(defaultSize);

    QMenu* file = menuBar()->addMenu(u"파일"_s);
    addCommand(file, u"New Task"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
               AppNotifications::Name::quickAddTask);
    addCommand(file, u"Toggle Active Task"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
               AppNotifications::Name::toggleActiveTask);
    addCommand(file, u"설정…"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma), AppNotifications::Name::openSettings);
    file->addSeparator();
    m_closeCommand = file->addAction(u"창 닫기"_s, QKeySequence::Close, this, &QWidget::close);
    file->addAction(u"Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QCoreApplication::quit);
    QMenu* view = menuBar()->addMenu(u"보기"_s);
    addCommand(view, u"통합 검색"_s, QKeySequence(Qt::CTRL | Qt::Key_K), AppNotifications::Name::openGlobalSearch);

    auto* host = new GateHost(this);
    m_host = new QVBoxLayout(host);
    m_host->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(host);

    connect(&m_gate, &LoginGate::inputsChanged, this, [this] { showGate(false); });
    connect(&m_gate, &LoginGate::epochChanged, this, [this] { showGate(true); });
    connect(&m_gate, &LoginGate::restored, this, &MainWindow::reconcileWhenRestored);
    showGate(true);
    AppWindows::add(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::addCommand(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                            AppNotifications::Name name)
{
    QAction* action = menu->addAction(title, shortcut, this, [name] { AppNotifications::post(name); });
    m_commands.insert(name, action);
}

void MainWindow::showGate(bool rebuild)
{
    const LoginGate::Screen screen = m_gate.screen();
    if (m_content && screen == m_shown && !rebuild)
        return;
    QWidget* next = build(screen);
    if (m_content) {
        // Deleted later: a callback of the old content may still be running.
        m_host->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_host->addWidget(next);
    m_content = next;
    m_shown = screen;
    qCDebug(lcWindow) << "gate:" << screenName(screen);
    Q_EMIT screenShown(screen);
}

QWidget* MainWindow::build(LoginGate::Screen screen)
{
    switch (screen) {
    case LoginGate::Screen::pending: return new TavikWallpaper(TavikWallpaper::Density::playful);
    case LoginGate::Screen::signIn: {
        const QPointer<MainWindow> self(this);
        auto onAuthenticated = [self](GoogleSignInResult result) -> QCoro::Task<void> {
            return self ? self->completeSignIn(std::move(result)) : nothing();
        };
        return new LoginView(onAuthenticated, m_signIn, &m_gate.session());
    }
    case LoginGate::Screen::mainContent:
        if (m_mainContent) {
            if (QWidget* content = m_mainContent())
                return content;
        }
        return mainContentPlaceholder();
    }
    return nullptr;
}

void MainWindow::setMainContentFactory(ContentFactory factory)
{
    m_mainContent = std::move(factory);
    if (m_shown == LoginGate::Screen::mainContent)
        showGate(true);
}

QCoro::Task<void> MainWindow::completeSignIn(GoogleSignInResult result)
{
    const QPointer<MainWindow> self(this);
    ZadeAuthSession& session = m_gate.session();
    co_await m_gate.completeGoogleLogin(std::move(result));
    if (!self || !session.isAuthenticated() || !session.saveFailed())
        co_return;
    // Signed in for this run only: the login screen is gone, so the window says it.
    auto* box =
        new QMessageBox(QMessageBox::Warning, title, ZadeAuthSession::notRememberedMessage, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::reconcileWhenRestored()
{
    if (!m_reconcilePending || !m_gate.sessionRestored())
        return;
    m_reconcilePending = false;
    m_gate.reconcileStaleLoginFlags();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    m_reconcilePending = true;
    reconcileWhenRestored();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Without a tray nothing would be left to bring the program back.
    if (event->isAccepted() && !QSystemTrayIcon::isSystemTrayAvailable())
        QCoreApplication::quit();
}
