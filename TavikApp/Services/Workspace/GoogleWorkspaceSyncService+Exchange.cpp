// Every request to Google, through the OAuth flow's exchange.
#include "TavikApp/Services/SignIn/GoogleErrorBody.h"
#include "GoogleWorkspaceSyncService.h"

using namespace Qt::StringLiterals;

QString GoogleWorkspaceSyncService::extractGoogleError(const QByteArray& body)
{
    return GoogleErrorBody::message(body);
}

QCoro::Task<QByteArray> GoogleWorkspaceSyncService::send(Request request)
{
    HttpExchange::Request outgoing;
    outgoing.method = request.method;
    outgoing.url = request.url;
    outgoing.headers = request.headers;
    outgoing.body = request.body;
    HttpExchange::Limits limits;
    limits.deadlineMs = request.timeoutMs;
    limits.maxBodyBytes = answerCapBytes;
    const QByteArray body = co_await GoogleOAuthFlow::failingAs<GoogleWorkspaceError>(
        GoogleOAuthFlow::send(m_network, std::move(outgoing), limits, logSource));
    co_return body;
}
