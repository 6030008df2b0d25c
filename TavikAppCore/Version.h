#pragma once

#include <QString>

namespace TavikAppCore {

// The program's version text, from the build (Version.cpp.in).
QString version();

} // namespace TavikAppCore
