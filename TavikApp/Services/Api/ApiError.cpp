#include "ApiError.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace Api {

ApiError ApiError::invalidURL(const QString& path)
{
    ApiError error(Kind::invalidURL);
    error.m_path = path;
    return error;
}

ApiError ApiError::httpStatus(int statusCode, const std::optional<QString>& body)
{
    ApiError error(Kind::httpStatus);
    error.m_statusCode = statusCode;
    error.m_body = body;
    return error;
}

ApiError ApiError::invalidResponse()
{
    return ApiError(Kind::invalidResponse);
}

ApiError ApiError::emptyResponse()
{
    return ApiError(Kind::emptyResponse);
}

QString ApiError::description() const
{
    switch (m_kind) {
    case Kind::invalidURL: return u"Invalid API URL for path: "_s + m_path;
    case Kind::httpStatus: return u"API request failed with HTTP "_s + QString::number(m_statusCode) + u'.';
    case Kind::invalidResponse: return u"API response was not an HTTP response."_s;
    case Kind::emptyResponse: return u"API response body was empty."_s;
    }
    return {};
}

std::optional<HttpFailure::Status> ApiError::httpStatus() const
{
    if (m_kind != Kind::httpStatus)
        return std::nullopt;
    return Status{.code = m_statusCode, .body = m_body.value_or(QString())};
}

TransportError::TransportError(QString operation, QNetworkReply::NetworkError code)
    : HttpTransportError(code)
    , m_operation(std::move(operation))
{
}

TransportError::TransportError(QString operation, const HttpTransportError& cause)
    : HttpTransportError(cause)
    , m_operation(std::move(operation))
{
}

QString TransportError::description() const
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code());
    return m_operation + u": the transfer failed ("_s + QString::fromLatin1(name ? name : "unknown") + u')';
}

DecodingError::DecodingError(QString operation, QString detail)
    : HttpDecodingError(std::move(detail))
    , m_operation(std::move(operation))
{
}

QString DecodingError::description() const
{
    return m_operation + u": the answer could not be read: "_s + detail();
}

TooLargeError::TooLargeError(QString operation, qint64 limit)
    : HttpTooLargeError(limit)
    , m_operation(std::move(operation))
{
}

QString TooLargeError::description() const
{
    return m_operation + u": "_s + HttpTooLargeError::description();
}

EncodingError::EncodingError(QString operation, QString detail)
    : m_operation(std::move(operation))
    , m_detail(std::move(detail))
{
}

QString EncodingError::description() const
{
    return m_operation + u": the request body could not be written: "_s + m_detail;
}

FileError::FileError(QString operation, QString reason) : m_operation(std::move(operation)), m_reason(std::move(reason))
{
}

QString FileError::description() const
{
    return m_operation + u": the file could not be read: "_s + m_reason;
}

} // namespace Api
