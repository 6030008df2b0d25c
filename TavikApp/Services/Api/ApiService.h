#pragma once

#include "ApiAccountRecords.h"
#include "ApiCommunityRecords.h"
#include "ApiError.h"
#include "ApiSettingsRecord.h"
#include "ApiTaskRecords.h"
#include "ApiWorkRecords.h"
#include "BackendEndpoint.h"
#include "TavikApp/Utils/HttpExchange.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The client of the program's backend, a JSON REST API under a base URL
// ending in "/api". One object of the main thread; every operation is a
// coroutine, so the client's own steps run for one caller at a time while
// the requests of several callers overlap on the network. Operations fail
// with an Api::Failure (Api::ApiError, or the transfer's, the writer's or the
// reader's own error); a status outside 2xx is filed as an API-error log
// record, an answer that cannot be read as a client-error record.
class ApiService : public QObject
{
    Q_OBJECT

public:
    using TokenSource = BackendEndpoint::TokenSource;

    // Stores the base URL unchanged, unchecked. `network` must outlive the
    // client, and the client every call it has started.
    ApiService(QNetworkAccessManager* network, QUrl baseURL, TokenSource tokens, QObject* parent = nullptr);

    // The client of the process: BackendEndpoint::process() and
    // the sign-in session (ZadeAuthSession::shared()); made on first use, on
    // the main thread, owned by the application object.
    static ApiService& shared();

    const QUrl& baseURL() const { return m_baseURL; }
    // Scheme, host and port of the base URL, no path and no trailing slash.
    QUrl origin() const;

    // The backend operations. Identifiers enter paths as upper-case UUID text.
    virtual QCoro::Task<Api::UserResponse> googleLogin(QString email, QString googleId, QString displayName,
                                                       std::optional<QString> avatarUrl);
    virtual QCoro::Task<Api::UserResponse> googleLogin(Api::GoogleLoginRequest request);
    virtual QCoro::Task<Api::MessageResponse> withdraw(QUuid userId);
    virtual QCoro::Task<QList<Api::TaskPayload>> getTasks();
    virtual QCoro::Task<Api::TaskPayload> getTask(QUuid id);
    virtual QCoro::Task<Api::TaskPayload> createTask(Api::TaskPayload task);
    virtual QCoro::Task<void> updateTask(QUuid id, Api::TaskPayload task);
    // To the task's own `id`.
    virtual QCoro::Task<void> updateTask(Api::TaskPayload task);
    virtual QCoro::Task<void> deleteTask(QUuid id);
    virtual QCoro::Task<void> deleteUploadedFile(QUuid id);
    virtual QCoro::Task<QList<Api::MemoPayload>> getMemos();
    virtual QCoro::Task<Api::MemoPayload> createMemo(Api::MemoPayload memo);
    virtual QCoro::Task<void> updateMemo(QUuid id, Api::MemoPayload memo);
    virtual QCoro::Task<void> deleteMemo(QUuid id);
    virtual QCoro::Task<QList<Api::ActivitySessionPayload>> getActivitySessions();
    virtual QCoro::Task<Api::ActivitySessionPayload> createActivitySession(Api::ActivitySessionPayload session);
    virtual QCoro::Task<void> updateActivitySession(QUuid id, Api::ActivitySessionPayload session);
    virtual QCoro::Task<void> deleteActivitySession(QUuid id);
    virtual QCoro::Task<QList<Api::WorkPunchPayload>> getWorkPunches();
    virtual QCoro::Task<Api::WorkPunchPayload> createWorkPunch(Api::WorkPunchPayload punch);
    virtual QCoro::Task<void> updateWorkPunch(QUuid id, Api::WorkPunchPayload punch);
    virtual QCoro::Task<void> deleteWorkPunch(QUuid id);
    virtual QCoro::Task<Api::SettingsPayload> getSettings();
    virtual QCoro::Task<void> updateSettings(Api::SettingsPayload settings);
    virtual QCoro::Task<Api::VersionResponse> checkVersion();
    virtual QCoro::Task<Api::ProfileResponse> getProfile();
    virtual QCoro::Task<Api::ProfileResponse> updateProfile(QString nickname);
    // Counts are written unchanged, a negative one too.
    virtual QCoro::Task<QList<Api::BoardPostSummary>> getBoardPosts(qint64 take = 30, qint64 skip = 0);
    virtual QCoro::Task<Api::BoardPostDetail> getBoardPost(QUuid id);
    virtual QCoro::Task<Api::BoardPostDetail> createBoardPost(QString title, QString body);
    virtual QCoro::Task<Api::BoardPostDetail> updateBoardPost(QUuid id, QString title, QString body);
    virtual QCoro::Task<void> deleteBoardPost(QUuid id);
    virtual QCoro::Task<Api::BoardComment> addBoardComment(QUuid postId, QString body);
    virtual QCoro::Task<void> deleteBoardComment(QUuid id);
    virtual QCoro::Task<QList<Api::CommunityChatMessage>> getChatMessages(qint64 take = 50);
    virtual QCoro::Task<Api::CommunityChatMessage> sendChatMessage(QString body);
    // POST "uploaded-files/upload": the local file, read whole, as a multipart
    // form ("File", then "TaskId" when given). A file that cannot be read
    // fails with Api::FileError before anything is sent.
    virtual QCoro::Task<Api::UploadedFileDTO> uploadFile(QUrl fileURL, std::optional<QUuid> taskId = std::nullopt);

