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

// `shown` hears whether the file manager answered that it shows `path`;
// without one, the desktop's opener is asked, which may open nothing.
void revealFolder(const QString& path, std::function<void(bool shown)> shown)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        shown(false);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        DesktopOpener::open(url);
        shown(false);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url, shown] {
        const bool answered = !watcher->isError();
        if (!answered) {
            qCInfo(lcInstall) << "file manager did not answer:" << watcher->error().name();
            DesktopOpener::open(url);
        }
        watcher->deleteLater();
        shown(answered);
    });
}

} // namespace

QString manualOpeningText(const InstallOpening& opening)
{
    QStringList parts;
    if (opening.pageOpened == false)
        parts.append(u"Chrome을 찾지 못했습니다. Chrome 주소창에 chrome://extensions 를 입력해 여세요."_s);
    if (!opening.folderShown && !opening.folder.isEmpty())
        parts.append(u"파일 관리자가 설치 폴더를 보여 주지 못했습니다. 폴더가 열리지 않았다면 Chrome의 "
                     u"\"압축해제된 확장 프로그램을 로드\"에서 이 폴더를 직접 선택하세요: "_s
                     + opening.folder);
    return parts.join(u' ');
}

bool openChromeExtensionsPage()
{
    // No desktop handler opens chrome:// addresses: start the browser itself.
    for (const QString& name : browserExecutables) {
        const std::optional<QString> found = ChildProcess::findOnPath(name);
        if (!found)
            continue;
        const QString program = *found;
        try {
            ChildProcess::startDetached(program, {extensionsPageURL});
            return true;
        } catch (const PlatformError& error) {
            qCInfo(lcInstall) << "could not start" << program << error.description();
        }
    }
    DesktopOpener::open(QUrl(extensionsPageURL));
    return false;
}

void openInstallTargets(const ChromeExtensionInstallState& state, std::function<void(const InstallOpening&)> done)
{
    const bool pageOpened = openChromeExtensionsPage();
    openExtensionDirectory(state.extensionDirectory, [pageOpened, done](InstallOpening opening) {
        opening.pageOpened = pageOpened;
        if (done)
            done(opening);
    });
}

void openExtensionDirectory(const QString& path, std::function<void(const InstallOpening&)> done)
{
    const QString folder = !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
    revealFolder(path, [folder, done](bool shown) {
        if (done)
            done(InstallOpening{std::nullopt, shown, folder});
    });
}

} // namespace ChromeExtensionInstallService
