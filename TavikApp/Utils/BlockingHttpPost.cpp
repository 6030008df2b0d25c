#include "BlockingHttpPost.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace BlockingHttpPost {

namespace {

int remaining(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

QByteArray target(const QUrl& url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    return path;
}

// "HTTP/1.1 200 OK" -> 200.
std::optional<int> statusOf(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || !parts.at(0).startsWith("HTTP/"))
        return std::nullopt;
    bool ok = false;
    const int status = parts.at(1).toInt(&ok);
    if (!ok || parts.at(1).size() != 3)
        return std::nullopt;
    return status;
}

// A name lookup blocks without a bound of its own, so it runs on a thread we
// stop waiting for at the deadline (the process is about to end anyway).
QList<QHostAddress> resolve(const QString& host, const QDeadlineTimer& deadline)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    struct Lookup
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        QList<QHostAddress> addresses;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
        const std::lock_guard lock(lookup->mutex);
        lookup->addresses = addresses;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    lookup->done.wait_for(lock, std::chrono::milliseconds(remaining(deadline)), [&] { return lookup->finished; });
    return lookup->finished ? lookup->addresses : QList<QHostAddress>();
}

} // namespace

std::optional<int> send(const QNetworkRequest& request, const QByteArray& body, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QUrl url = request.url();
    const QString host = url.host(QUrl::FullyDecoded);
    std::unique_ptr<QTcpSocket> socket;
    for (const QHostAddress& address : resolve(host, deadline)) {
        if (deadline.hasExpired())
            break;
        if (url.scheme().toLower() == u"https") {
            auto ssl = std::make_unique<QSslSocket>();
            // The certificate is checked against the host name, not the address.
            ssl->connectToHostEncrypted(address.toString(), quint16(url.port(443)), host);
            if (ssl->waitForEncrypted(remaining(deadline))) {
                socket = std::move(ssl);
                break;
            }
        } else {
            auto plain = std::make_unique<QTcpSocket>();
            plain->connectToHost(address, quint16(url.port(80)));
            if (plain->waitForConnected(remaining(deadline))) {
                socket = std::move(plain);
                break;
            }
        }
    }
    if (!socket)
        return std::nullopt;

    QByteArray message = "POST " + target(url) + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const QByteArray& name : request.rawHeaderList())
        message += name + ": " + request.rawHeader(name) + "\r\n";
    message += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    message += body;
    socket->write(message);
    while (socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket->waitForBytesWritten(remaining(deadline)))
            return std::nullopt;
    }

    QByteArray answer;
    while (!answer.contains("\r\n")) {
        if (deadline.hasExpired() || !socket->waitForReadyRead(remaining(deadline)))
            return std::nullopt;
        answer += socket->readAll();
        if (answer.size() > 8192)
            return std::nullopt;
    }
    socket->abort();
    return statusOf(answer.left(answer.indexOf("\r\n")));
}

} // namespace BlockingHttpPost
