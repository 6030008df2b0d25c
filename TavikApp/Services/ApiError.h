#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

// The failures of the backend client (ApiService). Every operation fails
// with one of these; callers that only report take Api::Failure.
namespace Api {

class Failure : public std::exception
{
public:
    // English, for log lines and status texts.
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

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

private:
    explicit ApiError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_path;
    int m_statusCode = 0;
    std::optional<QString> m_body;
};

// The transfer did not complete: no connection, a time-out, a redirect to
// another origin, an answer cut short.
class TransportError final : public Failure
{
public:
    TransportError(QString operation, QNetworkReply::NetworkError code);
    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const override;

private:
    QString m_operation;
    QNetworkReply::NetworkError m_code;
};

// A 2xx answer that is not the record the operation expects.
class DecodingError final : public Failure
{
public:
    DecodingError(QString operation, QString detail);
    // What the reader found, e.g. "\"isCompleted\": expected a boolean".
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    QString m_operation;
    QString m_detail;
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
