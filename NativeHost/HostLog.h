#pragma once

#include <QByteArray>
#include <cstdio>

// One line on standard error (standard output carries only framed messages).
inline void hostLog(const QByteArray& line)
{
    std::fprintf(stderr, "TavikAppHost: %s\n", line.constData());
    std::fflush(stderr);
}
