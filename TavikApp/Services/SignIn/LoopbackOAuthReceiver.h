#pragma once

#include "LoopbackOAuthRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class ForwardingPage;
class QTcpSocket;
class ScheduledJob;

// The one-shot loopback receiver of an OAuth authorization-code flow for a
// desktop application (RFC 8252): listens on 127.0.0.1 at a port the system
// picks, has the authorization URL built from its redirect URI, opens it in
// the browser and waits for the browser to come back with the code. The URL
// carries the state that ends the attempt, so it is never an opener's
// argument, which any local user reads in /proc.
//
// Only a request that carries this attempt's "state" (compared exactly)
// ends it: with its "error", a missing code, or the code. Every other
// request (another state, an empty pre-connect, a favicon request) gets
// the failure page and changes nothing: the attempt waits for the right
// one until its time-out. A request is read up to the end of its request
// line, over as many packets as it takes (at most 16 KiB). Every request
// gets a page; requests after the end are still answered while the
// receiver exists. Lives on the thread that calls receiveCode (the main
// thread); nothing blocks.
class LoopbackOAuthReceiver : public QObject
{
    Q_OBJECT

public:
    using BrowserOpener = std::function<bool(const QUrl&)>;

    struct Options
    {
        QByteArray successPage; // HTML bodies, UTF-8
        QByteArray failurePage;
        int timeoutMs = 180'000;
        // Empty: the desktop's browser, given a ForwardingPage (kept until
        // the attempt ends), so the address stands in no command line.
        BrowserOpener openBrowser;
        QString path = QStringLiteral("/oauth2redirect/");
    };

    using Failure = LoopbackOAuthRequest::Failure;
    using Verdict = LoopbackOAuthRequest::Verdict;

    class Error : public std::exception
    {
    public:
        explicit Error(Failure failure, QString message = {}) : m_failure(failure), m_message(std::move(message)) {}
        Failure failure() const { return m_failure; }
        // The redirect's "error" value (authorizationFailed).
        const QString& message() const { return m_message; }
        const char* what() const noexcept override { return "OAuth loopback receiver failed"; }

    private:
        Failure m_failure;
        QString m_message;
    };

    struct Received
    {
        QString code;
        QString redirectUri;
    };

    static Verdict judge(QByteArrayView request, const QString& expectedState)
    {
        return LoopbackOAuthRequest::judge(request, expectedState);
    }
    static QByteArray response(const QByteArray& body) { return LoopbackOAuthRequest::response(body); }
    static constexpr qsizetype maxRequestBytes = LoopbackOAuthRequest::maxBytes;

    explicit LoopbackOAuthReceiver(Options options, QObject* parent = nullptr);
    ~LoopbackOAuthReceiver() override;

    // Once per receiver. `authorizationURL` is given the redirect URI
    // ("http://127.0.0.1:PORT" and the path) once the port listens; what it
    // throws ends the attempt unchanged. Fails with Error otherwise.
    QCoro::Task<Received> receiveCode(QString expectedState, std::function<QUrl(const QString&)> authorizationURL);

    // The listening port; 0 before the start and after the end.
    quint16 port() const;

Q_SIGNALS:
    void finished();

private:
    void accept();
    void serve(QTcpSocket* socket, const std::shared_ptr<QByteArray>& buffer, bool ended);
    void finish(std::variant<Received, std::exception_ptr> outcome);
    bool openBrowser(const QUrl& url);

    Options m_options;
    std::unique_ptr<ForwardingPage> m_page;
    QTcpServer m_server;
    QPointer<ScheduledJob> m_timeout;
    QString m_expectedState;
    QString m_redirectUri;
    bool m_started = false;
    std::optional<std::variant<Received, std::exception_ptr>> m_outcome;
};
