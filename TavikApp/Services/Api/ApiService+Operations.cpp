// The backend operations: each forms its path and body and hands them to
// the sending operations of ApiService.cpp. Request records are named
// locals: an aggregate built inside a co_await expression is destroyed
// twice by g++ 12 (see docs/architecture.md, Coroutines).
#include "ApiService.h"

#include "ApiJson.h"
#include "ApiMultipart.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikAppCore/Support/TextCase.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFile>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

template <typename T>
struct Answer
{
    static std::optional<T> decode(const QByteArray& body, QString* error) { return Api::decodeObject<T>(body, error); }
};

template <typename T>
struct Answer<QList<T>>
{
    static std::optional<QList<T>> decode(const QByteArray& body, QString* error)
    {
        return Api::decodeArray<T>(body, error);
    }
};

QString idPath(const QString& prefix, const QUuid& id)
{
    return prefix + UuidText::format(id);
}

// Bodies from this size on are read off the main thread: the 17 MB list of
// 50k activity sessions takes over 100 ms to read.
constexpr qsizetype offThreadDecodeBytes = 256 * 1024;

PoolTask::WorkerPool& decodePool()
{
    static auto* threads = new PoolTask::WorkerPool(2); // lives for the process
    return *threads;
}

template <typename T>
struct Decoded
{
    std::optional<T> value;
    QString error;

    static Decoded of(const QByteArray& body)
    {
        Decoded d;
        d.value = Answer<T>::decode(body, &d.error);
        return d;
    }
};

} // namespace

template <typename T>
QCoro::Task<T> ApiService::decodeAnswer(QString operation, QByteArray answer)
{
    Decoded<T> decoded;
    if (answer.size() < offThreadDecodeBytes) {
        decoded = Decoded<T>::of(answer);
    } else {
        // The body goes with the work, so the worker frees it too.
        auto work = [body = std::move(answer)] { return Decoded<T>::of(body); };
        decoded = co_await PoolTask::run(decodePool(), std::move(work));
    }
    if (!decoded.value) {
        const Api::DecodingError failure(operation, decoded.error);
        AppLogService::logClientError(u"ApiService"_s, failure.description(), std::nullopt);
        throw failure;
    }
    co_return std::move(*decoded.value);
}

template <typename T>
QCoro::Task<T> ApiService::send(QString operation, QString path, QByteArray method, std::optional<QJsonObject> body)
{
    QByteArray answer = co_await sendRequest(operation, std::move(path), std::move(method), std::move(body), true);
    co_return co_await decodeAnswer<T>(operation, std::move(answer));
}

template <typename T>
QCoro::Task<QList<T>> ApiService::getHistory(QString operation, QString path)
{
    QByteArray answer = co_await sendCapped(operation, std::move(path), "GET", std::nullopt, true, m_historyAnswerCap,
                                            historyDeadlineMs);
    co_return co_await decodeAnswer<QList<T>>(operation, std::move(answer));
}

QCoro::Task<Api::UserResponse> ApiService::googleLogin(QString email, QString googleId, QString displayName,
                                                       std::optional<QString> avatarUrl)
{
    Api::GoogleLoginRequest request{
        .email = email, .googleId = googleId, .displayName = displayName, .avatarUrl = avatarUrl};
    co_return co_await googleLogin(std::move(request));
}

QCoro::Task<Api::UserResponse> ApiService::googleLogin(Api::GoogleLoginRequest request)
{
    co_return co_await send<Api::UserResponse>(u"googleLogin"_s, u"auth/google"_s, "POST", request.toJson());
}

QCoro::Task<Api::MessageResponse> ApiService::withdraw(QUuid userId)
{
    co_return co_await send<Api::MessageResponse>(u"withdraw"_s, idPath(u"auth/withdraw/"_s, userId), "DELETE");
}

QCoro::Task<QList<Api::TaskPayload>> ApiService::getTasks()
{
    co_return co_await getHistory<Api::TaskPayload>(u"getTasks"_s, u"tasks"_s);
}

QCoro::Task<Api::TaskPayload> ApiService::getTask(QUuid id)
{
    co_return co_await send<Api::TaskPayload>(u"getTask"_s, idPath(u"tasks/"_s, id));
}

QCoro::Task<Api::TaskPayload> ApiService::createTask(Api::TaskPayload task)
{
    co_return co_await send<Api::TaskPayload>(u"createTask"_s, u"tasks"_s, "POST", task.toJson());
}

