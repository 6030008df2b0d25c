#include "TestBackend.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

QString routeKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

} // namespace

QByteArray TestBackend::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool TestBackend::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QJsonObject TestBackend::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// One block of its own Huffman codes: a literal zero, then copies of 258
// bytes at distance 1 in two bits each, the best deflate can do.
QByteArray TestBackend::deflatedZeros(qint64 count)
{
    QByteArray out("\x78\x01"); // zlib: deflate, 32 KiB window, no dictionary
    quint32 bits = 0;
    int held = 0;
    // Deflate packs values from their lowest bit; a Huffman code goes in from its highest.
    const auto put = [&](quint32 value, int width) {
        bits |= value << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8)
            out.append(char(bits & 0xff));
    };
    const auto code = [&](quint32 value, int width) {
        for (int bit = width - 1; bit >= 0; --bit)
            put((value >> bit) & 1, 1);
    };
    put(1, 1);  // the last block
    put(2, 2);  // codes of its own
    put(29, 5); // 286 literal and length codes
    put(0, 5);  // one distance code
    put(14, 4); // 18 lengths of the code-length code, in deflate's order:
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1; "18" one bit (0), "1" and "2" two (10, 11).
    for (const int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
        put(length, 3);
    // The lengths: literal 0 two bits, 1-255 none, end of block (256) two,
    // 257-284 none, length 258 (285) one; distance 1 one.
    const auto noneFor = [&](int run) { // "18": from 11 to 138 codes of no length
        code(0, 1);
        put(run - 11, 7);
    };
    code(3, 2);
    noneFor(138);
    noneFor(117);
    code(3, 2);
    noneFor(28);
    code(2, 2);
    code(2, 2);
    // So: length 258 is 0, literal 0 is 10, the end 11, distance 1 is 0.
    qint64 left = count;
    if (left > 0) {
        code(2, 2);
        --left;
    }
    for (; left >= 258; left -= 258)
        code(0, 2);
    for (; left > 0; --left)
        code(2, 2);
    code(3, 2);
    if (held > 0)
        put(0, 8 - held);
    // Adler-32 of zeros: its sum stays 1, the sum of sums is the count.
    const quint32 adler = quint32(count % 65521) << 16 | 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((adler >> shift) & 0xff));
    return out;
}

TestBackend::TestBackend(QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QHttpServer>())
{
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        handle(request, std::move(responder));
    });
    m_tcp = new QTcpServer(m_server.get());
    if (m_tcp->listen(QHostAddress::LocalHost, 0))
        m_port = m_tcp->serverPort();
    else
        qFatal("TestBackend: cannot listen on 127.0.0.1");
    m_server->bind(m_tcp);
}

TestBackend::~TestBackend()
{
    m_hanging.clear();
    m_server.reset();
    releasePort();
}

QUrl TestBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port));
}

QUrl TestBackend::originUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void TestBackend::enqueue(const Answer& answer)
{
    m_script.append(answer);
}

void TestBackend::enqueue(const QByteArray& method, const QString& path, const Answer& answer)
{
    m_routeScripts[routeKey(method, path)].append(answer);
}

void TestBackend::setDefaultAnswer(const Answer& answer)
{
    m_default = answer;
}

void TestBackend::setAnswer(const QByteArray& method, const QString& path, const Answer& answer)
{
    m_routeAnswers.insert(routeKey(method, path), answer);
}

void TestBackend::setRefusing(bool refusing)
{
    if (refusing) {
        m_tcp->close();
        for (QTcpSocket* socket : m_tcp->findChildren<QTcpSocket*>())
            socket->abort();
        holdPort();
    } else if (!m_tcp->isListening()) {
        releasePort();
        if (!m_tcp->listen(QHostAddress::LocalHost, m_port))
            qFatal("TestBackend: cannot listen again on port %d", int(m_port));
    }
}

// Bound and never listening: connections to the port are refused, and a port
// number asked for as 0 is never this one.
void TestBackend::holdPort()
{
    if (m_portHold >= 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without SO_REUSEADDR first, so that nothing else binds the port at all;
    // with it when a connection of the last listener is still in TIME_WAIT.
    for (const int reuse : {0, 1}) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0
            && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_portHold = fd;
            return;
        }
        ::close(fd);
    }
    // The port stays refused, only not held.
    qWarning("TestBackend: cannot hold port %d while refusing: %s", int(m_port), strerror(errno));
}

