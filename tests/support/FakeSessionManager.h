#pragma once

#include <QString>
#include <memory>

// A session manager as a desktop session runs one (XSMP over ICE, libSM's
// own side of it) in the test's thread, reached through a local socket
// only: a program started with SESSION_MANAGER = address() registers with
// it at its start, and die() ends the session for it, as the session's end
// does. One at a time in a process (libSM's registration is process-wide).
class FakeSessionManager
{
public:
    FakeSessionManager();
    ~FakeSessionManager();
    FakeSessionManager(const FakeSessionManager&) = delete;
    FakeSessionManager& operator=(const FakeSessionManager&) = delete;

    bool isListening() const;
    QString address() const;
    // Clients registered and still connected.
    qsizetype registered() const;
    // Die to every registered client.
    void die();

    struct State;

private:
    std::unique_ptr<State> m_state;
};
