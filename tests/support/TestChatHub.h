#pragma once

#include "TestBackend.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QHttpServerResponder;
class QTcpServer;
class QWebSocket;

// A stand-in for the backend's chat hub on 127.0.0.1 (Qt HttpServer with its
// WebSocket upgrade): POST "/hubs/chat/negotiate" and the socket on the same
// origin, scripted, in the test's own thread (wait with QTRY_*).
//
//   TestChatHub hub;                 // negotiate answers {"connectionToken":"token-<n>"}
//   hub.enqueueNegotiate({.status = 500});
//   hub.setHandshakeReply({"{}\x1e" + record});      // the messages answering a handshake
//   ChatHubConnection connection(hub.originUrl(), ...);
//   QTRY_COMPARE(hub.openCount(), 1);
//   hub.push(text);                  // a text message to the newest open socket
//   hub.sockets().last().received;   // what the client sent, message by message
class TestChatHub : public QObject
{
public:
    struct Negotiate
    {
        int status = 200;
        QByteArray body;   // empty with 200: {"connectionId":"id-<n>","connectionToken":"token-<n>"}
        bool hang = false; // never answer
    };

    // One WebSocket the client opened.
    struct Socket
    {
        TestBackend::Request opening; // method "GET", path, query and headers of the upgrade
        QStringList received;         // text messages from the client, in order
        bool open = true;
        std::optional<int> closeCode; // the client's close code, once it closed
    };

    TestChatHub();
    ~TestChatHub() override;

    // http://127.0.0.1:<port>
    QUrl originUrl() const;
    quint16 port() const { return m_port; }

    void enqueueNegotiate(const Negotiate& answer) { m_negotiates.append(answer); }
    void setDefaultNegotiate(const Negotiate& answer) { m_defaultNegotiate = answer; }
    // The messages the hub sends when the first message of a socket arrives;
    // default one "{}" followed by the separator. std::nullopt: no answer.
    void setHandshakeReply(std::optional<QStringList> messages) { m_handshakeReply = std::move(messages); }

    QList<TestBackend::Request> negotiations() const { return m_negotiations; }
    QList<Socket> sockets() const;
    qsizetype openCount() const;

    // A text (or binary) message to the newest open socket; false without one.
    bool push(const QString& text);
    bool pushBinary(const QByteArray& bytes);
    // Cuts the newest open socket without a close frame.
    bool dropNewest();

private:
    class Server;
    struct Live;
    void accept();

    std::unique_ptr<Server> m_server;
    QPointer<QTcpServer> m_tcp;
    quint16 m_port = 0;
    QList<Negotiate> m_negotiates;
    Negotiate m_defaultNegotiate;
    std::optional<QStringList> m_handshakeReply;
    QList<TestBackend::Request> m_negotiations;
    QList<std::shared_ptr<Live>> m_sockets;
    QList<std::shared_ptr<QHttpServerResponder>> m_hanging;
};
