#include "ChromeExtensionInstallService.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/AtomicFile.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/Sha256.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace ChromeExtensionInstallService {

namespace {

QString buildOutput(const QString& package)
{
    return package + u"/.build/release/"_s + hostExecutableName;
}


void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw PlatformError(path + u": 폴더를 만들지 못했습니다."_s);
}

} // namespace

PoolTask::WorkerPool& installerPool()
{
    static auto* workers = new PoolTask::WorkerPool(2); // lives for the process
    return *workers;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString applicationSupportHostPath()
{
    return supportFolderPath() + u'/' + hostExecutableName;
}

ProcessResult runProcess(const QString& executable, const QStringList& arguments, const QString& currentDirectory)
{
    // posix_spawn has no working folder: the build tools take theirs as arguments.
    Q_UNUSED(currentDirectory);
    ChildProcess::Run run;
    run.path = executable;
    run.arguments = arguments;
    run.keepStandardOutput = true;
    try {
        const ChildProcess::Outcome outcome = ChildProcess::run(run);
        const QByteArray bytes = outcome.standardOutput + outcome.standardError;
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        if (decoder.hasError())
            text.clear();
        return {outcome.status, text.trimmed()};
    } catch (const PlatformError& error) {
        return {127, error.description()};
    }
}

std::optional<QString> findInstalledHostBinary()
{
    // The installation's own host first: after an update or a reinstall it
    // is the newer one, and it replaces the copy (installHostBinaryToApplicationSupport).
    const Places p = places();
    for (const QString& folder : {p.applicationFolder, p.privateFolder}) {
        if (folder.isEmpty())
            continue;
        const QString candidate = folder + u'/' + hostExecutableName;
        if (isExecutableFile(candidate))
            return candidate;
    }
    const QString copy = applicationSupportHostPath();
    if (isExecutableFile(copy))
        return copy;
    return std::nullopt;
}

QString findNativeHostDirectory()
{
    // Only the checkout the program was built from: building a package
    // found anywhere else would run whatever it holds.
    const QString checkout = checkoutFolder();
    if (!checkout.isEmpty()) {
        const QString package = checkout + u'/' + hostPackageFolderName;
        if (QFileInfo(package + u"/CMakeLists.txt"_s).isFile())
            return package;
    }
    throw ChromeExtensionInstallServiceError(u"NativeHost 폴더를 찾지 못했습니다."_s);
}

QString resolveHostBinary()
{
    if (const auto installed = findInstalledHostBinary())
        return *installed;
    const QString package = findNativeHostDirectory();
    const QString output = buildOutput(package);
    if (!isExecutableFile(output)) {
        const QString buildFolder = package + u"/.build/release"_s;
        const std::optional<QString> cmake = ChildProcess::findOnPath(u"cmake"_s);
        if (!cmake)
            throw ChromeExtensionInstallServiceError(u"NativeHost 빌드 실패: PATH에 cmake가 없습니다."_s);
        ProcessResult result =
            runProcess(*cmake, {u"-S"_s, package, u"-B"_s, buildFolder, u"-DCMAKE_BUILD_TYPE=Release"_s}, package);
        if (result.exitCode == 0)
            result = runProcess(*cmake, {u"--build"_s, buildFolder}, package);
        if (result.exitCode != 0)
            throw ChromeExtensionInstallServiceError(u"NativeHost 빌드 실패: "_s + result.output);
    }
    if (isExecutableFile(output))
        return output;
    throw ChromeExtensionInstallServiceError(u"NativeHost 실행 파일을 찾지 못했습니다."_s);
}

QString installHostBinaryToApplicationSupport(const QString& source)
{
    const QString target = applicationSupportHostPath();
    if (QDir::cleanPath(source) == target && isExecutableFile(target))
        return target;
    QString why;
    if (SupportFolder::path(&why).isEmpty())
        throw PlatformError(why);
    const QByteArray digest = Sha256::ofFile(source);
    if (digest.isEmpty())
        throw PlatformError(source + u": 복사하지 못했습니다."_s);
    if (!QFileInfo(target).isSymLink() && isExecutableFile(target) && Sha256::ofFile(target) == digest)
        return target;
    // Written beside, then put in its place: the browser never starts half a
    // host, and a host running from the old copy keeps its file.
    QFile in(source);
    QTemporaryFile out(target + u".XXXXXX"_s);
    if (!in.open(QIODevice::ReadOnly) || !out.open())
        throw PlatformError(source + u": 복사하지 못했습니다."_s);
    for (QByteArray chunk; !(chunk = in.read(1'048'576)).isEmpty();) {
        if (out.write(chunk) != chunk.size())
            throw PlatformError(source + u": 복사하지 못했습니다."_s);
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        throw PlatformError(source + u": 복사하지 못했습니다."_s);
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                            | QFileDevice::ExeOther))
        throw PlatformError(target + u": 권한을 바꾸지 못했습니다."_s);
    out.close(); // a file open for writing cannot be started
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw PlatformError(target + u": 바꾸지 못했습니다."_s);
    out.setAutoRemove(false);
    return target;
}

