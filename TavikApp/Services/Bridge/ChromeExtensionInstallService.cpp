#include "ChromeExtensionInstallService.h"

#include "TavikApp/Utils/SupportFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <mutex>

using namespace Qt::StringLiterals;

#ifndef TAVIK_DEVELOPER_BUILD
#define TAVIK_DEVELOPER_BUILD 0
#endif
#ifndef TAVIK_SOURCE_DIR
#define TAVIK_SOURCE_DIR ""
#endif
#ifndef TAVIK_CHROME_EXTENSION_ID
#define TAVIK_CHROME_EXTENSION_ID ""
#endif

QString ChromeNativeHostInstallResult::message() const
{
    if (manifestPaths.isEmpty())
        return u"Native Messaging 설정을 완료했지만 설치 위치를 확인하지 못했습니다."_s;
    return u"Native Messaging 설정 완료: "_s + QString::number(manifestPaths.size())
        + u"개 Chrome 프로필에 적용했습니다."_s;
}

namespace ChromeExtensionInstallService {

namespace {

std::mutex placesLock;
std::optional<Places> placesOverride;

// A preference file larger than this is not read.
constexpr qint64 kMaxPreferencesBytes = 32 * 1024 * 1024;

bool holdsManifest(const QString& folder)
{
    return QFileInfo(folder + u"/manifest.json"_s).isFile();
}

// The browsers' own rule for their data folders, and the base-directory
// one: a relative value is ignored, since it would name a different folder
// from each working folder.
QString browserConfigFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + u"/.config"_s;
}

std::optional<QJsonObject> readObject(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(limit + 1));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

struct Entry
{
    QString id;
    QString path; // empty when the entry names none
    QString manifestName;
};

// The installed extensions of one preference file.
QList<Entry> extensionEntries(const QString& preferencesFile)
{
    QList<Entry> out;
    const auto root = readObject(preferencesFile, kMaxPreferencesBytes);
    if (!root)
        return out;
    const QJsonValue extensions = root->value("extensions"_L1);
    if (!extensions.isObject())
        return out;
    const QJsonValue settings = extensions.toObject().value("settings"_L1);
    if (!settings.isObject())
        return out;
    const QJsonObject all = settings.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it->isObject())
            continue;
        const QJsonObject entry = it->toObject();
        Entry e{it.key(), {}, {}};
        if (entry.value("path"_L1).isString())
            e.path = entry.value("path"_L1).toString();
        const QJsonValue manifest = entry.value("manifest"_L1);
        if (manifest.isObject() && manifest.toObject().value("name"_L1).isString())
            e.manifestName = manifest.toObject().value("name"_L1).toString();
        out.append(e);
    }
    return out;
}

} // namespace

Places Places::defaults()
{
    Places p;
    const QString appFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    p.applicationFolder = appFolder;
    if (!appFolder.isEmpty()) {
        const QString resources = QDir::cleanPath(appFolder + u"/../share/tavik-app"_s);
        if (QFileInfo(resources).isDir())
            p.resourcesFolder = resources;
        p.privateFolder = QDir::cleanPath(appFolder + u"/../lib/tavik-app"_s);
    }
    p.developerBuild = TAVIK_DEVELOPER_BUILD;
    if (p.developerBuild)
        p.sourceFolder = QStringLiteral(TAVIK_SOURCE_DIR);
    p.fixedExtensionId = QStringLiteral(TAVIK_CHROME_EXTENSION_ID);
    return p;
}

Places places()
{
    {
        std::lock_guard guard(placesLock);
        if (placesOverride)
            return *placesOverride;
    }
    return Places::defaults();
}

void setPlaces(const std::optional<Places>& places)
{
    std::lock_guard guard(placesLock);
    placesOverride = places;
}

QString supportFolderPath()
{
    return SupportFolder::location();
}

QString preferredExtensionDirectory()
{
    return supportFolderPath() + u'/' + extensionDirectoryName;
}

QStringList chromeProfileRootPaths()
{
    const QString base = browserConfigFolder();
    QStringList out;
    for (const QString& root : chromeProfileRoots)
        out.append(base + u'/' + root);
    return out;
}

QString checkoutFolder()
{
    const Places p = places();
    return p.developerBuild ? p.sourceFolder : QString();
}

QString findExtensionDirectory()
{
    const QString preferred = preferredExtensionDirectory();
    if (holdsManifest(preferred))
        return preferred;
    const Places p = places();
    if (!p.resourcesFolder.isEmpty()) {
        const QString bundled = p.resourcesFolder + u'/' + extensionDirectoryName;
        if (holdsManifest(bundled))
            return bundled;
    }
    // Only the checkout itself: a folder of that name in the working folder
    // or above it may be anyone's.
    const QString checkout = checkoutFolder();
    if (!checkout.isEmpty()) {
        const QString own = checkout + u'/' + extensionDirectoryName;
        if (holdsManifest(own))
            return own;
    }
    return {};
}

