#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/UpdateService.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/ReplyTimeout.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/Sha256.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QCoro/QCoroNetworkReply>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSource = u"UpdateService.Install"_s;
const QString kFailedText = u"다운로드에 실패했습니다."_s;
const QString kTooLargeText = u"다운로드 파일이 허용 크기를 초과했습니다."_s;
const QString kErrorText = u"업데이트 다운로드 중 오류가 발생했습니다."_s;
constexpr qint64 kReadBuffer = 1'048'576;
constexpr auto kIdleBound = std::chrono::seconds(300);
// The whole download's bound, however its bytes trickle in: a package at
// the size limit at about 150 KB/s.
constexpr int kDownloadDeadlineMs = 3'600'000;

enum class Failure { none, notHTTP, httpStatus, announcedTooLarge, fileNotOpened, receivedTooLarge, thrown };

// One package transfer: the reply's bytes go to the file and the digest as
// they arrive, so neither memory nor a later pass over the file grows with
// the package.
struct Transfer
{
    QPointer<QNetworkReply> reply;
    QFile file;
    Sha256 hash;
    bool headChecked = false;
    qint64 announced = -1;
    qint64 received = 0;
    int status = 0;
    Failure failure = Failure::none;
    QString why; // the thrown error's description
    bool timedOut = false;
    std::function<void(int)> report;
    QPointer<ScheduledJob> idle;

    // The transfer ends when no step of bytes arrives for this long.
    void rearmIdle()
    {
        if (idle)
            idle->cancel();
        if (!reply)
            return;
        idle = Scheduler::instance().singleShot(u"UpdateService.downloadIdle"_s, kIdleBound, reply, [this] {
            timedOut = true;
            fail(Failure::thrown, NetworkErrorText::describe(QNetworkReply::TimeoutError));
        });
    }

    void fail(Failure what, const QString& description = {})
    {
        if (failure != Failure::none)
            return;
        failure = what;
        why = description;
        // Queued: aborting inside the reply's own signal makes it report twice.
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void checkHead()
    {
        if (headChecked || failure != Failure::none || !reply)
            return;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid())
            return;
        status = code.toInt();
        if (status >= 300 && status < 400)
            return; // a redirect being followed
        headChecked = true;
        if (status < 200 || status > 299)
            return fail(Failure::httpStatus);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        announced = length.isValid() ? length.toLongLong() : -1;
        if (announced > SecurityPolicy::maxUpdateDownloadBytes)
            return fail(Failure::announcedTooLarge);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(Failure::fileNotOpened);
    }

    void consume()
    {
        checkHead();
        if (!headChecked || failure != Failure::none || !reply)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        const qint64 before = received;
        received += chunk.size();
        if (received > SecurityPolicy::maxUpdateDownloadBytes)
            return fail(Failure::receivedTooLarge);
        if (file.write(chunk) != chunk.size())
            return fail(Failure::thrown, u"write: "_s + file.errorString());
        hash.addData(chunk);
        if (received / UpdateService::progressStep == before / UpdateService::progressStep)
            return;
        rearmIdle();
        if (announced < 1)
            return;
        // Every step boundary the chunk crossed reports, as a byte-wise loop would.
        for (qint64 mark = (before / UpdateService::progressStep + 1) * UpdateService::progressStep; mark <= received;
             mark += UpdateService::progressStep)
            report(int(mark * 100 / announced));
    }
};

QString makeUpdateFolder()
{
    const QString path = QDir::tempPath() + u"/tavik-app-update-"_s + UuidText::format(QUuid::createUuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0)
        throw PlatformError::fromErrno(u"Could not create "_s + path, errno);
    return path;
}

bool isUsableFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

