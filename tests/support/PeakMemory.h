#pragma once

#include <QByteArray>
#include <QFile>

// How far the process's resident memory rose at its peak while one
// operation ran: the kernel's high-water mark (VmHWM) is reset to what is
// resident now when it is made, and grownKiB() reads the rise since.
class PeakMemory
{
public:
    PeakMemory()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_valid = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        m_base = field("VmRSS:");
        m_valid = m_valid && m_base > 0 && field("VmHWM:") <= m_base + 1024;
    }

    // False when the mark could not be reset (an old kernel).
    bool valid() const { return m_valid; }
    qint64 grownKiB() const { return field("VmHWM:") - m_base; }

    // A "<name> <kB> kB" line of /proc/self/status; -1 when missing.
    static qint64 field(const char* name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(name))
                return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

private:
    bool m_valid = false;
    qint64 m_base = 0;
};
