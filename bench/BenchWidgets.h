// What the benchmarks that draw widgets share: the offscreen platform and a
// home of the run's own (support folder, user defaults), set before the
// application object exists.
#pragma once

#include <QFile>
#include <QString>

namespace BenchWidgets {

inline void prepare(const QString& root)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
}

} // namespace BenchWidgets
