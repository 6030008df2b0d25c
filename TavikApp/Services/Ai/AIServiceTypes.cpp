#include "AIServiceTypes.h"


using namespace Qt::StringLiterals;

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

std::optional<HttpFailure::Status> AIServiceError::httpStatus() const
{
    if (m_kind != Kind::http)
        return std::nullopt;
    return Status{.code = int(m_code), .body = m_message};
}

QString AIServiceDecodingError::description() const
{
    return u"The AI answer could not be read: "_s + detail();
}
