#pragma once

#include "HttpFailure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// One request and its answer. Redirects are followed within the origin only
// (every request here carries a token, a key, a code or the user's words);
// the whole request is bounded by a deadline of our own (ReplyTimeout),
// beside Qt's bound on silence.
namespace HttpExchange {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A prepared request's raw headers, in the order they were set.
Headers headersOf(const QNetworkRequest& request);

class InFlight;

struct Request
{
    QByteArray method = "GET";
    QUrl url;
    Headers headers;
    // Absent: a GET or a DELETE goes without a body; any other method sends
    // an empty one.
    std::optional<QByteArray> body;
};

// What a small answer (a record, a token, a manifest) may hold, unless the
// caller sets a cap of its own.
inline constexpr qint64 defaultMaxBodyBytes = 1 << 20;
// What an answer outside 2xx keeps of its body: enough for a server's
// message, never a body that would not end.
inline constexpr qsizetype errorBodyCap = 64 * 1024;

struct Limits
{
    int deadlineMs = 60'000;
    // Set: the deadline is this Scheduler job ("<Owner>.<what>"), which tests
    // fire by name, rather than ReplyTimeout's timer and clock.
    QString deadlineJob;
    int silenceMs = -1; // Qt's transfer time-out; -1 keeps Qt's default
    // A 2xx answer announced or grown past it fails with HttpTooLargeError
    // (a streamed one: any answer); -1: none, for a sink that bounds it.
    qint64 maxBodyBytes = defaultMaxBodyBytes;
    // What Qt holds that was not taken yet; 0: no bound when streamed, 256 KiB otherwise.
    qint64 readBufferBytes = 0;
    InFlight* inFlight = nullptr; // must outlive the call, or go with the manager
};

struct Response
{
    std::optional<int> status; // absent: no HTTP answer
    Headers headers;
    // An answer outside 2xx: its first errorBodyCap bytes at most, cut
    // between UTF-8 characters (the rest is not read).
    QByteArray body;
    // Also when Qt could not inflate it: what came of it, if anything.
    bool bodyCut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError; // one of the HTTP layer (above 199) or none
};

// Where a streamed answer goes as it arrives, so memory does not grow with
// it. A false return ends the request (aborted at the next turn); the sink
// keeps the reason.
class BodySink
{
public:
    virtual ~BodySink() = default;
    // The final head, once: a redirect being followed is none.
    virtual bool head(int status, const Headers& headers) = 0;
    // The next bytes after a head that was taken.
    virtual bool chunk(const QByteArray& bytes) = 0;
};

// The requests of one owner still under way, aborted together when it
// goes: each then fails as cancelled.
class InFlight : public QObject
{
public:
    using QObject::QObject;
    void abortAll();
    // Held until it finishes.
    void track(QNetworkReply* reply);

private:
    QSet<QNetworkReply*> m_replies;
};

// Fails with HttpTooLargeError past the size cap (the body is read as it
// comes, never held past the cap), or with HttpTransportError:
// OperationCanceledError when the reply went before it ended, TimeoutError
// past the deadline, UnknownContentError for a 2xx body whose content
// encoding could not be undone, else a network or proxy failure; it carries the status
// when the answer had begun. Any HTTP status is a Response for the caller to
// judge, an error answer whose encoding could not be undone too (at once, cut).
QCoro::Task<Response> send(QNetworkAccessManager* network, Request request, Limits limits);

// The same with the body handed to `sink` as it comes (the Response holds
// none); the last bytes reach it before a transport failure is thrown.
// `sink` must outlive the call.
QCoro::Task<Response> stream(QNetworkAccessManager* network, Request request, Limits limits, BodySink* sink);

// A header's value, its name compared without case; absent when missing.
std::optional<QByteArray> headerValue(const Headers& headers, QByteArrayView name);

} // namespace HttpExchange
