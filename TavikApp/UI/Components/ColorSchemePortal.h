#pragma once

#include <QDBusMessage>
#include <QObject>

class QDBusPendingCallWatcher;

// The desktop's colour-scheme preference, read from the freedesktop settings
// portal (org.freedesktop.portal.Settings, "org.freedesktop.appearance" /
// "color-scheme") on the session bus, and followed through its change signal.
class ColorSchemePortal : public QObject
{
    Q_OBJECT

public:
    // What the desktop prefers. `none` also stands for no portal, no such key
    // and any value the portal does not define.
    enum class Scheme { none, dark, light };
    Q_ENUM(Scheme)

    explicit ColorSchemePortal(QObject* parent = nullptr);

    // Asks the portal; the answer comes as schemeRead. An answer to an older
    // request, or one overtaken by a change signal, is dropped.
    void read();

    // The portal's value (0 no preference, 1 dark, 2 light) as a scheme.
    static Scheme schemeFromValue(const QVariant& value);

Q_SIGNALS:
    void schemeRead(ColorSchemePortal::Scheme scheme);
    void schemeChanged(ColorSchemePortal::Scheme scheme);
    // The portal came onto the bus (it may start after us).
    void portalAppeared();

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void onReadFinished(QDBusPendingCallWatcher* watcher, quint64 generation);

    quint64 m_generation = 0;
};
