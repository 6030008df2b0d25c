#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;
class QSocketNotifier;
class ScheduledJob;

// One running program per user: the first start holds a lock on
// "instance.lock" in the support folder (flock, released by the kernel
// when the process ends, however it ends) and listens on "instance.sock"
// beside it; a later start finds the lock taken, asks the running program
// over the socket to show its windows, and exits without opening the store
// or any other file of the program. A running program that is ending lets
// the lock go: the later start that waits for it then takes the lock and runs.
//
// The running program answers only the user's own processes (SO_PEERCRED),
// a few at a time, each for a few seconds; when it runs out of descriptors
// it keeps listening and accepts again once it can.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // This process holds the lock and answers later starts.
        primary,
        // Another process holds it.
        secondary,
        // No support folder: nothing to guard, and no store file either.
        unguarded,
    };

    static inline const QString lockName = QStringLiteral("instance.lock");
    static inline const QString socketName = QStringLiteral("instance.sock");
    static inline const QByteArray showRequest = QByteArrayLiteral("show\n");
    static inline const QByteArray showAnswer = QByteArrayLiteral("ok\n");
    // Later starts served at once; a further one is closed.
    static constexpr int maxClients = 8;
    // A later start that has not asked within this time is closed.
    static constexpr int clientTimeoutMs = 3000;

    // `folder` is the support folder (empty: unguarded).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, and as primary starts listening.
    Role claim();
    Role role() const { return m_role; }
    // Primary: "instance.sock" takes connections.
    bool isListening() const { return m_listenFd >= 0; }

    // Secondary: asks the running program to show itself; `done(true)` once
    // it answered, `done(false)` when it did not within `timeoutMs` in all
    // (connecting, asking and the answer). While nobody listens, or the
    // program closes without an answer, it tries again every 100 ms: the
    // program may be starting or ending. Whenever the lock is free it takes
    // it instead, as `claim()` does, and says `claimed()`.
    void askRunningToShow(int timeoutMs);

Q_SIGNALS:
    // Primary: a later start asked for the windows.
    void showRequested();
    void done(bool answered);
    // The running program ended while this one asked: this one is primary now.
    void claimed();

private:
    void listen();
    void acceptClients();
    void serve(int fd);
    void tryConnect();
    // Retries, or takes the lock when the running program has let it go.
    void tryAgain();
    bool takeFreeLock();
    enum class Outcome { noAnswer, answered, claimed };
    void finish(Outcome outcome);

    QString m_folder;
    Role m_role = Role::unguarded;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_acceptNotifier = nullptr;
    bool m_acceptFailing = false;
    int m_clients = 0;

    QPointer<QLocalSocket> m_asking;
    QPointer<ScheduledJob> m_deadline;
    QPointer<ScheduledJob> m_retry;
    bool m_finished = false;
};
