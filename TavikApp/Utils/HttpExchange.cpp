#include "HttpExchange.h"

#include "NetworkErrorText.h"
#include "ReplyTimeout.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace HttpExchange {

void InFlight::abortAll()
{
    const QSet<QNetworkReply*> replies = m_replies;
    for (QNetworkReply* reply : replies)
        reply->abort();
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

} // namespace

QCoro::Task<Response> send(QNetworkAccessManager* network, Request request, Limits limits)
{
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : std::as_const(request.headers))
        outgoing.setRawHeader(name, value);
    if (limits.silenceMs >= 0)
        outgoing.setTransferTimeout(limits.silenceMs);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QPointer<QNetworkReply> reply = start(network, outgoing, request);
    const ReplyTimeout::LaterDeletion deletion{reply};
    if (InFlight* inFlight = limits.inFlight) {
        inFlight->m_replies.insert(reply.data());
        QObject::connect(reply.data(), &QNetworkReply::finished, inFlight,
                         [inFlight, r = reply.data()] { inFlight->m_replies.remove(r); });
    }
    const std::shared_ptr<bool> timedOut = ReplyTimeout::arm(reply.data(), limits.deadlineMs);
    auto tooLarge = std::make_shared<bool>(false);
    if (const qint64 cap = limits.maxBodyBytes; cap >= 0) {
        QNetworkReply* raw = reply.data();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge, cap](qint64 received, qint64 total) {
            if (received > cap || total > cap) {
                *tooLarge = true;
                raw->abort();
            }
        });
    }

    co_await reply.data();
    if (!reply)
        throw HttpTransportError(QNetworkReply::OperationCanceledError);
    if (*tooLarge)
        throw HttpTooLargeError(limits.maxBodyBytes);
    const QNetworkReply::NetworkError error = reply->error();
    if (*timedOut)
        throw HttpTransportError(QNetworkReply::TimeoutError, true);
    if (NetworkErrorText::isTransportFailure(error))
        throw HttpTransportError(error);
    Response response;
    if (const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); status.isValid())
        response.status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    response.error = error;
    co_return response;
}

} // namespace HttpExchange
