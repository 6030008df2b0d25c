// Every request to Google: sent, its status tested, a refusal logged.
#include "AppLogService.h"
#include "GoogleErrorBody.h"
#include "GoogleWorkspaceSyncService.h"
#include "SecurityPolicy.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/ReplyTimeout.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

QString GoogleWorkspaceSyncService::extractGoogleError(const QByteArray& body)
{
    return GoogleErrorBody::message(body);
}

QCoro::Task<QByteArray> GoogleWorkspaceSyncService::send(Request request)
{
    if (!request.url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(request.url))
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::invalidResponse);
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : std::as_const(request.headers))
        outgoing.setRawHeader(name, value);
    // Every request carries a token, a code or the client secret.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QPointer<QNetworkReply> reply = m_network->sendCustomRequest(outgoing, request.method, request.body);
    const ReplyTimeout::LaterDeletion deletion{reply};
    const std::shared_ptr<bool> timedOut = ReplyTimeout::arm(reply.data(), request.timeoutMs);

    co_await reply.data();
    if (!reply)
        throw GoogleWorkspaceTransportError(QNetworkReply::OperationCanceledError);
    const QNetworkReply::NetworkError error = reply->error();
    if (*timedOut)
        throw GoogleWorkspaceTransportError(QNetworkReply::TimeoutError);
    if (NetworkErrorText::isTransportFailure(error))
        throw GoogleWorkspaceTransportError(error);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::invalidResponse);
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    if (code >= 200 && code <= 299)
        co_return body;

    const QString message = extractGoogleError(body);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    std::optional<QString> detail;
    if (!decoder.hasError())
        detail = text;
    AppLogService::logApiError(logSource, code, message, detail);
    throw GoogleWorkspaceError::http(code, message);
}
