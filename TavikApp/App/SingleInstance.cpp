#include "SingleInstance.h"

#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/UnixSocket.h"

#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcInstance, "tavik.app.instance", QtInfoMsg)

namespace {

constexpr qsizetype maxRequestBytes = 64;
constexpr int backlog = 16;
constexpr auto retryDelay = 100ms;
// Out of descriptors: accepting is tried again after this pause.
constexpr auto acceptRetryDelay = 100ms;

// One later start being served: its request read, the answer written.
class InstanceClient : public QObject
{
public:
    InstanceClient(int fd, SingleInstance* instance)
        : QObject(instance)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, instance] { readRequest(instance); });
    }
    ~InstanceClient() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    void readRequest(SingleInstance* instance)
    {
        char bytes[maxRequestBytes];
        const ssize_t got = ::recv(m_fd, bytes, size_t(maxRequestBytes - m_request.size()), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0)
            return close();
        m_request.append(bytes, got);
        const qsizetype feed = m_request.indexOf('\n');
        if (feed < 0) {
            if (m_request.size() >= maxRequestBytes)
                close();
            return;
        }
        if (m_request.left(feed + 1) == SingleInstance::showRequest) {
            qCDebug(lcInstance) << "a later start asked for the windows";
            Q_EMIT instance->showRequested();
            // A fresh socket's buffer takes three bytes at once.
            [[maybe_unused]] const ssize_t sent = ::send(m_fd, SingleInstance::showAnswer.constData(),
                                                         size_t(SingleInstance::showAnswer.size()), MSG_NOSIGNAL);
        }
        close();
    }
    void close()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_request;
};

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_acceptNotifier;
        ::close(m_listenFd);
        // Removed while the lock is still ours.
        ::unlink(QFile::encodeName(m_folder + u'/' + socketName).constData());
    }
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
    const QByteArray path = QFile::encodeName(m_folder + u'/' + socketName);
    // Whatever is at the path was left by an instance that ended: the lock is ours.
    ::unlink(path.constData());
    const UnixSocket::Listener listener = UnixSocket::listen(path, backlog);
    if (listener.fd < 0) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << strerror(listener.error);
        ::unlink(path.constData());
        return;
    }
    m_listenFd = listener.fd;
    m_acceptNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
}

void SingleInstance::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the later start waits in the
            // backlog, and the socket stays, unlike QLocalServer's.
            if (!std::exchange(m_acceptFailing, true))
                qCWarning(lcInstance) << "cannot accept a later start:" << strerror(error);
            m_acceptNotifier->setEnabled(false);
            Scheduler::instance().singleShot(u"SingleInstance.acceptRetry"_s, acceptRetryDelay, this, [this] {
                m_acceptNotifier->setEnabled(true);
                acceptClients();
            });
            return;
        }
        m_acceptFailing = false;
        const std::optional<uid_t> peer = UnixSocket::peerUid(fd);
        if (peer != ::geteuid()) {
            qCWarning(lcInstance) << "refused a later start of uid" << (peer ? qint64(*peer) : -1);
            ::close(fd);
            continue;
        }
        if (m_clients >= maxClients) {
            ::close(fd);
            continue;
        }
        serve(fd);
    }
}

void SingleInstance::serve(int fd)
{
    auto* client = new InstanceClient(fd, this);
    ++m_clients;
    connect(client, &QObject::destroyed, this, [this] { --m_clients; });
    Scheduler::instance().singleShot(u"SingleInstance.clientTimeout"_s, std::chrono::milliseconds(clientTimeoutMs),
                                     client, [client] { client->deleteLater(); });
}

void SingleInstance::askRunningToShow(int timeoutMs)
{
    m_finished = false;
    m_deadline = Scheduler::instance().singleShot(u"SingleInstance.answerDeadline"_s,
                                                  std::chrono::milliseconds(timeoutMs), this, [this] {
                                                      // The program may have ended just now.
                                                      finish(takeFreeLock() ? Outcome::claimed : Outcome::noAnswer);
                                                  });
    tryConnect();
}

void SingleInstance::tryConnect()
{
    if (m_finished)
        return;
    auto* socket = new QLocalSocket(this);
    m_asking = socket;
    auto connected = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::connected, socket, [socket, connected] {
        *connected = true;
        socket->write(showRequest);
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxRequestBytes)
                finish(Outcome::noAnswer);
            return;
        }
        finish(socket->readLine(maxRequestBytes) == showAnswer ? Outcome::answered : Outcome::noAnswer);
    });
    // Closed unanswered: the program is ending (or has later starts enough).
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        if (m_finished)
            return;
        socket->disconnect(this);
        socket->deleteLater();
        tryAgain();
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket, connected] {
        if (*connected)
            return; // a connection that breaks ends with its disconnection
        socket->disconnect(this);
        socket->deleteLater();
        tryAgain();
    });
    socket->connectToServer(m_folder + u'/' + socketName);
}

bool SingleInstance::takeFreeLock()
{
    if (claim() == Role::primary)
        return true;
    m_role = Role::secondary; // still asking, whatever kept the lock from it
    return false;
}

void SingleInstance::tryAgain()
{
    if (m_finished)
        return;
    if (takeFreeLock())
        return finish(Outcome::claimed);
    m_retry = Scheduler::instance().singleShot(u"SingleInstance.retry"_s, retryDelay, this, [this] { tryConnect(); });
}

void SingleInstance::finish(Outcome outcome)
{
    if (std::exchange(m_finished, true))
        return;
    for (ScheduledJob* job : {m_deadline.data(), m_retry.data()}) {
        if (job)
            job->cancel();
    }
    if (m_asking) {
        m_asking->disconnect(this);
        m_asking->abort();
        m_asking->deleteLater();
    }
    if (outcome == Outcome::claimed) {
        qCDebug(lcInstance) << "the running program ended: this start runs";
        Q_EMIT claimed();
    } else {
        Q_EMIT done(outcome == Outcome::answered);
    }
}
