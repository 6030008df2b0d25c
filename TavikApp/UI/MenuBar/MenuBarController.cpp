#include "MenuBarController.h"

#include "AppWindows.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcMenuBar, "tavik.menubar", QtInfoMsg)

namespace {

void assertMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

MenuBarController::MenuBarController(AppState& appState, QObject* parent)
    : QObject(parent)
    , m_statusItem(new QSystemTrayIcon(this))
    , m_appState(appState)
{
    configure();
    bind();
}

MenuBarController::~MenuBarController()
{
    delete m_menu;
}

void MenuBarController::configure()
{
    m_statusItem->setIcon(TavikSymbols::icon(u"leaf.fill"_s, Theme::leafDeep));
    m_statusItem->setToolTip(toolTip());
    // A click shows the menu, as a status item's does; the context-menu
    // click shows it by itself.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu)
            m_menu->popup(QCursor::pos());
    });
    rebuildMenu();
    m_statusItem->show();

    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(titleRefreshInterval);
    connect(m_elapsedTimer, &QTimer::timeout, this, &MenuBarController::refreshTitle);
    m_elapsedTimer->start();
}

void MenuBarController::bind()
{
    // Deferred to a later turn of the event loop, so the values read are the
    // ones stored by the whole change; a controller gone by then gets nothing.
    connect(&m_appState.intake(), &EventIntakeController::activeTaskIdChanged, this,
            &MenuBarController::activeTaskChanged, Qt::QueuedConnection);
    connect(&m_appState.intake(), &EventIntakeController::activeTaskStartedAtChanged, this,
            &MenuBarController::activeTaskChanged, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &MenuBarController::activeTaskChanged, Qt::QueuedConnection);
}

void MenuBarController::activeTaskChanged()
{
    assertMainThread();
    refreshTitle();
    rebuildMenu();
}

QString MenuBarController::titleFor(const std::optional<QUuid>& taskId, const std::optional<QDateTime>& startedAt,
                                    double priorSecondsToday, const QDateTime& now)
{
    if (!taskId || !startedAt)
        return {};
    const double total = priorSecondsToday + double(startedAt->msecsTo(now)) / 1000;
    return u" "_s + ReportBuilder::format(total);
}

QString MenuBarController::toolTip() const
{
    return appName + u"\n"_s + (m_title.isEmpty() ? noActiveTaskText : m_title.trimmed());
}

void MenuBarController::refreshTitle()
{
    m_title = titleFor(m_appState.intake().activeTaskId(), m_appState.intake().activeTaskStartedAt(),
                       m_appState.intake().activeTaskPriorSecondsToday(), Clock::now());
    m_statusItem->setToolTip(toolTip());
}

void MenuBarController::rebuildMenu()
{
    auto* menu = new QMenu;
    menu->setToolTipsVisible(true);
    if (const std::optional<QUuid> taskId = m_appState.intake().activeTaskId()) {
        QAction* stop = menu->addAction(u"Stop active task"_s, this, &MenuBarController::stopActiveTask);
        stop->setToolTip(UuidText::format(*taskId));
    } else {
        menu->addAction(noActiveTaskText)->setEnabled(false);
    }
    menu->addSeparator();
    menu->addAction(u"Open "_s + appName + u"..."_s, QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    &MenuBarController::openApp);
    menu->addAction(u"일러스트 보기"_s, this, &MenuBarController::openIllustrations);
    menu->addAction(u"Chrome 확장 재로드"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this,
                    &MenuBarController::reloadExtension);
    menu->addSeparator();
    menu->addAction(u"Quit"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QCoreApplication::quit);

    m_statusItem->setContextMenu(menu);
    if (m_menu)
        m_menu->deleteLater(); // it may be the menu whose action is running
    m_menu = menu;
}

void MenuBarController::stopActiveTask()
{
    assertMainThread();
    m_appState.intake().setActiveTask(std::nullopt);
}

void MenuBarController::openApp()
{
    assertMainThread();
    AppWindows::bringForward();
}

void MenuBarController::openIllustrations()
{
    assertMainThread();
    openApp();
    AppNotifications::post(AppNotifications::Name::openIllustrations);
}

void MenuBarController::reloadExtension()
{
    assertMainThread();
    m_appState.intake().requestChromeExtensionReload();
    qCDebug(lcMenuBar) << "extension reload requested";
}