    // The file part's content type for a path extension, compared lower-cased;
    // "application/octet-stream" for any other, the empty one included.
    static QString mimeType(const QString& pathExtension);

    // The bound of one request from sending to its last byte, however slowly
    // the bytes come; an upload's is longer. Beside it, 60 s of silence end
    // a transfer.
    static constexpr int requestDeadlineMs = 60'000;
    static constexpr int uploadDeadlineMs = 600'000;
    // A history list (below) as large as its cap needs more than a minute
    // on an ordinary line: 256 MiB in 600 s is 3.6 Mbit/s.
    static constexpr int historyDeadlineMs = 600'000;

    // The most of a 2xx answer the client takes; past it an operation fails
    // with Api::TooLargeError, naming itself. The lists of tasks, memos,
    // sessions and punches hold the whole history and come in one answer
    // (about 340 bytes a session: 256 MiB are some 790k sessions, ten years
    // of 300 a work day); every other answer is one record or a page. Tests
    // set small ones.
    static constexpr qint64 answerCapBytes = 64 << 20;
    static constexpr qint64 historyAnswerCapBytes = qint64(256) << 20;
    void setAnswerCap(qint64 bytes) { m_answerCap = bytes; }
    void setHistoryAnswerCap(qint64 bytes) { m_historyAnswerCap = bytes; }

protected:
    // One request: the path checked and joined, the identity headers, the
    // body written, "Accept" (and "Content-Type" with a body), the transfer
    // and the answer checked. Gives the answer's body, which must not be
    // empty when `decoded`. `operation` names the call in errors and log lines.
    QCoro::Task<QByteArray> sendRequest(QString operation, QString path, QByteArray method,
                                        std::optional<QJsonObject> body, bool decoded);
    // The same when the answer is not read.
    QCoro::Task<void> sendNoResponse(QString operation, QString path, QByteArray method,
                                     std::optional<QJsonObject> body = std::nullopt);

private:
    // The same, the answer read as T (a record, or a QList of records).
    template <typename T>
    QCoro::Task<T> send(QString operation, QString path, QByteArray method = "GET",
                        std::optional<QJsonObject> body = std::nullopt);
    // A GET of a whole history list, within the history cap and deadline, read as QList<T>.
    template <typename T>
    QCoro::Task<QList<T>> getHistory(QString operation, QString path);

    // sendRequest within `answerCap` and `deadlineMs`.
    QCoro::Task<QByteArray> sendCapped(QString operation, QString path, QByteArray method,
                                       std::optional<QJsonObject> body, bool decoded, qint64 answerCap, int deadlineMs);

    // A 2xx answer's body read as T; large bodies are read on a pool thread.
    template <typename T>
    static QCoro::Task<T> decodeAnswer(QString operation, QByteArray answer);

    QCoro::Task<QNetworkRequest> makeRequest(QString path);
    // The request through the one exchange, bounded by `deadlineMs`, by 60 s
    // of silence and by the answer cap; a transfer that fails is an
    // Api::TransportError naming the operation, filed as a client-error
    // record when the answer had begun, as is an answer past the cap.
    QCoro::Task<HttpExchange::Response> exchange(QString operation, QNetworkRequest request, QByteArray method,
                                                 std::optional<QByteArray> body, int deadlineMs, qint64 answerCap);
    // An answer outside 2xx files an API-error record and fails as httpStatus.
    static void validate(const HttpExchange::Response& response);

    QNetworkAccessManager* m_network;
    QUrl m_baseURL;
    TokenSource m_tokens;
    qint64 m_answerCap = answerCapBytes;
    qint64 m_historyAnswerCap = historyAnswerCapBytes;
};
