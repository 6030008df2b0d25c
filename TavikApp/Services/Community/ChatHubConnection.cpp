#include "ChatHubConnection.h"

#include "ChatHubConnectionRecords.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

QString ChatHubError::description() const
{
    switch (m_kind) {
    case Kind::badURL: return u"The chat hub address is not allowed."_s;
    case Kind::badServerResponse: return u"The chat hub refused the negotiation (%1)."_s.arg(m_detail);
    case Kind::cannotParseResponse: return u"The chat hub's negotiation gave no connection token."_s;
    case Kind::decoding: return u"The chat hub's negotiation could not be read: %1"_s.arg(m_detail);
    case Kind::transport: return u"The chat hub could not be reached (%1)."_s.arg(m_detail);
    case Kind::timedOut: return u"The chat hub did not answer in time."_s;
    case Kind::networkConnectionLost: return u"The chat hub connection was lost."_s;
    case Kind::hub: return m_detail;
    }
    return {};
}

// One generation: everything an attempt has, its own socket, timers and
// flags. Events only set flags and queue a wake, so no wait resumes inside
// the call (stop(), a signal) that caused it.
class ChatHubConnection::Loop : public QObject
{
public:
    QPointer<ChatHubConnection> owner;
    bool stopped = false;

    HttpExchange::InFlight negotiation;
    QWebSocket* socket = nullptr;
    bool opened = false;
    bool ended = false;
    bool timedOut = false;
    bool retryDone = false;
    QStringList incoming; // received messages not read yet
    QPointer<ScheduledJob> timeout;
    QPointer<ScheduledJob> ping;
    QPointer<ScheduledJob> retry;

    // The one coroutine of the generation waits here until the next poke.
    struct Wake
    {
        Loop* loop;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { loop->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

    void poke()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    void stop()
    {
        stopped = true;
        negotiation.abortAll();
        endAttempt();
        cancel(retry);
        poke();
    }

    // What an ended attempt leaves: nothing.
    void endAttempt()
    {
        cancel(timeout);
        cancel(ping);
        if (socket) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->disconnect(this);
            socket->deleteLater();
            socket = nullptr;
        }
        opened = ended = timedOut = false;
        incoming.clear();
    }

    static void cancel(QPointer<ScheduledJob>& job)
    {
        if (job)
            job->cancel();
        job = nullptr;
    }

    void adopt(QWebSocket* webSocket)
    {
        socket = webSocket;
        connect(webSocket, &QWebSocket::connected, this, [this] {
            opened = true;
            poke();
        });
        connect(webSocket, &QWebSocket::disconnected, this, [this] {
            ended = true;
            poke();
        });
        connect(webSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] {
            ended = true;
            poke();
        });
        connect(webSocket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            incoming.append(text);
            poke();
        });
        connect(webSocket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
            incoming.append(QString::fromUtf8(bytes));
            poke();
        });
    }

private:
    std::coroutine_handle<> m_waiter;
};

namespace {

void throwIfStopped(bool stopped)
{
    if (stopped)
        throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
}

QString errorName(QNetworkReply::NetworkError code)
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return QString::fromLatin1(name ? name : "unknown");
}

// A negotiate request's end, as the exchange gave it.
struct Negotiation
{
    bool done = false;
    HttpExchange::Response answer;
    std::exception_ptr failure;
};

QCoro::Task<QNetworkRequest> identifiedRequest(QUrl url, QString email, ApiService::TokenSource tokens)
{
    QString sessionToken;
    if (tokens.sessionToken)
        sessionToken = co_await tokens.sessionToken();
    QNetworkRequest request(url);
    BackendEndpoint::setIdentityHeaders(request, email, tokens.apiKey,
                                        BackendEndpoint::bearerToken(sessionToken, tokens.environmentToken));
    co_return request;
}

// The exchange ends inside the reply's signal or inside stop(); the loop's
// coroutine goes on at its own turn, woken as by any other event.
QCoro::Task<void> relay(QNetworkAccessManager* network, HttpExchange::Request request, HttpExchange::Limits limits,
                        std::shared_ptr<Negotiation> into, std::function<void()> wake)
{
    try {
        into->answer = co_await HttpExchange::send(network, std::move(request), limits);
    } catch (...) {
        into->failure = std::current_exception();
    }
    into->done = true;
    wake();
}

} // namespace

ApiService::TokenSource ChatHubConnection::defaultTokens()
{
    ApiService::TokenSource tokens = ApiService::TokenSource::process();
    tokens.sessionToken = [] { return ZadeAuthSession::shared().ensureFreshToken(); };
    return tokens;
}

ChatHubConnection::ChatHubConnection(const QUrl& origin, const QString& email, Options options, QObject* parent)
    : QObject(parent)
    , m_email(SecurityPolicy::sanitizedHTTPHeaderValue(email, CommunityIdentity::fallbackEmail))
    , m_network(options.network ? options.network : NetworkManagers::make(this))
    , m_tokens(std::move(options.tokens))
{
    m_hubURL = origin;
    QString path = origin.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    m_hubURL.setPath(path + u"hubs/chat"_s);
}

