#pragma once

#include <QObject>
#include <QString>

// The application-wide notifications: the main-menu commands and the
// status item post them, and the screens that can act on one observe it
// while they are on screen. A notification carries nothing but its name
// and is delivered at once, on the main thread, to whoever listens then;
// it is not kept for later.
class AppNotifications : public QObject
{
    Q_OBJECT

public:
    enum class Name { quickAddTask, toggleActiveTask, openGlobalSearch, openIllustrations, openSettings };
    Q_ENUM(Name)

    // "tavik-app.quickAddTask", ...
    static QString text(Name name);

    static AppNotifications& shared();
    // Main thread only.
    static void post(Name name);

Q_SIGNALS:
    void quickAddTask();
    void toggleActiveTask();
    void openGlobalSearch();
    void openIllustrations();
    void openSettings();
    // Every notification, after its own signal.
    void posted(AppNotifications::Name name);

private:
    explicit AppNotifications(QObject* parent);
};
