#include "HttpExchange.h"

#include "NetworkErrorText.h"
#include "PoolTask.h"
#include "ReplyTimeout.h"
#include "Scheduler.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace HttpExchange {

Headers headersOf(const QNetworkRequest& request)
{
    Headers headers;
    for (const QByteArray& name : request.rawHeaderList())
        headers.append({name, request.rawHeader(name)});
    return headers;
}

std::optional<QByteArray> headerValue(const Headers& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void InFlight::abortAll()
{
    const QSet<QNetworkReply*> replies = m_replies;
    for (QNetworkReply* reply : replies)
        reply->abort();
}

void InFlight::track(QNetworkReply* reply)
{
    m_replies.insert(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { m_replies.remove(reply); });
}

namespace {

QNetworkReply* start(QNetworkAccessManager* network, const QNetworkRequest& outgoing, const Request& request)
{
    if (!request.body) {
        if (request.method == "GET")
            return network->get(outgoing);
        if (request.method == "DELETE")
            return network->deleteResource(outgoing);
    }
    return network->sendCustomRequest(outgoing, request.method, request.body.value_or(QByteArray()));
}

// Hands a streamed answer to its sink, from the reply's signals and once more at its end.
struct Feed
{
    BodySink* sink;
    bool headTaken = false;
    bool refused = false;

    void step(QNetworkReply* reply)
    {
        if (!sink || refused)
            return;
        if (!headTaken) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
                return; // no head yet, or a redirect being followed
            headTaken = true;
            if (!sink->head(status.toInt(), reply->rawHeaderPairs()))
                return refuse(reply);
        }
        const QByteArray bytes = reply->readAll();
        if (!bytes.isEmpty() && !sink->chunk(bytes))
            refuse(reply);
    }

    void refuse(QNetworkReply* reply)
    {
        refused = true;
        // Queued: aborting inside the reply's own signal makes it report twice.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
};


constexpr qint64 collectedReadAhead = 256 * 1024;
// A 2xx body from this size on is put together off the main thread: a copy
// of 17 MB into fresh memory takes tens of milliseconds.
constexpr qsizetype offThreadJoinBytes = 256 * 1024;

PoolTask::WorkerPool& joinPool()
{
    static auto* threads = new PoolTask::WorkerPool(2); // lives for the process
    return *threads;
}

// Each piece is freed once copied, so a long answer is held about once, not twice.
QByteArray join(QList<QByteArray>& pieces, qsizetype size)
{
    QByteArray whole;
    whole.reserve(size);
    for (QByteArray& piece : pieces) {
        whole += piece;
        piece = QByteArray();
    }
    pieces.clear();
    return whole;
}

QCoro::Task<QByteArray> joined(QList<QByteArray> pieces, qsizetype size)
{
    if (pieces.size() == 1)
        co_return pieces.first();
    if (size < offThreadJoinBytes)
        co_return join(pieces, size);
    // The pieces go with the work and are freed on the worker.
    auto work = [pieces = std::move(pieces), size]() mutable { return join(pieces, size); };
    co_return co_await PoolTask::run(joinPool(), std::move(work));
}

// Takes a body that is not streamed as it comes, within its caps: a 2xx
// answer past maxBodyBytes fails, any other keeps its first errorBodyCap
// bytes and ends there.
struct Collect
{
    qint64 cap;
    // A 2xx body in the pieces it came in: one array growing with it would be
    // copied whole at each doubling, on the main thread.
    QList<QByteArray> pieces;
    qsizetype size = 0;
    QByteArray body; // an answer outside 2xx
    std::optional<int> status;
    bool tooLarge = false;
    bool cut = false;

    // `atEnd`: the reply finished, and a redirect's status is its last.
    void step(QNetworkReply* reply, bool atEnd = false)
    {
        if (tooLarge || cut)
            return;
        if (!status) {
            const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!value.isValid() || (!atEnd && value.toInt() >= 300 && value.toInt() < 400))
                return; // no head yet, or a redirect being followed
            status = value.toInt();
        }
        const bool success = *status >= 200 && *status <= 299;
        const QByteArray bytes = reply->readAll();
        if (success) {
            if (cap >= 0 && size + bytes.size() > cap) {
                tooLarge = true;
                pieces.clear();
                return end(reply);
            }
            if (!bytes.isEmpty()) {
                pieces.append(bytes);
                size += bytes.size();
            }
            return;
        }
        if (body.size() + bytes.size() <= errorBodyCap) {
            body += bytes;
            return;
        }
        body += bytes.first(errorBodyCap - body.size());
        // Not inside a character: at most three continuation bytes go.
        qsizetype keep = body.size();
        for (qsizetype back = 1; back <= 3 && keep - back >= 0; ++back) {
            const uchar byte = uchar(body.at(keep - back));
            if ((byte & 0xC0) == 0x80)
                continue;
            if (byte >= 0xC0) { // a lead byte: is its character whole?
                const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (length > back)
                    keep -= back;
            }
            break;
        }
        body.truncate(keep);
        cut = true;
        end(reply);
    }

    static void end(QNetworkReply* reply)
    {
        // Queued: aborting inside the reply's own signal makes it report twice.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
};

QCoro::Task<Response> exchange(QNetworkAccessManager* network, Request request, Limits limits, BodySink* sink)
{
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : std::as_const(request.headers))
        outgoing.setRawHeader(name, value);
    if (limits.silenceMs >= 0)
        outgoing.setTransferTimeout(limits.silenceMs);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QPointer<QNetworkReply> reply = start(network, outgoing, request);
    const ReplyTimeout::LaterDeletion deletion{reply};
    if (limits.inFlight)
        limits.inFlight->track(reply.data());
    std::shared_ptr<bool> timedOut;
    QPointer<ScheduledJob> deadline;
    if (limits.deadlineJob.isEmpty()) {
        timedOut = ReplyTimeout::arm(reply.data(), limits.deadlineMs);
    } else {
        timedOut = std::make_shared<bool>(false);
        QNetworkReply* raw = reply.data();
        deadline = Scheduler::instance().singleShot(limits.deadlineJob, std::chrono::milliseconds(limits.deadlineMs),
                                                    raw, [raw, timedOut] {
                                                        *timedOut = true;
                                                        raw->abort();
                                                    });
    }
    std::shared_ptr<Feed> feed;
    if (sink) {
        feed = std::make_shared<Feed>(Feed{.sink = sink});
        QNetworkReply* raw = reply.data();
        raw->setReadBufferSize(limits.readBufferBytes);
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, feed] { feed->step(raw); });
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, feed] { feed->step(raw); });
    }
    auto tooLarge = std::make_shared<bool>(false);
    std::shared_ptr<Collect> collect;
    if (!sink) {
        collect = std::make_shared<Collect>(Collect{.cap = limits.maxBodyBytes});
        QNetworkReply* raw = reply.data();
        // Qt's network thread reads ahead only this far of what we took: a
        // fast server cannot pile an answer up while this thread is busy.
        raw->setReadBufferSize(limits.readBufferBytes > 0 ? limits.readBufferBytes : collectedReadAhead);
        QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, collect] { collect->step(raw); });
    }
    // A body that Qt could not inflate (damaged, or past its guard against
    // decompression bombs) reads empty or cut short, and Qt may leave the
    // reply unfinished until the deadline: it ends here. A 2xx answer then
    // fails; any other keeps its status. Qt also gives a 4xx of no known code
    // this error as it ends, so one outside 2xx counts only if it has not
    // ended a turn later.
    auto undecodable = std::make_shared<bool>(false);
    {
        QNetworkReply* raw = reply.data();
        QObject::connect(raw, &QNetworkReply::errorOccurred, raw, [raw, undecodable](QNetworkReply::NetworkError code) {
            const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (code != QNetworkReply::UnknownContentError || !status.isValid())
                return;
            if (status.toInt() >= 200 && status.toInt() <= 299)
                *undecodable = true;
            // Queued: aborting inside the reply's own signal makes it report twice.
            QMetaObject::invokeMethod(
                raw,
                [raw, undecodable] {
                    if (raw->isFinished())
                        return;
                    *undecodable = true;
                    raw->abort();
                },
                Qt::QueuedConnection);
        });
    }
    if (const qint64 cap = limits.maxBodyBytes; cap >= 0) {
        // Announced: a 2xx answer is refused before its body comes.
        QNetworkReply* raw = reply.data();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, tooLarge, cap, collect](qint64 received, qint64 total) {
                             const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                             const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
                             if ((received > cap || total > cap) && (!collect || success)) {
                                 *tooLarge = true;
                                 raw->abort();
                             }
                         });
    }

    co_await reply.data();
    if (deadline)
        deadline->cancel();
    if (feed) {
        if (reply && !*timedOut)
            feed->step(reply.data());
        feed->sink = nullptr;
    }
    if (!reply)
        throw HttpTransportError(QNetworkReply::OperationCanceledError);
    if (collect && !*timedOut)
        collect->step(reply.data(), true); // what came with the end
    if (*tooLarge || (collect && collect->tooLarge))
        throw HttpTooLargeError(limits.maxBodyBytes);
    std::optional<int> status;
    if (const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); value.isValid())
        status = value.toInt();
    const bool success = status && *status >= 200 && *status <= 299;
    if (*undecodable && success)
        throw HttpTransportError(QNetworkReply::UnknownContentError, false, status);
    if (*timedOut)
        throw HttpTransportError(QNetworkReply::TimeoutError, true, status);
    const bool cut = (collect && collect->cut) || *undecodable;
    // An error answer ended by its cap or by its encoding ends as if it had
    // ended by itself.
    const QNetworkReply::NetworkError error = !cut ? reply->error()
        : status.value_or(0) >= 500                ? QNetworkReply::UnknownServerError
                                                   : QNetworkReply::UnknownContentError;
    if (!cut && NetworkErrorText::isTransportFailure(error))
        throw HttpTransportError(error, false, status);
    Response response;
    response.status = status;
    response.headers = reply->rawHeaderPairs();
    response.error = error;
    if (collect) {
        response.bodyCut = cut;
        if (collect->pieces.isEmpty())
            response.body = std::move(collect->body);
        else
            response.body = co_await joined(std::move(collect->pieces), collect->size);
    }
    co_return response;
}

} // namespace

QCoro::Task<Response> send(QNetworkAccessManager* network, Request request, Limits limits)
{
    return exchange(network, std::move(request), std::move(limits), nullptr);
}

QCoro::Task<Response> stream(QNetworkAccessManager* network, Request request, Limits limits, BodySink* sink)
{
    return exchange(network, std::move(request), std::move(limits), sink);
}

} // namespace HttpExchange
