#include "HttpExchange.h"

#include "NetworkErrorText.h"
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
    if (const qint64 cap = limits.maxBodyBytes; cap >= 0) {
        QNetworkReply* raw = reply.data();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, tooLarge, cap](qint64 received, qint64 total) {
                             if (received > cap || total > cap) {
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
    if (*tooLarge)
        throw HttpTooLargeError(limits.maxBodyBytes);
    const QNetworkReply::NetworkError error = reply->error();
    std::optional<int> status;
    if (const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); value.isValid())
        status = value.toInt();
    if (*timedOut)
        throw HttpTransportError(QNetworkReply::TimeoutError, true, status);
    if (NetworkErrorText::isTransportFailure(error))
        throw HttpTransportError(error, false, status);
    Response response;
    response.status = status;
    response.headers = reply->rawHeaderPairs();
    if (!sink)
        response.body = reply->readAll();
    response.error = error;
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
