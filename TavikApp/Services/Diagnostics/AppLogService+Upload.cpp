// The log service's upload machinery: the request, the batch in flight, the
// trigger on the main thread and the worker on the upload thread, and the
// immediate send of the crash capture. Records are made in AppLogService.cpp.
#include "AppLogService.h"

#include "TavikApp/Services/Api/BackendEndpoint.h"
#include "AppLogQueue.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/BlockingHttpPost.h"
#include "TavikApp/Utils/HttpExchange.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace AppLogQueue;

Q_LOGGING_CATEGORY(lcLog, "tavik.log", QtInfoMsg)

namespace {

constexpr qsizetype maxBatchSize = 50;
constexpr int flushIntervalMs = 30'000;
constexpr int requestTimeoutMs = 60'000;

QNetworkRequest uploadRequest(const QString& token)
{
    // The chosen base URL always takes this fixed path.
    const BackendEndpoint endpoint = BackendEndpoint::process();
    const QUrl url = endpoint.url(u"app-logs"_s).value_or(QUrl());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // The environment's token stands in when there is none.
    endpoint.setIdentityHeaders(request, token);
    return request;
}

QPointer<ZadeAuthSession>& sessionInstead()
{
    static QPointer<ZadeAuthSession> session;
    return session;
}

// The sign-in session's token, refreshed first when it is about to expire
// (the refresh may take a while). Main thread.
QCoro::Task<QString> freshToken()
{
    ZadeAuthSession* session = sessionInstead() ? sessionInstead().data() : ZadeAuthSession::sharedIfMade();
    if (!session)
        co_return QString();
    try {
        co_return co_await session->ensureFreshToken();
    } catch (...) {
        co_return session->accessToken();
    }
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

void noteReached(bool reached)
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    q.unreachable = !reached;
}

bool intakeUnreachable()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    return q.unreachable;
}

// The upload machinery. The main thread prepares each request: its user
// headers come from the user defaults and the environment, which that thread
// writes. The upload thread sends it, with an access manager of its own, so
// the main thread never waits for the network. What passes between the
// threads passes under `Uploads::gate`, and the calls that wake them are
// queued by name: the captures of a queued functor (or of a reply's handler,
// which Qt may destroy on its HTTP thread) are ordered only by Qt's own
// locks, which ThreadSanitizer cannot see.
class UploadTrigger : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Prepares the request and starts one upload on the upload thread.
    void prepare();
    void startTimer();

private:
    static QCoro::Task<void> prepareWithFreshToken();
};

class UploadWorker : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void upload();

private:
    QCoro::Task<void> send(HttpExchange::Request request);
    // `whole`: the answer arrived to its end.
    void finish(std::optional<int> status, bool whole);

    QNetworkAccessManager* m_network = nullptr;
    QList<QUuid> m_sent; // the batch in flight: one at a time
};

struct Uploads
{
    QMutex gate; // guards the rest; never held across a request
    QThread* thread = nullptr;
    UploadTrigger* trigger = nullptr; // lives on the main thread
    UploadWorker* worker = nullptr;   // lives on the upload thread
    bool preparing = false;           // a prepare() is queued: it serves every trigger until it runs
    QNetworkRequest request;          // the latest prepared
    std::atomic<int> scheduled = 0;   // triggers not yet in flight or ended
    bool ended = false;               // stop(): no thread comes again
};

Uploads& uploads()
{
    static Uploads* instance = new Uploads; // outlives every thread that may still log at exit
    return *instance;
}

void shutDownUploads();

// The thread and its two objects come with the first trigger, while an
// application object exists; without one nothing is sent and the records
// wait for a later trigger.
bool ensureStartedLocked(Uploads& u)
{
    if (u.thread)
        return true;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || u.ended)
        return false;
    u.thread = new QThread;
    u.thread->setObjectName(u"AppLogService upload"_s);
    u.worker = new UploadWorker;
    u.worker->moveToThread(u.thread);
    QObject::connect(u.thread, SIGNAL(finished()), u.worker, SLOT(deleteLater()));
    if (!u.trigger) { // made as the application is made; again only after a shutdown
        u.trigger = new UploadTrigger;
        u.trigger->moveToThread(app->thread());
    }
    u.thread->start();
    qAddPostRoutine(&shutDownUploads);
    return true;
}

// The trigger lives on the main thread and is the target of calls queued
// from any thread: made there, as the application object is made, it is
// never handed across threads, so whichever thread logs first only finds it.
void makeTriggerOnMainThread()
{
    Uploads& u = uploads();
    QMutexLocker lock(&u.gate);
    if (!u.trigger)
        u.trigger = new UploadTrigger;
}
Q_COREAPP_STARTUP_FUNCTION(makeTriggerOnMainThread)

void scheduleUpload()
{
    Uploads& u = uploads();
    QMutexLocker lock(&u.gate);
    if (u.preparing || !ensureStartedLocked(u))
        return;
    u.preparing = true;
    ++u.scheduled;
    QMetaObject::invokeMethod(u.trigger, "prepare", Qt::QueuedConnection);
}

void startUploadTimer()
{
    Uploads& u = uploads();
    QMutexLocker lock(&u.gate);
    if (ensureStartedLocked(u))
        QMetaObject::invokeMethod(u.trigger, "startTimer", Qt::QueuedConnection);
}

bool uploadWanted()
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    return !q.flushInFlight && !q.pending.isEmpty();
}

