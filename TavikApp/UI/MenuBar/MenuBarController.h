#pragma once

#include <QDateTime>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <optional>

class AppState;
class QAction;
class QSystemTrayIcon;
class QTimer;

// The program's item in the desktop's system tray: a leaf with, while a
// task is active, the time spent on it today, and a menu that stops the
// task, brings the program forward, opens the illustrations, asks the
// browser extension to reload and quits. A tray item cannot show a text
// beside its icon here, so the title is its tooltip; title() keeps it.
// One per process, on the main thread.
class MenuBarController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds titleRefreshInterval{30'000};
    static inline const QString appName = QStringLiteral("모르반 앱");
    static inline const QString noActiveTaskText = QStringLiteral("No active task");

    // Shows the item and follows the active task of `appState`, which must
    // outlive the controller.
    explicit MenuBarController(AppState& appState, QObject* parent = nullptr);
    ~MenuBarController() override;

    // " 1h 0m" (a space, then the task's time today) while a task is active
    // with a start time; otherwise empty.
    QString title() const { return m_title; }
    static QString titleFor(const std::optional<QUuid>& taskId, const std::optional<QDateTime>& startedAt,
                            double priorSecondsToday, const QDateTime& now);
    // "모르반 앱" and, on a second line, the title or "No active task".
    QString toolTip() const;

    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* menu() const { return m_menu; }
    // Refreshes the title while no change arrives (30 s).
    QTimer* titleTimer() const { return m_elapsedTimer; }

private:
    void configure();
    void bind();
    void rebuildMenu();
    void refreshTitle();
    void activeTaskChanged();

    void stopActiveTask();
    void openApp();
    void openIllustrations();
    void reloadExtension();

    QSystemTrayIcon* m_statusItem;
    AppState& m_appState;
    QPointer<QMenu> m_menu;
    QTimer* m_elapsedTimer = nullptr;
    QString m_title;
};
