#include "SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "tavik.app.instance", QtInfoMsg)

namespace {

constexpr qint64 maxRequestBytes = 64;
constexpr int retryMs = 100;

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file while we still hold the lock
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim()
{
    if (m_folder.isEmpty())
        return m_role = Role::unguarded;
    const QByteArray lockPath = QFile::encodeName(m_folder + u'/' + lockName);
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcInstance) << "cannot open the instance lock:" << strerror(errno);
        return m_role = Role::unguarded;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return m_role = Role::secondary;
        qCWarning(lcInstance) << "cannot take the instance lock:" << strerror(error);
        return m_role = Role::unguarded;
    }
    m_lockFd = fd;
    m_role = Role::primary;
    listen();
    return m_role;
}

void SingleInstance::listen()
{
    const QString path = m_folder + u'/' + socketName;
    // Whatever is at the path was left by an instance that ended: the lock is ours.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine()) {
                    if (client->bytesAvailable() > maxRequestBytes)
                        client->abort();
                    return;
                }
                const QByteArray line = client->readLine(maxRequestBytes);
                if (line == showRequest) {
                    qCDebug(lcInstance) << "a later start asked for the windows";
                    Q_EMIT showRequested();
                    client->write(showAnswer);
                }
                client->disconnectFromServer();
            });
        }
    });
}

void SingleInstance::askRunningToShow(int timeoutMs)
{
    tryConnect(qMax(1, timeoutMs / retryMs));
}

void SingleInstance::tryConnect(int attemptsLeft)
{
    struct Attempt
    {
        bool connected = false;
        bool answered = false;
    };
    auto* socket = new QLocalSocket(this);
    auto attempt = std::make_shared<Attempt>();
    connect(socket, &QLocalSocket::connected, socket, [socket, attempt] {
        attempt->connected = true;
        socket->write(showRequest);
    });
    connect(socket, &QLocalSocket::readyRead, socket, [socket, attempt] {
        if (socket->canReadLine() && socket->readLine(maxRequestBytes) == showAnswer)
            attempt->answered = true;
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, attempt] {
        socket->deleteLater();
        Q_EMIT done(attempt->answered);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket, attempt, attemptsLeft] {
        if (attempt->connected)
            return; // the disconnection ends it
        socket->deleteLater();
        if (attemptsLeft > 1)
            QTimer::singleShot(retryMs, this, [this, attemptsLeft] { tryConnect(attemptsLeft - 1); });
        else
            Q_EMIT done(false);
    });
    socket->connectToServer(m_folder + u'/' + socketName);
}