void TestBackend::releasePort()
{
    if (m_portHold >= 0)
        ::close(std::exchange(m_portHold, -1));
}

QList<TestBackend::Request> TestBackend::requests(const QString& path) const
{
    QList<Request> matching;
    for (const Request& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

TestBackend::Answer TestBackend::nextAnswer(const Request& request)
{
    const QString key = routeKey(request.method, request.path);
    auto route = m_routeScripts.find(key);
    if (route != m_routeScripts.end() && !route->isEmpty())
        return route->takeFirst();
    if (const auto standing = m_routeAnswers.constFind(key); standing != m_routeAnswers.cend())
        return *standing;
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    return m_default;
}

void TestBackend::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    Request recorded{
        .method = methodName(request.method()),
        .path = request.url().path(),
        .query = request.query(),
        .headers = request.headers(),
        .body = request.body(),
    };
    const Answer answer = nextAnswer(recorded);
    m_requests.append(std::move(recorded));
    m_maxInFlight = qMax(m_maxInFlight, ++m_inFlight);

    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    const QPointer<QTcpSocket> socket(shared->socket());
    if (answer.hang) {
        m_hanging.append({shared, socket});
        return;
    }
    if (answer.delayMs > 0) {
        QTimer::singleShot(answer.delayMs, this, [this, shared, socket, answer] { respond(shared, socket, answer); });
        return;
    }
    respond(shared, socket, answer);
}

void TestBackend::answerHanging(const Answer& answer)
{
    const auto hanging = std::exchange(m_hanging, {});
    for (const auto& [responder, socket] : hanging)
        respond(responder, socket, answer);
}

void TestBackend::respond(const std::shared_ptr<QHttpServerResponder>& responder,
                          const QPointer<QTcpSocket>& socket, const Answer& answer)
{
    --m_inFlight;
    if (!socket) // the client went away meanwhile
        return;
    if (answer.drop) {
        socket->abort();
        return;
    }
    if (answer.streamedBytes > 0) {
        stream(responder, socket, answer);
        return;
    }
    if (answer.headers.isEmpty() && answer.cutBodyAt < 0 && answer.dripMs <= 0) {
        responder->write(answer.body, {{"Content-Type", answer.contentType}},
                         QHttpServerResponder::StatusCode(answer.status));
        return;
    }
    responder->writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
    responder->writeHeader("Content-Type", answer.contentType);
    for (const auto& [name, value] : answer.headers)
        responder->writeHeader(name, value);
    responder->writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    if (answer.dripMs > 0) {
        // The first byte ends the head; the rest follow one at a time.
        responder->writeBody(answer.body.left(1));
        socket->flush();
        ++m_dripped;
        auto* drip = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(1);
        connect(drip, &QTimer::timeout, this, [this, drip, sent, responder, socket, body = answer.body] {
            if (!socket || *sent >= body.size()) {
                drip->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
            socket->flush();
            ++m_dripped;
        });
        drip->start(answer.dripMs);
        return;
    }
    if (answer.cutBodyAt < 0) {
        responder->writeBody(answer.body);
        return;
    }
    responder->writeBody(answer.body.left(answer.cutBodyAt));
    socket->flush();
    socket->disconnectFromHost();
}

void TestBackend::stream(const std::shared_ptr<QHttpServerResponder>& responder, const QPointer<QTcpSocket>& socket,
                         const Answer& answer)
{
    responder->writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
    responder->writeHeader("Content-Type", answer.contentType);
    for (const auto& [name, value] : answer.headers)
        responder->writeHeader(name, value);
    responder->writeHeader("Connection", "close");
    const QByteArray first = answer.body.isEmpty() ? QByteArray(" ") : answer.body;
    responder->writeBody(first); // ends the head
    auto sent = std::make_shared<qint64>(first.size());
    const qint64 total = std::max(answer.streamedBytes, *sent);
    const auto more = [responder, socket, sent, total] {
        // A little ahead of the client, never the whole body.
        static const QByteArray filler(64 * 1024, 'x');
        while (socket && *sent < total && socket->bytesToWrite() < 2 * filler.size()) {
            const qint64 size = std::min<qint64>(filler.size(), total - *sent);
            socket->write(filler.constData(), size);
            *sent += size;
        }
        if (socket && *sent >= total && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, this, more);
    more();
}
