#include "TavikApp/Services/UpdateNotifier.h"

#include "TavikApp/Utils/UserDefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kLastNotifiedKey = u"lastNotifiedUpdateVersion"_s;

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

void post(UpdateNotifier::Notice notice, bool markup, std::optional<QString> versionToStore)
{
    QDBusMessage notify = call(u"Notify"_s);
    const QString body = markup ? notice.body.toHtmlEscaped() : notice.body;
    notify << u"tavik-app"_s << postedIds().value(notice.identifier, 0) << u"tavik-app"_s << notice.title << body
           << QStringList() << QVariantMap() << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [identifier = notice.identifier, versionToStore](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isError())
                             return;
                         postedIds().insert(identifier, reply.value());
                         if (versionToStore)
                             UserDefaults::setString(kLastNotifiedKey, *versionToStore);
                     });
}

} // namespace

void UpdateNotifier::requestAuthorizationIfNeeded() {}

UpdateNotifier::Notice UpdateNotifier::notice(const QString& version, bool autoInstall)
{
    if (autoInstall)
        return {u"tavik-app.update.auto."_s + version, u"모르반 앱 업데이트"_s,
                u"새 버전 v"_s + version + u"을 자동으로 다운로드합니다."_s};
    return {u"tavik-app.update."_s + version, u"모르반 앱 업데이트"_s,
            u"새 버전 v"_s + version + u" 사용 가능 — 설정에서 설치하세요."_s};
}

void UpdateNotifier::notifyUpdateAvailable(const QString& version, const QString& notes, bool autoInstall)
{
    Q_UNUSED(notes)
    if (!autoInstall && UserDefaults::string(kLastNotifiedKey) == version)
        return;
    // The capabilities answer both whether a service is there and whether
    // it reads markup in bodies.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call(u"GetCapabilities"_s)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [version, autoInstall](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *done;
                         if (reply.isError())
                             return;
                         post(notice(version, autoInstall), reply.value().contains(u"body-markup"_s),
                              autoInstall ? std::nullopt : std::optional<QString>(version));
                     });
}
