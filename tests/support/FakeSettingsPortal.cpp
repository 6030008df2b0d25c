#include "FakeSettingsPortal.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
QAtomicInt g_count;
} // namespace

FakeSettingsPortal::FakeSettingsPortal(std::optional<uint> colorScheme, QObject* parent)
    : QObject(parent)
    , m_connectionName(u"tavik-fake-portal-%1"_s.arg(g_count.fetchAndAddRelaxed(1)))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_colorScheme(colorScheme)
{
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_bus.registerService(kService);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FakeSettingsPortal::change(uint colorScheme)
{
    m_colorScheme = colorScheme;
    Q_EMIT SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QDBusVariant(colorScheme));
}

std::optional<QVariant> FakeSettingsPortal::lookUp(const QString& group, const QString& key)
{
    ++m_reads;
    if (group == "org.freedesktop.appearance"_L1 && key == "color-scheme"_L1 && m_colorScheme)
        return QVariant::fromValue(*m_colorScheme);
    sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"Requested setting not found"_s);
    return std::nullopt;
}

QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key)
{
    const auto value = lookUp(group, key);
    return value ? QDBusVariant(QVariant::fromValue(QDBusVariant(*value))) : QDBusVariant();
}

QDBusVariant FakeSettingsPortal::ReadOne(const QString& group, const QString& key)
{
    const auto value = lookUp(group, key);
    return value ? QDBusVariant(*value) : QDBusVariant();
}
