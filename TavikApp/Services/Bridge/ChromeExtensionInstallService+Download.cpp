#include "ChromeExtensionInstallService.h"

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/ReplyTimeout.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/TempFolder.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

using namespace Qt::StringLiterals;

namespace ChromeExtensionInstallService {

namespace {

constexpr int kDownloadTimeoutMs = 60'000;

// The built-in host over HTTPS; plain HTTP only to this machine (tests).
bool isAllowedBundleURL(const QUrl& url)
{
    if (!url.isValid() || !url.userInfo().isEmpty() || url.hasFragment())
        return false;
    if (url.scheme() == "https"_L1)
        return url.host() == extensionBundleURL.host();
    return url.scheme() == "http"_L1 && SecurityPolicy::isLoopbackHost(url.host());
}

void copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw PlatformError(to + u": 폴더를 만들지 못했습니다."_s);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (info.isSymLink())
            continue; // never made by the unpacking
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw PlatformError(target + u": 폴더를 만들지 못했습니다."_s);
        } else if (!QFile::copy(source, target)) {
            throw PlatformError(target + u": 복사하지 못했습니다."_s);
        }
    }
}

// The blocking part: archive bytes to the preferred extension folder.
void installArchive(const QByteArray& body)
{
    TempFolder work(u"tavik-app-chrome-extension-"_s);
    const QString archivePath = work.filePath(u"chrome_extension.zip"_s);
    QFile archiveFile(archivePath);
    if (!archiveFile.open(QIODevice::WriteOnly) || archiveFile.write(body) != body.size() || !archiveFile.flush())
        throw PlatformError(archivePath + u": "_s + archiveFile.errorString());
    archiveFile.close();

    const QString unpacked = work.filePath(u"unpacked"_s);
    unzipArchive(archivePath, unpacked);

    const QString nested = unpacked + u'/' + extensionDirectoryName;
    const QString source = QFileInfo(nested + u"/manifest.json"_s).isFile() ? nested : unpacked;

    QString why;
    const QString support = SupportFolder::path(&why);
    if (support.isEmpty())
        throw PlatformError(why);
    // Copied beside the target first, so the old folder goes only once the
    // new one is whole.
    const QString staging =
        support + u'/' + extensionDirectoryName + u".new-"_s + UuidText::format(QUuid::createUuid());
    try {
        copyFolder(source, staging);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    const QString target = preferredExtensionDirectory();
    const QFileInfo old(target);
    if (old.isSymLink() || old.isFile()) {
        QFile::remove(target);
    } else if (old.exists()) {
        QDir(target).removeRecursively();
    }
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink() || !QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        throw PlatformError(target + u": 폴더를 바꾸지 못했습니다."_s);
    }
}

} // namespace

QCoro::Task<void> ensureExtensionDirectory(QNetworkAccessManager* network, QUrl bundleUrl)
{
    if (!findExtensionDirectory().isEmpty())
        co_return;
    const QString failedPrefix = u"ChromeExtensionInstallService ensureExtensionDirectory failed: "_s;
    if (!isAllowedBundleURL(bundleUrl)) {
        VQLog::write(failedPrefix + u"refused address "_s + VQLog::urlSummary(bundleUrl.toString()));
        co_return;
    }
    static QNetworkAccessManager* shared = nullptr;
    if (!network) {
        if (!shared)
            shared = NetworkManagers::make(); // main thread, lives for the process
        network = shared;
    }
    HttpExchange::Request request;
    request.url = bundleUrl;
    HttpExchange::Limits limits;
    limits.deadlineMs = kDownloadTimeoutMs;
    limits.maxBodyBytes = maxArchiveBytes;
    HttpExchange::Response response;
    try {
        response = co_await HttpExchange::send(network, std::move(request), limits);
    } catch (const HttpTooLargeError&) {
        VQLog::write(failedPrefix + u"archive larger than "_s + QString::number(maxArchiveBytes) + u" bytes"_s);
        co_return;
    } catch (const HttpTransportError& error) {
        VQLog::write(failedPrefix + (error.pastDeadline() ? u"download timed out"_s : error.description()));
        co_return;
    }
    if (response.status != 200)
        co_return;
    const QByteArray body = response.body;

    auto work = [body] { installArchive(body); };
    try {
        co_await PoolTask::run(installerPool(), std::move(work));
    } catch (const DescribedError& error) {
        VQLog::write(failedPrefix + error.description());
        co_return;
    } catch (const std::exception& error) {
        VQLog::write(failedPrefix + QString::fromLocal8Bit(error.what()));
        co_return;
    }
    VQLog::write(u"ChromeExtensionInstallService ensured extension directory at "_s + preferredExtensionDirectory());
}

} // namespace ChromeExtensionInstallService
