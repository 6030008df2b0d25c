#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <mutex>
#include <optional>

// A stand-in for the desktop's settings portal on the session bus: owns
// "org.freedesktop.portal.Desktop" on a connection of its own and answers
// org.freedesktop.portal.Settings for "org.freedesktop.appearance" /
// "color-scheme" as the real portal does (Read wraps the value in one more
// variant than ReadOne). Tests using it must run serially (tests/desktop).
//
// A virtual object rather than exported slots: Qt's bus thread answers a
// call here itself, through handleMessage, instead of reading the object's
// meta-object on that thread under a lock of Qt's own while the test may be
// destroying the object. What both threads touch is under `m_lock`.
class FakeSettingsPortal : public QDBusVirtualObject
{
public:
    // nullopt: the portal has no such key (it answers NotFound).
    explicit FakeSettingsPortal(std::optional<uint> colorScheme, QObject* parent = nullptr);
    ~FakeSettingsPortal() override;

    bool isRegistered() const { return m_registered; }
    // Read and ReadOne calls answered so far.
    int reads() const;
    // Changes the value and sends SettingChanged.
    void change(uint colorScheme);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;

    mutable std::mutex m_lock;
    std::optional<uint> m_colorScheme;
    int m_reads = 0;
};
