#pragma once

#include "TavikApp/Utils/UnixSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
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
// line goes, in order, into a queue that this object's thread (the main
// thread) takes from. A connection whose unsplit bytes exceed
// maxIPCMessageBytes is closed; an unterminated rest at the end of a
// connection is dropped.
//
// Bounded whoever the clients are: at most `maxClients` connections (a
// further one takes the place of the longest-silent client, whose peer finds
// its next write refused; none is let in while the queue is full), and a client that holds a partial line
// and sends nothing for `silenceTimeout` (Clock time) is closed. When the
// queue is full no client is read until the main thread has taken half of
// it, so senders wait in their writes instead of memory growing.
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
    using ReadyHandler = std::function<void()>;

    static constexpr qsizetype pathCapacity = UnixSocket::pathCapacity;

    struct Limits
    {
        qsizetype maxClients = 64;
        qsizetype maxQueuedLines = 10'000;
        qsizetype maxQueuedBytes = 16 * 1024 * 1024;
        std::chrono::milliseconds silenceTimeout = std::chrono::seconds(60);
    };

    // Every line goes to `onEvent` as soon as this object's thread turns.
    SocketServer(QString socketPath, EventHandler onEvent, QObject* parent = nullptr);
    // Lines wait for takeLine(); `onReady` runs on this object's thread
    // when the queue stops being empty. Take until takeLine() says there is
    // none: until then no further call comes.
    SocketServer(QString socketPath, ReadyHandler onReady, Limits limits, QObject* parent = nullptr);
    // Stops the server.
    ~SocketServer() override;

    QString socketPath() const { return m_socketPath; }
    const Limits& limits() const { return m_limits; }

    // Starts the worker, which sets the socket up and listens; returns at
    // once. Does nothing while running.
    void start();
    // Ends the worker and waits for it: connects are refused from then on,
    // the complete lines the clients (and those still in the backlog) wrote
    // join the queue, then every connection is closed.
    // Removes the socket file when this server made it. The queue stays
    // for takeLine().
    void stop();

    // From start() until stop() or a failed set-up.
    bool isRunning() const { return m_running.load(); }
    // The socket takes connections.
    bool isListening() const { return m_listening.load(); }

    // The oldest queued line; false when none waits. This object's thread only.
    bool takeLine(QByteArray* line);
    qsizetype queuedLines() const;

    // Every byte the clients have written until now, also those still
    // unread in their sockets and in connections waiting to be accepted,
    // goes into the queue before any byte written later: a journal taken
    // just before holds what its hosts wrote after those bytes. Until the
    // lines they make are all taken, holdsLinesAhead() is true, and
    // takeLine() may give nothing while they are still being read; the
    // ready call comes when they are.
    void markSent();
    bool holdsLinesAhead() const;

    // For tests: the most lines and bytes the queue has held at once, and
    // the clients connected now.
    qsizetype peakQueuedLines() const;
    qsizetype peakQueuedBytes() const;
    qsizetype clientCount() const { return m_clientCount.load(); }

private:
    struct Client;

    Q_INVOKABLE void deliverPending();
    void runLoop(int wakeFd);
    // A connection of the user's from the listening socket.
    void acceptClient(int fd);
    // The mark's bytes are all queued: the lines ahead are known.
    bool finishMark();
    // At the stop: the mark's bytes go into the queue before the rest.
    void queueMarkedBytes();
    bool setUp();
    void cleanupSetupFailure(int fd);
    // Moves the complete lines at the front of the client's buffer to the
    // queue while it has room (always when `ignoreLimits`); false when
    // lines had to stay for lack of room.
    bool cutLines(Client& client, bool ignoreLimits);
    bool queueHasRoom() const;
    // Appends what was read to the client's buffer; false when a line grows
    // over maxIPCMessageBytes (the client is closed, its bytes dropped).
    bool takeBytes(Client& client, const char* bytes, qsizetype size);
    // Closes a client without losing what its peer wrote: its writes fail
    // from now on, and the complete lines it sent join the queue.
    void drainAndClose(Client& client);

    const QString m_socketPath;
    const EventHandler m_onEvent;
    const ReadyHandler m_onReady;
    const Limits m_limits;
    std::thread m_worker;
    int m_wakeFd = -1;
    std::atomic<int> m_listenFd{-1};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_listening{false};
    // This server bound the file at the path (so it may remove it).
    std::atomic<bool> m_bound{false};
    std::atomic<qsizetype> m_clientCount{0};

    // Held by the worker while it handles a turn and by markSent().
    std::mutex m_clientsLock;
    std::vector<Client> m_clients;
    // A mark whose bytes are not all read yet: no other byte is read meanwhile.
    bool m_markReading = false;

    mutable std::mutex m_pendingLock;
    std::deque<QByteArray> m_pending;
    qsizetype m_pendingBytes = 0;
    qsizetype m_peakLines = 0;
    qsizetype m_peakBytes = 0;
    // A call of deliverPending is queued or the taker has not emptied the queue yet.
    bool m_notified = false;
    // The worker reads no client until the taker has made room.
    bool m_readPaused = false;
    // Lines queued and taken since the start, and how many had been queued
    // when the latest mark's bytes were all read.
    qint64 m_queuedTotal = 0;
    qint64 m_takenTotal = 0;
    qint64 m_aheadEnd = 0;
    bool m_aheadPending = false;
};