QCoro::Task<bool> UpdateService::downloadAndInstall(UpdateInfo info, std::function<void(int)> onProgress)
{
    QPointer<UpdateService> self(this);
    const QUrl url(info.downloadURL, QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isTrustedUpdateURL(url, m_options.host)
        || !isUsableFileName(info.fileName)) {
        AppLogService::logInterfaceError(kSource, u"Rejected untrusted macOS OTA download URL."_s, info.downloadURL);
        setStatusMessage(u"다운로드 주소가 신뢰할 수 없어 중단했습니다."_s);
        co_return false;
    }
    // Nothing downloaded is installed or opened unverified: no digest, no download.
    static const QRegularExpression digestPattern(u"^[0-9a-f]{64}$"_s);
    if (!info.sha256 || !digestPattern.match(*info.sha256).hasMatch()) {
        AppLogService::logInterfaceError(kSource, u"macOS OTA SHA256 verification failed."_s,
                                         u"version="_s + info.version + u"; file="_s + info.fileName);
        setStatusMessage(u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
        co_return false;
    }
    setInstalling(true);
    setDownloadProgress(0);

    QString folder;
    const auto finish = [&](std::optional<QString> status, bool removeFolder) {
        if (removeFolder && !folder.isEmpty())
            QDir(folder).removeRecursively();
        if (!self)
            return;
        if (status)
            setStatusMessage(std::move(status));
        setInstalling(false);
    };
    const auto thrown = [&](const QString& why) {
        AppLogService::logClientError(kSource, u"macOS OTA install failed."_s, why);
        finish(kErrorText, true);
    };

    try {
        folder = makeUpdateFolder();
    } catch (const DescribedError& error) {
        thrown(error.description());
        co_return false;
    }
    const QString package = folder + u'/' + info.fileName;
    AppLogService::logEvent(kSource, u"Starting macOS OTA download."_s,
                            u"version="_s + info.version + u"; file="_s + info.fileName);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgentHeader().toUtf8());
    // Identity, so the announced, counted and hashed bytes are the same bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    auto transfer = std::make_shared<Transfer>();
    transfer->file.setFileName(package);
    transfer->reply = m_network->get(request);
    transfer->reply->setReadBufferSize(kReadBuffer);
    QNetworkReply* reply = transfer->reply;
    transfer->report = [self, onProgress](int percent) {
        if (!self)
            return;
        self->setDownloadProgress(percent);
        if (onProgress)
            onProgress(percent);
    };
    // The connections keep the transfer until the reply goes; its jobs are
    // children of the reply and go with it.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer] { transfer->checkHead(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer] { transfer->consume(); });
    transfer->rearmIdle();
    const std::shared_ptr<bool> overDeadline = ReplyTimeout::arm(reply, kDownloadDeadlineMs);

    co_await qCoro(reply).waitForFinished();
    if (*overDeadline) {
        transfer->timedOut = true;
        transfer->fail(Failure::thrown, NetworkErrorText::describe(QNetworkReply::TimeoutError));
    }
    if (transfer->reply) {
        transfer->consume();
        transfer->reply->deleteLater();
    }
    if (transfer->idle)
        transfer->idle->cancel();
    if (!self) {
        transfer->file.close();
        QDir(folder).removeRecursively();
        co_return false;
    }

    if (transfer->failure == Failure::none && transfer->reply) {
        const QNetworkReply::NetworkError error = transfer->reply->error();
        transfer->checkHead();
        if (transfer->failure == Failure::none && (!transfer->headChecked || error != QNetworkReply::NoError))
            transfer->fail(Failure::thrown, NetworkErrorText::describe(error));
    }
    switch (transfer->failure) {
    case Failure::none: break;
    case Failure::notHTTP:
        AppLogService::logInterfaceError(kSource, u"macOS OTA download response was not HTTP."_s, std::nullopt);
        finish(kFailedText, true);
        co_return false;
    case Failure::httpStatus:
        AppLogService::logApiError(kSource, transfer->status, u"Failed to download macOS OTA package."_s,
                                   info.downloadURL);
        finish(kFailedText, true);
        co_return false;
    case Failure::announcedTooLarge:
        AppLogService::logInterfaceError(kSource, u"macOS OTA package exceeded maximum allowed size."_s,
                                         u"expectedContentLength="_s + QString::number(transfer->announced));
        finish(kTooLargeText, true);
        co_return false;
    case Failure::fileNotOpened:
        AppLogService::logClientError(kSource, u"Failed to open macOS OTA destination file."_s, package);
        finish(kErrorText, true);
        co_return false;
    case Failure::receivedTooLarge:
        // The count at which a byte-wise transfer stops.
        AppLogService::logInterfaceError(kSource, u"macOS OTA download exceeded maximum allowed size."_s,
                                         u"downloaded="_s
                                             + QString::number(SecurityPolicy::maxUpdateDownloadBytes + 1));
        transfer->file.close();
        finish(kTooLargeText, true);
        co_return false;
    case Failure::thrown:
        transfer->file.close();
        thrown(transfer->why);
        co_return false;
    }

    if (!transfer->file.flush()) {
        transfer->file.close();
        thrown(u"close: "_s + transfer->file.errorString());
        co_return false;
    }
    transfer->file.close();
    transfer->report(100);

    if (QString::fromLatin1(transfer->hash.result().toHex()) != *info.sha256) {
        AppLogService::logInterfaceError(kSource, u"macOS OTA SHA256 verification failed."_s,
                                         u"version="_s + info.version + u"; file="_s + info.fileName);
        finish(u"무결성 검증에 실패하여 설치를 중단했습니다."_s, true);
        co_return false;
    }

    const bool archive = info.fileName.toLower().endsWith(u".zip");
    if (archive) {
        bool started = false;
        try {
            started = co_await prepareSelfReplacingInstall(package, folder);
        } catch (const DescribedError& error) {
            if (self)
                thrown(error.description());
            else
                QDir(folder).removeRecursively();
            co_return false;
        }
        if (!self)
            co_return started;
        if (started) {
            AppLogService::logEvent(kSource, u"macOS OTA self-replacement prepared."_s, u"version="_s + info.version);
            finish(u"업데이트 설치를 준비했습니다. 앱이 잠시 후 자동으로 재시작됩니다."_s, false);
            co_return true;
        }
    }

    const bool opened = m_options.openFile && m_options.openFile(package);
    const bool revealed = !opened && m_options.revealFile && m_options.revealFile(package);
    AppLogService::logEvent(kSource, u"macOS OTA package opened for manual install."_s,
                            u"version="_s + info.version + u"; opened="_s + (opened ? u"true"_s : u"false"_s)
                                + u"; file="_s + info.fileName);
    if (!opened && !revealed) {
        // Nothing on screen to install from: the caller must not quit.
        finish(kErrorText, true);
        co_return false;
    }
    finish(archive ? u"자동 교체 권한이 없어 설치 파일을 열었습니다. 안내에 따라 설치하세요."_s
                   : u"다운로드를 완료했습니다. 설치 안내를 따라 진행하세요."_s,
           false);
    co_return true;
}
