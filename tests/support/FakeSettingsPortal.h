#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <optional>

// A stand-in for the desktop's settings portal on the session bus: owns
// "org.freedesktop.portal.Desktop" on a connection of its own and answers
// org.freedesktop.portal.Settings for "org.freedesktop.appearance" /
// "color-scheme" as the real portal does (Read wraps the value in one more
// variant than ReadOne). Tests using it must run serially (tests/desktop).
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // nullopt: the portal has no such key (it answers NotFound).
    explicit FakeSettingsPortal(std::optional<uint> colorScheme, QObject* parent = nullptr);
    ~FakeSettingsPortal() override;

    bool isRegistered() const { return m_registered; }
    // Read and ReadOne calls answered so far.
    int reads() const { return m_reads; }
    // Changes the value and sends SettingChanged.
    void change(uint colorScheme);

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key);
    QDBusVariant ReadOne(const QString& group, const QString& key);

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<QVariant> lookUp(const QString& group, const QString& key);

    QString m_connectionName;
    QDBusConnection m_bus;
    std::optional<uint> m_colorScheme;
    bool m_registered = false;
    int m_reads = 0;
};