ChatHubConnection::ChatHubConnection(const QUrl& origin, const QString& email, QObject* parent)
    : ChatHubConnection(origin, email, Options{}, parent)
{
}

ChatHubConnection::~ChatHubConnection()
{
    if (m_loop)
        m_loop->stop();
}

std::optional<QUrl> ChatHubConnection::negotiateURL(const QUrl& hubURL)
{
    QUrl url = hubURL;
    url.setPath(url.path() + u"/negotiate"_s);
    url.setQuery(u"negotiateVersion=1"_s);
    if (!url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> ChatHubConnection::socketURL(const QUrl& hubURL, const QString& token)
{
    QUrl url = hubURL;
    url.setScheme(hubURL.scheme() == "https"_L1 ? u"wss"_s : u"ws"_s);
    url.setQuery(u"id="_s + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isAllowedWebSocketURL(url))
        return std::nullopt;
    return url;
}

bool ChatHubConnection::isRunning() const
{
    return m_loop && !m_loop->stopped;
}

void ChatHubConnection::start()
{
    if (isRunning())
        return;
    m_loop = std::make_shared<Loop>();
    m_loop->owner = this;
    run(m_loop);
}

void ChatHubConnection::stop()
{
    if (m_loop)
        m_loop->stop();
    emit connectedChanged(false);
}

QCoro::Task<void> ChatHubConnection::send(QString body)
{
    const QString text = body.trimmed();
    if (text.isEmpty())
        co_return;
    QWebSocket* socket = m_loop ? m_loop->socket : nullptr;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
    socket->sendTextMessage(ChatHubRecords::sendMessage(text));
}

QCoro::Task<void> ChatHubConnection::waitUntil(std::shared_ptr<Loop> loop, std::function<bool(const Loop&)> ready)
{
    while (!loop->stopped && !ready(*loop))
        co_await Loop::Wake{loop.get()};
    throwIfStopped(loop->stopped);
}

QCoro::Task<void> ChatHubConnection::run(std::shared_ptr<Loop> loop)
{
    for (;;) {
        std::optional<QString> failure;
        try {
            co_await attempt(loop);
        } catch (const DescribedError& error) {
            failure = error.description();
        } catch (...) {
            // Whatever ended the attempt, the next one follows.
            failure = u"The chat hub connection failed."_s;
        }
        if (!loop->owner)
            co_return;
        if (failure)
            AppLogService::logInterfaceError(u"ChatHubConnection"_s, u"채팅 허브 연결 실패"_s, *failure);
        loop->endAttempt();
        if (isCurrent(loop.get()))
            emit connectedChanged(false);
        // A listener may have stopped or deleted the connection.
        if (!loop->owner || loop->stopped)
            co_return;
        Loop* raw = loop.get();
        loop->retry = Scheduler::instance().singleShot(u"ChatHubConnection.retry"_s, retryDelay, raw, [raw] {
            raw->retryDone = true;
            raw->poke();
        });
        while (!loop->retryDone && !loop->stopped)
            co_await Loop::Wake{raw};
        loop->retryDone = false;
        if (loop->stopped || !loop->owner)
            co_return;
    }
}

QCoro::Task<QString> ChatHubConnection::negotiate(std::shared_ptr<Loop> loop)
{
    const std::optional<QUrl> url = negotiateURL(m_hubURL);
    if (!url)
        throw ChatHubError(ChatHubError::Kind::badURL);
    QNetworkRequest request = co_await identifiedRequest(*url, m_email, m_tokens);
    throwIfStopped(loop->stopped);
    // The body is empty; a type of our own keeps Qt from guessing a form (and warning each time).
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));

    HttpExchange::Request outgoing{
        .method = "POST", .url = *url, .headers = HttpExchange::headersOf(request), .body = QByteArray()};
    const HttpExchange::Limits limits{.deadlineMs = int(requestTimeout.count()),
                                      .deadlineJob = u"ChatHubConnection.negotiateTimeout"_s,
                                      .inFlight = &loop->negotiation};
    const auto outcome = std::make_shared<Negotiation>();
    std::function<void()> wake = [loop] { loop->poke(); };
    relay(m_network, std::move(outgoing), limits, outcome, std::move(wake));
    // Named first: g++ 12 destroys a temporary closure inside a co_await expression twice.
    std::function<bool(const Loop&)> finished = [outcome](const Loop&) { return outcome->done; };
    co_await waitUntil(loop, std::move(finished));

    HttpExchange::Response& answer = outcome->answer;
    try {
        if (outcome->failure)
            std::rethrow_exception(outcome->failure);
    } catch (const HttpTransportError& failure) {
        if (failure.pastDeadline())
            throw ChatHubError(ChatHubError::Kind::timedOut);
        if (failure.code() == QNetworkReply::OperationCanceledError)
            throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
        answer.status = failure.status();
        answer.error = failure.code();
    } catch (const HttpTooLargeError& failure) {
        throw ChatHubError(ChatHubError::Kind::decoding, failure.description());
    }
    if (!answer.status)
        throw ChatHubError(ChatHubError::Kind::transport, errorName(answer.error));
    // The body of a refused answer is neither read nor logged.
    if (*answer.status < 200 || *answer.status > 299)
        throw ChatHubError(ChatHubError::Kind::badServerResponse, QString::number(*answer.status));
    if (answer.error != QNetworkReply::NoError)
        throw ChatHubError(ChatHubError::Kind::transport, errorName(answer.error));

    const QByteArray body = answer.body;
    QString parseError;
    const auto tree = Json::Tree::parse(body, &parseError);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        throw ChatHubError(ChatHubError::Kind::decoding, tree ? u"not an object"_s : parseError);
    const Json::Object object(&*tree, Json::Tree::root());
    const auto text = [&object](QLatin1StringView key) -> QString {
        const auto value = object.find(key);
        if (!value || value->type() == QJsonValue::Null)
            return {};
        if (!value->isString())
            throw ChatHubError(ChatHubError::Kind::decoding, u"\"%1\" is not a string"_s.arg(key));
        return value->toString();
    };
    const QString token = text("connectionToken"_L1);
    const QString id = text("connectionId"_L1);
    if (!token.isEmpty())
        co_return token;
    if (!id.isEmpty())
        co_return id;
    throw ChatHubError(ChatHubError::Kind::cannotParseResponse);
}

