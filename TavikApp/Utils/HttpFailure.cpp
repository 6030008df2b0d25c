#include "HttpFailure.h"

#include "NetworkErrorText.h"

QString HttpTransportError::description() const
{
    return NetworkErrorText::describe(m_code);
}
