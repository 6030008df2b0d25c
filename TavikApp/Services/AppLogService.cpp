#include "AppLogService.h"

#include "ApiService.h"
#include "ZadeAuthSession.h"
#include "TavikApp/Utils/BlockingHttpPost.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/SecretRedaction.h"
#include "TavikAppCore/Support/UuidText.h"
#include "TavikAppCore/Version.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <cerrno>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLog, "tavik.log")

namespace {

const QString platform = u"mac"_s; // the backend files every desktop client under this value
constexpr qsizetype maxPendingEntries = 500;
constexpr qsizetype maxBatchSize = 50;
constexpr int flushIntervalMs = 30'000;
constexpr int requestTimeoutMs = 60'000;

struct Record
{
    QUuid id;
    QString level;
    QString category;
    QString source;
    QString message;
    std::optional<QString> detail;
    QString appVersion;
    QString metadataJson;
    QDateTime createdAt; // whole seconds, UTC
};

// The queue and its state. `gate` is held only for short list operations:
// never across a request, never while a record is being made.
struct Queue
{
    QMutex gate;
    bool started = false;
    QList<Record> pending;
    bool flushInFlight = false;
};

Queue& queue()
{
    static Queue* instance = new Queue; // outlives every thread that may still log at exit
    return *instance;
}

QString truncate(const QString& text, qsizetype max)
{
    return Graphemes::prefix(SecretRedaction::redact(text).trimmed(), max);
}

QString currentAppVersion()
{
    // The build stamps no build number of its own yet.
    return TavikAppCore::version() + u".0"_s;
}

// The system and the process name do not change while the process runs:
// worked out once, not for every record.
QString buildMetadataJson()
{
    static const QString json = [] {
        QJsonObject metadata;
        Json::put(metadata, "os"_L1, QSysInfo::prettyProductName());
        Json::put(metadata, "process"_L1, QString::fromLocal8Bit(program_invocation_short_name));
        const QByteArray text = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
        return text.isEmpty() ? u"{}"_s : QString::fromUtf8(text);
    }();
    return json;
}

Record makeRecord(const QString& level, const QString& category, const QString& source,
                  const QString& message, const std::optional<QString>& detail, const QString& appVersion,
                  const QString& metadataJson)
{
    QDateTime now = Clock::now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return Record{
        .id = QUuid::createUuid(),
        .level = truncate(level, 10),
        .category = truncate(category, 30),
        .source = truncate(source, 100),
        .message = truncate(message, 500),
        .detail = detail ? std::optional(truncate(*detail, 8000)) : std::nullopt,
        .appVersion = appVersion,
        .metadataJson = metadataJson,
        .createdAt = now,
    };
}

QJsonObject toUploadEntry(const Record& record)
{
    QJsonObject entry;
    Json::put(entry, "id"_L1, UuidText::format(record.id));
    Json::put(entry, "platform"_L1, platform);
    Json::put(entry, "level"_L1, record.level);
    Json::put(entry, "category"_L1, record.category);
    Json::put(entry, "source"_L1, record.source);
    Json::put(entry, "message"_L1, record.message);
    Json::put(entry, "detail"_L1, record.detail);
    Json::put(entry, "appVersion"_L1, record.appVersion);
    Json::put(entry, "metadataJson"_L1, record.metadataJson);
    Json::put(entry, "createdAtUtc"_L1, IsoDate::format(record.createdAt));
    return entry;
}

QByteArray encodeRequest(const QList<Record>& batch)
{
    QJsonArray entries;
    for (const Record& record : batch)
        entries.append(toUploadEntry(record));
    return QJsonDocument(QJsonObject{{u"entries"_s, entries}}).toJson(QJsonDocument::Compact);
}

QNetworkRequest uploadRequest()
{
    // The chosen base URL always takes this fixed path.
    const QUrl url = ApiService::requestURL(ApiService::defaultBaseURL(), u"app-logs"_s).value_or(QUrl());
    QNetworkRequest request(url);
    request.setTransferTimeout(requestTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // The sign-in session's token as held (this may run on the upload thread,
    // so it is not refreshed here); the environment's token when there is none.
    ApiService::setIdentityHeaders(request, ZadeAuthSession::sharedAccessToken());
    return request;
}

// Answers that no resending can change; 408, 429 and 5xx are worth a retry.
bool isRefusedForGood(int status)
{
    return status == 400 || status == 413 || status == 422;
}

// The oldest records, at most 50, marked in flight; absent when an upload
// is already in flight or nothing is queued.
std::optional<QList<Record>> dequeueBatchForFlush()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    if (q.flushInFlight || q.pending.isEmpty())
        return std::nullopt;
    q.flushInFlight = true;
    // A list of its own: mid() would share the queue's storage whenever the
    // whole queue fits, and the upload thread would then read the very
    // storage that loggers append to.
    const qsizetype count = qMin(q.pending.size(), maxBatchSize);
    return QList<Record>(q.pending.cbegin(), q.pending.cbegin() + count);
}

void acknowledgeFlush(const QList<QUuid>& sent)
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    q.pending.removeIf([&](const Record& record) { return sent.contains(record.id); });
}

