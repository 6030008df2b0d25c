#include "TlsUpdateServer.h"

#include "TavikApp/Utils/ChildProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBlock = 262'144;
constexpr qint64 kChunk = 65'536;
constexpr qint64 kBacklog = 1'048'576;

struct Authority
{
    bool ok = false;
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey key;
};

bool openssl(const QStringList& arguments, const QString& folder)
{
    ChildProcess::Run run{.path = u"/usr/bin/openssl"_s, .arguments = arguments};
    run.arguments.replaceInStrings(u"@"_s, folder + u'/');
    const ChildProcess::Outcome outcome = ChildProcess::run(run);
    if (outcome.status != 0)
        qWarning("openssl %s: %s", qPrintable(arguments.value(0)), outcome.standardError.constData());
    return outcome.status == 0;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Authority& authority()
{
    static const Authority made = [] {
        Authority a;
        QTemporaryDir dir;
        const QString d = dir.path();
        QFile ext(d + u"/ext.cnf"_s);
        if (!ext.open(QIODevice::WriteOnly))
            return a;
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n");
        ext.close();
        const QStringList ec{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
        a.ok = openssl(QStringList{u"req"_s, u"-x509"_s} + ec
                           + QStringList{u"-keyout"_s, u"@ca.key"_s, u"-out"_s, u"@ca.crt"_s, u"-days"_s, u"3"_s,
                                         u"-subj"_s, u"/CN=tavik-app test authority"_s, u"-addext"_s,
                                         u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                         u"keyUsage=critical,keyCertSign,cRLSign"_s},
                       d)
            && openssl(QStringList{u"req"_s} + ec
                           + QStringList{u"-keyout"_s, u"@server.key"_s, u"-out"_s, u"@server.csr"_s, u"-subj"_s,
                                         u"/CN=localhost"_s},
                       d)
            && openssl({u"x509"_s, u"-req"_s, u"-in"_s, u"@server.csr"_s, u"-CA"_s, u"@ca.crt"_s, u"-CAkey"_s,
                        u"@ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, u"@server.crt"_s, u"-days"_s, u"2"_s,
                        u"-extfile"_s, u"@ext.cnf"_s},
                       d);
        if (!a.ok)
            return a;
        a.ca = QSslCertificate(readFile(d + u"/ca.crt"_s));
        a.server = QSslCertificate(readFile(d + u"/server.crt"_s));
        a.key = QSslKey(readFile(d + u"/server.key"_s), QSsl::Ec);
        a.ok = !a.ca.isNull() && !a.server.isNull() && !a.key.isNull();
        return a;
    }();
    return made;
}

const QByteArray& block()
{
    static const QByteArray b = [] {
        QByteArray out(kBlock, Qt::Uninitialized);
        for (qint64 i = 0; i < kBlock; ++i)
            out[i] = char(i % 251);
        return out;
    }();
    return b;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

struct TlsUpdateServer::Connection
{
    QPointer<QSslSocket> socket;
    QByteArray buffer;
    bool answering = false;
    QString path;
    Answer answer;
    qint64 total = 0;  // body bytes to send
    qint64 offset = 0; // body bytes sent
    bool stalled = false;
};

TlsUpdateServer::TlsUpdateServer(QObject* parent) : QObject(parent)
{
    const Authority& a = authority();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(a.server);
    config.setPrivateKey(a.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    if (m_server.listen(QHostAddress::LocalHost, 0))
        m_port = m_server.serverPort();
}

TlsUpdateServer::~TlsUpdateServer()
{
    for (const auto& connection : m_connections) {
        if (connection->socket)
            connection->socket->disconnect(this);
    }
}

bool TlsUpdateServer::trustTestAuthority()
{
    const Authority& a = authority();
    if (!a.ok)
        return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!config.caCertificates().contains(a.ca)) {
        config.addCaCertificate(a.ca);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    return true;
}

QUrl TlsUpdateServer::url(const QString& path) const
{
    QUrl u;
    u.setScheme(u"https"_s);
    u.setHost(u"localhost"_s);
    u.setPort(m_port);
    u.setPath(path);
    return u;
}

void TlsUpdateServer::setAnswer(const QString& path, const Answer& answer)
{
    m_answers.insert(path, answer);
}

QList<TestBackend::Request> TlsUpdateServer::requests(const QString& path) const
{
    QList<TestBackend::Request> out;
    for (const auto& request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

bool TlsUpdateServer::stalled() const
{
    for (const auto& connection : m_connections) {
        if (connection->stalled)
            return true;
    }
    return false;
}

void TlsUpdateServer::resume()
{
    for (const auto& connection : m_connections) {
        if (connection->stalled) {
            connection->stalled = false;
            connection->answer.stallAt = -1;
            pump(connection);
        }
    }
}

QByteArray TlsUpdateServer::generatedBody(qint64 size)
{
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out.append(block().constData(), std::min<qint64>(kBlock, size - out.size()));
    return out;
}

QByteArray TlsUpdateServer::generatedSha256Hex(qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 done = 0; done < size; done += kBlock)
        hash.addData(QByteArrayView(block()).first(std::min<qint64>(kBlock, size - done)));
    return hash.result().toHex();
}

void TlsUpdateServer::accept()
{
    while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        socket->setParent(this);
        m_connections.append(connection);
        connect(socket, &QSslSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, connection] { pump(connection); });
        connect(socket, &QSslSocket::disconnected, this, [this, connection] {
            m_connections.removeAll(connection);
            if (connection->socket)
                connection->socket->deleteLater();
        });
        readFrom(connection);
    }
}

void TlsUpdateServer::readFrom(const std::shared_ptr<Connection>& connection)
{
    QSslSocket* socket = connection->socket;
    if (!socket)
        return;
    connection->buffer += socket->readAll();
    if (connection->answering)
        return;
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = connection->buffer.first(end);
    connection->buffer.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    TestBackend::Request request;
    request.method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    request.path = target.path();
    request.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.first(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    m_requests.append(request);

    const Answer answer = m_answers.value(request.path, Answer{.status = 404, .body = "missing"});
    connection->answering = true;
    connection->path = request.path;
    connection->answer = answer;
    connection->total = answer.generatedBytes >= 0 ? answer.generatedBytes : answer.body.size();
    connection->offset = 0;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    if (answer.announceLength)
        out += "Content-Length: " + QByteArray::number(connection->total) + "\r\n";
    else
        out += "Connection: close\r\n";
    out += "\r\n";
    socket->write(out);
    pump(connection);
}

void TlsUpdateServer::pump(const std::shared_ptr<Connection>& connection)
{
    QSslSocket* socket = connection->socket;
    if (!socket || !connection->answering || connection->stalled)
        return;
    while (connection->offset < connection->total
           && socket->encryptedBytesToWrite() + socket->bytesToWrite() < kBacklog) {
        qint64 size = std::min(kChunk, connection->total - connection->offset);
        const qint64 stallAt = connection->answer.stallAt;
        if (stallAt >= 0 && connection->offset + size > stallAt)
            size = stallAt - connection->offset;
        if (size <= 0) {
            connection->stalled = true;
            return;
        }
        if (connection->answer.generatedBytes >= 0) {
            const qint64 at = connection->offset % kBlock;
            size = std::min(size, kBlock - at);
            socket->write(block().constData() + at, size);
        } else {
            socket->write(connection->answer.body.constData() + connection->offset, size);
        }
        connection->offset += size;
        m_sent[connection->path] += size;
    }
    if (connection->offset < connection->total)
        return;
    connection->answering = false;
    if (!connection->answer.announceLength) {
        socket->disconnectFromHost();
        return;
    }
    if (!connection->buffer.isEmpty())
        readFrom(connection);
}
