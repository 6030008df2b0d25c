#include "SqliteShell.h"

#include "TestWait.h"

#include <QFile>
#include <QTest>

namespace SqliteShell {

QString query(const QString& databasePath, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databasePath, sql});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("sqlite3 failed: %s", p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

Lock::Lock(const QString& databasePath, double releaseAfterSeconds) : m_marker(databasePath + QStringLiteral(".held"))
{
    QFile::remove(m_marker);
    // -bail: a lock it could not take ends it before the marker.
    m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-bail"), databasePath});
    if (!m_process.waitForStarted()) {
        qWarning("sqlite3 did not start");
        return;
    }
    // sqlite3 runs each line as it reads it; the marker says the lock is taken.
    QByteArray script = "BEGIN EXCLUSIVE;\n.shell touch '" + QFile::encodeName(m_marker) + "'\n";
    if (releaseAfterSeconds > 0)
        script += ".shell sleep " + QByteArray::number(releaseAfterSeconds) + "\nCOMMIT;\n";
    m_process.write(script);
    m_held = TestWait::until([&] { return QFile::exists(m_marker) || m_process.state() == QProcess::NotRunning; })
        && QFile::exists(m_marker);
    if (!m_held)
        qWarning("sqlite3 did not take the lock: %s", m_process.readAllStandardError().constData());
}

Lock::~Lock()
{
    release();
}

void Lock::release()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(TestWait::eventuallyMs))
            qWarning("sqlite3 did not end");
    }
    QFile::remove(m_marker);
}

} // namespace SqliteShell