void endFlush()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    q.flushInFlight = false;
}

// The upload thread: its own event loop, access manager and timer, so that
// any thread may log and the main thread never waits for the network.
class Uploader
{
public:
    // Starts one upload on the upload thread. Without an application object
    // nothing is sent; the records wait for a later trigger.
    static void scheduleUpload()
    {
        QMutexLocker lock(&s_gate);
        if (Uploader* uploader = instanceLocked()) {
            ++s_scheduled;
            QMetaObject::invokeMethod(uploader->m_context, [uploader] {
                uploader->upload(); // marks the upload in flight before it stops counting as scheduled
                --s_scheduled;
            }, Qt::QueuedConnection);
        }
    }

    static void startTimer()
    {
        QMutexLocker lock(&s_gate);
        if (Uploader* uploader = instanceLocked()) {
            QMetaObject::invokeMethod(uploader->m_context, [uploader] {
                auto* timer = new QTimer(uploader->m_context);
                QObject::connect(timer, &QTimer::timeout, uploader->m_context, [uploader] { uploader->upload(); });
                timer->start(flushIntervalMs);
            }, Qt::QueuedConnection);
        }
    }

    static bool busy() { return s_scheduled.load() > 0; }

private:
    // Created with the first upload, while an application object exists.
    static Uploader* instanceLocked()
    {
        if (!s_instance && QCoreApplication::instance()) {
            s_instance = new Uploader;
            qAddPostRoutine(&Uploader::shutDown);
        }
        return s_instance;
    }

    Uploader()
    {
        m_thread = new QThread;
        m_thread->setObjectName(u"AppLogService upload"_s);
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread->start();
    }

    // With the application object: the thread ends, and a reply in flight
    // with it; its records stay queued.
    static void shutDown()
    {
        QMutexLocker lock(&s_gate);
        if (!s_instance)
            return;
        s_instance->m_thread->quit();
        if (s_instance->m_thread->wait(QDeadlineTimer(5000))) {
            delete s_instance->m_thread;
            delete s_instance;
        } // else the thread is left running rather than destroyed while it runs
        s_instance = nullptr;
        s_scheduled = 0;
        endFlush();
    }

    void upload()
    {
        auto batch = dequeueBatchForFlush();
        if (!batch)
            return;
        QList<QUuid> ids;
        for (const Record& record : std::as_const(*batch))
            ids.append(record.id);
        if (!m_network)
            m_network = new QNetworkAccessManager(m_context);
        QNetworkReply* reply = m_network->post(uploadRequest(), encodeRequest(*batch));
        QObject::connect(reply, &QNetworkReply::finished, m_context, [reply, ids] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.isValid() ? status.toInt() : 0;
            if (code >= 200 && code <= 299) {
                acknowledgeFlush(ids);
            } else if (isRefusedForGood(code)) {
                // Sent again it would be refused again, forever, while the cap
                // drops the newer records queued behind it.
                qCWarning(lcLog, "log intake refused a batch of %d records with HTTP %d; dropped",
                          int(ids.size()), code);
                acknowledgeFlush(ids);
            }
            endFlush();
            reply->deleteLater();
        });
    }

    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives in m_thread
    QNetworkAccessManager* m_network = nullptr;

    static inline QMutex s_gate;
    static inline Uploader* s_instance = nullptr;
    static inline std::atomic<int> s_scheduled = 0;
};

