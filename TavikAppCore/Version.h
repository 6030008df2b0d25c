#pragma once

#include <QString>

namespace TavikAppCore {

// The program's version text, from the build.
inline QString version()
{
    return QStringLiteral(TAVIK_APP_VERSION);
}

} // namespace TavikAppCore
