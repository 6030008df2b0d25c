#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <mutex>

// A stand-in for the desktop's notification service on the session bus:
// owns "org.freedesktop.Notifications" on a connection of its own and
// answers GetCapabilities and Notify, recording each notice. Tests using it
// run serially (tests/desktop). Like FakeSettingsPortal, a virtual object
// answered on Qt's bus thread; what both threads touch is under `m_lock`.
class FakeNotificationService : public QDBusVirtualObject
{
public:
    struct Notice
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        uint id = 0; // the id answered
    };

    explicit FakeNotificationService(QStringList capabilities = {QStringLiteral("body")}, QObject* parent = nullptr);
    ~FakeNotificationService() override;

    bool isRegistered() const { return m_registered; }
    // The program's notices, markers left out.
    QList<Notice> notices() const;
    // Notify answers an error while set; refusals() counts those answers.
    void setFailing(bool failing);
    int refusals() const;

    // Posts a notice of its own through the program's path and waits until
    // the program has seen it accepted: every notice posted before it has
    // then been answered and its answer handled. False after
    // TestWait::eventuallyMs (or while failing).
    [[nodiscard]] bool passMarker();
    // Every answer the notification service, or the bus for want of one,
    // gave to what the program asked before has been handled (one step:
    // Settle::busAnswers).
    [[nodiscard]] static bool answersHandled();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;

    mutable std::mutex m_lock;
    QStringList m_capabilities;
    QList<Notice> m_notices;
    bool m_failing = false;
    int m_refusals = 0;
    uint m_nextId = 1;
};
