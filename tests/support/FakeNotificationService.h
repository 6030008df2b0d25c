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
    QList<Notice> notices() const;
    // Notify answers an error while set.
    void setFailing(bool failing);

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
    uint m_nextId = 1;
};
