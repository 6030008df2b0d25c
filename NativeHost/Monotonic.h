#pragma once

#include <QtGlobal>
#include <ctime>

namespace Monotonic {

// Milliseconds of the monotonic clock: waits and retries do not follow the wall clock.
inline qint64 nowMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace Monotonic
