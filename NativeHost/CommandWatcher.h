#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The program's command file "command.json" in the support folder: each
// request replaces it whole (a new file each time), and the program never
// deletes it. A command that was there before the host started is not
// passed on again, or every reload would start a host that reloads again.
//
// Read only from a folder the host would keep its journal in, and only a
// regular file of a bounded size, opened without following a link or
// waiting (a FIFO put there holds nothing up).
class CommandWatcher
{
public:
    explicit CommandWatcher(const QString& supportFolder);

    // The message for the extension when the file was replaced since the
    // last look and holds a command the extension knows.
    std::optional<QByteArray> poll();

private:
    struct Identity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 modifiedNs = 0;
        qint64 size = 0;
        bool operator==(const Identity&) const = default;
    };
    // The file open for reading (a descriptor to close) with what it is, or
    // -1 and no file.
    int openCommand(Identity* identity);

    QByteArray m_folder;
    Identity m_seen;
    QByteArray m_refused; // why the folder is not used, as last told
};
