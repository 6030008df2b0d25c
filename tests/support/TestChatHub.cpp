#include "TestChatHub.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QWebSocket>
#include <functional>

using namespace Qt::StringLiterals;

// Qt HttpServer 6.4 hands an upgrade to its WebSocket side only when
// handleRequest accepts it (returns true without answering); QHttpServer's
// missing handler would answer it instead.
class TestChatHub::Server : public QAbstractHttpServer
{
public:
    std::function<void(const QHttpServerRequest&, QHttpServerResponder&&)> onRequest;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        for (const auto& [name, value] : request.headers()) {
            if (name.compare("upgrade", Qt::CaseInsensitive) == 0
                && value.compare("websocket", Qt::CaseInsensitive) == 0)
                return true;
        }
        onRequest(request, makeResponder(request, socket));
        return true;
    }

    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }
};

struct TestChatHub::Live
{
    Socket record;
    std::unique_ptr<QWebSocket> socket;
};

TestChatHub::TestChatHub() : m_server(std::make_unique<Server>()), m_handshakeReply(QStringList{u"{}\x1e"_s})
{
    m_server->onRequest = [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        TestBackend::Request seen{.method = request.method() == QHttpServerRequest::Method::Post ? "POST" : "OTHER",
                                  .path = request.url().path(),
                                  .query = request.query(),
                                  .headers = {},
                                  .body = request.body()};
        for (const auto& [name, value] : request.headers())
            seen.headers.append({name, value});
        if (seen.method != "POST" || seen.path != "/hubs/chat/negotiate"_L1) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        m_negotiations.append(seen);
        const Negotiate answer = m_negotiates.isEmpty() ? m_defaultNegotiate : m_negotiates.takeFirst();
        if (answer.hang) {
            m_hanging.append(std::make_shared<QHttpServerResponder>(std::move(responder)));
            return;
        }
        QByteArray body = answer.body;
        if (body.isEmpty() && answer.status == 200) {
            const QByteArray n = QByteArray::number(m_negotiations.size());
            body = R"({"connectionId":"id-)" + n + R"(","connectionToken":"token-)" + n + R"("})";
        }
        responder.write(body, "application/json", QHttpServerResponder::StatusCode(answer.status));
    };
    connect(m_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, &TestChatHub::accept);
    m_tcp = new QTcpServer(m_server.get());
    if (!m_tcp->listen(QHostAddress::LocalHost, 0))
        qFatal("TestChatHub: cannot listen on 127.0.0.1");
    m_port = m_tcp->serverPort();
    m_server->bind(m_tcp);
}

TestChatHub::~TestChatHub()
{
    m_hanging.clear();
    for (const auto& live : m_sockets) {
        if (live->socket)
            live->socket->disconnect(this);
    }
    m_sockets.clear();
    m_server.reset();
}

QUrl TestChatHub::originUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

void TestChatHub::accept()
{
    while (m_server->hasPendingWebSocketConnections()) {
        auto live = std::make_shared<Live>();
        live->socket = m_server->nextPendingWebSocketConnection();
        QWebSocket* socket = live->socket.get();
        const QNetworkRequest request = socket->request();
        live->record.opening.method = "GET";
        live->record.opening.path = request.url().path();
        live->record.opening.query = QUrlQuery(request.url());
        for (const QByteArray& name : request.rawHeaderList())
            live->record.opening.headers.append({name, request.rawHeader(name)});
        Live* raw = live.get();
        connect(socket, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) {
            raw->record.received.append(text);
            if (raw->record.received.size() == 1 && m_handshakeReply) {
                for (const QString& message : *m_handshakeReply)
                    raw->socket->sendTextMessage(message);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [raw] {
            raw->record.open = false;
            raw->record.closeCode = int(raw->socket->closeCode());
            // Only the record stays: a long run keeps no sockets.
            raw->socket.release()->deleteLater();
        });
        m_sockets.append(live);
    }
}

QList<TestChatHub::Socket> TestChatHub::sockets() const
{
    QList<Socket> out;
    for (const auto& live : m_sockets)
        out.append(live->record);
    return out;
}

qsizetype TestChatHub::openCount() const
{
    return std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const auto& live) { return live->record.open; });
}

namespace {

template <typename List>
auto newestOpen(const List& sockets) -> decltype(sockets.first().get())
{
    for (auto it = sockets.crbegin(); it != sockets.crend(); ++it) {
        if ((*it)->record.open && (*it)->socket)
            return it->get();
    }
    return nullptr;
}

} // namespace

bool TestChatHub::push(const QString& text)
{
    Live* live = newestOpen(m_sockets);
    if (!live)
        return false;
    live->socket->sendTextMessage(text);
    return true;
}

bool TestChatHub::pushBinary(const QByteArray& bytes)
{
    Live* live = newestOpen(m_sockets);
    if (!live)
        return false;
    live->socket->sendBinaryMessage(bytes);
    return true;
}

bool TestChatHub::dropNewest()
{
    Live* live = newestOpen(m_sockets);
    if (!live)
        return false;
    live->socket->abort();
    return true;
}
