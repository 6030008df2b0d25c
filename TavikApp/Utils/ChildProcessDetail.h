#pragma once

// The pieces ChildProcess::run and FedChild share; not for other callers.

#include "UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace ChildProcess::detail {

// A file descriptor closed when it goes.
using Fd = UniqueFd;

struct Pipe
{
    Fd read;
    Fd write;
};

// Close-on-exec, stretched to 1 MiB, the end we keep non-blocking.
enum class Keep { readEnd, writeEnd };
Pipe makePipe(Keep keep);

// Readable once the child has ended; -1 when the kernel has none.
int openPidFd(pid_t pid);

// Our child's status once it has ended (the signal's number for one ended
// by a signal; -1 when collected elsewhere); nothing while it runs.
std::optional<int> reap(pid_t pid, bool block);

// Starts `path` with the arguments and environment ("KEY=value") and the
// three descriptors as its standard streams (-1: the program's own).
// Throws PlatformError.
pid_t spawn(const QString& path, const QStringList& arguments, const QStringList& environment, int inFd, int outFd,
            int errFd);

} // namespace ChildProcess::detail
