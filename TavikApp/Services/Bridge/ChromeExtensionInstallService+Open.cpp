#include "ChromeExtensionInstallService.h"

#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/DesktopOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcInstall, "tavik.bridge.install", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace ChromeExtensionInstallService {

namespace {

void revealFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        DesktopOpener::open(url);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url] {
        if (watcher->isError()) {
            qCInfo(lcInstall) << "file manager did not answer:" << watcher->error().name();
            DesktopOpener::open(url);
        }
        watcher->deleteLater();
    });
}

} // namespace

void openChromeExtensionsPage()
{
    // No desktop handler opens chrome:// addresses: start the browser itself.
    for (const QString& name : browserExecutables) {
        const std::optional<QString> found = ChildProcess::findOnPath(name);
        if (!found)
            continue;
        const QString program = *found;
        try {
            ChildProcess::startDetached(program, {extensionsPageURL});
            return;
        } catch (const PlatformError& error) {
            qCInfo(lcInstall) << "could not start" << program << error.description();
        }
    }
    DesktopOpener::open(QUrl(extensionsPageURL));
}

void openInstallTargets(const ChromeExtensionInstallState& state)
{
    openChromeExtensionsPage();
    revealFolder(state.extensionDirectory);
}

void openExtensionDirectory(const QString& path)
{
    revealFolder(path);
}

} // namespace ChromeExtensionInstallService
