// One program per user: a later start is answered by the running one, waits
// a bounded time for one that does not answer, and only the user's own
// processes are answered; out of descriptors, the running one keeps its socket.
#include "support/FakeScheduler.h"
#include "support/ForeignPeer.h"
#include "support/TempHome.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/App/SingleInstance.h"
#include "TavikApp/Utils/UnixSocket.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The lowest descriptor number not in use.
int lowestFreeFd()
{
    int fd = 0;
    while (::fcntl(fd, F_GETFD) != -1)
        ++fd;
    return fd;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void laterStartIsAnswered();
    void laterStartWaitsABoundedTime_data();
    void laterStartWaitsABoundedTime();
    void laterStartRunsWhenTheFirstEnds_data();
    void laterStartRunsWhenTheFirstEnds();
    void otherUsersAreNotAnswered();
    void keepsListeningWhenOutOfDescriptors();

private:
    QString socketPath() const { return m_folder + u'/' + SingleInstance::socketName; }
    // The instance lock, taken as a running program holds it; -1 when it cannot be.
    int takeLock() const
    {
        const int fd = ::open(QFile::encodeName(m_folder + u'/' + SingleInstance::lockName).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::unique_ptr<TempHome> m_home;
    QString m_folder;
};

void TestSingleInstance::init()
{
    m_home = std::make_unique<TempHome>();
    m_folder = m_home->dataHome() + u"/tavik-app"_s;
    QVERIFY(QDir().mkpath(m_folder));
}

void TestSingleInstance::cleanup()
{
    m_home.reset();
}

void TestSingleInstance::laterStartIsAnswered()
{
    SingleInstance running(m_folder);
    QCOMPARE(running.claim(), SingleInstance::Role::primary);
    QVERIFY(running.isListening());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    SingleInstance later(m_folder);
    QCOMPARE(later.claim(), SingleInstance::Role::secondary);
    QSignalSpy done(&later, &SingleInstance::done);
    later.askRunningToShow(3000);
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(shown.size(), 1);
}

void TestSingleInstance::laterStartWaitsABoundedTime_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("stopped: connects, asks, no answer") << true;
    QTest::newRow("nobody listens") << false;
}

void TestSingleInstance::laterStartWaitsABoundedTime()
{
    QFETCH(bool, listening);
    FakeScheduler scheduler;
    // A running program that holds the lock and, stopped, never answers.
    const int lock = takeLock();
    QVERIFY(lock >= 0);
    const auto unlock = qScopeGuard([&] { ::close(lock); });
    const UnixSocket::Listener stopped =
        listening ? UnixSocket::listen(QFile::encodeName(socketPath()), 4) : UnixSocket::Listener{};
    QVERIFY(!listening || stopped.fd >= 0);
    const auto closeListener = qScopeGuard([&] {
        if (stopped.fd >= 0)
            ::close(stopped.fd);
    });

    SingleInstance later(m_folder);
    QCOMPARE(later.claim(), SingleInstance::Role::secondary);
    QSignalSpy done(&later, &SingleInstance::done);
    later.askRunningToShow(3000);
    if (listening) {
        // Connected and asked: the request waits unread, as in a stopped process.
        int pending = -1;
        const auto accepted = [&] {
            if (pending < 0)
                pending = ::accept4(stopped.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            return pending >= 0;
        };
        QTRY_VERIFY(accepted());
        const auto closePending = qScopeGuard([&] { ::close(pending); });
        QByteArray request(16, '\0');
        QTRY_COMPARE(::recv(pending, request.data(), size_t(request.size()), MSG_PEEK | MSG_DONTWAIT),
                     ssize_t(SingleInstance::showRequest.size()));
    }
    scheduler.advance(2999ms);
    QCOMPARE(done.size(), 0);
    scheduler.advance(1ms);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(scheduler.count(u"SingleInstance.retry"_s), 0);
}

void TestSingleInstance::laterStartRunsWhenTheFirstEnds_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("asked, then closed unanswered") << true;
    QTest::newRow("its socket already gone") << false;
}

void TestSingleInstance::laterStartRunsWhenTheFirstEnds()
{
    QFETCH(bool, connected);
    FakeScheduler scheduler;
    // A running program that is ending: it still holds the lock, and
    // answers no more.
    const int lock = takeLock();
    QVERIFY(lock >= 0);
    auto unlock = qScopeGuard([&] { ::close(lock); });
    UnixSocket::Listener ending =
        connected ? UnixSocket::listen(QFile::encodeName(socketPath()), 4) : UnixSocket::Listener{};
    QVERIFY(!connected || ending.fd >= 0);

    SingleInstance later(m_folder);
    QCOMPARE(later.claim(), SingleInstance::Role::secondary);
    QSignalSpy done(&later, &SingleInstance::done);
    QSignalSpy claimed(&later, &SingleInstance::claimed);
    later.askRunningToShow(3000);
    if (connected) {
        int asking = -1;
        QVERIFY(TestWait::until(
            [&] { return (asking = ::accept4(ending.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0; }));
        // Its end: the connection, the socket, then the lock.
        ::close(asking);
        ::close(ending.fd);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    // It tries again while the lock is still held,
    QTRY_COMPARE(scheduler.count(u"SingleInstance.retry"_s), 1);
    QCOMPARE(later.role(), SingleInstance::Role::secondary);
    unlock.dismiss();
    ::close(lock);
    // and once it is free, takes it and runs.
    QVERIFY(scheduler.fire(u"SingleInstance.retry"_s));
    QTRY_COMPARE(claimed.size(), 1);
    QCOMPARE(done.size(), 0);
    QCOMPARE(later.role(), SingleInstance::Role::primary);
    QVERIFY(later.isListening());
    QCOMPARE(scheduler.count(u"SingleInstance.answerDeadline"_s), 0);

    // A start after it is answered by it.
    SingleInstance next(m_folder);
    QCOMPARE(next.claim(), SingleInstance::Role::secondary);
    QSignalSpy answered(&next, &SingleInstance::done);
    next.askRunningToShow(3000);
    QTRY_COMPARE(answered.size(), 1);
    QCOMPARE(answered.first().first().toBool(), true);
}

void TestSingleInstance::otherUsersAreNotAnswered()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    SingleInstance running(m_folder);
    QCOMPARE(running.claim(), SingleInstance::Role::primary);
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    // Let the other user reach the socket at all: only the peer check is left.
    for (QString dir = m_folder; dir.startsWith(m_home->path()); dir = QFileInfo(dir).path())
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(socketPath()).constData(), 0666) == 0);

    const pid_t child = ForeignPeer::start(QFile::encodeName(socketPath()), SingleInstance::showRequest);
    QVERIFY(child > 0);
    ForeignPeer::Exit stranger(child);
    // The running program answers from this event loop.
    QTRY_VERIFY(stranger.ended());
    QCOMPARE(stranger.code(), 0); // closed, and "ok" never said
    QCOMPARE(shown.size(), 0);

    // The user's own later start is still answered.
    UnixSocketClient own(socketPath());
    QVERIFY(own.write(SingleInstance::showRequest));
    QByteArray answer;
    QTRY_COMPARE((answer += own.readAvailable()), SingleInstance::showAnswer);
    QCOMPARE(shown.size(), 1);
}

void TestSingleInstance::keepsListeningWhenOutOfDescriptors()
{
    FakeScheduler scheduler;
    SingleInstance running(m_folder);
    QCOMPARE(running.claim(), SingleInstance::Role::primary);

    // A later start while the program has no descriptor to spare.
    UnixSocketClient later;
    QVERIFY(later.makeSocket());
    rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFreeFd());
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    QVERIFY(later.connectTo(socketPath()));
    QVERIFY(later.write(SingleInstance::showRequest));
    QTRY_COMPARE(scheduler.count(u"SingleInstance.acceptRetry"_s), 1);
    restore.dismiss();
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);

    QVERIFY(running.isListening());
    QVERIFY(QFileInfo::exists(socketPath()));
    QVERIFY(scheduler.fire(u"SingleInstance.acceptRetry"_s));
    QByteArray answer;
    QTRY_COMPARE((answer += later.readAvailable()), SingleInstance::showAnswer);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
