#pragma once

#include "TavikApp/Services/Api/ApiCommunityRecords.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Utils/DescribedError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// A failed step of a hub connection. No description holds a URL, the
// connection token or a bearer token.
class ChatHubError final : public DescribedError
{
public:
    enum class Kind {
        badURL,                // a URL not formed or refused by SecurityPolicy
        badServerResponse,     // negotiate answered outside 2xx
        cannotParseResponse,   // negotiate gave neither a token nor an id
        decoding,              // negotiate's body is not the expected JSON
        transport,             // negotiate's transfer failed (`detail`: the error's name)
        timedOut,              // negotiate or opening took over 60 s
        networkConnectionLost, // no socket, or the socket ended
        hub,                   // the hub refused the handshake (`detail`: its text)
    };

    explicit ChatHubError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_detail;
};

// The live side of the community chat: a connection to the backend's chat
// hub (negotiate over HTTP, then one WebSocket of JSON records, see
// ChatHubRecords) that hands on every pushed message and sends the user's.
// Main thread only. Each start() opens a generation (a loop of attempts
// with a 2 s wait between them, for ever, until stop()); a superseded
// generation never touches a newer one's socket, ping or reports. Every
// failed attempt files one interface-error record ("ChatHubConnection",
// "채팅 허브 연결 실패", the error's description), whatever failed it; a
// negotiate answer past its 1 MiB cap and a hub message past
// maxMessageBytes are failures too. Timers and waits go through
// Scheduler: "ChatHubConnection.negotiateTimeout", ".openTimeout" (60 s),
// ".ping" (15 s, repeating), ".retry" (2 s).
class ChatHubConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    static constexpr std::chrono::milliseconds pingInterval{15'000};
    static constexpr std::chrono::milliseconds retryDelay{2'000};
    // What one message from the hub may hold; a larger one ends the attempt.
    static constexpr quint64 maxMessageBytes = 1 << 20;

    struct Options
    {
        // The HTTP client of the negotiate requests; null: one of the connection's own.
        QNetworkAccessManager* network = nullptr;
        // The key and bearer token of every request (the session's token,
        // fetched fresh before negotiating and before opening, else the
        // environment's). Default: the process's and ZadeAuthSession::shared().
        ApiService::TokenSource tokens = defaultTokens();
    };
    static ApiService::TokenSource defaultTokens();

    // `origin`: scheme, host and port of the backend (ApiService::origin()).
    // `email` is sent as "X-User-Email", sanitised, CommunityIdentity's
    // fallback when unusable. Starts nothing.
    ChatHubConnection(const QUrl& origin, const QString& email, Options options, QObject* parent = nullptr);
    ChatHubConnection(const QUrl& origin, const QString& email, QObject* parent = nullptr);
    ~ChatHubConnection() override;

    // The origin with "hubs/chat" appended.
    QUrl hubURL() const { return m_hubURL; }
    // The negotiate request's URL ("…/hubs/chat/negotiate?negotiateVersion=1")
    // and the socket's ("wss" for an "https" hub, else "ws"; the query "id"
    // the percent-encoded token); absent when SecurityPolicy refuses it.
    static std::optional<QUrl> negotiateURL(const QUrl& hubURL);
    static std::optional<QUrl> socketURL(const QUrl& hubURL, const QString& token);

    // A generation is running (started and not stopped).
    bool isRunning() const;

    // A new generation, unless one is running.
    void start();
    // Ends the running generation: aborts its negotiate, closes its socket
    // (1001), wakes its wait; reports false, on every call. The attempt under
    // way then fails once more (one record, one more false) unless a new
    // start() came first.
    void stop();

    // Sends `body` trimmed as a "SendMessage" invocation on the current
    // socket; a blank body sends nothing. Throws ChatHubError
    // (networkConnectionLost) without a socket. Send only after a true report.
    QCoro::Task<void> send(QString body);

Q_SIGNALS:
    void messageReceived(const Api::CommunityChatMessage& message);
    // True once per accepted handshake; false after every ended attempt and on every stop().
    void connectedChanged(bool connected);

private:
    class Loop;

    QCoro::Task<void> run(std::shared_ptr<Loop> loop);
    QCoro::Task<void> attempt(std::shared_ptr<Loop> loop);
    QCoro::Task<QString> negotiate(std::shared_ptr<Loop> loop);
    static QCoro::Task<void> waitUntil(std::shared_ptr<Loop> loop, std::function<bool(const Loop&)> ready);
    bool isCurrent(const Loop* loop) const { return m_loop.get() == loop; }
    // False when the generation was stopped or the connection deleted meanwhile.
    bool dispatch(const QString& record, Loop& loop);

    QUrl m_hubURL;
    QString m_email;
    QNetworkAccessManager* m_network;
    ApiService::TokenSource m_tokens;
    std::shared_ptr<Loop> m_loop; // the newest generation, also once stopped
};
