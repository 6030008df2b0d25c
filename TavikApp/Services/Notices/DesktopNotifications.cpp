#include "TavikApp/Services/Notices/DesktopNotifications.h"

#include "TavikApp/Utils/OutsideText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;

// The service's id of each identifier's last notice, so a new one replaces it.
QHash<QString, uint>& postedIds()
{
    static QHash<QString, uint> ids;
    return ids;
}

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

void notify(const DesktopNotifications::Notice& notice, const QStringList& capabilities, std::function<void()> accepted)
{
    QDBusMessage message = call(u"Notify"_s);
    const QString shownBody = OutsideText::shown(notice.body);
    const QString body = capabilities.contains(u"body-markup"_s) ? shownBody.toHtmlEscaped() : shownBody;
    QVariantMap hints;
    if (notice.sound && capabilities.contains(u"sound"_s))
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    message << u"tavik-app"_s << postedIds().value(notice.identifier, 0) << u"tavik-app"_s
            << OutsideText::shown(notice.title) << body << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [identifier = notice.identifier, accepted = std::move(accepted)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isError())
                             return;
                         postedIds().insert(identifier, reply.value());
                         if (accepted)
                             accepted();
                     });
}

} // namespace

void DesktopNotifications::post(const Notice& notice, std::function<void()> accepted)
{
    // The capabilities answer both whether a service is there and what it
    // reads in bodies and hints.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call(u"GetCapabilities"_s)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [notice, accepted = std::move(accepted)](QDBusPendingCallWatcher* done) mutable {
                         done->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *done;
                         if (reply.isError())
                             return;
                         notify(notice, reply.value(), std::move(accepted));
                     });
}
