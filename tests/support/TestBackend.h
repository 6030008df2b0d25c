#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class QTcpSocket;

// A stand-in for the backend on 127.0.0.1 (Qt HttpServer), run in the test's
// own thread: wait with QTRY_* or QTest::qWaitFor so that it can answer.
//
//   TestBackend backend;            // listening on a free port
//   qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
//   backend.enqueue({.status = 500});                 // next request
//   backend.enqueue("POST", "/api/tasks", {.body = ...}); // next request of that route
//   backend.setDefaultAnswer({.delayMs = 2000});      // every other request
//   backend.enqueue({.status = 302, .headers = {{"Location", "http://..."}}});
//   backend.enqueue({.body = json, .cutBodyAt = 10}); // the connection drops mid-body
//   backend.enqueue({.body = json, .dripMs = 500});   // a byte of the body every 500 ms
//   backend.enqueue({.body = "[", .streamedBytes = 1 << 30}); // a body that grows as it is read
//   backend.enqueue({.status = 500, .body = TestBackend::deflatedZeros(qint64(1) << 30),
//                    .headers = {{"Content-Encoding", "deflate"}}}); // a decompression bomb
//   backend.enqueue({.hang = true}); ... backend.answerHanging({.body = ...}); // held until released
//   backend.setRefusing(true);      // not listening: connections are refused
//   QTRY_COMPARE(backend.requestCount(), 1);
//   backend.requests().first().json();
class TestBackend : public QObject
{
public:
    struct Request
    {
        QByteArray method; // "GET", "POST", ...
        QString path;      // "/api/app-logs"
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers; // as received, in order
        QByteArray body;

        // The first header of that name, ignoring case; null when missing.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        // The body as a JSON object (empty when it is not one).
        QJsonObject json() const;
    };

    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;   // answer after this long
        bool hang = false; // never answer
        bool drop = false; // close the connection without an answer
        QList<QPair<QByteArray, QByteArray>> headers; // beside Content-Type ("Location", ...)
        // When not negative: send the status, the headers and a Content-Length
        // of the whole body, then only this many bytes of it, and close.
        int cutBodyAt = -1;
        // When positive: send the status, the headers and a Content-Length of
        // the whole body, then the body one byte every this many ms (a server
        // that is slow but never silent for long).
        int dripMs = 0;
        // When positive: a body of this many bytes, `body` and then filler,
        // without a Content-Length (the close ends it) and written only as
        // the client takes it: an answer that outgrows its reader while the
        // server never holds it whole.
        qint64 streamedBytes = 0;
    };

    // A body for "Content-Encoding: deflate" (the zlib format) that inflates
    // to `count` zero bytes, about 1,000 times its size, built without ever
    // holding them: a decompression bomb of any size, for any status.
    static QByteArray deflatedZeros(qint64 count);

    explicit TestBackend(QObject* parent = nullptr);
    ~TestBackend() override;

    quint16 port() const { return m_port; }
    // http://127.0.0.1:<port>/api
    QUrl baseUrl() const;
    // http://127.0.0.1:<port>, for services whose paths start at the root (the AI endpoint)
    QUrl originUrl() const;

    // Answers are taken per route first ("POST" "/api/tasks"), then from the
    // general script, then the default answer; each scripted answer once.
    void enqueue(const Answer& answer);
    void enqueue(const QByteArray& method, const QString& path, const Answer& answer);
    void setDefaultAnswer(const Answer& answer);
    // Every request of that route once its script is used up, before the
    // general script and the default.
    void setAnswer(const QByteArray& method, const QString& path, const Answer& answer);

    // Refusing: the port is closed and open connections are cut, so clients
    // see "connection refused"; the port stays held, so no other server of
    // the process is given it. Back to listening on the same port when false.
    void setRefusing(bool refusing);

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString& path) const;
    qsizetype requestCount() const { return m_requests.size(); }
    void clearRequests() { m_requests.clear(); }

    // Answers the hanging requests, oldest first, with `answer` (its own
    // `hang` and `delayMs` are ignored): a test holds an answer for as long
    // as it needs, whatever the machine's load.
    void answerHanging(const Answer& answer);

    // Requests received and not yet answered (hanging ones stay), and the most seen at once.
    int inFlight() const { return m_inFlight; }
    // Body bytes sent so far by dripping answers.
    qint64 dripped() const { return m_dripped; }
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = m_inFlight; }

private:
    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    Answer nextAnswer(const Request& request);
    void respond(const std::shared_ptr<QHttpServerResponder>& responder, const QPointer<QTcpSocket>& socket,
                 const Answer& answer);
    void stream(const std::shared_ptr<QHttpServerResponder>& responder, const QPointer<QTcpSocket>& socket,
                const Answer& answer);
    void holdPort();
    void releasePort();

    std::unique_ptr<QHttpServer> m_server;
    QPointer<QTcpServer> m_tcp;
    quint16 m_port = 0;
    QList<Answer> m_script;
    QHash<QString, QList<Answer>> m_routeScripts;
    QHash<QString, Answer> m_routeAnswers;
    Answer m_default;
    QList<Request> m_requests;
    QList<std::pair<std::shared_ptr<QHttpServerResponder>, QPointer<QTcpSocket>>> m_hanging;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    qint64 m_dripped = 0;
    // While refusing, a socket bound to the port and not listening holds it:
    // another server of the process would otherwise be given the freed port
    // and answer what was meant to be refused.
    int m_portHold = -1;
};
