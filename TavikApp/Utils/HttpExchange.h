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

// One request and its answer. Redirects are followed within the origin only
// (every request here carries a token, a key, a code or the user's words);
// the whole request is bounded by a deadline of our own (ReplyTimeout),
// beside Qt's bound on silence.
namespace HttpExchange {

using Headers = QList<QPair<QByteArray, QByteArray>>;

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

struct Limits
{
    int deadlineMs = 60'000;
    int silenceMs = -1; // Qt's transfer time-out; -1 keeps Qt's default
    qint64 maxBodyBytes = -1; // an answer announced or grown past it is cut off; -1: none
    InFlight* inFlight = nullptr; // must outlive the call, or go with the manager
};

struct Response
{
    std::optional<int> status; // absent: no HTTP answer
    Headers headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError; // one of the HTTP layer (above 199) or none
};

// The requests of one owner still under way, aborted together when it
// goes: each then fails as cancelled.
class InFlight : public QObject
{
public:
    using QObject::QObject;
    void abortAll();

private:
    friend QCoro::Task<Response> send(QNetworkAccessManager*, Request, Limits);
    QSet<QNetworkReply*> m_replies;
};

// Fails with HttpTooLargeError past the size cap, or with HttpTransportError:
// OperationCanceledError when the reply went before it ended, TimeoutError
// past the deadline, else a network or proxy failure. Any HTTP status is a Response for the caller to judge.
QCoro::Task<Response> send(QNetworkAccessManager* network, Request request, Limits limits);

} // namespace HttpExchange
