#pragma once

#include "TestBackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QUrl>
#include <optional>

class QSslSocket;

// An HTTPS server on 127.0.0.1 for the self-update, whose certificate (for
// "localhost") is signed by a certificate authority made for this test
// process with openssl. trustTestAuthority() adds that authority to the
// process's default TLS configuration, so clients verify the server as they
// would the real host; nothing ignores TLS errors. Runs in the test's thread:
// wait with QTRY_* so it can answer.
//
//   TlsUpdateServer::trustTestAuthority();
//   TlsUpdateServer server;
//   server.setAnswer("/version-linux.json", {.body = manifest});
//   server.setAnswer("/pkg.zip", {.generatedBytes = 1'000'000});
class TlsUpdateServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // When not negative: this many bytes of generatedBody() instead of `body`.
        qint64 generatedBytes = -1;
        // With a Content-Length; without one the connection closes after the body.
        bool announceLength = true;
        QList<QPair<QByteArray, QByteArray>> headers;
        // When not negative: the body stops after this many bytes until resume().
        qint64 stallAt = -1;
    };

    explicit TlsUpdateServer(QObject* parent = nullptr);
    ~TlsUpdateServer() override;

    // Makes the authority (once per process) and trusts it. False when openssl failed.
    static bool trustTestAuthority();

    quint16 port() const { return m_port; }
    // https://localhost:<port><path>
    QUrl url(const QString& path) const;

    // Every request of that path, until changed; others get 404.
    void setAnswer(const QString& path, const Answer& answer);
    void resume();

    QList<TestBackend::Request> requests() const { return m_requests; }
    QList<TestBackend::Request> requests(const QString& path) const;
    // Body bytes handed to TLS for that path, over all requests.
    qint64 bytesSent(const QString& path) const { return m_sent.value(path); }
    // True while an answer stands stalled at its stallAt.
    bool stalled() const;

    // The generated body: a 262,144-byte block repeated, the block's byte i being i % 251.
    static QByteArray generatedBody(qint64 size);
    static QByteArray generatedSha256Hex(qint64 size);

private:
    struct Connection;
    void accept();
    void readFrom(const std::shared_ptr<Connection>& connection);
    void pump(const std::shared_ptr<Connection>& connection);

    QSslServer m_server;
    quint16 m_port = 0;
    QHash<QString, Answer> m_answers;
    QList<TestBackend::Request> m_requests;
    QHash<QString, qint64> m_sent;
    QList<std::shared_ptr<Connection>> m_connections;
};
