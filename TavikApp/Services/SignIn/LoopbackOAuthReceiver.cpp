#include "LoopbackOAuthReceiver.h"

#include "TavikApp/Utils/ForwardingPage.h"
#include "TavikApp/Utils/Scheduler.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcReceiver, "tavik.signin.receiver", QtInfoMsg)

using namespace Qt::StringLiterals;

LoopbackOAuthReceiver::LoopbackOAuthReceiver(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_server.setMaxPendingConnections(8);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackOAuthReceiver::accept);
}

LoopbackOAuthReceiver::~LoopbackOAuthReceiver()
{
    // A page being written goes out whole: its connection outlives the
    // receiver until the browser has it (or a few seconds have passed).
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        if (!socket->property("answered").toBool() || socket->state() == QAbstractSocket::UnconnectedState)
            continue;
        socket->disconnect(this);
        socket->setParent(nullptr);
        QTimer::singleShot(5000, socket, &QObject::deleteLater);
    }
}

quint16 LoopbackOAuthReceiver::port() const
{
    return m_server.isListening() ? m_server.serverPort() : 0;
}

QCoro::Task<LoopbackOAuthReceiver::Received>
LoopbackOAuthReceiver::receiveCode(QString expectedState, std::function<QUrl(const QString&)> authorizationURL)
{
    Q_ASSERT(!m_started);
    m_started = true;
    m_expectedState = expectedState;
    // The loopback address only: nothing else on the network can reach the port.
    if (!m_server.listen(QHostAddress::LocalHost, 0) || m_server.serverPort() == 0) {
        finish(std::make_exception_ptr(Error(Failure::listenerFailed)));
    } else {
        m_timeout = Scheduler::instance().singleShot(
            u"LoopbackOAuthReceiver.timeout"_s, std::chrono::milliseconds(m_options.timeoutMs), this,
            [this] { finish(std::make_exception_ptr(Error(Failure::timedOut))); });
        m_redirectUri = u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()) + m_options.path;
        try {
            const QUrl url = authorizationURL(m_redirectUri);
            if (!openBrowser(url))
                finish(std::make_exception_ptr(Error(Failure::openBrowserFailed)));
        } catch (...) {
            finish(std::current_exception());
        }
    }
    while (!m_outcome)
        co_await qCoro(this, &LoopbackOAuthReceiver::finished);
    if (const auto* error = std::get_if<std::exception_ptr>(&*m_outcome))
        std::rethrow_exception(*error);
    const Received received = std::get<Received>(*m_outcome);
    co_return received;
}

bool LoopbackOAuthReceiver::openBrowser(const QUrl& url)
{
    if (m_options.openBrowser)
        return m_options.openBrowser(url);
    m_page = ForwardingPage::open(url);
    return m_page != nullptr;
}

void LoopbackOAuthReceiver::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { serve(socket, buffer, false); });
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket, buffer] { serve(socket, buffer, true); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have come with the connection.
        if (socket->bytesAvailable() > 0)
            serve(socket, buffer, false);
    }
}

void LoopbackOAuthReceiver::serve(QTcpSocket* socket, const std::shared_ptr<QByteArray>& buffer, bool ended)
{
    if (socket->property("answered").toBool()) {
        socket->readAll(); // one request per connection
        return;
    }
    buffer->append(socket->read(maxRequestBytes - buffer->size()));
    const bool complete = buffer->contains("\r\n") || buffer->size() >= maxRequestBytes;
    if (!complete && !ended)
        return;
    if (buffer->isEmpty()) { // closed without a word
        socket->close();
        return;
    }
    socket->setProperty("answered", true);
    const Verdict verdict = judge(*buffer, m_expectedState);
    socket->write(response(verdict.kind == Verdict::Kind::code ? m_options.successPage : m_options.failurePage));
    socket->disconnectFromHost();
    switch (verdict.kind) {
    case Verdict::Kind::notRedirect:
        qCDebug(lcReceiver, "answered a request that is not the redirect");
        break;
    case Verdict::Kind::code:
        finish(Received{.code = verdict.code, .redirectUri = m_redirectUri});
        break;
    case Verdict::Kind::failure:
        // Any local program can reach the port: only the state of this
        // attempt may end it, or one request could cancel every sign-in.
        if (verdict.failure == Failure::stateMismatch) {
            qCInfo(lcReceiver, "answered a request with another state; still waiting");
            break;
        }
        finish(std::make_exception_ptr(Error(verdict.failure, verdict.message)));
        break;
    }
}

void LoopbackOAuthReceiver::finish(std::variant<Received, std::exception_ptr> outcome)
{
    if (m_outcome)
        return;
    m_outcome = std::move(outcome);
    if (m_timeout)
        m_timeout->cancel();
    m_server.close();
    m_page.reset(); // the browser read it long ago, or will not come back
    Q_EMIT finished();
}
