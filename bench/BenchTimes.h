// Times the benchmarks take besides the wall clock.
#pragma once

#include <ctime>
#include <sys/resource.h>

namespace BenchTimes {

// The calling thread's CPU time in milliseconds: steadier than the wall
// clock on a machine shared with other work, which deschedules the thread.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The calling thread's minor page faults so far: memory the kernel had to
// hand over afresh, whose cost is in system time, not in instructions.
inline double threadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt);
}

} // namespace BenchTimes
