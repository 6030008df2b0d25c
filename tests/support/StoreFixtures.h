#pragma once

#include "support/SqliteShell.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// The program's store on a given file, with the store's own lines shown as warnings.
inline std::unique_ptr<RecordStore> openStore(const QString& path = TavikAppContainer::storePath())
{
    QStringList log;
    auto store = TavikAppContainer::build(path, [&](const QString& line) { log.append(line); });
    if (!log.isEmpty())
        qWarning("%s", qPrintable(log.join(u'\n')));
    return store;
}

// Rows of `table` (matching `where`), counted by a separate sqlite3 process.
inline QString count(const QString& path, const QString& table, const QString& where = {})
{
    using namespace Qt::StringLiterals;
    return SqliteShell::query(path, u"SELECT count(*) FROM "_s + table + (where.isEmpty() ? QString() : u" WHERE "_s + where));
}

inline QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Damages one leaf page of `table` in the middle of the store file, as a
// failing disk would: the page no longer reads as a b-tree page. The WAL is
// checkpointed first, so the page is read from the file from now on.
inline bool damageLeafPage(const QString& path, const QString& table)
{
    using namespace Qt::StringLiterals;
    SqliteShell::query(path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const QStringList pages = SqliteShell::query(path, u"SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' "
                                                       "ORDER BY pageno"_s.arg(table))
                                  .split(u'\n', Qt::SkipEmptyParts);
    const qint64 pageSize = SqliteShell::query(path, u"PRAGMA page_size"_s).toLongLong();
    if (pages.size() < 3 || pageSize <= 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((pages.at(pages.size() / 2).toLongLong() - 1) * pageSize))
        return false;
    return f.write("\xff\xff\xff\xff", 4) == 4;
}

// While it lives, file permissions apply to this thread even when it runs as
// root (CI does): the two capabilities that override them are left out of the
// effective set, and come back at the end.
class PermissionsApply
{
public:
    PermissionsApply()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsApply()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};
