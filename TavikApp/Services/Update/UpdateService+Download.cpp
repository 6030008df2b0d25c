#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Update/UpdateCache.h"
#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/Sha256.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <exception>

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

// One package transfer: the answer's bytes go to the file and the digest as
// they arrive, so neither memory nor a later pass over the file grows with
// the package.
struct Transfer final : HttpExchange::BodySink
{
    HttpExchange::InFlight inFlight; // the idle job's owner, and how it ends the request
    QFile file;
    Sha256 hash;
    bool headChecked = false;
    qint64 limit = SecurityPolicy::maxUpdateDownloadBytes;
    qint64 announced = -1;
    qint64 received = 0;
    int status = 0;
    Failure failure = Failure::none;
    QString why; // the thrown error's description
    std::function<void(int)> report;
    QPointer<ScheduledJob> idle;

    // The transfer ends when no step of bytes arrives for this long.
    void rearmIdle()
    {
        if (idle)
            idle->cancel();
        idle = Scheduler::instance().singleShot(u"UpdateService.downloadIdle"_s, kIdleBound, &inFlight, [this] {
            fail(Failure::thrown, NetworkErrorText::describe(QNetworkReply::TimeoutError));
            QMetaObject::invokeMethod(&inFlight, &HttpExchange::InFlight::abortAll, Qt::QueuedConnection);
        });
    }

    // The first failure holds; false ends the request.
    bool fail(Failure what, const QString& description = {})
    {
        if (failure == Failure::none) {
            failure = what;
            why = description;
        }
        return false;
    }

    bool head(int code, const HttpExchange::Headers& headers) override
    {
        if (failure != Failure::none)
            return false;
        status = code;
        headChecked = true;
        if (status < 200 || status > 299)
            return fail(Failure::httpStatus);
        const std::optional<QByteArray> length = HttpExchange::headerValue(headers, "Content-Length");
        bool valid = false;
        announced = length ? length->trimmed().toLongLong(&valid) : -1;
        if (!valid)
            announced = -1;
        if (announced > limit)
            return fail(Failure::announcedTooLarge);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(Failure::fileNotOpened);
        return true;
    }

    bool chunk(const QByteArray& bytes) override
    {
        if (failure != Failure::none)
            return false;
        const qint64 before = received;
        received += bytes.size();
        if (received > limit)
            return fail(Failure::receivedTooLarge);
        if (file.write(bytes) != bytes.size())
            return fail(Failure::thrown, u"write: "_s + file.errorString());
        hash.addData(bytes);
        if (received / UpdateService::progressStep == before / UpdateService::progressStep)
            return true;
        rearmIdle();
        if (announced < 1)
            return true;
        // Every step boundary the chunk crossed reports, as a byte-wise loop would.
        for (qint64 mark = (before / UpdateService::progressStep + 1) * UpdateService::progressStep; mark <= received;
             mark += UpdateService::progressStep)
            report(int(mark * 100 / announced));
        return true;
    }
};

bool isUsableFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

QCoro::Task<bool> UpdateService::downloadAndInstall(UpdateInfo info, std::function<void(int)> onProgress)
{
    const InstallOutcome outcome = co_await install(std::move(info), std::move(onProgress));
    co_return outcome != InstallOutcome::failed;
}

bool UpdateService::wasOffered(const UpdateInfo& info)
{
    return UpdateCache::isOffered(info);
}

bool UpdateService::failedToStart(const UpdateInfo& info)
{
    return UpdateCache::failedToStart(info);
}

bool UpdateService::installsByItself(const UpdateInfo& info)
{
    return !failedToStart(info);
}

std::optional<QString> UpdateService::takeStartFailure()
{
    const std::optional<UpdateCache::StartFailure> failure = UpdateCache::takeStartFailure();
    if (!failure)
        return std::nullopt;
    AppLogService::logEvent(kSource, u"macOS OTA update failed to start; previous version restored."_s,
                            u"version="_s + failure->version + u"; status="_s + failure->status);
    return failure->version;
}

