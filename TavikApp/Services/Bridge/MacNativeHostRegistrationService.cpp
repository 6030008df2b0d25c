#include "MacNativeHostRegistrationService.h"

#include "ChromeExtensionInstallService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString MacNativeHostRegistrationError::description() const
{
    switch (errorCase) {
    case Case::invalidExtensionId:
        return u"유효한 Chrome Extension ID가 필요합니다. 확장 프로그램을 로드한 뒤 완료 확인을 눌러 주세요."_s;
    case Case::hostBinaryNotFound: break;
    }
    return u"Native host 실행 파일을 찾지 못했습니다. 소스 폴더의 NativeHost에서 release 구성으로 호스트를 빌드해 주세요."_s;
}

namespace MacNativeHostRegistrationService {

namespace {

using ChromeExtensionInstallService::isExecutableFile;

std::optional<QString> firstExecutableIn(const QString& folder)
{
    for (const QString& candidate :
         {folder + u'/' + hostExecutableName, folder + u"/NativeHost/.build/release/"_s + hostExecutableName}) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

QString manifestPath()
{
    return ChromeExtensionInstallService::chromeProfileRootPaths().first() + u"/NativeMessagingHosts/"_s + hostName
        + u".json"_s;
}

std::optional<QString> findHostBinary()
{
    namespace Install = ChromeExtensionInstallService;
    const QString copy = Install::applicationSupportHostPath();
    if (isExecutableFile(copy))
        return copy;
    const Install::Places places = Install::places();
    // The installation's own folders, then (developer builds) the checkout
    // itself: never the working folder or the folders above.
    for (const QString& folder :
         {places.resourcesFolder, places.applicationFolder, places.privateFolder, Install::checkoutFolder()}) {
        if (folder.isEmpty())
            continue;
        if (const auto found = firstExecutableIn(QDir::cleanPath(folder)))
            return found;
    }
    return std::nullopt;
}

std::optional<MacNativeHostManifest> loadManifest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1024 * 1024));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    for (const char* key : {"name", "description", "path", "type"}) {
        if (!o.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    const QJsonValue origins = o.value("allowed_origins"_L1);
    if (!origins.isArray())
        return std::nullopt;
    MacNativeHostManifest manifest{o.value("name"_L1).toString(),
                                   o.value("description"_L1).toString(),
                                   o.value("path"_L1).toString(),
                                   o.value("type"_L1).toString(),
                                   {}};
    for (const QJsonValue& v : origins.toArray()) {
        if (!v.isString())
            return std::nullopt;
        manifest.allowedOrigins.append(v.toString());
    }
    return manifest;
}

bool isValidExtensionId(const QString& id)
{
    return ChromeExtensionInstallService::isValidExtensionId(id);
}

MacNativeHostRegistrationState state(const QString& extensionId)
{
    const QString manifestFile = manifestPath();
    const std::optional<QString> found = findHostBinary();
    const std::optional<MacNativeHostManifest> manifest = loadManifest(manifestFile);
    MacNativeHostRegistrationState s;
    s.hostPath = manifest ? std::optional<QString>(manifest->path) : found;
    const QString origin = u"chrome-extension://"_s + extensionId + u'/';
    s.isRegistered = manifest && manifest->name == hostName && manifest->type == "stdio"_L1
        && manifest->allowedOrigins.contains(origin) && s.hostPath && isExecutableFile(*s.hostPath);
    // Only an identifier loaded from our own folder may be written.
    const bool writable = ChromeExtensionInstallService::isAuthorizableExtensionId(extensionId);
    s.canRegister = writable && found.has_value();
    if (s.isRegistered) {
        s.connectionStatus = u"연결됨"_s;
        s.statusText = u"Native Messaging 매니페스트가 등록되어 있습니다."_s;
        s.manifestPath = manifestFile;
        return s;
    }
    s.connectionStatus = u"미등록"_s;
    const bool exists = QFileInfo::exists(manifestFile) || QFileInfo(manifestFile).isSymLink();
    if (exists)
        s.manifestPath = manifestFile;
    if (!writable)
        s.statusText = u"Chrome 확장 프로그램 설치 후 Extension ID가 감지되면 등록할 수 있습니다."_s;
    else if (!found)
        s.statusText =
            MacNativeHostRegistrationError(MacNativeHostRegistrationError::Case::hostBinaryNotFound).description();
    else if (exists)
        s.statusText = u"Native Messaging 매니페스트가 현재 확장 ID 또는 host 경로와 맞지 않습니다."_s;
    else
        s.statusText = u"Native Messaging 매니페스트가 등록되지 않았습니다."_s;
    return s;
}

MacNativeHostRegistrationState registerHost(const QString& extensionId)
{
    using Error = MacNativeHostRegistrationError;
    if (!ChromeExtensionInstallService::isAuthorizableExtensionId(extensionId))
        throw Error(Error::Case::invalidExtensionId);
    const std::optional<QString> host = findHostBinary();
    if (!host)
        throw Error(Error::Case::hostBinaryNotFound);
    const QString file = manifestPath();
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        throw PlatformError(folder + u": 폴더를 만들지 못했습니다."_s);
    ChromeExtensionInstallService::writePrivateFile(
        file, ChromeExtensionInstallService::nativeHostManifestBytes(extensionId, *host));
    return state(extensionId);
}

} // namespace MacNativeHostRegistrationService