QCoro::Task<void> ApiService::updateTask(QUuid id, Api::TaskPayload task)
{
    co_await sendNoResponse(u"updateTask"_s, idPath(u"tasks/"_s, id), "PUT", task.toJson());
}

QCoro::Task<void> ApiService::updateTask(Api::TaskPayload task)
{
    const QUuid id = task.id;
    co_await updateTask(id, std::move(task));
}

QCoro::Task<void> ApiService::deleteTask(QUuid id)
{
    co_await sendNoResponse(u"deleteTask"_s, idPath(u"tasks/"_s, id), "DELETE");
}

QCoro::Task<void> ApiService::deleteUploadedFile(QUuid id)
{
    co_await sendNoResponse(u"deleteUploadedFile"_s, idPath(u"uploaded-files/"_s, id), "DELETE");
}

QCoro::Task<QList<Api::MemoPayload>> ApiService::getMemos()
{
    co_return co_await getHistory<Api::MemoPayload>(u"getMemos"_s, u"memos"_s);
}

QCoro::Task<Api::MemoPayload> ApiService::createMemo(Api::MemoPayload memo)
{
    co_return co_await send<Api::MemoPayload>(u"createMemo"_s, u"memos"_s, "POST", memo.toJson());
}

QCoro::Task<void> ApiService::updateMemo(QUuid id, Api::MemoPayload memo)
{
    co_await sendNoResponse(u"updateMemo"_s, idPath(u"memos/"_s, id), "PUT", memo.toJson());
}

QCoro::Task<void> ApiService::deleteMemo(QUuid id)
{
    co_await sendNoResponse(u"deleteMemo"_s, idPath(u"memos/"_s, id), "DELETE");
}

QCoro::Task<QList<Api::ActivitySessionPayload>> ApiService::getActivitySessions()
{
    co_return co_await getHistory<Api::ActivitySessionPayload>(u"getActivitySessions"_s, u"activity-sessions"_s);
}

QCoro::Task<Api::ActivitySessionPayload> ApiService::createActivitySession(Api::ActivitySessionPayload session)
{
    co_return co_await send<Api::ActivitySessionPayload>(u"createActivitySession"_s, u"activity-sessions"_s, "POST",
                                                         session.toJson());
}

QCoro::Task<void> ApiService::updateActivitySession(QUuid id, Api::ActivitySessionPayload session)
{
    co_await sendNoResponse(u"updateActivitySession"_s, idPath(u"activity-sessions/"_s, id), "PUT", session.toJson());
}

QCoro::Task<void> ApiService::deleteActivitySession(QUuid id)
{
    co_await sendNoResponse(u"deleteActivitySession"_s, idPath(u"activity-sessions/"_s, id), "DELETE");
}

QCoro::Task<QList<Api::WorkPunchPayload>> ApiService::getWorkPunches()
{
    co_return co_await getHistory<Api::WorkPunchPayload>(u"getWorkPunches"_s, u"work-punches"_s);
}

QCoro::Task<Api::WorkPunchPayload> ApiService::createWorkPunch(Api::WorkPunchPayload punch)
{
    co_return co_await send<Api::WorkPunchPayload>(u"createWorkPunch"_s, u"work-punches"_s, "POST", punch.toJson());
}

QCoro::Task<void> ApiService::updateWorkPunch(QUuid id, Api::WorkPunchPayload punch)
{
    co_await sendNoResponse(u"updateWorkPunch"_s, idPath(u"work-punches/"_s, id), "PUT", punch.toJson());
}

QCoro::Task<void> ApiService::deleteWorkPunch(QUuid id)
{
    co_await sendNoResponse(u"deleteWorkPunch"_s, idPath(u"work-punches/"_s, id), "DELETE");
}

QCoro::Task<Api::SettingsPayload> ApiService::getSettings()
{
    co_return co_await send<Api::SettingsPayload>(u"getSettings"_s, u"settings"_s);
}

QCoro::Task<void> ApiService::updateSettings(Api::SettingsPayload settings)
{
    co_await sendNoResponse(u"updateSettings"_s, u"settings"_s, "PUT", settings.toJson());
}

QCoro::Task<Api::VersionResponse> ApiService::checkVersion()
{
    co_return co_await send<Api::VersionResponse>(u"checkVersion"_s, u"version"_s);
}

QCoro::Task<Api::ProfileResponse> ApiService::getProfile()
{
    co_return co_await send<Api::ProfileResponse>(u"getProfile"_s, u"profile"_s);
}

