#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// Child processes of the program: started with posix_spawn from an absolute
// path with a list of arguments (never through a shell), both output
// streams drained while they run (poll), and collected (waitpid). Blocking:
// run them off the main thread. Any thread may call.
namespace ChildProcess {

// The environment every child gets: the program's own without its secrets
// (every "TAVIK_APP_*" variable, "GEMINI_API_KEY", "GOOGLE_API_KEY",
// "GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_CLIENT_SECRET") and with only the
// absolute folders of PATH (an empty or relative entry names whatever the
// working folder holds); `pathFolders` are added at the end of PATH.
// "KEY=value" entries.
QStringList environment(const QStringList& pathFolders = {});

// The program `name` in the absolute folders of PATH, in their order (a
// relative entry is skipped, as above); absent when none holds it as an
// executable file.
std::optional<QString> findOnPath(const QString& name);

struct Run
{
    QString path; // absolute
    QStringList arguments;
    QStringList environment = ChildProcess::environment();
    // Ends the run when the clock (Clock::now) passes start + timeout.
    std::optional<double> timeoutSeconds;
    // The longest wait between two looks at the clock.
    std::chrono::milliseconds pollInterval{500};
    // Keep what the child writes to its standard output (else only count it).
    bool keepStandardOutput = false;
    // Called on every look at the clock while the child runs, with the bytes
    // read so far from its standard output and standard error.
    std::function<void(qint64 outputBytes, qint64 errorBytes)> onWake;
};

struct Outcome
{
    // The exit status; for a child ended by a signal, the signal's number.
    int status = 0;
    // The time-out passed: the child was sent SIGTERM and is left to
    // collectLater(); `status` means nothing then.
    bool timedOut = false;
    QByteArray standardError;  // all of it
    QByteArray standardOutput; // with keepStandardOutput only
    qint64 standardOutputBytes = 0;
};

// Runs the child to its end or its time-out. Throws PlatformError when it
// cannot be started (missing, not executable, out of processes).
Outcome run(const Run& run);

// For a child asked to end that may not listen: collects it when it ends,
// or sends SIGKILL `grace` later (by Clock::now) and collects it then. Returns
// at once; a thread of its own waits.
void collectLater(qint64 pid, std::chrono::milliseconds grace);

// Starts a program that outlives the call (a browser) with its standard
// streams on /dev/null; a thread of its own collects it when it ends.
// Returns its process id. Throws PlatformError when it cannot be started.
qint64 startDetached(const QString& path, const QStringList& arguments);

// How long collectLater() gives a timed-out child before SIGKILL.
inline constexpr std::chrono::milliseconds terminateGrace{5000};

} // namespace ChildProcess
