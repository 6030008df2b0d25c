// Times the benchmarks take besides the wall clock.
#pragma once

#include <ctime>

namespace BenchTimes {

// The calling thread's CPU time in milliseconds: steadier than the wall
// clock on a machine shared with other work, which deschedules the thread.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace BenchTimes
