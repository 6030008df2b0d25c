// A process's memory figures from /proc/<pid>/status (VmRSS, VmHWM, ...).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace BenchMemory {

// The field's value in KiB; -1 when it cannot be read. `pid` 0: this process.
inline qint64 statusKiB(const char* field, qint64 pid = 0)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace BenchMemory
