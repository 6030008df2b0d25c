#include "AIServiceTypes.h"

using namespace Qt::StringLiterals;

const char* AIServiceFailure::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = description().toUtf8();
    return m_what.constData();
}

AIServiceError::AIServiceError(Kind kind, qint64 code, QString message)
    : m_kind(kind)
    , m_code(code)
    , m_message(std::move(message))
{
}

AIServiceError AIServiceError::nonZeroExit(qint32 exitCode, const QString& message)
{
    return AIServiceError(Kind::nonZeroExit, exitCode, message);
}

AIServiceError AIServiceError::invalidResponse(const QString& message)
{
    return AIServiceError(Kind::invalidResponse, 0, message);
}

AIServiceError AIServiceError::http(int statusCode, const QString& message)
{
    return AIServiceError(Kind::http, statusCode, message);
}

AIServiceError AIServiceError::cliNotFound()
{
    return AIServiceError(Kind::cliNotFound, 0, {});
}

AIServiceError AIServiceError::apiKeyMissing()
{
    return AIServiceError(Kind::apiKeyMissing, 0, {});
}

AIServiceError AIServiceError::timeout()
{
    return AIServiceError(Kind::timeout, 0, {});
}

AIServiceError AIServiceError::empty()
{
    return AIServiceError(Kind::empty, 0, {});
}

QString AIServiceError::description() const
{
    switch (m_kind) {
    case Kind::nonZeroExit: return u"Legacy AI process exit=%1: "_s.arg(m_code) + m_message;
    case Kind::invalidResponse: return u"Gemini API invalid response: "_s + m_message;
    case Kind::http: return u"Gemini API HTTP %1: "_s.arg(m_code) + m_message;
    case Kind::cliNotFound:
    case Kind::apiKeyMissing: return u"Gemini API key is not configured."_s;
    case Kind::timeout: return u"Gemini API timeout"_s;
    case Kind::empty: return u"Gemini API returned an empty response."_s;
    }
    return {};
}

QString AIServiceTransportError::description() const
{
    switch (m_code) {
    case QNetworkReply::ConnectionRefusedError: return u"Could not connect to the server."_s;
    case QNetworkReply::RemoteHostClosedError: return u"The network connection was lost."_s;
    case QNetworkReply::HostNotFoundError: return u"A server with the specified hostname could not be found."_s;
    case QNetworkReply::OperationCanceledError: return u"cancelled"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"An SSL error has occurred and a secure connection to the server cannot be made."_s;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return u"The Internet connection appears to be offline."_s;
    case QNetworkReply::TooManyRedirectsError: return u"There were too many redirects."_s;
    case QNetworkReply::InsecureRedirectError: return u"The server redirected the request to another origin."_s;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return u"The proxy could not be used."_s;
    default: return u"The network request failed (error %1)."_s.arg(int(m_code));
    }
}

QString AIServiceDecodingError::description() const
{
    return u"The AI answer could not be read: "_s + m_detail;
}