QCoro::Task<void> ChatHubConnection::attempt(std::shared_ptr<Loop> loop)
{
    const QString token = co_await negotiate(loop);

    const std::optional<QUrl> url = socketURL(m_hubURL, token);
    if (!url)
        throw ChatHubError(ChatHubError::Kind::badURL);
    // The sign-in token, fresh again, not the negotiated one, is the bearer.
    const QNetworkRequest request = co_await identifiedRequest(*url, m_email, m_tokens);
    throwIfStopped(loop->stopped);

    Loop* raw = loop.get();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, raw);
    // Past the cap Qt closes the socket (1009) as the frames come, not once
    // the message is whole; the attempt then fails as any lost connection.
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    loop->adopt(socket);
    loop->timeout = Scheduler::instance().singleShot(u"ChatHubConnection.openTimeout"_s, requestTimeout, raw, [raw] {
        raw->timedOut = true;
        raw->poke();
    });
    socket->open(request);
    std::function<bool(const Loop&)> opened = [](const Loop& l) {
        return l.opened || l.ended || l.timedOut || !l.socket;
    };
    co_await waitUntil(loop, std::move(opened));
    Loop::cancel(loop->timeout);
    if (loop->timedOut)
        throw ChatHubError(ChatHubError::Kind::timedOut);
    if (!loop->opened)
        throw ChatHubError(ChatHubError::Kind::networkConnectionLost);

    loop->socket->sendTextMessage(ChatHubRecords::handshake());
    const std::function<bool(const Loop&)> received = [](const Loop& l) {
        return !l.incoming.isEmpty() || l.ended || !l.socket;
    };
    co_await waitUntil(loop, received);
    if (loop->incoming.isEmpty())
        throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
    const QStringList records = ChatHubRecords::split(loop->incoming.takeFirst());
    const ChatHubRecords::HandshakeReply reply = ChatHubRecords::readHandshake(records);
    if (reply.error)
        throw ChatHubError(ChatHubError::Kind::hub, *reply.error);

    if (isCurrent(raw))
        emit connectedChanged(true);
    if (!loop->owner || loop->stopped)
        throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
    loop->ping = Scheduler::instance().repeating(u"ChatHubConnection.ping"_s, pingInterval, raw, [raw] {
        // A failed ping changes nothing: the receive side notices a dead socket.
        if (raw->socket && !raw->stopped)
            raw->socket->sendTextMessage(ChatHubRecords::ping());
    });
    // Records that came with the handshake's reply are the hub's first ones.
    for (qsizetype i = reply.rest; i < records.size() && dispatch(records[i], *raw); ++i) {
    }

    for (;;) {
        co_await waitUntil(loop, received);
        if (loop->incoming.isEmpty())
            throw ChatHubError(ChatHubError::Kind::networkConnectionLost);
        const QStringList next = ChatHubRecords::split(loop->incoming.takeFirst());
        for (const QString& record : next) {
            if (!dispatch(record, *raw))
                break;
        }
    }
}

bool ChatHubConnection::dispatch(const QString& record, Loop& loop)
{
    const ChatHubRecords::Incoming incoming = ChatHubRecords::read(record);
    switch (incoming.kind) {
    case ChatHubRecords::Incoming::Kind::message:
        if (isCurrent(&loop))
            emit messageReceived(*incoming.message);
        break;
    case ChatHubRecords::Incoming::Kind::close:
        // The socket stays: its end fails the next receive, and a new attempt follows.
        if (loop.socket)
            loop.socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        break;
    case ChatHubRecords::Incoming::Kind::ping:
    case ChatHubRecords::Incoming::Kind::ignored: break;
    }
    // A listener may have stopped or deleted the connection.
    return loop.owner && !loop.stopped;
}