void UploadTrigger::prepare()
{
    Uploads& u = uploads();
    {
        QMutexLocker lock(&u.gate);
        u.preparing = false;
    }
    // Nothing to send, or an upload in flight: this trigger ends here, without
    // reading the user defaults.
    if (!uploadWanted()) {
        --u.scheduled;
        return;
    }
    prepareWithFreshToken();
}

QCoro::Task<void> UploadTrigger::prepareWithFreshToken()
{
    const QString token = co_await freshToken();
    QNetworkRequest request = uploadRequest(token);
    Uploads& u = uploads();
    QMutexLocker lock(&u.gate);
    u.request = std::move(request);
    if (u.worker)
        QMetaObject::invokeMethod(u.worker, "upload", Qt::QueuedConnection);
}

void UploadTrigger::startTimer()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [] { scheduleUpload(); });
    timer->start(flushIntervalMs);
}

void UploadWorker::upload()
{
    Uploads& u = uploads();
    QNetworkRequest request;
    {
        QMutexLocker lock(&u.gate);
        request = u.request;
    }
    auto batch = dequeueBatchForFlush();
    --u.scheduled; // after the upload is marked in flight
    if (!batch)
        return;
    m_sent.clear();
    for (const Record& record : std::as_const(*batch))
        m_sent.append(record.id);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    HttpExchange::Request outgoing{.method = "POST",
                                   .url = request.url(),
                                   .headers = HttpExchange::headersOf(request),
                                   .body = encodeRequest(*batch)};
    send(std::move(outgoing));
}

QCoro::Task<void> UploadWorker::send(HttpExchange::Request request)
{
    const QPointer<UploadWorker> self(this);
    // However slowly the intake answers, the next upload is not held up for long.
    const HttpExchange::Limits limits{.deadlineMs = requestTimeoutMs, .silenceMs = requestTimeoutMs};
    std::optional<int> status;
    bool whole = false;
    try {
        const HttpExchange::Response answer = co_await HttpExchange::send(m_network, std::move(request), limits);
        status = answer.status;
        whole = answer.error == QNetworkReply::NoError;
    } catch (const HttpTransportError& failure) {
        status = failure.status();
    } catch (const HttpTooLargeError&) { // an intake that answers past all bounds took nothing we know of
    }
    // Gone with its thread: the shutdown ends the flush, the records stay queued.
    if (self)
        finish(status, whole);
}

void UploadWorker::finish(std::optional<int> status, bool whole)
{
    const int code = status.value_or(0);
    // A 2xx answer cut off (by the bound, by the intake) may not have been taken.
    const bool taken = code >= 200 && code <= 299 && whole;
    noteReached(taken || isRefusedForGood(code));
    if (taken) {
        acknowledgeFlush(m_sent);
    } else if (isRefusedForGood(code)) {
        // Sent again it would be refused again, forever, while the cap drops
        // the newer records queued behind it.
        qCWarning(lcLog, "log intake refused a batch of %d records with HTTP %d; dropped", int(m_sent.size()), code);
        acknowledgeFlush(m_sent);
    }
    m_sent.clear();
    endFlush();
}

// With the application object: the thread ends, and a reply in flight with
// it; its records stay queued.
// g++ 12 at -O2 takes the atomic store below for a write into an empty region
// (a known false positive of -Wstringop-overflow on inlined atomics).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
void shutDownUploads()
{
    Uploads& u = uploads();
    QThread* thread = nullptr;
    UploadTrigger* trigger = nullptr;
    {
        QMutexLocker lock(&u.gate);
        thread = std::exchange(u.thread, nullptr);
        trigger = std::exchange(u.trigger, nullptr);
        u.worker = nullptr; // the thread deletes it as it ends
        u.preparing = false;
        u.scheduled = 0;
    }
    if (!thread)
        return;
    delete trigger;
    thread->quit();
    if (thread->wait(QDeadlineTimer(5000)))
        delete thread;
    // else the thread is left running rather than destroyed while it runs
    endFlush();
}
#pragma GCC diagnostic pop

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
    startUploadTimer();
    logEvent(u"AppLogService"_s, u"서버 진단 로그 수집이 시작되었습니다."_s, std::nullopt);
}

void AppLogService::stop()
{
    {
        Uploads& u = uploads();
        QMutexLocker lock(&u.gate);
        u.ended = true;
    }
    shutDownUploads();
}

void AppLogService::flush()
{
    scheduleUpload();
}

void AppLogQueue::recordQueued()
{
    // While the intake cannot be reached, each record would send the same
    // batch again (and prepare its request on the main thread): the timer
    // tries again instead.
    if (!intakeUnreachable())
        scheduleUpload();
}

AppLogService::PreparedUpload AppLogService::prepareImmediateUpload()
{
    return PreparedUpload{
        // As held: the crash capture prepares this ahead and cannot wait.
        .request = uploadRequest(ZadeAuthSession::sharedAccessToken()),
        .appVersion = currentAppVersion(),
        .metadataJson = buildMetadataJson(),
    };
}

bool AppLogService::sendClientErrorNow(const PreparedUpload& prepared, const QString& source, const QString& message,
                                       int timeoutMs)
{
    const Record record = makeRecord(u"Error"_s, u"ClientError"_s, source, message, std::nullopt, prepared.appVersion,
                                     prepared.metadataJson);
    const auto status = BlockingHttpPost::send(prepared.request, encodeRequest({record}), timeoutMs);
    return status && *status >= 200 && *status <= 299;
}

bool AppLogService::Testing::busy()
{
    if (uploads().scheduled.load() > 0)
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

void AppLogService::Testing::useSession(ZadeAuthSession* session)
{
    sessionInstead() = session;
}

#include "AppLogService+Upload.moc"
