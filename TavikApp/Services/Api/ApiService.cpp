#include "ApiService.h"

#include "ApiJson.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/NetworkManagers.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The longest silence of a transfer.
constexpr int requestTimeoutMs = 60'000;

// The short standard text of a status, for the log record.
QString statusText(int code)
{
    switch (code) {
    case 400: return u"bad request"_s;
    case 401: return u"unauthorized"_s;
    case 403: return u"forbidden"_s;
    case 404: return u"not found"_s;
    case 405: return u"method not allowed"_s;
    case 408: return u"request timed out"_s;
    case 409: return u"conflict"_s;
    case 410: return u"no longer exists"_s;
    case 413: return u"request too large"_s;
    case 415: return u"unsupported media type"_s;
    case 422: return u"unprocessable content"_s;
    case 429: return u"too many requests"_s;
    case 500: return u"internal server error"_s;
    case 501: return u"unimplemented"_s;
    case 502: return u"bad gateway"_s;
    case 503: return u"service unavailable"_s;
    case 504: return u"gateway timed out"_s;
    default: break;
    }
    if (code >= 100 && code < 200)
        return u"informational"_s;
    if (code >= 300 && code < 400)
        return u"redirected"_s;
    if (code >= 400 && code < 500)
        return u"client error"_s;
    return u"server error"_s;
}

// The body as text; absent when it is not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ApiService::ApiService(QNetworkAccessManager* network, QUrl baseURL, TokenSource tokens, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_baseURL(std::move(baseURL))
    , m_tokens(std::move(tokens))
{
}

ApiService& ApiService::shared()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static ApiService* const instance = [] {
        auto* network = NetworkManagers::make();
        TokenSource tokens = TokenSource::process();
        // The sign-in session's token, refreshed when it is about to expire;
        // the environment's token stands in when the session holds none.
        tokens.sessionToken = [] { return ZadeAuthSession::shared().ensureFreshToken(); };
        auto* service =
            new ApiService(network, BackendEndpoint::defaultBaseURL(), std::move(tokens), QCoreApplication::instance());
        network->setParent(service);
        return service;
    }();
    return *instance;
}

QUrl ApiService::origin() const
{
    QUrl url = m_baseURL;
    url.setPath(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    return url.isValid() ? url : m_baseURL;
}

QCoro::Task<QNetworkRequest> ApiService::makeRequest(QString path)
{
    const auto url = BackendEndpoint::requestURL(m_baseURL, path);
    if (!url)
        throw Api::ApiError::invalidURL(path);
    QNetworkRequest request(*url);
    const QString email = CommunityIdentity::resolveEmail();
    QString sessionToken;
    if (m_tokens.sessionToken)
        sessionToken = co_await m_tokens.sessionToken();
    BackendEndpoint::setIdentityHeaders(request, email, m_tokens.apiKey,
                                        BackendEndpoint::bearerToken(sessionToken, m_tokens.environmentToken));
    co_return request;
}

QCoro::Task<QByteArray> ApiService::sendRequest(QString operation, QString path, QByteArray method,
                                                std::optional<QJsonObject> body, bool decoded)
{
    return sendCapped(std::move(operation), std::move(path), std::move(method), std::move(body), decoded, m_answerCap,
                      requestDeadlineMs);
}

QCoro::Task<QByteArray> ApiService::sendCapped(QString operation, QString path, QByteArray method,
                                               std::optional<QJsonObject> body, bool decoded, qint64 answerCap,
                                               int deadlineMs)
{
    QNetworkRequest request = co_await makeRequest(path);
    std::optional<QByteArray> data;
    if (body) {
        QString error;
        if (!Api::isEncodable(*body, &error))
            throw Api::EncodingError(operation, error);
        data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    request.setRawHeader("Accept", "application/json");
    if (body)
        request.setRawHeader("Content-Type", "application/json");

    const HttpExchange::Response response =
        co_await exchange(operation, request, std::move(method), std::move(data), deadlineMs, answerCap);
    validate(response);
    if (decoded && response.body.isEmpty())
        throw Api::ApiError::emptyResponse();
    co_return response.body;
}

QCoro::Task<HttpExchange::Response> ApiService::exchange(QString operation, QNetworkRequest request, QByteArray method,
                                                         std::optional<QByteArray> body, int deadlineMs,
                                                         qint64 answerCap)
{
    HttpExchange::Request outgoing{.method = std::move(method),
                                   .url = request.url(),
                                   .headers = HttpExchange::headersOf(request),
                                   .body = std::move(body)};
    // The token, the key and the e-mail never follow a redirect to another origin.
    const HttpExchange::Limits limits{
        .deadlineMs = deadlineMs, .silenceMs = requestTimeoutMs, .maxBodyBytes = answerCap};
    try {
        co_return co_await HttpExchange::send(m_network, std::move(outgoing), limits);
    } catch (const HttpTransportError& failure) {
        const Api::TransportError error(operation, failure);
        if (failure.status()) // the answer had begun and broke off
            AppLogService::logClientError(u"ApiService"_s, error.description(), std::nullopt);
        throw error;
    } catch (const HttpTooLargeError& failure) {
        const Api::TooLargeError error(operation, failure.limit());
        AppLogService::logClientError(u"ApiService"_s, error.description(), std::nullopt);
        throw error;
    }
}

QCoro::Task<void> ApiService::sendNoResponse(QString operation, QString path, QByteArray method,
                                             std::optional<QJsonObject> body)
{
    co_await sendRequest(std::move(operation), std::move(path), std::move(method), std::move(body), false);
}

void ApiService::validate(const HttpExchange::Response& response)
{
    if (!response.status)
        throw Api::ApiError::invalidResponse();
    const int code = *response.status;
    if (code >= 200 && code <= 299)
        return;
    const std::optional<QString> text = utf8Text(response.body);
    AppLogService::logApiError(u"ApiService"_s, code, statusText(code), text);
    throw Api::ApiError::httpStatus(code, text);
}