QCoro::Task<UpdateService::InstallOutcome> UpdateService::install(UpdateInfo info, std::function<void(int)> onProgress)
{
    if (const std::shared_ptr<RunningInstall> running = m_running) {
        if (running->info.sha256 != info.sha256 || running->info.version != info.version) {
            AppLogService::logEvent(kSource, u"macOS OTA install already running."_s,
                                    u"running="_s + running->info.version + u"; requested="_s + info.version);
            co_return InstallOutcome::failed;
        }
        if (onProgress)
            running->listeners.push_back(std::move(onProgress));
        while (!running->outcome)
            co_await qCoro(this, &UpdateService::installEnded);
        co_return *running->outcome;
    }
    const QUrl url(info.downloadURL, QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isTrustedUpdateURL(url, m_options.host)
        || !isUsableFileName(info.fileName)) {
        AppLogService::logInterfaceError(kSource, u"Rejected untrusted macOS OTA download URL."_s, info.downloadURL);
        setStatusMessage(u"다운로드 주소가 신뢰할 수 없어 중단했습니다."_s);
        co_return InstallOutcome::failed;
    }
    // Nothing downloaded is installed or opened unverified: no digest, no download.
    static const QRegularExpression digestPattern(u"^[0-9a-f]{64}$"_s);
    if (!info.sha256 || !digestPattern.match(*info.sha256).hasMatch()) {
        AppLogService::logInterfaceError(kSource, u"macOS OTA SHA256 verification failed."_s,
                                         u"version="_s + info.version + u"; file="_s + info.fileName);
        setStatusMessage(u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
        co_return InstallOutcome::failed;
    }
    QPointer<UpdateService> self(this);
    auto running = std::make_shared<RunningInstall>(RunningInstall{info, {}, std::nullopt});
    if (onProgress)
        running->listeners.push_back(std::move(onProgress));
    m_running = running;
    setInstalling(true);
    setDownloadProgress(0);
    // Every caller hears each percentage, those that joined later too.
    const auto report = [running](int percent) {
        const auto listeners = running->listeners;
        for (const auto& listener : listeners)
            listener(percent);
    };
    InstallOutcome outcome = InstallOutcome::failed;
    std::exception_ptr thrown; // the digest's start (Sha256): it ends this installation too
    try {
        outcome = co_await fetchAndHandOver(std::move(info), report);
    } catch (...) {
        thrown = std::current_exception();
    }
    running->outcome = outcome;
    if (self) {
        m_running.reset();
        // From the event loop: the waiters go on after this caller, not inside it.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT installEnded(); }, Qt::QueuedConnection);
    }
    if (thrown)
        std::rethrow_exception(thrown);
    co_return outcome;
}

QCoro::Task<UpdateService::InstallOutcome> UpdateService::fetchAndHandOver(UpdateInfo info,
                                                                           std::function<void(int)> onProgress)
{
    QPointer<UpdateService> self(this);
    std::optional<UpdateCache::Entry> entry;
    QString partial;
    // A failed download leaves nothing behind. A verified package stays,
    // whatever came after: fetched again it would be the same bytes.
    const auto cleanUp = [&] {
        if (!partial.isEmpty())
            QFile::remove(partial);
        if (entry)
            UpdateCache::removeIfEmpty(*entry);
    };
    const auto finish = [&](const QString& status) {
        cleanUp();
        if (!self)
            return;
        setStatusMessage(status);
        setInstalling(false);
    };
    const auto thrown = [&](const QString& why) {
        AppLogService::logClientError(kSource, u"macOS OTA install failed."_s, why);
        finish(kErrorText);
    };
    const auto report = [self, onProgress](int percent) {
        if (!self)
            return;
        self->setDownloadProgress(percent);
        if (onProgress)
            onProgress(percent);
    };

    QString why;
    entry = UpdateCache::prepare(info, &why);
    if (!entry) {
        thrown(why);
        co_return InstallOutcome::failed;
    }
    const QString package = entry->package;

    bool kept = false;
    if (QFileInfo(package).isFile()) {
        auto work = [package] { return UpdateCache::digestOf(package); };
        const QString digest = co_await PoolTask::run(blockingPool(), std::move(work));
        kept = digest == *info.sha256;
        if (!kept)
            QFile::remove(package);
        if (!self) {
            cleanUp();
            co_return InstallOutcome::failed;
        }
    }
    if (kept) {
        AppLogService::logEvent(kSource, u"Reusing downloaded macOS OTA package."_s,
                                u"version="_s + info.version + u"; file="_s + info.fileName);
        report(100);
    } else {
        partial = UpdateCache::partialPath(*entry);
        AppLogService::logEvent(kSource, u"Starting macOS OTA download."_s,
                                u"version="_s + info.version + u"; file="_s + info.fileName);

        // Identity, so the announced, counted and hashed bytes are the same bytes.
        HttpExchange::Request request{
            .url = QUrl(info.downloadURL, QUrl::StrictMode),
            .headers = {{"User-Agent", userAgentHeader().toUtf8()}, {"Accept-Encoding", "identity"}}};
        auto transfer = std::make_shared<Transfer>();
        transfer->limit = m_options.maxDownloadBytes;
        // The transfer bounds the package itself (announced and received).
        const HttpExchange::Limits limits{.deadlineMs = kDownloadDeadlineMs,
                                          .maxBodyBytes = -1,
                                          .readBufferBytes = kReadBuffer,
                                          .inFlight = &transfer->inFlight};
        transfer->file.setFileName(partial);
        transfer->report = report;
        transfer->rearmIdle();
        HttpExchange::Response answer;
        try {
            answer = co_await HttpExchange::stream(m_network, std::move(request), limits, transfer.get());
        } catch (const HttpTransportError& failure) {
            transfer->fail(Failure::thrown, failure.description());
        }
        if (transfer->idle)
            transfer->idle->cancel();
        if (!self) {
            transfer->file.close();
            cleanUp();
            co_return InstallOutcome::failed;
        }
        if (!transfer->headChecked || answer.error != QNetworkReply::NoError)
            transfer->fail(Failure::thrown, NetworkErrorText::describe(answer.error));
        transfer->file.close();
        switch (transfer->failure) {
        case Failure::none: break;
        case Failure::notHTTP:
            AppLogService::logInterfaceError(kSource, u"macOS OTA download response was not HTTP."_s, std::nullopt);
            finish(kFailedText);
            co_return InstallOutcome::failed;
        case Failure::httpStatus:
            AppLogService::logApiError(kSource, transfer->status, u"Failed to download macOS OTA package."_s,
                                       info.downloadURL);
            finish(kFailedText);
            co_return InstallOutcome::failed;
        case Failure::announcedTooLarge:
            AppLogService::logInterfaceError(kSource, u"macOS OTA package exceeded maximum allowed size."_s,
                                             u"expectedContentLength="_s + QString::number(transfer->announced));
            finish(kTooLargeText);
            co_return InstallOutcome::failed;
        case Failure::fileNotOpened:
            AppLogService::logClientError(kSource, u"Failed to open macOS OTA destination file."_s, partial);
            finish(kErrorText);
            co_return InstallOutcome::failed;
        case Failure::receivedTooLarge:
            // The count at which a byte-wise transfer stops.
            AppLogService::logInterfaceError(kSource, u"macOS OTA download exceeded maximum allowed size."_s,
                                             u"downloaded="_s + QString::number(transfer->limit + 1));
            finish(kTooLargeText);
            co_return InstallOutcome::failed;
        case Failure::thrown: thrown(transfer->why); co_return InstallOutcome::failed;
        }
        if (transfer->file.error() != QFileDevice::NoError) {
            thrown(u"close: "_s + transfer->file.errorString());
            co_return InstallOutcome::failed;
        }
        transfer->report(100);

        if (QString::fromLatin1(transfer->hash.result().toHex()) != *info.sha256) {
            AppLogService::logInterfaceError(kSource, u"macOS OTA SHA256 verification failed."_s,
                                             u"version="_s + info.version + u"; file="_s + info.fileName);
            finish(u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
            co_return InstallOutcome::failed;
        }
        // Only a verified package takes the kept name.
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(package).constData()) != 0) {
            thrown(PlatformError::fromErrno(u"rename "_s + partial, errno).description());
            co_return InstallOutcome::failed;
        }
        partial.clear();
    }

    const bool archive = info.fileName.toLower().endsWith(u".zip");
    if (archive) {
        bool started = false;
        try {
            started =
                co_await prepareSelfReplacingInstall(package, info.version, UpdateCache::startFailureMark(*entry));
        } catch (const DescribedError& error) {
            thrown(error.description());
            co_return InstallOutcome::failed;
        }
        if (started) {
            UpdateCache::markOffered(info);
            AppLogService::logEvent(kSource, u"macOS OTA self-replacement prepared."_s, u"version="_s + info.version);
            finish(u"업데이트 설치를 준비했습니다. 앱이 잠시 후 자동으로 재시작됩니다."_s);
            co_return InstallOutcome::installerStarted;
        }
        if (!self) {
            cleanUp();
            co_return InstallOutcome::failed;
        }
    }

    const bool opened = m_options.openFile && m_options.openFile(package);
    const bool revealed = !opened && m_options.revealFile && m_options.revealFile(package);
    AppLogService::logEvent(kSource, u"macOS OTA package opened for manual install."_s,
                            u"version="_s + info.version + u"; opened="_s + (opened ? u"true"_s : u"false"_s)
                                + u"; file="_s + info.fileName);
    if (!opened && !revealed) {
        // Nothing on screen to install from: the caller must not quit.
        finish(kErrorText);
        co_return InstallOutcome::failed;
    }
    UpdateCache::markOffered(info);
    finish(archive ? u"자동 교체 권한이 없어 설치 파일을 열었습니다. 안내에 따라 설치하세요."_s
                   : u"다운로드를 완료했습니다. 설치 안내를 따라 진행하세요."_s);
    co_return InstallOutcome::packageOpened;
}
