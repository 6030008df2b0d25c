#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace ChildProcess {

// A child fed through its standard input from the caller's thread (the
// audio encoder), started as run() starts one: its standard output goes to
// /dev/null, its standard error is kept. Writing never blocks: what the
// pipe does not take now waits in memory for the next write. One thread.
class FedChild
{
public:
    // Throws PlatformError when it cannot start.
    static std::unique_ptr<FedChild> start(const QString& path, const QStringList& arguments,
                                           const QStringList& environment = ChildProcess::environment());
    // A child still running is killed and collected.
    ~FedChild();
    FedChild(const FedChild&) = delete;
    FedChild& operator=(const FedChild&) = delete;

    // False once the child no longer reads.
    bool write(const QByteArray& data);
    // Hands over what waits, closes the input and waits for the end, at most
    // `timeout` in all; then kills it. Its exit status (the signal's number
    // for one ended by a signal); nothing when it had to be killed.
    std::optional<int> finish(std::chrono::milliseconds timeout);
    // What it wrote to standard error so far (up to 64 KiB).
    QByteArray standardError() const { return m_error; }

private:
    struct Handles;
    FedChild(qint64 pid, std::unique_ptr<Handles> handles);
    void flush();
    void readErrors();

    qint64 m_pid;
    std::unique_ptr<Handles> m_handles;
    QByteArray m_waiting;
    QByteArray m_error;
    bool m_broken = false;
    bool m_ended = false;
};

} // namespace ChildProcess
