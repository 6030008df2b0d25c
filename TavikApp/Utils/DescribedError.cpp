#include "DescribedError.h"

#include <cstring>

const char* DescribedError::what() const noexcept
{
    try {
        m_what = description().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

PlatformError PlatformError::fromErrno(const QString& what, int errorNumber)
{
    return PlatformError(what + QStringLiteral(": ") + QString::fromUtf8(strerrordesc_np(errorNumber) ? strerrordesc_np(errorNumber) : "unknown error"), errorNumber);
}
