#include "ApiService.h"

#include "ApiJson.h"
#include "AppLogService.h"
#include "CommunityIdentity.h"
#include "SecurityPolicy.h"
#include "ZadeAuthSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The longest silence of a transfer.
constexpr int requestTimeoutMs = 60'000;

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QStringView withoutEndSlashes(QStringView text)
{
    while (text.startsWith(u'/'))
        text = text.sliced(1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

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

ApiService::TokenSource ApiService::TokenSource::fromEnvironment(const QProcessEnvironment& environment)
{
    TokenSource source{.apiKey = environment.value(u"TAVIK_APP_API_KEY"_s)};
    for (const QString& name :
         {u"TAVIK_APP_GOOGLE_ID_TOKEN"_s, u"TAVIK_APP_SUPABASE_ACCESS_TOKEN"_s, u"TAVIK_APP_ACCESS_TOKEN"_s}) {
        if (environment.contains(name)) {
            source.environmentToken = environment.value(name);
            break;
        }
    }
    return source;
}

const ApiService::TokenSource& ApiService::TokenSource::process()
{
    static const TokenSource source = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return source;
}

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
        auto* network = new QNetworkAccessManager;
        TokenSource tokens = TokenSource::process();
        // The sign-in session's token, refreshed when it is about to expire;
        // the environment's token stands in when the session holds none.
        tokens.sessionToken = [] { return ZadeAuthSession::shared().ensureFreshToken(); };
        auto* service = new ApiService(network, defaultBaseURL(), std::move(tokens), QCoreApplication::instance());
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

QUrl ApiService::builtInBaseURL()
{
    return QUrl(u"https://api.tavik-app.com/api"_s);
}

QUrl ApiService::defaultBaseURL()
{
    static const QUrl url = resolveBaseURL(environmentValue("TAVIK_APP_API_BASE_URL"));
    return url;
}

QUrl ApiService::resolveBaseURL(const std::optional<QString>& variable)
{
    if (variable) {
        const QUrl url(*variable, QUrl::StrictMode);
        if (url.isValid() && SecurityPolicy::isAllowedAPIBaseURL(url) && !url.hasQuery())
            return url;
    }
    return builtInBaseURL();
}

std::optional<QUrl> ApiService::requestURL(const QUrl& baseURL, const QString& path)
{
    if (!SecurityPolicy::isSafeRelativeAPIPath(path))
        return std::nullopt;
    const QString base = baseURL.toString(QUrl::FullyEncoded);
    QString text = withoutEndSlashes(base).toString();
    text += u'/';
    text += withoutEndSlashes(path);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(url))
        return std::nullopt;
    return url;
}

QString ApiService::bearerToken(const QString& sessionToken, const QString& environmentToken)
{
    return sessionToken.trimmed().isEmpty() ? environmentToken : sessionToken;
}

void ApiService::setIdentityHeaders(QNetworkRequest& request, const QString& email, const QString& apiKey,
                                    const QString& bearerToken)
{
    request.setRawHeader("X-User-Email",
                         SecurityPolicy::sanitizedHTTPHeaderValue(email, CommunityIdentity::fallbackEmail).toUtf8());
    if (const QString key = SecurityPolicy::sanitizedHTTPHeaderValue(apiKey); !key.isEmpty())
        request.setRawHeader("X-Api-Key", key.toUtf8());
    if (const QString token = SecurityPolicy::sanitizedHTTPHeaderValue(bearerToken); !token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
}

void ApiService::setIdentityHeaders(QNetworkRequest& request, const QString& sessionToken)
{
    const TokenSource& tokens = TokenSource::process();
    setIdentityHeaders(request, CommunityIdentity::resolveEmail(), tokens.apiKey,
                       bearerToken(sessionToken, tokens.environmentToken));
}

QCoro::Task<QNetworkRequest> ApiService::makeRequest(QString path)
{
    const auto url = requestURL(m_baseURL, path);
    if (!url)
        throw Api::ApiError::invalidURL(path);
    QNetworkRequest request(*url);
    const QString email = CommunityIdentity::resolveEmail();
    QString sessionToken;
    if (m_tokens.sessionToken)
        sessionToken = co_await m_tokens.sessionToken();
    setIdentityHeaders(request, email, m_tokens.apiKey, bearerToken(sessionToken, m_tokens.environmentToken));
    co_return request;
}

QCoro::Task<QByteArray> ApiService::sendRequest(QString operation, QString path, QByteArray method,
                                                std::optional<QJsonObject> body, bool decoded)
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
        co_await exchange(operation, request, std::move(method), std::move(data), requestDeadlineMs);
    validate(response);
    if (decoded && response.body.isEmpty())
        throw Api::ApiError::emptyResponse();
    co_return response.body;
}

QCoro::Task<HttpExchange::Response> ApiService::exchange(QString operation, QNetworkRequest request, QByteArray method,
                                                         std::optional<QByteArray> body, int deadlineMs)
{
    HttpExchange::Request outgoing{.method = std::move(method),
                                   .url = request.url(),
                                   .headers = HttpExchange::headersOf(request),
                                   .body = std::move(body)};
    // The token, the key and the e-mail never follow a redirect to another origin.
    const HttpExchange::Limits limits{.deadlineMs = deadlineMs, .silenceMs = requestTimeoutMs};
    try {
        co_return co_await HttpExchange::send(m_network, std::move(outgoing), limits);
    } catch (const HttpTransportError& failure) {
        const Api::TransportError error(operation, failure);
        if (failure.status()) // the answer had begun and broke off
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
