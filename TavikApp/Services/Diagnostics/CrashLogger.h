#pragma once

#include <QString>
#include <QStringList>
#include <exception>

// Turns an exception that nothing caught into one client-error record.
// install() registers a std::terminate handler that describes the exception
// in a few lines, sends the record to the backend at once (the queue lives
// in memory and would die with the process) with a bound of about 2 s, and
// then lets the process end as std::terminate does by default (abort).
// No signal handler, nothing written to disk. The request (URL, user
// headers) and the device fields are prepared by install() and refresh();
// the handler only describes the exception and sends.
class CrashLogger
{
public:
    // Registers the handler once; a handler registered before is replaced.
    static void install();

    // Prepares the request again; runs after every write of the
    // CommunityIdentity, and is for whatever else changes the request (the
    // sign-in token). Does nothing before install().
    static void refresh();

    // Files the description of `exception` through the log queue.
    static void log(const QString& source, const std::exception_ptr& exception);
    // Files `message` as a client-error record without detail.
    static void log(const QString& source, const QString& message);

    // "name=<type>", "reason=<what() or (none)>", then, when `stack` is not
    // empty, "stack:" and one line per frame, innermost first; joined by "\n".
    static QString describe(const std::exception_ptr& exception, const QStringList& stack = {});

    // How long the handler waits for the backend.
    static constexpr int sendTimeoutMs = 2000;
};
