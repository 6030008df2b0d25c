#include "FakeNotificationService.h"

#include "Settle.h"
#include "TestWait.h"

#include "TavikApp/Services/Notices/DesktopNotifications.h"

#include <QAtomicInt>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kMarker = u"tavik-test-marker"_s;
QAtomicInt g_count;
} // namespace

FakeNotificationService::FakeNotificationService(QStringList capabilities, QObject* parent)
    : QDBusVirtualObject(parent)
    , m_connectionName(u"tavik-fake-notifications-%1"_s.arg(g_count.fetchAndAddRelaxed(1)))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    {
        std::lock_guard lock(m_lock);
        m_capabilities = std::move(capabilities);
    }
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    std::lock_guard lock(m_lock);
}

QList<FakeNotificationService::Notice> FakeNotificationService::notices() const
{
    std::lock_guard lock(m_lock);
    QList<Notice> out;
    for (const Notice& notice : m_notices) {
        if (notice.summary != kMarker)
            out.append(notice);
    }
    return out;
}

int FakeNotificationService::refusals() const
{
    std::lock_guard lock(m_lock);
    return m_refusals;
}

bool FakeNotificationService::passMarker()
{
    auto accepted = std::make_shared<bool>(false);
    DesktopNotifications::post({kMarker, kMarker, kMarker}, [accepted] { *accepted = true; });
    return TestWait::until([accepted] { return *accepted; });
}

bool FakeNotificationService::answersHandled()
{
    return Settle::busAnswers(QDBusMessage::createMethodCall(kService, kPath, kService, u"GetCapabilities"_s));
}

void FakeNotificationService::setFailing(bool failing)
{
    std::lock_guard lock(m_lock);
    m_failing = failing;
}

QString FakeNotificationService::introspect(const QString&) const
{
    return uR"(<interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" name="capabilities" direction="out"/></method>
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
</interface>
)"_s;
}

bool FakeNotificationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (!message.interface().isEmpty() && message.interface() != kService)
        return false;
    if (message.member() == "GetCapabilities"_L1) {
        QStringList capabilities;
        {
            std::lock_guard lock(m_lock);
            capabilities = m_capabilities;
        }
        connection.send(message.createReply(QVariant::fromValue(capabilities)));
        return true;
    }
    if (message.member() != "Notify"_L1)
        return false;
    const QList<QVariant> arguments = message.arguments();
    std::lock_guard lock(m_lock);
    if (m_failing) {
        ++m_refusals;
        connection.send(message.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"refused"_s));
        return true;
    }
    const uint replaces = arguments.value(1).toUInt();
    const uint id = replaces != 0 ? replaces : m_nextId++;
    m_notices.append(
        {arguments.value(0).toString(), replaces, arguments.value(3).toString(), arguments.value(4).toString(), id});
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
}