QString normalizePath(const QString& path)
{
    QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    while (clean.startsWith(u'/'))
        clean.remove(0, 1);
    while (clean.endsWith(u'/'))
        clean.chop(1);
    return clean.toLower();
}

QStringList chromePreferencesFiles()
{
    // Only the profile folders directly below each root: the rest of the
    // tree (caches, extension files) is never read.
    QStringList out;
    for (const QString& root : chromeProfileRootPaths()) {
        const QStringList profiles = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& profile : profiles) {
            for (const QString& name : chromeExtensionSettingsFileNames) {
                const QString file = root + u'/' + profile + u'/' + name;
                if (QFileInfo(file).isFile())
                    out.append(file);
            }
        }
    }
    return out;
}

std::optional<FoundExtension> installedExtension(const QString& extensionDirectory)
{
    const QString wanted = normalizePath(extensionDirectory);
    for (const QString& file : chromePreferencesFiles()) {
        for (const Entry& entry : extensionEntries(file)) {
            if (!entry.path.isEmpty() && normalizePath(entry.path) == wanted)
                return FoundExtension{entry.id, true};
            if (entry.manifestName.compare(manifestName, Qt::CaseInsensitive) == 0)
                return FoundExtension{entry.id, false};
        }
    }
    return std::nullopt;
}

bool isValidExtensionId(const QString& id)
{
    if (id.size() != 32)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'a' && c <= u'p'; });
}

bool isAuthorizableExtensionId(const QString& id)
{
    if (!isValidExtensionId(id))
        return false;
    const Places p = places();
    if (!p.fixedExtensionId.isEmpty() && id == p.fixedExtensionId)
        return true;
    const QString folder = findExtensionDirectory();
    if (folder.isEmpty())
        return false;
    // Exact path, links resolved: an extension loaded from another folder
    // that merely carries our name gains nothing.
    const QString expected = QFileInfo(folder).canonicalFilePath();
    for (const QString& file : chromePreferencesFiles()) {
        for (const Entry& entry : extensionEntries(file)) {
            if (entry.id == id && !entry.path.isEmpty()
                && QFileInfo(QDir::cleanPath(entry.path)).canonicalFilePath() == expected)
                return true;
        }
    }
    return false;
}

ChromeExtensionInstallState state()
{
    ChromeExtensionInstallState s;
    s.extensionDirectory = findExtensionDirectory();
    if (s.extensionDirectory.isEmpty()) {
        s.statusText = u"chrome_extension 폴더를 찾지 못했습니다."_s;
        s.nativeHostStatusText = u"확장 설치 후 자동 설정됩니다."_s;
        return s;
    }
    const auto found = installedExtension(s.extensionDirectory);
    s.isInstalled = found.has_value();
    s.statusText = s.isInstalled ? u"설치됨"_s : u"미설치"_s;
    if (found)
        s.extensionId = found->id;
    const NativeHostState host = nativeHostState(found ? std::optional<QString>(found->id) : std::nullopt);
    s.nativeHostInstalled = host.isInstalled;
    s.nativeHostStatusText = host.statusText;
    s.nativeHostManifestPaths = host.manifestPaths;
    return s;
}

ChromeExtensionSetupState setupState()
{
    const ChromeExtensionInstallState s = state();
    ChromeExtensionSetupState u;
    u.hasExtensionDirectory = !s.extensionDirectory.isEmpty() && QFileInfo::exists(s.extensionDirectory);
    u.isExtensionInstalled = s.isInstalled;
    u.extensionDirectory = s.extensionDirectory;
    u.extensionId = s.extensionId;
    u.isNativeHostAuthorized = s.isInstalled && !s.extensionId.isEmpty() && s.nativeHostInstalled;
    u.isFullyConnected = u.isExtensionInstalled && u.isNativeHostAuthorized;
    if (!u.hasExtensionDirectory) {
        u.statusSummary = u"설치 폴더 없음"_s;
        u.nextStepMessage = u"scripts/install 로 다시 설치하거나 앱을 재시작해 주세요."_s;
    } else if (!u.isExtensionInstalled) {
        u.statusSummary = u"Chrome 확장 미설치"_s;
        u.nextStepMessage = u"설치 도우미 시작하기를 누른 뒤 Chrome에서 설치 폴더를 선택해 주세요."_s;
    } else if (!u.isNativeHostAuthorized) {
        u.statusSummary = u"확장 설치됨 · 앱 연결 대기"_s;
        u.nextStepMessage = u"설치 확인하기를 누른 뒤 Chrome 확장 화면에서 새로고침(↻)을 눌러 주세요."_s;
    } else {
        u.statusSummary = u"설치·연결 완료"_s;
        u.nextStepMessage = u"Chrome 확장 팝업에 연결됨이 표시되면 준비가 끝났습니다."_s;
    }
    return u;
}

} // namespace ChromeExtensionInstallService
