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
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <cerrno>
#include <sys/random.h>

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

// A text kept for the life of the process, whose copies count no
// references: every record holds two such texts, and a shared count would be
// written by every thread that makes records and by each upload's copy.
QString lifelong(const QString& text)
{
    const auto* kept = new QString(text); // never freed: records may outlive any owner
    return QString::fromRawData(kept->constData(), kept->size());
}

QString currentAppVersion()
{
    // The build stamps no build number of its own yet.
    static const QString version = lifelong(TavikAppCore::version() + u".0"_s);
    return version;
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
        return lifelong(text.isEmpty() ? u"{}"_s : QString::fromUtf8(text));
    }();
    return json;
}

// A random (version 4) id as QUuid::createUuid() makes it, but from the
// kernel's generator drawn 4 KiB at a time: Qt asks the processor (RDRAND)
// for every id, which cost more than the rest of the record.
QUuid newRecordId()
{
    struct Pool
    {
        quint32 words[1024];
        qsizetype used = std::size(words);
    };
    thread_local Pool pool;
    if (pool.used + 4 > qsizetype(std::size(pool.words))) {
        if (::getrandom(pool.words, sizeof pool.words, 0) != ssize_t(sizeof pool.words))
            QRandomGenerator::system()->fillRange(pool.words);
        pool.used = 0;
    }
    const quint32* w = pool.words + pool.used;
    pool.used += 4;
    return QUuid(w[0], ushort(w[1]), ushort(((w[1] >> 16) & 0x0FFF) | 0x4000), // version 4: random
                 uchar(((w[2] >> 24) & 0x3F) | 0x80),                          // the variant of RFC 4122
                 uchar(w[2] >> 16), uchar(w[2] >> 8), uchar(w[2]), uchar(w[3] >> 24), uchar(w[3] >> 16),
                 uchar(w[3] >> 8), uchar(w[3]));
}

