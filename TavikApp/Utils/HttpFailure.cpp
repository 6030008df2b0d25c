#include "HttpFailure.h"

#include "NetworkErrorText.h"

QString HttpTransportError::description() const
{
    return NetworkErrorText::describe(m_code);
}

QString HttpTooLargeError::description() const
{
    return QStringLiteral("answer larger than %1 bytes").arg(m_limit);
}

QString HttpDecodingError::description() const
{
    return QStringLiteral("the answer could not be read: ") + m_detail;
}
