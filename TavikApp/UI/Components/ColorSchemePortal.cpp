#include "ColorSchemePortal.h"

#include "TavikApp/UI/Components/DesignLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;
const QString kGroup = u"org.freedesktop.appearance"_s;
const QString kKey = u"color-scheme"_s;
// A portal that hangs must not leave the window waiting long.
constexpr int kReadTimeoutMs = 3000;
} // namespace

ColorSchemePortal::ColorSchemePortal(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcDesign) << "no session bus: the desktop's colour scheme is not followed";
        return;
    }
    if (!bus.connect(kService, kPath, kInterface, u"SettingChanged"_s, this,
                     SLOT(onSettingChanged(QDBusMessage))))
        qCWarning(lcDesign) << "cannot follow the settings portal's changes:" << bus.lastError().message();
    auto* watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &ColorSchemePortal::portalAppeared);
}

void ColorSchemePortal::read()
{
    const quint64 generation = ++m_generation;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Delivered like an answer, never from inside the caller.
        QMetaObject::invokeMethod(
            this, [this, generation] {
                if (generation == m_generation)
                    Q_EMIT schemeRead(Scheme::none);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Read"_s);
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) { onReadFinished(w, generation); });
}

void ColorSchemePortal::onReadFinished(QDBusPendingCallWatcher* watcher, quint64 generation)
{
    watcher->deleteLater();
    if (generation != m_generation)
        return;
    QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) {
        qCDebug(lcDesign) << "settings portal gave no colour scheme:" << reply.error().name();
        Q_EMIT schemeRead(Scheme::none);
        return;
    }
    Q_EMIT schemeRead(schemeFromValue(reply.value().variant()));
}

void ColorSchemePortal::onSettingChanged(const QDBusMessage& message)
{
    // Taken as a message: a slot with a variant parameter cannot be connected
    // before that type's name is known to the type system.
    const QVariantList args = message.arguments();
    if (args.size() != 3 || args[0].toString() != kGroup || args[1].toString() != kKey)
        return;
    // Newer than any answer still on its way.
    ++m_generation;
    Q_EMIT schemeChanged(schemeFromValue(args[2]));
}

ColorSchemePortal::Scheme ColorSchemePortal::schemeFromValue(const QVariant& value)
{
    QVariant v = value;
    // Read wraps the value in one more variant than the change signal does.
    for (int depth = 0; depth < 3 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    if (v.metaType() != QMetaType::fromType<uint>())
        return Scheme::none;
    switch (v.toUInt()) {
    case 1: return Scheme::dark;
    case 2: return Scheme::light;
    default: return Scheme::none;
    }
}
