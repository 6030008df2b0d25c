#pragma once

#include <QByteArray>
#include <optional>
#include <sys/types.h>

// What the program's two local sockets ("host.sock", "instance.sock") share:
// a listening Unix-domain stream socket that only the user can reach, and
// the check of who is at the other end.
namespace UnixSocket {

// Linux's sun_path, with the terminating zero.
inline constexpr qsizetype pathCapacity = 108;

struct Listener
{
    enum class Failure { none, pathTooLong, socket, bind, listen };
    // Listening, non-blocking and close-on-exec; -1 on failure.
    int fd = -1;
    Failure failure = Failure::none;
    // errno of the failing call.
    int error = 0;
};

// Binds `path` (whatever is there must be gone) and listens. The file is
// born 0600, bound under umask 0177, so there is no moment in which others
// could connect. On failure nothing is left open; a file bound before a
// failing listen() is the caller's to remove.
Listener listen(const QByteArray& path, int backlog);

// Whether a server listens at `path`: a stale socket refuses, a live one
// takes the connection (or, with a full backlog, asks to wait).
bool someoneListens(const QByteArray& path);

// The uid of the process at the other end of a connected socket (SO_PEERCRED).
std::optional<uid_t> peerUid(int fd);

} // namespace UnixSocket
