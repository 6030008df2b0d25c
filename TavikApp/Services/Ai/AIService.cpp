#include "AIService.h"

#include "AIServiceReplies.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/Json.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcAI, "tavik.ai", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

constexpr double kTimeoutCeiling = 600;
constexpr double kCharactersPerSecond = 80;

std::optional<QString> firstEnvironmentValue(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

// Read anew at every use and kept nowhere.
std::optional<QString> apiKey()
{
    return firstEnvironmentValue({"TAVIK_APP_GEMINI_API_KEY", "GOOGLE_API_KEY", "GEMINI_API_KEY"});
}

QByteArray requestBody(const QString& prompt)
{
    QJsonObject part;
    Json::put(part, "text"_L1, prompt);
    QJsonObject content;
    Json::put(content, "role"_L1, u"user"_s);
    Json::put(content, "parts"_L1, QJsonArray{part});
    QJsonObject config;
    Json::put(config, "temperature"_L1, 0.2);
    QJsonObject body;
    Json::put(body, "contents"_L1, QJsonArray{content});
    Json::put(body, "generationConfig"_L1, config);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The model goes into the path as one segment of its own; the key is the
// one query parameter, percent-encoded whole.
std::optional<QUrl> endpoint(const QUrl& base, const QString& model, const QString& key)
{
    if (!AIService::isUsableModelName(model))
        return std::nullopt;
    QUrl url = base;
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/v1beta/models/"_s + model + u":generateContent"_s);
    url.setQuery(u"key="_s + QString::fromLatin1(QUrl::toPercentEncoding(key)));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Failures of the network layer (1-99) and of proxies (101-199). Qt also
// names HTTP error statuses as errors (400 as a "protocol" error, 404 as
// "content not found", ...): with a status at hand, the status counts.
} // namespace

QString AIService::defaultModel()
{
    return u"gemini-2.5-flash"_s;
}

QUrl AIService::publicBaseUrl()
{
    return QUrl(u"https://generativelanguage.googleapis.com"_s);
}

bool AIService::isAvailable()
{
    return apiKey().has_value();
}

QString AIService::resolvedModel(const std::optional<QString>& model)
{
    if (const auto fromEnvironment = firstEnvironmentValue({"TAVIK_APP_GEMINI_MODEL"}))
        return *fromEnvironment;
    if (model) {
        const QString trimmed = model->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return defaultModel();
}

bool AIService::isUsableModelName(const QString& model)
{
    return !model.isEmpty() && std::all_of(model.begin(), model.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
               c == u'_' || c == u'-';
    });
}

double AIService::effectiveTimeout(const QString& prompt, double minimum, double floor)
{
    const double byLength = double(Graphemes::count(prompt)) / kCharactersPerSecond;
    return std::min(kTimeoutCeiling, std::max({minimum, byLength, floor}));
}

AIService::AIService(const QUrl& baseUrl, QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_baseUrlAllowed(SecurityPolicy::isAllowedAPIBaseURL(baseUrl))
    , m_network(NetworkManagers::make(this))
{
    if (!m_baseUrlAllowed)
        qCWarning(lcAI) << "AI base URL refused: scheme" << baseUrl.scheme() << "host" << baseUrl.host();
}

AIService::~AIService()
{
    cancelAll();
}

void AIService::cancelAll()
{
    m_inFlight.abortAll();
}

QCoro::Task<QString> AIService::run(QString prompt, double timeout, std::optional<QString> model)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const std::optional<QString> key = apiKey();
    if (!key)
        throw AIError::apiKeyMissing();
    const double bound = effectiveTimeout(prompt, timeout, m_timeoutFloor);
    const QString resolved = resolvedModel(model);
    const std::optional<QUrl> url = m_baseUrlAllowed ? endpoint(m_baseUrl, resolved, *key) : std::nullopt;
    if (!url)
        throw AIError::invalidResponse(u"bad URL"_s);

    HttpExchange::Request request;
    request.method = "POST";
    request.url = *url;
    request.headers.append(qMakePair(QByteArray("Content-Type"), "application/json"_ba));
    request.body = requestBody(prompt);
    HttpExchange::Limits limits;
    // Our own bound, so that a time-out is told apart from a cancellation
    // (Qt's transfer time-out reports both as "operation canceled").
    limits.deadlineMs = int(std::ceil(bound * 1000));
    limits.deadlineJob = requestTimeoutJob;
    limits.maxBodyBytes = answerCapBytes;
    limits.inFlight = &m_inFlight;

    // Nothing of `this` is used after the wait: the service may be going away.
    HttpExchange::Response response;
    try {
        response = co_await HttpExchange::send(m_network, std::move(request), limits);
    } catch (const HttpTransportError& failure) {
        qCDebug(lcAI) << "generateContent" << resolved << "bound" << bound << "s, error" << failure.code();
        if (failure.code() == QNetworkReply::TimeoutError)
            throw AIError::timeout();
        throw;
    }
    qCDebug(lcAI) << "generateContent" << resolved << "bound" << bound << "s, status" << response.status.value_or(0)
                  << "error" << response.error;
    if (!response.status) {
        if (response.error != QNetworkReply::NoError)
            throw TransportError(response.error);
        throw AIError::invalidResponse(u"missing HTTP response"_s);
    }
    const QByteArray body = response.body;
    const int code = *response.status;
    if (code < 200 || code >= 300)
        throw AIError::http(code, AIServiceReplies::errorMessage(body, *key));
    const std::optional<QString> text = AIServiceReplies::answerText(body);
    if (!text)
        throw AIError::empty();
    co_return *text;
}

void AIService::Testing::setTimeoutFloor(AIService& service, double seconds)
{
    service.m_timeoutFloor = seconds;
}