QCoro::Task<Api::ProfileResponse> ApiService::updateProfile(QString nickname)
{
    const Api::UpdateProfileRequest request{.nickname = nickname};
    co_return co_await send<Api::ProfileResponse>(u"updateProfile"_s, u"profile"_s, "PUT", request.toJson());
}

QCoro::Task<QList<Api::BoardPostSummary>> ApiService::getBoardPosts(qint64 take, qint64 skip)
{
    co_return co_await send<QList<Api::BoardPostSummary>>(
        u"getBoardPosts"_s, u"board/posts?take="_s + QString::number(take) + u"&skip="_s + QString::number(skip));
}

QCoro::Task<Api::BoardPostDetail> ApiService::getBoardPost(QUuid id)
{
    co_return co_await send<Api::BoardPostDetail>(u"getBoardPost"_s, idPath(u"board/posts/"_s, id));
}

QCoro::Task<Api::BoardPostDetail> ApiService::createBoardPost(QString title, QString body)
{
    const Api::BoardPostRequest request{.title = title, .body = body};
    co_return co_await send<Api::BoardPostDetail>(u"createBoardPost"_s, u"board/posts"_s, "POST", request.toJson());
}

QCoro::Task<Api::BoardPostDetail> ApiService::updateBoardPost(QUuid id, QString title, QString body)
{
    const Api::BoardPostRequest request{.title = title, .body = body};
    co_return co_await send<Api::BoardPostDetail>(u"updateBoardPost"_s, idPath(u"board/posts/"_s, id), "PUT",
                                                  request.toJson());
}

QCoro::Task<void> ApiService::deleteBoardPost(QUuid id)
{
    co_await sendNoResponse(u"deleteBoardPost"_s, idPath(u"board/posts/"_s, id), "DELETE");
}

QCoro::Task<Api::BoardComment> ApiService::addBoardComment(QUuid postId, QString body)
{
    const Api::BoardCommentRequest request{.body = body};
    co_return co_await send<Api::BoardComment>(u"addBoardComment"_s, idPath(u"board/posts/"_s, postId) + u"/comments"_s,
                                               "POST", request.toJson());
}

QCoro::Task<void> ApiService::deleteBoardComment(QUuid id)
{
    co_await sendNoResponse(u"deleteBoardComment"_s, idPath(u"board/comments/"_s, id), "DELETE");
}

QCoro::Task<QList<Api::CommunityChatMessage>> ApiService::getChatMessages(qint64 take)
{
    co_return co_await send<QList<Api::CommunityChatMessage>>(u"getChatMessages"_s,
                                                              u"chat/messages?take="_s + QString::number(take));
}

QCoro::Task<Api::CommunityChatMessage> ApiService::sendChatMessage(QString body)
{
    const Api::ChatSendRequest request{.body = body};
    co_return co_await send<Api::CommunityChatMessage>(u"sendChatMessage"_s, u"chat/messages"_s, "POST",
                                                       request.toJson());
}

QCoro::Task<Api::UploadedFileDTO> ApiService::uploadFile(QUrl fileURL, std::optional<QUuid> taskId)
{
    const QString operation = u"uploadFile"_s;
    const QByteArray boundary = Api::Multipart::newBoundary();
    QNetworkRequest request = co_await makeRequest(u"uploaded-files/upload"_s);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("Accept", "application/json");

    const QString path = fileURL.toLocalFile();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw Api::FileError(operation, path.isEmpty() ? u"not a local file"_s : file.errorString());
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Api::FileError(operation, file.errorString());
    file.close();
    const QByteArray body = Api::Multipart::body(boundary, Api::Multipart::fileName(path),
                                                 mimeType(Api::Multipart::pathExtension(path)), content, taskId);

    const HttpExchange::Response response =
        co_await exchange(operation, request, "POST", body, uploadDeadlineMs, m_answerCap);
    validate(response);
    if (response.body.isEmpty())
        throw Api::ApiError::emptyResponse();
    co_return co_await decodeAnswer<Api::UploadedFileDTO>(operation, response.body);
}

QString ApiService::mimeType(const QString& pathExtension)
{
    const QString extension = TextCase::lower(pathExtension);
    if (extension == u"pdf")
        return u"application/pdf"_s;
    if (extension == u"png")
        return u"image/png"_s;
    if (extension == u"jpg" || extension == u"jpeg")
        return u"image/jpeg"_s;
    if (extension == u"gif")
        return u"image/gif"_s;
    if (extension == u"docx")
        return u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s;
    if (extension == u"xlsx")
        return u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
    if (extension == u"pptx")
        return u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s;
    return u"application/octet-stream"_s;
}
