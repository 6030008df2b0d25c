// What the benchmarks that draw widgets share: the offscreen platform and a
// home of the run's own (support folder, user defaults), set before the
// application object exists.
#pragma once

#include <QFile>
#include <QString>
#include <ctime>

namespace BenchWidgets {

inline void prepare(const QString& root)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
}

// The calling thread's CPU time in milliseconds: steadier than the wall
// clock on a machine shared with other work.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace BenchWidgets
