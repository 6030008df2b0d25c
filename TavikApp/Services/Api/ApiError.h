#pragma once

#include "TavikApp/Utils/HttpFailure.h"

#include <QNetworkReply>
#include <QString>
#include <optional>

// The failures of the backend client (ApiService), in the family of every
// outside request; descriptions are English, for log lines and status texts.
// Callers that only report take HttpFailure.
namespace Api {

using Failure = HttpFailure;

// The backend client's own error.
class ApiError final : public Failure
{
public:
    enum class Kind { invalidURL, httpStatus, invalidResponse, emptyResponse };

    // The path was refused, or joined to the base URL gave no acceptable URL.
    static ApiError invalidURL(const QString& path);
    // A status outside 200 to 299; the body as text, absent when it is not UTF-8.
    static ApiError httpStatus(int statusCode, const std::optional<QString>& body);
    // No HTTP answer.
    static ApiError invalidResponse();
    // A 2xx answer without a body where a record was expected.
    static ApiError emptyResponse();

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    int statusCode() const { return m_statusCode; }
    const std::optional<QString>& body() const { return m_body; }

    // The body of an httpStatus never enters it.
    QString description() const override;
    // httpStatus: the status and the body, empty when it is not UTF-8.
    std::optional<Status> httpStatus() const override;

private:
    explicit ApiError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_path;
    int m_statusCode = 0;
    std::optional<QString> m_body;
};

// The transfer did not complete: no connection, a time-out, a redirect to
// another origin, an answer cut short. The text names the operation.
class TransportError final : public HttpTransportError
{
public:
    TransportError(QString operation, QNetworkReply::NetworkError code);
    TransportError(QString operation, const HttpTransportError& cause);
    QString description() const override;

private:
    QString m_operation;
};

// A 2xx answer that is not the record the operation expects; the detail is
// what the reader found, e.g. "\"isCompleted\": expected a boolean".
class DecodingError final : public HttpDecodingError
{
public:
    DecodingError(QString operation, QString detail);
    QString description() const override;

private:
    QString m_operation;
};

// A 2xx answer past the operation's cap, cut off unread. The text names the
// operation and the cap.
class TooLargeError final : public HttpTooLargeError
{
public:
    TooLargeError(QString operation, qint64 limit);
    QString description() const override;

private:
    QString m_operation;
};

// A record that JSON cannot carry (a number that is not finite); nothing was sent.
class EncodingError final : public Failure
{
public:
    EncodingError(QString operation, QString detail);
    QString description() const override;

private:
    QString m_operation;
    QString m_detail;
};

// A local file the operation was to send could not be read; nothing was sent.
class FileError final : public Failure
{
public:
    FileError(QString operation, QString reason);
    QString description() const override;

private:
    QString m_operation;
    QString m_reason;
};

} // namespace Api