QStringList nativeHostManifestDirectories()
{
    const QStringList roots = chromeProfileRootPaths();
    QStringList present;
    for (const QString& root : roots) {
        if (QFileInfo::exists(root))
            present.append(root);
    }
    if (present.isEmpty())
        present.append(roots.first());
    for (QString& folder : present)
        folder += u"/NativeMessagingHosts"_s;
    return present;
}

QByteArray nativeHostManifestBytes(const QString& extensionId, const QString& hostPath)
{
    // QJsonObject keeps its keys sorted, so the text comes out in key order.
    QJsonObject manifest;
    manifest.insert("allowed_origins"_L1, QJsonArray{u"chrome-extension://"_s + extensionId + u'/'});
    manifest.insert("description"_L1, u"tavik-app native messaging host"_s);
    manifest.insert("name"_L1, nativeHostName);
    manifest.insert("path"_L1, hostPath);
    manifest.insert("type"_L1, u"stdio"_s);
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    if (const QString why = AtomicFile::replace(path, bytes); !why.isEmpty())
        throw PlatformError(path + u": "_s + why);
}

NativeHostState nativeHostState(const std::optional<QString>& extensionId)
{
    if (!extensionId || extensionId->isEmpty())
        return {false, u"확장 설치 후 자동 설정됩니다."_s, {}};
    const QString origin = u"chrome-extension://"_s + *extensionId + u'/';
    bool seen = false;
    QStringList matches;
    for (const QString& folder : nativeHostManifestDirectories()) {
        const QString path = folder + u'/' + nativeHostName + u".json"_s;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.read(1024 * 1024));
        if (!document.isObject())
            continue;
        seen = true;
        const QJsonObject manifest = document.object();
        QStringList origins;
        const QJsonValue list = manifest.value("allowed_origins"_L1);
        if (list.isArray()) {
            bool allStrings = true;
            for (const QJsonValue& v : list.toArray())
                allStrings = allStrings && v.isString();
            if (allStrings) {
                for (const QJsonValue& v : list.toArray())
                    origins.append(v.toString());
            }
        }
        const QString host = manifest.value("path"_L1).isString() ? manifest.value("path"_L1).toString() : QString();
        if (origins.contains(origin) && isExecutableFile(host))
            matches.append(path);
    }
    if (!matches.isEmpty())
        return {true, u"설치됨"_s, matches};
    return {false, seen ? u"Extension ID 갱신 필요"_s : u"자동 설정 필요"_s, {}};
}

ChromeNativeHostInstallResult installNativeHostNow(const QString& extensionId)
{
    if (!isAuthorizableExtensionId(extensionId))
        throw ChromeExtensionInstallServiceError(u"설치 폴더에서 로드한 확장 프로그램만 앱과 연결할 수 있습니다."_s);
    const QString host = installHostBinaryToApplicationSupport(resolveHostBinary());
    const QByteArray bytes = nativeHostManifestBytes(extensionId, host);
    ChromeNativeHostInstallResult result;
    for (const QString& folder : nativeHostManifestDirectories()) {
        makeFolder(folder);
        const QString path = folder + u'/' + nativeHostName + u".json"_s;
        writePrivateFile(path, bytes);
        result.manifestPaths.append(path);
    }
    VQLog::write(u"ChromeExtensionInstallService installed native host manifests="_s
                 + QString::number(result.manifestPaths.size()));
    return result;
}

QCoro::Task<ChromeNativeHostInstallResult> installNativeHost(QString extensionId)
{
    const QString trimmed = extensionId.trimmed();
    if (trimmed.isEmpty())
        throw ChromeExtensionInstallServiceError(u"확장 프로그램 ID를 찾지 못했습니다."_s);
    auto work = [trimmed] { return installNativeHostNow(trimmed); };
    co_return co_await PoolTask::run(installerPool(), std::move(work));
}

QCoro::Task<ChromeExtensionSetupState> tryCompleteSetup()
{
    auto work = [] {
        const ChromeExtensionInstallState s = state();
        if (s.isInstalled && !s.extensionId.isEmpty()) {
            try {
                installNativeHostNow(s.extensionId.trimmed());
            } catch (const std::exception&) {
                // The setup state that follows shows it.
            }
        }
        return setupState();
    };
    co_return co_await PoolTask::run(installerPool(), std::move(work));
}

} // namespace ChromeExtensionInstallService
