#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The browser bridge's local socket: a Unix-domain stream socket that the
// native host writes browser events to, one JSON line per event ended by a
// line feed. Nothing is written back.
//
// A worker thread of its own sets the socket up and runs a poll() loop over
// the listening socket and every client, reading without blocking, 4,096
// bytes per client per turn, so no client holds up another. Each non-empty
// line goes, in order, to `onEvent` on the thread of this object (the main
// thread), by a queued call that takes the lines gathered meanwhile under a
// lock. A connection whose unsplit bytes exceed maxIPCMessageBytes is
// closed; an unterminated rest at the end of a connection is dropped.
//
// Only the user's own processes get in: the folder is made 0700 and the
// socket 0600 (bound under umask 0177), and a peer of another uid
// (SO_PEERCRED) is closed at once. A live socket at the path is never taken
// over: another server listening there makes start() fail.
class SocketServer : public QObject
{
    Q_OBJECT

public:
    using EventHandler = std::function<void(const QByteArray& line)>;

    // Linux's sun_path, with the terminating zero.
    static constexpr qsizetype pathCapacity = 108;

    SocketServer(QString socketPath, EventHandler onEvent, QObject* parent = nullptr);
    // Stops the server.
    ~SocketServer() override;

    QString socketPath() const { return m_socketPath; }

    // Starts the worker, which sets the socket up and listens; returns at
    // once. Does nothing while running.
    void start();
    // Ends the worker (it closes every connection) and waits for it, then
    // removes the socket file when this server made it. Lines read before
    // are still handed over, later, on this object's thread.
    void stop();

    // From start() until stop() or a failed set-up.
    bool isRunning() const { return m_running.load(); }
    // The socket takes connections.
    bool isListening() const { return m_listening.load(); }

private:
    Q_INVOKABLE void deliverPending();
    void runLoop(int wakeFd);
    bool setUp();
    void cleanupSetupFailure(int fd);
    void hand(std::vector<QByteArray>&& lines);

    const QString m_socketPath;
    const EventHandler m_onEvent;
    std::thread m_worker;
    int m_wakeFd = -1;
    std::atomic<int> m_listenFd{-1};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_listening{false};
    // This server bound the file at the path (so it may remove it).
    std::atomic<bool> m_bound{false};

    std::mutex m_pendingLock;
    std::vector<QByteArray> m_pending;
};
