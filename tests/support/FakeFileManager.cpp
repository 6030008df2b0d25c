#include "FakeFileManager.h"

#include "Settle.h"

#include <QAtomicInt>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.FileManager1"_s;
const QString kPath = u"/org/freedesktop/FileManager1"_s;
QAtomicInt g_count;
} // namespace

FakeFileManager::FakeFileManager(QObject* parent)
    : QDBusVirtualObject(parent)
    , m_connectionName(u"tavik-fake-file-manager-%1"_s.arg(g_count.fetchAndAddRelaxed(1)))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    if (m_bus.isConnected())
        m_registered = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
}

FakeFileManager::~FakeFileManager()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath); // waits for an answer in progress
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    std::lock_guard lock(m_lock);
}

QStringList FakeFileManager::shownItems() const
{
    std::lock_guard lock(m_lock);
    return m_shown;
}

bool FakeFileManager::answersHandled()
{
    // A method the stand-in does not know: it is refused in turn.
    return Settle::busAnswers(QDBusMessage::createMethodCall(kService, kPath, kService, u"ShowItemProperties"_s));
}

QString FakeFileManager::introspect(const QString&) const
{
    return u"<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
           u"<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>"_s;
}

bool FakeFileManager::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.member() != "ShowItems"_L1 || message.arguments().size() != 2)
        return false;
    {
        std::lock_guard lock(m_lock);
        m_shown += message.arguments().at(0).toStringList();
    }
    connection.send(message.createReply());
    return true;
}
