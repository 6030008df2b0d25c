#pragma once

#include "DescribedError.h"

#include <QNetworkReply>
#include <optional>

// Every failure of a request to a server outside the program. Services
// extend it only with the cases they add; callers catch it.
class HttpFailure : public DescribedError
{
public:
    struct Status
    {
        int code = 0;
        QString body; // the answer's text, or the server's message read from it; empty when none
    };
    // The status of an answer outside 2xx, for the failures that are one; none by default.
    virtual std::optional<Status> httpStatus() const { return std::nullopt; }
};

// The request did not complete: no connection, TLS, the whole-request
// deadline, a redirect to another origin, an answer cut short, a 2xx body
// Qt could not inflate (UnknownContentError, with its status). The text is
// ours for the code, never Qt's error string, which quotes the URL and with
// it any key or code in the query.
class HttpTransportError : public HttpFailure
{
public:
    explicit HttpTransportError(QNetworkReply::NetworkError code, bool pastDeadline = false,
                                std::optional<int> status = std::nullopt)
        : m_code(code)
        , m_pastDeadline(pastDeadline)
        , m_status(status)
    {
    }
    QNetworkReply::NetworkError code() const { return m_code; }
    // TimeoutError by our own deadline, not the network's.
    bool pastDeadline() const { return m_pastDeadline; }
    // The status of an answer that had begun when the request broke off.
    const std::optional<int>& status() const { return m_status; }
    QString description() const override;

private:
    QNetworkReply::NetworkError m_code;
    bool m_pastDeadline;
    std::optional<int> m_status;
};

// A 2xx answer that is not what the request expects: not JSON, a required
// key missing, a value of the wrong kind. Services word it their own way.
class HttpDecodingError : public HttpFailure
{
public:
    explicit HttpDecodingError(QString detail) : m_detail(std::move(detail)) {}
    // What the reader found, e.g. "\"expires_in\": missing".
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    QString m_detail;
};

// The answer grew past the caller's cap and was cut off.
class HttpTooLargeError : public HttpFailure
{
public:
    explicit HttpTooLargeError(qint64 limit) : m_limit(limit) {}
    qint64 limit() const { return m_limit; }
    QString description() const override;

private:
    qint64 m_limit;
};
