#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The program's command file "command.json" in the support folder: each
// request replaces it whole (a new file each time), and the program never
// deletes it. A command that was there before the host started is not
// passed on again, or every reload would start a host that reloads again.
class CommandWatcher
{
public:
    explicit CommandWatcher(const QString& path);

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
    Identity look() const;

    QByteArray m_path;
    Identity m_seen;
};
