#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user: the first start holds a lock on
// "instance.lock" in the support folder (flock, released by the kernel
// when the process ends, however it ends) and listens on "instance.sock"
// beside it; a later start finds the lock taken, asks the running program
// over the socket to show its windows, and exits without opening the store
// or any other file of the program.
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

    // `folder` is the support folder (empty: unguarded).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, and as primary starts listening.
    Role claim();
    Role role() const { return m_role; }

    // Secondary: asks the running program to show itself; `done(true)` once
    // it answered, `done(false)` when it could not be reached within
    // `timeoutMs` (it may be starting or ending: tried every 100 ms).
    void askRunningToShow(int timeoutMs);

Q_SIGNALS:
    // Primary: a later start asked for the windows.
    void showRequested();
    void done(bool answered);

private:
    void listen();
    void tryConnect(int attemptsLeft);

    QString m_folder;
    Role m_role = Role::unguarded;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};
