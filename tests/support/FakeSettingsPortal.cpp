#include "FakeSettingsPortal.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.Settings"_s;
QAtomicInt g_count;
} // namespace

FakeSettingsPortal::FakeSettingsPortal(std::optional<uint> colorScheme, QObject* parent)
    : QDBusVirtualObject(parent)
    , m_connectionName(u"tavik-fake-portal-%1"_s.arg(g_count.fetchAndAddRelaxed(1)))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    {
        // Released before the bus thread can first take it, so what this
        // constructor wrote is ordered before every answer.
        std::lock_guard lock(m_lock);
        m_colorScheme = colorScheme;
    }
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath); // waits for an answer in progress
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The bus thread's last answer released the lock: taking it orders that
    // answer before the object is freed.
    std::lock_guard lock(m_lock);
}

int FakeSettingsPortal::reads() const
{
    std::lock_guard lock(m_lock);
    return m_reads;
}

void FakeSettingsPortal::change(uint colorScheme)
{
    {
        std::lock_guard lock(m_lock);
        m_colorScheme = colorScheme;
    }
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, u"SettingChanged"_s);
    signal << u"org.freedesktop.appearance"_s << u"color-scheme"_s << QVariant::fromValue(QDBusVariant(colorScheme));
    m_bus.send(signal);
}

QString FakeSettingsPortal::introspect(const QString&) const
{
    return uR"(<interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/><arg type="v" name="value" direction="out"/></method>
  <method name="ReadOne"><arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/><arg type="v" name="value" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/></signal>
</interface>
)"_s;
}

bool FakeSettingsPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const bool read = message.member() == "Read"_L1;
    if ((!message.interface().isEmpty() && message.interface() != kInterface) || (!read && message.member() != "ReadOne"_L1))
        return false;
    const QList<QVariant> arguments = message.arguments();
    const QString group = arguments.value(0).toString();
    const QString key = arguments.value(1).toString();
    std::optional<uint> value;
    {
        std::lock_guard lock(m_lock);
        ++m_reads;
        if (group == "org.freedesktop.appearance"_L1 && key == "color-scheme"_L1)
            value = m_colorScheme;
    }
    if (!value) {
        connection.send(message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                                                 u"Requested setting not found"_s));
        return true;
    }
    const QVariant inner = QVariant::fromValue(*value);
    const QVariant answer = read ? QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(inner))))
                                 : QVariant::fromValue(QDBusVariant(inner));
    connection.send(message.createReply(answer));
    return true;
}
