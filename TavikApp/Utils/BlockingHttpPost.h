#pragma once

#include <QByteArray>
#include <optional>

class QNetworkRequest;

// One HTTP(S) POST over a socket of its own, in the calling thread, without
// an event loop and within a deadline: for a process that is about to end
// and must not run other code of the program meanwhile. Sends the request's
// URL and raw headers with the body, and reads only the status line.
namespace BlockingHttpPost {

// The answer's status code, or absent when no status line arrived in time.
std::optional<int> send(const QNetworkRequest& request, const QByteArray& body, int timeoutMs);

} // namespace BlockingHttpPost
