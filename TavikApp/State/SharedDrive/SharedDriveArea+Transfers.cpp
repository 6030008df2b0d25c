#include "SharedDriveArea.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Models/RecordFiles.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Utils/DescribedError.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/FileCopy.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Only the last path component of a stored name may name a file in Downloads.
QString downloadName(const QString& fileName, const QString& sourcePath)
{
    const QString last = fileName.sliced(fileName.lastIndexOf(u'/') + 1);
    if (last.isEmpty() || last == u"."_s || last == u".."_s)
        return QFileInfo(sourcePath).fileName();
    return last;
}

} // namespace

void SharedDriveArea::download(const std::shared_ptr<UploadedFileModel>& upload)
{
    const QString source = upload->savedAbsolutePath();
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        setError(u"다운로드할 원본 파일을 찾지 못했습니다."_s);
        return;
    }
    QString target;
    try {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (downloads.isEmpty())
            throw PlatformError(u"Downloads: "_s + QString::fromLocal8Bit(std::strerror(ENOENT)), ENOENT);
        target = FileCopy::uniqueDestination(downloads, downloadName(upload->fileName(), source));
        FileCopy::copyRegularFile(source, target);
    } catch (const DescribedError& failure) {
        setError(u"다운로드 실패: "_s + failure.description());
        return;
    }
    reveal(target, m_options.openUrl);
    setMessage(QFileInfo(target).fileName() + u" 파일을 다운로드 폴더에 저장했습니다."_s);
}

void SharedDriveArea::reveal(const QString& path, std::function<void(const QUrl&)> openUrl)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    auto fallback = [openUrl = std::move(openUrl), folder] {
        if (openUrl)
            openUrl(folder);
        else
            DesktopOpener::open(folder);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             fallback();
                         w->deleteLater();
                     });
}

void SharedDriveArea::deleteUpload(const std::shared_ptr<UploadedFileModel>& upload)
{
    const std::optional<QString> remote = upload->remoteFileId();
    const std::optional<QUuid> remoteId = remote ? UuidText::parse(*remote) : std::nullopt;
    if (remoteId) {
        deleteRemote(upload, *remoteId);
        return;
    }
    deleteLocally(upload);
}

QCoro::Task<void> SharedDriveArea::deleteRemote(std::shared_ptr<UploadedFileModel> upload, QUuid remoteId)
{
    const QPointer<SharedDriveArea> self(this);
    const QPointer<RecordContext> context(&m_context);
    ApiService& api = m_options.api ? *m_options.api : ApiService::shared();
    std::optional<QString> failure;
    try {
        co_await api.deleteUploadedFile(remoteId);
    } catch (const HttpFailure& error) {
        // Already gone on the server: the local steps still have to run.
        if (const auto status = error.httpStatus(); !status || status->code != 404)
            failure = friendlyKoreanError(error);
    }
    // Gone from the server: the local steps run even when the screen closed meanwhile.
    if (!failure && context)
        failure = removeStored(*context, upload);
    if (!self)
        co_return;
    if (failure)
        setError(u"파일 삭제에 실패했습니다. ("_s + *failure + u')');
    else
        setMessage(upload->fileName() + u" 파일을 삭제했습니다."_s);
    Q_EMIT operationFinished();
}

void SharedDriveArea::deleteLocally(const std::shared_ptr<UploadedFileModel>& upload)
{
    if (const std::optional<QString> failure = removeStored(m_context, upload))
        setError(u"파일 삭제에 실패했습니다. ("_s + *failure + u')');
    else
        setMessage(upload->fileName() + u" 파일을 삭제했습니다."_s);
}

std::optional<QString> SharedDriveArea::removeStored(RecordContext& context,
                                                     const std::shared_ptr<UploadedFileModel>& upload)
{
    const QString path = upload->savedAbsolutePath();
    QString why;
    // A context of its own, so a failed save leaves no removal pending in the
    // screen's context to be committed by a later save.
    if (upload->persistentId() > 0) {
        RecordContext scratch(context.store());
        if (const auto stored = scratch.recordWithId(UploadedFileModel::description(), upload->persistentId())) {
            scratch.remove(stored);
            if (!scratch.save(&why))
                return why;
        }
    } else {
        context.remove(upload);
    }
    const RecordFiles::Removal removal = RecordFiles::remove(path, &why);
    if (removal == RecordFiles::Removal::failed || removal == RecordFiles::Removal::refused)
        return why;
    return std::nullopt;
}