// `level` and `category` are this service's own names, at most 10 and 30
// characters and free of secrets: they are kept as they are.
Record makeRecord(const QString& level, const QString& category, const QString& source,
                  const QString& message, const std::optional<QString>& detail, const QString& appVersion,
                  const QString& metadataJson)
{
    const qint64 ms = Clock::now().toMSecsSinceEpoch();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms - (ms % 1000 + 1000) % 1000, Qt::UTC); // whole seconds
    return Record{
        .id = newRecordId(),
        .level = level,
        .category = category,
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

// The request body, byte for byte as QJsonDocument writes the entries of
// toUploadEntry() (compact, keys in order, its escapes), but without building
// JSON values, which cost about 80k instructions a record: while the backend
// cannot be reached, every new record sends the oldest 50 again.
class BodyWriter
{
public:
    QByteArray encode(const QList<Record>& batch)
    {
        m_out.reserve(16 + batch.size() * 512);
        m_out += R"({"entries":[)";
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (i > 0)
                m_out += ',';
            entry(batch.at(i));
        }
        m_out += "]}";
        return std::move(m_out);
    }

private:
    void entry(const Record& record)
    {
        // Sorted, as a QJsonObject keeps its keys.
        m_out += R"({"appVersion":)";
        string(record.appVersion);
        m_out += R"(,"category":)";
        string(record.category);
        m_out += R"(,"createdAtUtc":)";
        if (record.createdAt != m_lastCreatedAt) { // records come in bursts: most share a second
            m_lastCreatedAt = record.createdAt;
            m_lastCreatedAtText = IsoDate::format(record.createdAt);
        }
        string(m_lastCreatedAtText);
        if (record.detail) {
            m_out += R"(,"detail":)";
            string(*record.detail);
        }
        m_out += R"(,"id":)";
        uuid(record.id);
        m_out += R"(,"level":)";
        string(record.level);
        m_out += R"(,"message":)";
        string(record.message);
        m_out += R"(,"metadataJson":)";
        string(record.metadataJson);
        m_out += R"(,"platform":)";
        string(platform);
        m_out += R"(,"source":)";
        string(record.source);
        m_out += '}';
    }

    // Room for `most` more bytes; end() gives back what the writer left unused.
    char* room(qsizetype most)
    {
        const qsizetype used = m_out.size();
        m_out.resize(used + most);
        return m_out.data() + used;
    }
    void end(const char* at) { m_out.resize(at - m_out.constData()); }

    static char* hex(char* at, uint value, int digits, const char* alphabet)
    {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *at++ = alphabet[(value >> shift) & 0xf];
        return at;
    }

    // As UuidText::format: upper-case, without braces.
    void uuid(const QUuid& id)
    {
        static constexpr char upper[] = "0123456789ABCDEF";
        char* at = room(38);
        *at++ = '"';
        at = hex(at, id.data1, 8, upper);
        *at++ = '-';
        at = hex(at, id.data2, 4, upper);
        *at++ = '-';
        at = hex(at, id.data3, 4, upper);
        *at++ = '-';
        for (int i = 0; i < 8; ++i) {
            if (i == 2)
                *at++ = '-';
            at = hex(at, id.data4[i], 2, upper);
        }
        *at++ = '"';
        end(at);
    }

    // Qt's escapes: the short ones, \u00XX for other control characters,
    // \uXXXX for a lone surrogate; everything else as UTF-8.
    void string(QStringView text)
    {
        static constexpr char lower[] = "0123456789abcdef";
        char* at = room(2 + 6 * text.size()); // no unit takes more than six bytes
        *at++ = '"';
        const char16_t* from = text.utf16();
        const char16_t* const last = from + text.size();
        while (from != last) {
            const char16_t u = *from++;
            if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
                *at++ = char(u);
            } else if (u < 0x80) {
                *at++ = '\\';
                switch (u) {
                case u'"': *at++ = '"'; break;
                case u'\\': *at++ = '\\'; break;
                case u'\b': *at++ = 'b'; break;
                case u'\f': *at++ = 'f'; break;
                case u'\n': *at++ = 'n'; break;
                case u'\r': *at++ = 'r'; break;
                case u'\t': *at++ = 't'; break;
                default: *at++ = 'u'; at = hex(at, u, 4, lower);
                }
            } else if (u < 0x800) {
                *at++ = char(0xc0 | (u >> 6));
                *at++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                *at++ = char(0xe0 | (u >> 12));
                *at++ = char(0x80 | ((u >> 6) & 0x3f));
                *at++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && from != last && QChar::isLowSurrogate(*from)) {
                const char32_t c = QChar::surrogateToUcs4(u, *from++);
                *at++ = char(0xf0 | (c >> 18));
                *at++ = char(0x80 | ((c >> 12) & 0x3f));
                *at++ = char(0x80 | ((c >> 6) & 0x3f));
                *at++ = char(0x80 | (c & 0x3f));
            } else {
                *at++ = '\\';
                *at++ = 'u';
                at = hex(at, u, 4, lower);
            }
        }
        *at++ = '"';
        end(at);
    }

    QByteArray m_out;
    QDateTime m_lastCreatedAt;
    QString m_lastCreatedAtText;
};

QByteArray encodeRequest(const QList<Record>& batch)
{
    return BodyWriter().encode(batch);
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
};

class UploadWorker : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void upload();

private Q_SLOTS:
    void replyFinished();

private:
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
    if (!app)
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
    QNetworkRequest request = uploadRequest();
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
    QNetworkReply* reply = m_network->post(request, encodeRequest(*batch));
    connect(reply, SIGNAL(finished()), this, SLOT(replyFinished()));
}

void UploadWorker::replyFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (code >= 200 && code <= 299) {
        acknowledgeFlush(m_sent);
    } else if (isRefusedForGood(code)) {
        // Sent again it would be refused again, forever, while the cap drops
        // the newer records queued behind it.
        qCWarning(lcLog, "log intake refused a batch of %d records with HTTP %d; dropped", int(m_sent.size()), code);
        acknowledgeFlush(m_sent);
    }
    m_sent.clear();
    endFlush();
    reply->deleteLater();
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
    startUploadTimer();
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
    scheduleUpload();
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

void AppLogService::Testing::runHoldingGate(const std::function<void()>& body)
{
    Queue& q = queue();
    QMutexLocker lock(&q.gate);
    body();
}

#include "AppLogService.moc"