void persist(const QString& level, const QString& category, const QString& source,
             const QString& message, const std::optional<QString>& detail)
{
    Record record = makeRecord(level, category, source, message, detail, currentAppVersion(), buildMetadataJson());
    {
        Queue& q = queue();
        QMutexLocker lock(&q.gate);
        q.pending.append(std::move(record));
        if (q.pending.size() > maxPendingEntries)
            q.pending.remove(0, q.pending.size() - maxPendingEntries);
    }
    AppLogService::flush();
}

} // namespace

void AppLogService::start()
{
    if (!QCoreApplication::instance()) {
        // The upload timer needs the application's event loop.
        qCCritical(lcLog, "AppLogService::start() before the application object exists: not started");
        return;
    }
    {
        Queue& q = queue();
        QMutexLocker lock(&q.gate);
        if (q.started)
            return;
        q.started = true;
    }
    Uploader::startTimer();
    logEvent(u"AppLogService"_s, u"서버 진단 로그 수집이 시작되었습니다."_s, std::nullopt);
}

void AppLogService::logEvent(const QString& source, const QString& message, const std::optional<QString>& detail)
{
    persist(u"Info"_s, u"Event"_s, source, message, detail);
}

void AppLogService::logClientError(const QString& source, const QString& message, const std::optional<QString>& detail)
{
    persist(u"Error"_s, u"ClientError"_s, source, message, detail);
}

void AppLogService::logInterfaceError(const QString& source, const QString& message,
                                      const std::optional<QString>& detail)
{
    persist(u"Error"_s, u"InterfaceError"_s, source, message, detail);
}

void AppLogService::logApiError(const QString& source, qint64 statusCode, const QString& message,
                                const std::optional<QString>& detail)
{
    persist(statusCode >= 500 ? u"Error"_s : u"Warning"_s, u"ApiError"_s, source,
            u"HTTP "_s + QString::number(statusCode) + u": "_s + message, detail);
}

void AppLogService::flush()
{
    Uploader::scheduleUpload();
}

AppLogService::PreparedUpload AppLogService::prepareImmediateUpload()
{
    return PreparedUpload{
        .request = uploadRequest(),
        .appVersion = currentAppVersion(),
        .metadataJson = buildMetadataJson(),
    };
}

bool AppLogService::sendClientErrorNow(const PreparedUpload& prepared, const QString& source, const QString& message,
                                       int timeoutMs)
{
    const Record record = makeRecord(u"Error"_s, u"ClientError"_s, source, message, std::nullopt,
                                     prepared.appVersion, prepared.metadataJson);
    const auto status = BlockingHttpPost::send(prepared.request, encodeRequest({record}), timeoutMs);
    return status && *status >= 200 && *status <= 299;
}

QList<QJsonObject> AppLogService::Testing::pendingEntries()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    QList<QJsonObject> entries;
    for (const Record& record : q.pending)
        entries.append(toUploadEntry(record));
    return entries;
}

qsizetype AppLogService::Testing::pendingCount()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    return q.pending.size();
}

void AppLogService::Testing::clear()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    q.pending.clear();
}

bool AppLogService::Testing::busy()
{
    if (Uploader::busy())
        return true;
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    return q.flushInFlight;
}

bool AppLogService::Testing::batchSharesQueueStorage()
{
    auto batch = dequeueBatchForFlush();
    bool shared = false;
    if (batch) {
        Queue& q = queue();
        QMutexLocker lock(&q.gate);
        shared = batch->constData() == q.pending.constData();
    }
    if (batch)
        endFlush();
    return shared;
}

void AppLogService::Testing::runHoldingGate(const std::function<void()>& body)
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    body();
}
